#pragma once

#include "dataset/FieldDef.h"

#include <QList>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <vector>

class ClientDataSet;
class QSqlQuery;

// Moves rows between a SELECT on a database and a ClientDataSet, both ways.
//
// Loading runs the statement (or reads a query the caller ran) and replaces the
// dataset's fields and rows. Fields come from the query's columns, or from the
// field definitions given with setFieldDefs() (kept whatever the columns say;
// each must be a column). CHAR columns become fixed-width text of their declared
// width in characters, padded as the database holds them; setTrimmedFields() names
// text fields whose trailing blanks go.
// A failing statement throws SiopeError with the database's message and leaves
// the dataset as it was.
//
// Writing back follows the where-key-only rule: each changed row becomes one
// UPDATE of the update table that sets only the changed updatable columns and
// finds the row by its key fields' original values; an inserted row becomes one
// INSERT of its non-null fields, which needs no key fields. Values are bound as parameters. Every changed row is tried; a row the
// database refuses, or an UPDATE that finds no row, goes to the reconcile
// handler. The rows are sent as one piece of the connection's work (on the window
// thread, on the connection's own thread while the windows go on painting), and only
// then do the refused ones meet the handler, in the order they were sent. The provider neither begins nor ends a transaction and does not merge
// the change log: the caller commits when applyUpdates() returns 0 and then calls
// mergeChangeLog(), so rows undone by a rollback stay pending for the next save:
//
//     db.transaction();
//     if (provider.applyUpdates(dataSet) == 0 && db.commit())
//         dataSet.mergeChangeLog();
//     else
//         db.rollback();
class SqlProvider
{
public:
    enum class ReconcileAction {
        KeepPending,   // the row keeps its new values and stays in the change log
        CancelChange,  // the row goes back to its original values (an inserted row goes away)
    };
    // Called once per refused row with the dataset, the row's record number (read it with
    // recordValue()/originalValue()) and the database's error text.
    using ReconcileHandler = std::function<ReconcileAction(ClientDataSet &dataSet, int record, const QString &errorText)>;

    explicit SqlProvider(const QSqlDatabase &database = QSqlDatabase());

    void setDatabase(const QSqlDatabase &database) { m_database = database; }
    QSqlDatabase database() const { return m_database; }

    // Loading.
    void setFieldDefs(const FieldDefs &fields) { m_fieldDefs = fields; }
    void setTrimmedFields(const QStringList &fields) { m_trimmedFields = fields; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }  // the loaded dataset refuses edits
    // Parameters are named without the colon; a name used twice in the statement gets the value twice.
    void open(ClientDataSet &dataSet, const QString &statement, const QVariantMap &parameters = {}) const;
    // Reads a query; one that is prepared but not yet run is run first.
    void open(ClientDataSet &dataSet, QSqlQuery &query) const;

    // The two halves of open(), for a statement read on a thread and connection of its
    // own: read() touches nothing but the provider's connection, fill() the dataset.
    // read() runs the statement and fetches its rows as one piece of the connection's
    // work (see firebirdRunAside).
    struct Rows
    {
        FieldDefs fields;
        std::vector<std::vector<QVariant>> values;
    };
    Rows read(const QString &statement, const QVariantMap &parameters = {}) const;
    Rows read(QSqlQuery &query) const;
    void fill(ClientDataSet &dataSet, Rows rows) const;

    // Writing back.
    void setUpdateTable(const QString &table) { m_updateTable = table; }
    void setKeyFields(const QStringList &fields) { m_keyFields = fields; }
    // Fields an UPDATE may set; empty means every field that is not a key.
    void setUpdatableFields(const QStringList &fields) { m_updatableFields = fields; }
    void setReconcileHandler(ReconcileHandler handler) { m_reconcile = std::move(handler); }
    // Sends the changed rows in the order of their keys (an inserted row by its new key)
    // rather than in record order, so that rows stored near each other are written one
    // after another: a large save in another order reads the table's pages again and
    // again once the table outgrows the database's page cache. The reconcile handler
    // then meets refused rows in key order too.
    void setApplyInKeyOrder(bool inKeyOrder) { m_applyInKeyOrder = inKeyOrder; }
    // Posts an edit in progress, sends every pending change and returns the number of refused rows.
    // Text goes into columns whose character sets the loading learned (FieldDef::characterSet):
    // when a value holds a character its column's set cannot, every such row is refused
    // with a message naming the character, the field and the row, and nothing is sent.
    int applyUpdates(ClientDataSet &dataSet);
    // Records the database accepted in the last applyUpdates(), for a caller that merges only those.
    const QList<int> &acceptedRecords() const { return m_accepted; }

private:
    Rows fetchAll(QSqlQuery &query) const;
    // The refusal of a row whose written value its column cannot hold; empty when it can.
    static QString unwritableValue(const ClientDataSet &dataSet, int record, const std::vector<int> &keys,
                                   const std::vector<int> &updatable);

    QSqlDatabase m_database;
    FieldDefs m_fieldDefs;
    QStringList m_trimmedFields;
    bool m_readOnly = false;
    QString m_updateTable;
    QStringList m_keyFields;
    QStringList m_updatableFields;
    ReconcileHandler m_reconcile;
    bool m_applyInKeyOrder = false;
    QList<int> m_accepted;
};
