#include "dataset/SqlProvider.h"

#include "dataset/MensagemBanco.h"
#include "dataset/ClientDataSet.h"
#include "dataset/ObservadorInstrucoes.h"
#include "base/Errors.h"
#include "firebird/Firebird.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <map>

namespace {

// Firebird's SQL type numbers for CHAR, with and without the nullable flag.
constexpr int sqlText = 452;
constexpr int sqlTextNullable = 453;

const QString recordNotFound = QStringLiteral("Registro não encontrado ou alterado por outro usuário.");
const QString newRecord = QStringLiteral("novo registro");

QString sqlName(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    if (plain.match(name).hasMatch())
        return name;
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

FieldDef fieldOfColumn(const QSqlField &column)
{
    FieldDef field;
    field.name = column.name();
    field.required = column.requiredStatus() == QSqlField::Required;
    switch (column.metaType().id()) {
    case QMetaType::QString: {
        const int sqlType = int(column.typeID());
        field.type = (sqlType == sqlText || sqlType == sqlTextNullable) ? FieldType::FixedText : FieldType::Text;
        // The driver gives a text column's width in characters.
        field.size = qMax(column.length(), 0);
        break;
    }
    case QMetaType::Int:
        field.type = column.length() == 2 ? FieldType::SmallInt : FieldType::Integer;
        break;
    case QMetaType::LongLong:
        field.type = FieldType::LargeInt;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        field.type = FieldType::Float;
        break;
    case QMetaType::QDate:
        field.type = FieldType::Date;
        break;
    case QMetaType::QDateTime:
        field.type = FieldType::DateTime;
        break;
    case QMetaType::Bool:
        field.type = FieldType::Boolean;
        break;
    default:
        field.type = FieldType::Text;
        break;
    }
    return field;
}

QString trimmedRight(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    text.truncate(end);
    return text;
}

} // namespace

SqlProvider::SqlProvider(const QSqlDatabase &database) : m_database(database) {}

void SqlProvider::open(ClientDataSet &dataSet, const QString &statement, const QVariantMap &parameters) const
{
    fill(dataSet, read(statement, parameters));
}

void SqlProvider::open(ClientDataSet &dataSet, QSqlQuery &query) const
{
    fill(dataSet, read(query));
}

SqlProvider::Rows SqlProvider::read(const QString &statement, const QVariantMap &parameters) const
{
    observaInstrucao(m_database, statement, parameters);
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    if (!query.prepare(statement))
        throw SiopeError(mensagemDoBanco(query.lastError()));
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        query.bindValue(u':' + it.key(), it.value());
    return read(query);
}

SqlProvider::Rows SqlProvider::read(QSqlQuery &query) const
{
    if (!query.isActive() && !query.exec())
        throw SiopeError(mensagemDoBanco(query.lastError()));

    const QSqlRecord columns = query.record();
    FieldDefs fields;
    std::vector<int> columnOf;
    if (m_fieldDefs.isEmpty()) {
        for (int i = 0; i < columns.count(); ++i) {
            fields.append(fieldOfColumn(columns.field(i)));
            columnOf.push_back(i);
        }
    } else {
        fields = m_fieldDefs;
        for (const FieldDef &field : std::as_const(fields)) {
            int column = -1;
            for (int i = 0; i < columns.count() && column < 0; ++i) {
                if (columns.fieldName(i).compare(field.name, Qt::CaseInsensitive) == 0)
                    column = i;
            }
            if (column < 0)
                throw SiopeError(QStringLiteral("Campo não encontrado na consulta: %1").arg(field.name));
            columnOf.push_back(column);
        }
    }

    // What each text column may hold, for the save that writes it back.
    for (int i = 0; i < fields.size(); ++i) {
        if (fields.at(i).isText())
            fields[i].characterSet = firebirdColumnCharacterSet(query, columnOf[i]);
    }

    std::vector<bool> trim(fields.size(), false);
    for (const QString &name : m_trimmedFields) {
        for (int i = 0; i < fields.size(); ++i) {
            if (fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
                trim[i] = true;
        }
    }

    std::vector<std::vector<QVariant>> rows;
    while (query.next()) {
        std::vector<QVariant> values(fields.size());
        for (int i = 0; i < fields.size(); ++i) {
            if (query.isNull(columnOf[i]))
                continue;
            QVariant value = query.value(columnOf[i]);
            if (trim[i])
                value = trimmedRight(value.toString());
            values[i] = fields.at(i).convert(value);
        }
        rows.push_back(std::move(values));
    }
    if (query.lastError().isValid())
        throw SiopeError(mensagemDoBanco(query.lastError()));

    return {std::move(fields), std::move(rows)};
}

void SqlProvider::fill(ClientDataSet &dataSet, Rows rows) const
{
    dataSet.replaceContents(rows.fields, std::move(rows.values));
    dataSet.setReadOnly(m_readOnly);
}

QString SqlProvider::unwritableValue(const ClientDataSet &dataSet, int record, const std::vector<int> &keys,
                                     const std::vector<int> &updatable)
{
    const bool inserted = dataSet.recordStatus(record) == ClientDataSet::RowStatus::Inserted;
    std::vector<int> written = updatable;
    if (inserted)
        written.insert(written.end(), keys.begin(), keys.end());
    for (int field : written) {
        const QVariant &value = dataSet.recordValue(record, field);
        const FieldDef &def = dataSet.fieldDef(field);
        if (value.isNull() || !def.characterSet.isValid() || (!inserted && value == dataSet.originalValue(record, field))
            || def.characterNotHeld(value.toString()).isEmpty())
            continue;
        QStringList key;
        for (int k : keys) {
            const QVariant &v = inserted ? dataSet.recordValue(record, k) : dataSet.originalValue(record, k);
            key << dataSet.fieldDef(k).name + QLatin1Char(' ') + dataSet.fieldDef(k).displayText(v);
        }
        return def.refusal(value.toString(), key.isEmpty() ? newRecord : key.join(QStringLiteral(", ")));
    }
    return {};
}

int SqlProvider::applyUpdates(ClientDataSet &dataSet)
{
    dataSet.postIfEditing();
    m_accepted.clear();
    QList<int> changed = dataSet.changedRecords();
    // An inserted row needs no key: only a row to update must be found by one.
    const bool updates = std::any_of(changed.cbegin(), changed.cend(), [&](int record) {
        return dataSet.recordStatus(record) != ClientDataSet::RowStatus::Inserted;
    });
    if (m_updateTable.isEmpty() || (updates && m_keyFields.isEmpty()))
        throw SiopeError(QStringLiteral("Tabela de gravação ou campos-chave não definidos."));

    std::vector<int> keys;
    for (const QString &name : std::as_const(m_keyFields))
        keys.push_back(dataSet.field(name));
    std::vector<int> updatable;
    if (m_updatableFields.isEmpty()) {
        for (int i = 0; i < dataSet.fieldCount(); ++i) {
            if (std::find(keys.begin(), keys.end(), i) == keys.end())
                updatable.push_back(i);
        }
    } else {
        for (const QString &name : std::as_const(m_updatableFields))
            updatable.push_back(dataSet.field(name));
    }

    // One prepared statement per distinct text within this call; they do not outlive it,
    // since a statement prepared before a commit cannot run after it.
    struct Statement
    {
        QSqlQuery query;
        QString prepareError;
    };
    std::map<QString, Statement> statements;
    auto statementFor = [&](const QString &sql) -> Statement & {
        auto [it, added] = statements.try_emplace(sql);
        Statement &statement = it->second;
        if (added) {
            statement.query = QSqlQuery(m_database);
            if (!statement.query.prepare(sql))
                statement.prepareError = mensagemDoBanco(statement.query.lastError());
        }
        return statement;
    };

    int refused = 0;
    std::vector<int> cancelled;
    if (m_applyInKeyOrder) {
        auto keyOf = [&](int record, int field) {
            return dataSet.recordStatus(record) == ClientDataSet::RowStatus::Inserted ? dataSet.recordValue(record, field)
                                                                                     : dataSet.originalValue(record, field);
        };
        std::stable_sort(changed.begin(), changed.end(), [&](int left, int right) {
            for (int field : keys) {
                const QPartialOrdering order = QVariant::compare(keyOf(left, field), keyOf(right, field));
                if (order == QPartialOrdering::Less)
                    return true;
                if (order == QPartialOrdering::Greater)
                    return false;
            }
            return false;
        });
    }
    // Every value the save would write is checked against its column's character set
    // first: a row with a character the set cannot hold is refused before anything is
    // sent, and then nothing is sent at all.
    {
        int refusedBefore = 0;
        for (int record : changed) {
            const QString error = unwritableValue(dataSet, record, keys, updatable);
            if (error.isEmpty())
                continue;
            ++refusedBefore;
            if (m_reconcile)
                m_reconcile(dataSet, record, error);
        }
        if (refusedBefore > 0)
            return refusedBefore;
    }

    // Names quoted once: a large save builds the same statement for every row.
    const QString table = sqlName(m_updateTable);
    std::vector<QString> names;
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        names.push_back(sqlName(dataSet.fieldDef(i).name));

    QString sql;
    QVariantList values;
    for (int record : changed) {
        sql.clear();
        values.clear();
        if (dataSet.recordStatus(record) == ClientDataSet::RowStatus::Inserted) {
            QStringList columns;
            std::vector<int> written = keys;
            for (int field : updatable) {
                if (std::find(written.begin(), written.end(), field) == written.end())
                    written.push_back(field);
            }
            for (int field : written) {
                const QVariant &value = dataSet.recordValue(record, field);
                if (value.isNull())
                    continue;
                columns.append(names[field]);
                values.append(value);
            }
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table, columns.join(QStringLiteral(", ")),
                           QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        } else {
            sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ");
            bool assigned = false;
            for (int field : updatable) {
                const QVariant &now = dataSet.recordValue(record, field);
                if (now == dataSet.originalValue(record, field))
                    continue;
                if (assigned)
                    sql += QStringLiteral(", ");
                sql += names[field] + QStringLiteral(" = ?");
                values.append(now);
                assigned = true;
            }
            if (!assigned) {
                m_accepted.append(record);
                continue;
            }
            sql += QStringLiteral(" WHERE ");
            bool first = true;
            for (int field : keys) {
                if (!first)
                    sql += QStringLiteral(" AND ");
                first = false;
                const QVariant &key = dataSet.originalValue(record, field);
                if (key.isNull()) {
                    sql += names[field] + QStringLiteral(" IS NULL");
                } else {
                    sql += names[field] + QStringLiteral(" = ?");
                    values.append(key);
                }
            }
        }

        Statement &statement = statementFor(sql);
        QString error = statement.prepareError;
        if (error.isEmpty()) {
            for (int i = 0; i < values.size(); ++i)
                statement.query.bindValue(i, values.at(i));
            if (!statement.query.exec())
                error = mensagemDoBanco(statement.query.lastError());
            else if (statement.query.numRowsAffected() == 0)
                error = recordNotFound;
        }
        if (error.isEmpty()) {
            m_accepted.append(record);
            continue;
        }
        ++refused;
        const ReconcileAction action = m_reconcile ? m_reconcile(dataSet, record, error) : ReconcileAction::KeepPending;
        if (action == ReconcileAction::CancelChange)
            cancelled.push_back(record);
    }
    statements.clear();

    // Undo from the last record back, so that dropping an inserted row does not renumber the rest.
    std::sort(cancelled.rbegin(), cancelled.rend());
    for (int record : cancelled) {
        if (dataSet.recordStatus(record) == ClientDataSet::RowStatus::Inserted) {
            for (int &accepted : m_accepted) {
                if (accepted > record)
                    --accepted;
            }
        }
        dataSet.revertRecord(record);
    }
    return refused;
}
