#pragma once

#include "dataset/FieldDef.h"
#include "dataset/Filter.h"

#include <QObject>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

// An in-memory table with a change log: the program's client dataset.
//
// Rows are kept in the order they arrived ("records", numbered from 0). What a
// window or a loop sees is the view: the records that pass the filter, in the
// order of the index; "positions" count rows of the view from 0 and the record
// number counts them from 1. One row of the view is current.
//
// Changes go through edit() or append(), setValue() and post(); every posted
// change stays in the change log (the row keeps its original values) until
// mergeChangeLog() after the database accepted and committed it, or until
// cancelUpdates() drops it.
//
// Misuse (an unknown field, setValue() outside edit mode, a required field left
// Null, a value of the wrong kind) throws SiopeError with a Portuguese message.
class ClientDataSet : public QObject
{
    Q_OBJECT

public:
    enum class State { Browse, Edit, Insert };
    enum class RowStatus { Unchanged, Modified, Inserted };

    explicit ClientDataSet(QObject *parent = nullptr);
    ~ClientDataSet() override;

    // Fields. setFields() starts an empty dataset with these fields; filter and
    // index stay set when their fields still exist.
    void setFields(const FieldDefs &fields);
    const FieldDefs &fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    const FieldDef &fieldDef(int field) const { return m_fields.at(field); }
    int fieldIndex(const QString &name) const;  // -1 when there is no such field; names ignore case
    int field(const QString &name) const;       // throws when there is no such field

    // Replaces fields and rows at once, with values already converted by their
    // FieldDef; the change log starts empty and the first row becomes current.
    // An empty or repeated field name throws and changes nothing.
    void replaceContents(const FieldDefs &fields, std::vector<std::vector<QVariant>> &&rows);
    // Drops every row and the change log, keeps the fields.
    void clear();

    int rowCount() const { return int(m_view.size()); }      // rows in the view
    int recordCount() const { return int(m_records.size()); } // rows stored, filter ignored
    bool isEmpty() const { return m_view.empty(); }

    // Current row.
    int position() const { return m_position; }  // -1 when the view is empty
    int recordNumber() const { return m_position + 1; }
    bool setPosition(int position);
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }

    // Values of the current row; while editing, those of the row being edited.
    // Without a current row every value is Null.
    QVariant value(int field) const;
    QVariant value(const QString &name) const { return value(this->field(name)); }
    QString text(int field) const;
    QString text(const QString &name) const { return text(this->field(name)); }
    double toDouble(const QString &name) const { return value(name).toDouble(); }  // Null reads 0
    bool isNull(const QString &name) const { return value(name).isNull(); }
    void setValue(int field, const QVariant &value);
    void setValue(const QString &name, const QVariant &value) { setValue(field(name), value); }

    // Values of any row of the view, as stored (not the edit buffer).
    QVariant valueAt(int position, int field) const;

    // Editing. edit() and append() return false, changing nothing, when the
    // dataset refuses: read-only, inserts not allowed, or edit() without a row.
    // A new row goes to the end of the records; moving, filtering, ordering or
    // looking up posts an edit in progress first.
    State state() const { return m_state; }
    bool edit();
    bool append();
    void post();
    void cancel();
    void postIfEditing();
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }
    void setInsertAllowed(bool allowed) { m_insertAllowed = allowed; }
    bool isInsertAllowed() const { return m_insertAllowed; }

    // Change log.
    int changeCount() const { return m_changeCount; }  // rows changed or inserted since the last merge
    QList<int> changedRecords() const;                 // in record order
    RowStatus recordStatus(int record) const { return m_records.at(record).status; }
    const QVariant &recordValue(int record, int field) const { return m_records.at(record).values.at(field); }
    const QVariant &originalValue(int record, int field) const;  // before the pending change
    void mergeChangeLog();                                 // everything pending becomes the original
    void mergeRecords(const QList<int> &records);          // only these records
    void cancelUpdates();                                  // back to the originals; inserted rows go away
    void revertRecord(int record);                         // one record back to its original (an inserted one goes away)

    int recordAt(int position) const { return m_view.at(position); }
    int positionOf(int record) const;  // -1 when the record is outside the view

    // Filter: one structured condition, switched on by setting it.
    void setFilter(const Filter &filter);
    void clearFilter();
    bool isFiltered() const { return m_filter.has_value(); }
    std::optional<Filter> filter() const { return m_filter; }

    // Order of the view by field names separated by ";" ("PLANILHA;SUBFUNCAO;CODIGO"),
    // ascending; text compared character by character, case-sensitive; Null first;
    // equal keys keep the records' order. An empty text gives the records' order.
    void setIndexFieldNames(const QString &names);
    QString indexFieldNames() const { return m_indexNames.join(u';'); }

    // The first row of the view whose key fields equal the values. With
    // partialLastKey the last field only needs to begin with its value (text
    // fields). For text, Null and empty are the same. find() returns the
    // position or -1 and leaves the current row; locate() moves to it.
    int find(const QStringList &fields, const QVariantList &values, bool partialLastKey = false) const;
    // The same with texts compared as Firebird compares them: equal when they are equal
    // without their trailing blanks (a CHAR value and its VARCHAR twin are one key).
    int findAsDatabase(const QStringList &fields, const QVariantList &values) const;
    bool locate(const QStringList &fields, const QVariantList &values, bool partialLastKey = false);

    // Display updates switched off around bulk edits; calls nest. The last
    // enableControls() sends one dataSetChanged() so a grid repaints once.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabledCount > 0; }

Q_SIGNALS:
    void dataSetChanged();          // rows, order, filter or fields changed: a view reloads
    void rowChanged(int position);  // one row of the view changed in place
    void currentChanged(int position);

private:
    struct Record
    {
        std::vector<QVariant> values;
        std::vector<QVariant> original;  // filled while the row is Modified
        RowStatus status = RowStatus::Unchanged;
    };

    bool passesFilter(const Record &record) const;
    bool indexLess(int left, int right) const;
    int insertionPoint(int record) const;
    bool staysInPlace(int position) const;
    void rebuildView(int keepRecord);
    void dropUnknownSettings();
    void moveTo(int position);
    void setChanged(Record &record, RowStatus status);
    void removeRecords(std::vector<int> records);
    void notifyReset();
    void notifyRow(int position);
    void notifyCurrent();
    enum class TextMatch { Exact, Prefix, WithoutTrailingBlanks };
    bool valueMatches(int field, const QVariant &stored, const QVariant &wanted, TextMatch match) const;
    int findMatching(const QStringList &fields, const QVariantList &values, TextMatch lastKey, TextMatch others) const;

    FieldDefs m_fields;
    QHash<QString, int> m_fieldByName;  // upper-cased names
    std::vector<Record> m_records;
    std::vector<int> m_view;
    std::optional<Filter> m_filter;
    int m_filterField = -1;
    QStringList m_indexNames;
    std::vector<int> m_indexFields;
    int m_position = -1;
    bool m_eof = true;
    bool m_bof = true;
    State m_state = State::Browse;
    std::vector<QVariant> m_buffer;
    int m_changeCount = 0;
    int m_disabledCount = 0;
    bool m_readOnly = false;
    bool m_insertAllowed = true;
};
