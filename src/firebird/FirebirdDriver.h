#pragma once

// The driver's classes; the rest of the program uses firebird/Firebird.h.

#include "firebird/CharacterSets.h"
#include "firebird/ClientLibrary.h"

#include <QPointer>
#include <QSqlDriver>
#include <QSqlRecord>
#include <QSqlResult>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class FirebirdResult;

class FirebirdDriver : public QSqlDriver
{
    Q_OBJECT

public:
    explicit FirebirdDriver(QObject *parent = nullptr);
    ~FirebirdDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString &database, const QString &user, const QString &password, const QString &host, int port,
              const QString &options) override;
    void close() override;
    QSqlResult *createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    bool cancelQuery() override;

    firebird::Attachment &attachment() { return *m_attachment; }
    // Where the driver is entered: see Attachment::awaitTurn().
    void awaitTurn() { m_attachment->awaitTurn(); }
    std::shared_ptr<firebird::Attachment> sharedAttachment() const { return m_attachment; }
    // The transaction begun with QSqlDatabase::transaction(); 0 when none is.
    isc_tr_handle &transaction() { return m_transaction; }

    // A set by id: from the table of known sets, else from the database.
    CharacterSet characterSet(int id);
    // The connection's converter for a set.
    TextCodec &codec(const CharacterSet &set);

private:
    friend class FirebirdResult;
    bool endTransaction(bool commit);

    std::shared_ptr<firebird::Attachment> m_attachment;
    isc_tr_handle m_transaction = 0;
    std::map<int, CharacterSet> m_sets;
    std::map<int, std::unique_ptr<TextCodec>> m_codecs;
    // Results with statements on the connection; closing it releases them.
    std::set<FirebirdResult *> m_results;
};

class FirebirdResult : public QSqlResult
{
public:
    explicit FirebirdResult(FirebirdDriver *driver);
    ~FirebirdResult() override;

    // Ends the result's own transaction (committing it, as QIBASE does) and drops its
    // statement: the result goes back to before prepare().
    void release();

    // The character set of an output column; invalid for a column that is not text.
    CharacterSet columnCharacterSet(int column) const;

protected:
    bool prepare(const QString &query) override;
    bool exec() override;
    bool reset(const QString &query) override;
    bool fetch(int index) override;
    bool fetchNext() override;
    bool fetchPrevious() override;
    bool fetchFirst() override;
    bool fetchLast() override;
    QVariant data(int column) override;
    bool isNull(int column) override;
    int size() override;
    int numRowsAffected() override;
    QSqlRecord record() const override;

private:
    struct Descriptor;
    struct Column;
    struct Parameter;

    bool prepareStatement(const QString &query);
    void awaitTurn() const
    {
        if (m_driver)
            m_driver->awaitTurn();
    }
    bool failed(const firebird::Status &status, const char *text,
                QSqlError::ErrorType type = QSqlError::UnknownError);
    isc_tr_handle *transactionForWork();
    bool commitOwnTransaction();
    bool describeColumns();
    bool bindParameters(isc_tr_handle &transaction);
    bool readRow(QVariant *row);
    bool convert(const Column &column, QVariant &value);
    bool cacheNext();
    bool canSeek(int index) const;
    void clearRows();

    QPointer<FirebirdDriver> m_driver;
    isc_stmt_handle m_statement = 0;
    bool m_prepared = false;
    QSqlError m_prepareError;
    isc_tr_handle m_ownTransaction = 0;  // begun by this result outside a QSqlDatabase transaction
    isc_tr_handle *m_executedIn = nullptr;  // the transaction of the last execution
    int m_statementType = -1;
    bool m_cursorOpen = false;
    bool m_procedureRowRead = false;
    std::unique_ptr<Descriptor> m_output;
    std::unique_ptr<Descriptor> m_input;
    std::vector<Column> m_columns;
    std::vector<Parameter> m_parameters;
    mutable std::optional<QSqlRecord> m_record;

    // Rows read: the current one when forward-only, else every row read so far.
    std::vector<QVariant> m_rows;
    int m_rowsCached = 0;
    bool m_atEnd = false;
};
