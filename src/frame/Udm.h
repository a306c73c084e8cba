#pragma once

#include "dataset/ClientDataSet.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>

// One of the two exercise connections. It keeps no location of its own: every
// connect runs its before-connect step, which reads the configuration afresh and
// checks the database first.
class ExerciseConnection
{
public:
    enum class Kind { Reported, Following };

    ExerciseConnection(Kind kind, QString connectionName);
    ~ExerciseConnection();
    ExerciseConnection(const ExerciseConnection &) = delete;
    ExerciseConnection &operator=(const ExerciseConnection &) = delete;

    bool connected() const;

    // The open connection, connecting first when needed. Throws OperationCancelled
    // when the before-connect step stopped (after its message) and SiopeError when
    // the database refused the connection.
    QSqlDatabase database();

    void disconnect();

    // The database the connection was last pointed at, as the driver was given it
    // (a file path, or "host:path"); empty before the first connect.
    QString location() const;

    // Whether the open connection still answers a statement. A server restart or a
    // shut-down attachment leaves a connection that looks open and fails every call.
    bool answers() const;

    Kind kind() const { return m_kind; }
    QString connectionName() const { return m_name; }

private:
    void beforeConnect();

    Kind m_kind;
    QString m_name;
};

// The data module: the two exercise connections and the datasets several windows share.
class Tdm
{
public:
    Tdm();
    ~Tdm();  // DataModuleDestroy

    // Opens qrCliente, which connects Conexao. False when the reported exercise's
    // database is missing (the program's end has been requested then) or the
    // connection failed (the error was shown).
    bool DataModuleCreate();

    ExerciseConnection Conexao;
    ExerciseConnection ConexaoSeg;

    // qrCliente: "SELECT * FROM CADCLI", read-only.
    ClientDataSet qrCliente;
    void abreCliente();
    void fechaCliente();
    bool clienteAberto() const { return m_clienteAberto; }
    // A field of the current (first) row of qrCliente as text, without trailing blanks;
    // empty without rows.
    QString clienteCampo(const QString &field) const;

    // Revenues of the reported exercise and budgeted revenues of the following one.
    ClientDataSet cdsRECEITAS_ATU;
    ClientDataSet cdsRECEITAS_SEG;

    // The SIOPE code list of the running generation part.
    ClientDataSet QrAux1;
    // Rows whose codes SIOPE will not import.
    ClientDataSet cdsREC_NAO_RELACIONADA;
    ClientDataSet cdsDEP_NAO_RELACIONADA;

    // The open connection of a run or a save, after making sure it still answers: a
    // broken one is closed (a transaction on it died with it) and connected again
    // once, through the before-connect step; that failing ends as any connect does.
    QSqlDatabase conexaoViva(ExerciseConnection &conexao);

    // The one transaction a save of the relation editor or of the function 365
    // window runs; null while no such save runs.
    ExerciseConnection *Transacao = nullptr;

private:
    bool m_clienteAberto = false;
};

// The data module of the running program.
Tdm *dm();
void defineDm(Tdm *module);

// True when the database fileName opens at the location of kind "D" (reported
// exercise) or "DS" (following exercise). Never shows anything, never throws.
bool VerificaBaseDados(const QString &fileName, const QString &kind);
