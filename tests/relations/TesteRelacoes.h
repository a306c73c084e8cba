#pragma once

// Base of the parameter windows' tests: a program folder whose reported exercise
// holds nothing but the test's own rows. The database is made once; before each
// test it is copied back, which is much faster than building it again, and the test
// gets scripted dialogs and a data module of its own. The same rows are also kept in
// the minimal form of the databases, and in that form in character set NONE with the
// Windows-1252 bytes the suite's programs write, which a test may ask for.
#include "DatabaseBuilder.h"
#include "common/ScriptedDialogs.h"
#include "frame/Configuracao.h"
#include "base/Errors.h"
#include "frame/Udm.h"

#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The entity's settings row and its body, under every test's own rows.
inline const char *const kEntidade = R"(
INSERT INTO CADCLI (CLNT1, MEXER) VALUES ('MUNICÍPIO DE TESTE', '{ANO}');
INSERT INTO TABEMPRESA (EMPRESA, NOME) VALUES (1, 'PREFEITURA MUNICIPAL');
)";

class TesteRelacoes : public QObject
{
    Q_OBJECT

public:
    explicit TesteRelacoes(const char *linhas) : m_linhas(QString::fromUtf8(linhas)) {}
    ~TesteRelacoes() override { definePastaPrograma(QString()); }

protected:
    std::unique_ptr<ScriptedDialogs> dialogs;
    std::unique_ptr<Tdm> dm;

    // Runs one statement on a connection of its own, with the data module's
    // connection closed meanwhile (schema changes need the database to themselves).
    void altera(const QString &sql)
    {
        dm.reset();
        {
            DatabaseConnection banco(m_built.currentDb);
            banco.exec(sql);
        }
        dm = std::make_unique<Tdm>();
    }

    QString arquivoBanco() const { return m_built.currentDb; }

    // The test's rows in the minimal form of the databases, with a new data module.
    void usaFormaMinima() { usaModelo(m_modeloMinimo); }
    // The same in character set NONE.
    void usaFormaNone() { usaModelo(m_modeloNone); }

    // Runs a script of rows on the test's database as the suite's programs write them.
    void executaComoASuite(const QString &script, bool none)
    {
        dm.reset();
        try {
            runScriptAsTheSuite(m_built.currentDb, script, 2015, none);
        } catch (const SiopeError &e) {
            QFAIL(qPrintable(e.message()));
        }
        dm = std::make_unique<Tdm>();
    }

private Q_SLOTS:
    void initTestCase()
    {
        try {
            BuildOptions options;
            options.folder = m_pasta.path();
            options.year = 2015;
            // Only the layout and ZEDO.INI: the database is this test's own.
            options.withCurrent = false;
            options.withFollowing = false;
            m_built = buildExercise(options);
            m_modelo = m_pasta.filePath(QStringLiteral("modelo.fdb"));
            m_modeloMinimo = m_pasta.filePath(QStringLiteral("modelo_minimo.fdb"));
            m_modeloNone = m_pasta.filePath(QStringLiteral("modelo_none.fdb"));
            for (const QString &modelo : {m_modelo, m_modeloMinimo, m_modeloNone}) {
                DatabaseForm forma;
                forma.minimal = modelo != m_modelo;
                forma.charsetNone = modelo == m_modeloNone;
                createEmptyDatabase(modelo, forma);
                runScriptAsTheSuite(modelo, QString::fromUtf8(kEntidade) + m_linhas, options.year, forma.charsetNone);
            }
        } catch (const SiopeError &e) {
            QFAIL(qPrintable(e.message()));
        }
        definePastaPrograma(m_pasta.path() + QLatin1Char('/'));
    }

    void init()
    {
        AppControl::reset();
        QFile::remove(m_built.currentDb);
        QVERIFY(QFile::copy(m_modelo, m_built.currentDb));
        dialogs = std::make_unique<ScriptedDialogs>();
        dm = std::make_unique<Tdm>();
    }

    void cleanup()
    {
        dm.reset();
        dialogs.reset();
    }

private:
    void usaModelo(const QString &modelo)
    {
        dm.reset();
        QFile::remove(m_built.currentDb);
        QVERIFY(QFile::copy(modelo, m_built.currentDb));
        dm = std::make_unique<Tdm>();
    }

    QString m_linhas;
    QTemporaryDir m_pasta;
    BuiltExercise m_built;
    QString m_modelo;
    QString m_modeloMinimo;
    QString m_modeloNone;
};
