/*
 * Implements Qt's driver and result classes over Firebird's XSQLDA interface through
 * firebird::Attachment. The driver holds the attachment, the connection's transaction, caches of
 * character sets and codecs, and the set of its live results so that close() can release them
 * first. A result goes prepare, exec, then fetch: prepareStatement sends the SQL as Windows-1252
 * and describes parameters and columns into Descriptor buffers whose XSQLVARs point into each
 * Column's buffer; bindParameters fills the parameter buffers on every exec; readRow fetches into
 * the column buffers and convert turns each into a QVariant kept in m_rows. Each method that
 * touches the connection first calls awaitTurn.
 */
#include "firebird/FirebirdDriver.h"
#include "firebird/Watchdog.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlField>
#include <QSqlQuery>
#include <QUuid>

#include <cmath>
#include <cstring>

using firebird::Status;

// Texts of errors keep QIBASE's words and translation contexts: the program's messages
// and Qt's Portuguese catalogue know them.
namespace {

const char *const kDriverContext = "QIBaseDriver";
const char *const kResultContext = "QIBaseResult";

// Firebird's day zero, and its times in tenths of a millisecond.
const QDate kBaseDate(1858, 11, 17);

// "host/port:path" for a server, the path alone for the embedded engine.
QString connectionLocation(const QString &database, const QString &host, int port)
{
    if (host.isEmpty())
        return database;
    // Example: host "srv", port 3051 and database "/d/x.fdb" give "srv/3051:/d/x.fdb"; a port of
    // -1 leaves out the "/3051".
    return host + (port != -1 ? QStringLiteral("/%1").arg(port) : QString()) + u':' + database;
}

QMetaType::Type metaTypeOf(int sqlType, bool scaled)
{
    // The low bit of a sqltype is its nullable flag, cleared so that both forms map alike;
    // integers with a negative scale become Double.
    switch (sqlType & ~1) {
    case SQL_VARYING:
    case SQL_TEXT:
        return QMetaType::QString;
    case SQL_LONG:
    case SQL_SHORT:
        return scaled ? QMetaType::Double : QMetaType::Int;
    case SQL_INT64:
        return scaled ? QMetaType::Double : QMetaType::LongLong;
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return QMetaType::Double;
    case SQL_TIMESTAMP:
        return QMetaType::QDateTime;
    case SQL_TYPE_TIME:
        return QMetaType::QTime;
    case SQL_TYPE_DATE:
        return QMetaType::QDate;
    case SQL_BLOB:
        return QMetaType::QByteArray;
    case SQL_BOOLEAN:
        return QMetaType::Bool;
    default:
        return QMetaType::UnknownType;
    }
}

// What QSqlQuery::bindValue() with a null of any kind means: SQL NULL.
bool isNullValue(const QVariant &value)
{
    if (value.isNull())
        return true;
    // A variant that is valid but holds a null value, such as a null QString or an invalid
    // QDateTime, also counts as SQL NULL.
    switch (value.typeId()) {
    case QMetaType::QString:
        return static_cast<const QString *>(value.constData())->isNull();
    case QMetaType::QByteArray:
        return static_cast<const QByteArray *>(value.constData())->isNull();
    case QMetaType::QDateTime:
        return !static_cast<const QDateTime *>(value.constData())->isValid();
    case QMetaType::QDate:
        return static_cast<const QDate *>(value.constData())->isNull();
    case QMetaType::QTime:
        return !static_cast<const QTime *>(value.constData())->isValid();
    case QMetaType::QUuid:
        return static_cast<const QUuid *>(value.constData())->isNull();
    default:
        return false;
    }
}

template <typename T>
T readAs(const char *buffer)
{
    T value;
    // Copied byte by byte because the buffers are char arrays with no alignment promised for T.
    std::memcpy(&value, buffer, sizeof value);
    return value;
}

template <typename T>
void writeAs(char *buffer, T value)
{
    std::memcpy(buffer, &value, sizeof value);
}

QDateTime fromTimestamp(const char *buffer)
{
    const auto timestamp = readAs<ISC_TIMESTAMP>(buffer);
    // Example: date 1 is 1858-11-18 and time 10000 is 1000 ms, 00:00:01; dividing by 10 drops the
    // tenths of a millisecond.
    return QDateTime(kBaseDate.addDays(int(timestamp.timestamp_date)),
                     QTime(0, 0).addMSecs(int(timestamp.timestamp_time / 10)));
}

QTime fromTime(const char *buffer)
{
    return QTime(0, 0).addMSecs(int(readAs<ISC_TIME>(buffer) / 10));
}

QDate fromDate(const char *buffer)
{
    return kBaseDate.addDays(int(readAs<ISC_DATE>(buffer)));
}

ISC_TIME toTime(QTime time)
{
    // Example: 00:00:01 is 1000 ms from midnight, written as 10000.
    return ISC_TIME(QTime(0, 0).msecsTo(time) * 10);
}

ISC_DATE toDate(QDate date)
{
    return ISC_DATE(kBaseDate.daysTo(date));
}

QString hexBytes(QByteArrayView bytes)
{
    constexpr qsizetype shown = 32;
    // At most 32 bytes are shown, as upper-case hex pairs; " ..." marks that there were more.
    QString hex = QString::fromLatin1(bytes.first(qMin(bytes.size(), shown)).toByteArray().toHex(' ').toUpper());
    return bytes.size() > shown ? hex + QStringLiteral(" ...") : hex;
}

const char *const kCaractereRecusado =
    "Não é possível gravar o caractere %1 no parâmetro %2: o conjunto de caracteres %3 do banco de dados não o "
    "contém.";
const char *const kCaractereDaInstrucao =
    "A instrução SQL tem o caractere %1, que o Windows-1252 não contém; ela não foi enviada ao banco de dados.";
const char *const kBytesInvalidos = "O campo %1 tem um valor que não é texto válido em %2 (bytes %3).";
const char *const kConjuntoDesconhecido = "O campo %1 usa o conjunto de caracteres %2, que este sistema não lê.";
const char *const kParametroDesconhecido =
    "O parâmetro %1 usa o conjunto de caracteres %2, que este sistema não escreve.";
const char *const kTextoLongo = "O texto do parâmetro %1 passa do tamanho que o banco de dados aceita.";
const char *const kParametrosDemais = "A instrução tem %1 parâmetro(s) e recebeu %2 valor(es).";

} // namespace

// ---------------------------------------------------------------------------------------
// Descriptors of a statement's columns and parameters.

struct FirebirdResult::Descriptor
{
    // Holds one XSQLDA with room for a given number of XSQLVARs; sqln is that room, and count()
    // (sqld) is how many the statement actually has.
    std::unique_ptr<char[]> memory;

    explicit Descriptor(int variables) { resize(variables); }
    void resize(int variables)
    {
        const size_t bytes = XSQLDA_LENGTH(variables);
        // Resizing throws the old contents away and zeroes the new block, so the statement has to
        // be described into it again.
        memory.reset(new char[bytes]);
        std::memset(memory.get(), 0, bytes);
        da()->version = SQLDA_VERSION1;
        da()->sqln = short(variables);
    }
    XSQLDA *da() const { return reinterpret_cast<XSQLDA *>(memory.get()); }
    XSQLVAR &var(int i) const { return da()->sqlvar[i]; }
    int count() const { return da()->sqld; }
};

struct FirebirdResult::Column
{
    // Index of this column's XSQLVAR in the output descriptor.
    int variable = 0;
    int type = 0;          // sqltype without its nullable flag
    bool nullable = false;
    int scale = 0;
    int length = 0;        // sqllen
    CharacterSet set;      // of text and of text BLOBs
    TextCodec *codec = nullptr;
    // The column's length in bytes divided by its set's bytes per character.
    int width = 0;         // characters of a text column
    bool octets = false;
    bool textBlob = false;
    QString name;
    // Where each fetch writes the column's value; the XSQLVAR's sqldata points here.
    std::vector<char> buffer;
    // Set by the fetch through the XSQLVAR's sqlind; non-zero means the value is NULL.
    short nullIndicator = 0;
};

struct FirebirdResult::Parameter
{
    // Kept apart because each bind overwrites the XSQLVAR, a text for example going as VARYING of
    // its own length.
    XSQLVAR described;     // as the statement described it; bound values may change the copy sent
    QByteArray buffer;
    short nullIndicator = 0;
};

// ---------------------------------------------------------------------------------------

FirebirdDriver::FirebirdDriver(QObject *parent)
    : QSqlDriver(parent), m_attachment(std::make_shared<firebird::Attachment>())
{
}

FirebirdDriver::~FirebirdDriver()
{
    // Closing first releases every result still registered, then ends the transaction and
    // detaches.
    close();
}

bool FirebirdDriver::hasFeature(DriverFeature feature) const
{
    // Features not listed, such as the query size that size() never gives, report false.
    switch (feature) {
    case Transactions:
    case PreparedQueries:
    case PositionalPlaceholders:
    case Unicode:
    case BLOB:
    case LowPrecisionNumbers:
    case CancelQuery:
        return true;
    default:
        return false;
    }
}

bool FirebirdDriver::open(const QString &database, const QString &user, const QString &password,
                          const QString &host, int port, const QString &options)
{
    awaitTurn();
    // Opening an open driver closes it first, releasing its results.
    if (isOpen())
        close();

    // No connection character set, as the suite's programs attach: every text comes in
    // its column's own set, which the statement's description names.
    firebird::ParameterBlock dpb;
    // User and password go in the local 8-bit encoding.
    dpb.add(isc_dpb_user_name, user.toLocal8Bit());
    dpb.add(isc_dpb_password, password.toLocal8Bit());
    dpb.add(isc_dpb_sql_dialect, quint32(SQL_DIALECT_V6));
    dpb.add(isc_dpb_lc_ctype, "NONE");
    // Options are "name=value" pairs separated by ';'; names are trimmed and upper-cased, only the
    // role name and the configuration are used, and other names or pairs without '=' are ignored.
    // Example: " isc_dpb_sql_role_name = r1;x" adds the role "r1".
    for (const QString &option : options.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = option.indexOf(u'=');
        if (equals < 0)
            continue;
        const QString name = option.left(equals).simplified().toUpper();
        const QString value = option.mid(equals + 1).simplified();
        if (name == QLatin1String("ISC_DPB_SQL_ROLE_NAME"))
            dpb.add(isc_dpb_sql_role_name, value.toLocal8Bit());
        else if (name == QLatin1String("ISC_DPB_CONFIG"))
            dpb.add(isc_dpb_config, value.toLocal8Bit());
    }

    const QByteArray location = connectionLocation(database, host, port).toLocal8Bit();
    // A server that does not answer is a failure to connect, not a wait.
    if (!location.startsWith('/')) {
        dpb.add(isc_dpb_connect_timeout, firebird::kConnectTimeoutSeconds);
        firebird::startWatchdog();
    }
    Status status;
    if (!m_attachment->attach(location, dpb, status)) {
        setLastError(status.error(kDriverContext, "Error opening database", QSqlError::ConnectionError));
        setOpenError(true);
        return false;
    }
    setOpen(true);
    setOpenError(false);
    return true;
}

void FirebirdDriver::close()
{
    awaitTurn();
    if (!isOpen())
        return;
    // Each result frees its statement and commits its own transaction before the attachment goes;
    // results stay registered with the driver.
    for (FirebirdResult *result : std::set<FirebirdResult *>(m_results))
        result->release();
    Status status;
    if (m_transaction)
        m_attachment->rollback(m_transaction, status);
    m_transaction = 0;
    m_attachment->detach(status);
    // Sets read from the database and their codecs belong to this attachment, so they are read
    // again after the next open.
    m_codecs.clear();
    m_sets.clear();
    setOpen(false);
    setOpenError(false);
}

QSqlResult *FirebirdDriver::createResult() const
{
    return new FirebirdResult(const_cast<FirebirdDriver *>(this));
}

bool FirebirdDriver::beginTransaction()
{
    awaitTurn();
    // Only one connection transaction at a time: a second begin returns false and sets no error.
    if (!isOpen() || isOpenError() || m_transaction)
        return false;
    Status status;
    if (!m_attachment->startTransaction(m_transaction, status)) {
        setLastError(status.error(kDriverContext, "Could not start transaction", QSqlError::TransactionError));
        return false;
    }
    return true;
}

bool FirebirdDriver::commitTransaction()
{
    return endTransaction(true);
}

bool FirebirdDriver::rollbackTransaction()
{
    return endTransaction(false);
}

bool FirebirdDriver::endTransaction(bool commit)
{
    awaitTurn();
    if (!isOpen() || isOpenError() || !m_transaction)
        return false;
    Status status;
    const bool ok = commit ? m_attachment->commit(m_transaction, status) : m_attachment->rollback(m_transaction, status);
    // The handle is cleared even when the commit or rollback failed, so a later begin starts a new
    // transaction.
    m_transaction = 0;
    if (!ok) {
        setLastError(status.error(kDriverContext, commit ? "Unable to commit transaction" : "Unable to rollback transaction",
                                  QSqlError::TransactionError));
    }
    return ok;
}

bool FirebirdDriver::cancelQuery()
{
    // The only driver method here that does not call awaitTurn first.
    Status status;
    return m_attachment->cancel(fb_cancel_raise, status);
}

CharacterSet FirebirdDriver::characterSet(int id)
{
    // Known sets are answered without a query; any other id is read from RDB$CHARACTER_SETS once
    // and cached until close.
    CharacterSet set = knownCharacterSet(id);
    if (set.isValid())
        return set;
    const auto found = m_sets.find(id);
    if (found != m_sets.end())
        return found->second;
    // The lookup runs as a statement of this same connection, through a result of this driver.
    QSqlQuery query(createResult());
    query.setForwardOnly(true);
    query.prepare(QStringLiteral("SELECT RDB$CHARACTER_SET_NAME, RDB$BYTES_PER_CHARACTER FROM RDB$CHARACTER_SETS "
                                 "WHERE RDB$CHARACTER_SET_ID = ?"));
    query.addBindValue(id);
    if (query.exec() && query.next())
        set = {id, query.value(0).toString().trimmed(), qMax(1, query.value(1).toInt())};
    else
        set = {id, QString::number(id), 1};
    m_sets.emplace(id, set);
    return set;
}

TextCodec &FirebirdDriver::codec(const CharacterSet &set)
{
    // One codec per set id, made on first use; the unique_ptr keeps each codec at one address,
    // which matters because each Column keeps a pointer to its codec.
    std::unique_ptr<TextCodec> &codec = m_codecs[set.id];
    if (!codec)
        codec = std::make_unique<TextCodec>(set);
    return *codec;
}

// ---------------------------------------------------------------------------------------

FirebirdResult::FirebirdResult(FirebirdDriver *driver) : QSqlResult(driver), m_driver(driver)
{
    m_driver->awaitTurn();
    // Registered so that the driver's close() can release this result.
    m_driver->m_results.insert(this);
}

FirebirdResult::~FirebirdResult()
{
    if (m_driver) {
        m_driver->awaitTurn();
        release();
        m_driver->m_results.erase(this);
    }
}

bool FirebirdResult::failed(const Status &status, const char *text, QSqlError::ErrorType type)
{
    // Sets the result's last error only when status failed, and returns whether it did.
    if (!status.failed())
        return false;
    setLastError(status.error(kResultContext, text, type));
    return true;
}

void FirebirdResult::release()
{
    Status status;
    // Commits the result's own transaction before the statement is dropped; a commit failure
    // becomes the last error.
    commitOwnTransaction();
    if (m_statement && m_driver)
        m_driver->attachment().freeStatement(m_statement, DSQL_drop, status);
    m_statement = 0;
    m_prepared = false;
    m_executedIn = nullptr;
    m_cursorOpen = false;
    m_statementType = -1;
    m_output.reset();
    m_input.reset();
    m_columns.clear();
    m_parameters.clear();
    m_record.reset();
    clearRows();
    setActive(false);
    setAt(QSql::BeforeFirstRow);
}

bool FirebirdResult::commitOwnTransaction()
{
    // With no own transaction, or no driver, there is nothing to commit and that counts as
    // success.
    if (!m_ownTransaction || !m_driver)
        return true;
    Status status;
    const bool ok = m_driver->attachment().commit(m_ownTransaction, status);
    m_ownTransaction = 0;
    if (!ok)
        failed(status, "Unable to commit transaction", QSqlError::TransactionError);
    return ok;
}

// The transaction a statement runs in: the connection's when one was begun, else one of
// the result's own, as QIBASE does.
isc_tr_handle *FirebirdResult::transactionForWork()
{
    if (m_driver->transaction()) {
        // Prepared before the connection's transaction began: run in it all the same.
        commitOwnTransaction();
        return &m_driver->transaction();
    }
    // Started on first need and reused by later prepares and execs until it is committed.
    if (!m_ownTransaction) {
        Status status;
        if (!m_driver->attachment().startTransaction(m_ownTransaction, status)) {
            failed(status, "Could not start transaction", QSqlError::TransactionError);
            return nullptr;
        }
    }
    return &m_ownTransaction;
}

CharacterSet FirebirdResult::columnCharacterSet(int column) const
{
    if (column < 0 || column >= int(m_columns.size()))
        return {};
    return m_columns[column].set;
}

bool FirebirdResult::prepare(const QString &query)
{
    if (!m_driver)
        return false;
    m_driver->awaitTurn();
    if (!m_driver->isOpen() || m_driver->isOpenError())
        return false;
    release();
    const bool prepared = prepareStatement(query);
    m_prepareError = prepared ? QSqlError() : lastError();
    return prepared;
}

bool FirebirdResult::prepareStatement(const QString &query)
{
    // The statement goes as the suite's programs send it: Windows-1252 bytes.
    QByteArray sql;
    // Set by encode to the index of the first character Windows-1252 cannot hold, which the
    // message then describes.
    qsizetype refused = -1;
    TextCodec &windows1252 = m_driver->codec(knownCharacterSet(charset::Win1252));
    if (!windows1252.encode(query, sql, refused)) {
        setLastError(QSqlError(QString::fromUtf8(kCaractereDaInstrucao).arg(describeCharacter(query, refused)),
                               QString(), QSqlError::StatementError));
        return false;
    }

    // Preparing needs a transaction: the connection's or one of the result's own.
    isc_tr_handle *transaction = transactionForWork();
    if (!transaction)
        return false;
    firebird::Attachment &attachment = m_driver->attachment();
    Status status;
    attachment.allocateStatement(m_statement, status);
    if (failed(status, "Could not allocate statement", QSqlError::StatementError))
        return false;
    // Room for 16 columns and, below, 8 parameters at first; each descriptor grows when the
    // statement needs more.
    m_output = std::make_unique<Descriptor>(16);
    attachment.prepare(*transaction, m_statement, sql, m_output->da(), status);
    if (failed(status, "Could not prepare statement", QSqlError::StatementError))
        return false;

    m_input = std::make_unique<Descriptor>(8);
    attachment.describeBind(m_statement, m_input->da(), status);
    if (failed(status, "Could not describe input statement", QSqlError::StatementError))
        return false;
    // A count above the room means the first describe could not fill every variable: the
    // descriptor grows to the count and is described again, so 20 parameters give a descriptor of
    // 20.
    if (m_input->count() > m_input->da()->sqln) {
        m_input->resize(m_input->count());
        attachment.describeBind(m_statement, m_input->da(), status);
        if (failed(status, "Could not describe input statement", QSqlError::StatementError))
            return false;
    }
    // Each parameter's description is kept, since every bind rewrites its XSQLVAR.
    m_parameters.resize(m_input->count());
    for (int i = 0; i < m_input->count(); ++i)
        m_parameters[i].described = m_input->var(i);

    if (m_output->count() > m_output->da()->sqln) {
        m_output->resize(m_output->count());
        attachment.describe(m_statement, m_output->da(), status);
        if (failed(status, "Could not describe statement", QSqlError::StatementError))
            return false;
    }

    QByteArray answer(16, '\0');
    attachment.statementInfo(m_statement, QByteArray(1, char(isc_info_sql_stmt_type)), answer, status);
    if (failed(status, "Could not get query info", QSqlError::StatementError))
        return false;
    // The answer holds the item's code, a two-byte length at offset 1 and the value at offset 3.
    m_statementType = int(firebird::infoInteger(answer.constData() + 3, int(firebird::infoInteger(answer.constData() + 1, 2))));
    // EXECUTE PROCEDURE counts as a select, since its execution returns one row of outputs.
    const bool select = m_statementType == isc_info_sql_stmt_select
                        || m_statementType == isc_info_sql_stmt_select_for_upd
                        || m_statementType == isc_info_sql_stmt_exec_procedure;
    setSelect(select);
    // Statements that are not selects, or have no columns, keep no output descriptor; readRow and
    // record() test for it.
    if (!select || m_output->count() == 0)
        m_output.reset();
    else
        describeColumns();
    m_prepared = true;
    return true;
}

bool FirebirdResult::describeColumns()
{
    m_columns.resize(m_output->count());
    for (int i = 0; i < m_output->count(); ++i) {
        XSQLVAR &var = m_output->var(i);
        Column &column = m_columns[i];
        column.variable = i;
        column.type = var.sqltype & ~1;
        column.nullable = var.sqltype & 1;
        column.scale = var.sqlscale;
        column.length = var.sqllen;
        column.name = firebird::decodeDatabaseText(QByteArrayView(var.aliasname, var.aliasname_length)).simplified();
        if (column.type == SQL_TEXT || column.type == SQL_VARYING) {
            // The low byte of a text column's subtype is its set; example: CHAR(10) in a set of 4
            // bytes per character has sqllen 40 and width 10.
            column.set = m_driver->characterSet(var.sqlsubtype & 0xFF);
            column.octets = column.set.id == charset::Octets;
            column.width = var.sqllen / column.set.bytesPerCharacter;
            column.codec = &m_driver->codec(column.set);
        } else if (column.type == SQL_BLOB && var.sqlsubtype == isc_blob_text) {
            // A text BLOB names its set where other columns have their scale.
            column.set = m_driver->characterSet(var.sqlscale & 0xFF);
            column.textBlob = true;
            column.codec = &m_driver->codec(column.set);
        }
        // VARYING needs two more bytes for its length prefix; every other column gets at least 8.
        // Example: VARCHAR(30) with sqllen 30 gets 32 bytes, SMALLINT (sqllen 2) gets 8.
        const size_t size = column.type == SQL_VARYING ? var.sqllen + sizeof(short) : size_t(qMax<short>(var.sqllen, 8));
        column.buffer.assign(size, '\0');
        var.sqldata = column.buffer.data();
        // The XSQLVAR now points at this Column's members, so m_columns must not be resized or
        // reallocated until the next describe.
        var.sqlind = &column.nullIndicator;
        column.nullIndicator = 0;
    }
    return true;
}

bool FirebirdResult::bindParameters(isc_tr_handle &transaction)
{
    const QVariantList &values = boundValues();
    // More values than parameters fail; fewer leave the remaining parameters NULL, as an invalid
    // QVariant counts as null.
    if (values.size() > m_input->count()) {
        setLastError(QSqlError(QString::fromUtf8(kParametrosDemais).arg(m_input->count()).arg(values.size()),
                               QString(), QSqlError::StatementError));
        return false;
    }
    for (int i = 0; i < m_input->count(); ++i) {
        Parameter &parameter = m_parameters[i];
        XSQLVAR &var = m_input->var(i);
        // Restored from the description each time, because an earlier bind may have changed its
        // type, length and data pointer.
        var = parameter.described;
        // Every parameter can take a Null, whatever the column: the database judges it.
        var.sqltype |= 1;
        var.sqlind = &parameter.nullIndicator;
        const QVariant value = i < values.size() ? values.at(i) : QVariant();
        if (isNullValue(value)) {
            parameter.nullIndicator = -1;
            // Even a NULL gets a buffer of at least 8 bytes plus 2.
            parameter.buffer.fill('\0', qMax<int>(var.sqllen, 8) + 2);
            var.sqldata = parameter.buffer.data();
            continue;
        }
        parameter.nullIndicator = 0;
        const int type = var.sqltype & ~1;
        // Text types get their buffer below, sized to the bytes they carry.
        if (type != SQL_TEXT && type != SQL_VARYING) {
            parameter.buffer.fill('\0', qMax<int>(var.sqllen, 8));
            var.sqldata = parameter.buffer.data();
        }
        char *data = var.sqldata;
        // factor is 10 to the minus scale. Example: NUMERIC(9,2) has scale -2, so 12.345 becomes
        // floor(0.5 + 1234.5) = 1235.
        const double factor = std::pow(10.0, var.sqlscale * -1);
        switch (type) {
        case SQL_INT64:
            if (var.sqlscale < 0)
                writeAs<qint64>(data, qint64(std::floor(0.5 + value.toDouble() * factor)));
            else
                writeAs<qint64>(data, value.toLongLong());
            break;
        case SQL_LONG:
            // A SQL_LONG whose sqllen is not 4 is written as 64 bits.
            if (var.sqllen == 4) {
                if (var.sqlscale < 0)
                    writeAs<qint32>(data, qint32(std::floor(0.5 + value.toDouble() * factor)));
                else
                    writeAs<qint32>(data, qint32(value.toInt()));
            } else {
                writeAs<qint64>(data, value.toLongLong());
            }
            break;
        case SQL_SHORT:
            if (var.sqlscale < 0)
                writeAs<short>(data, short(std::floor(0.5 + value.toDouble() * factor)));
            else
                writeAs<short>(data, short(value.toInt()));
            break;
        case SQL_FLOAT:
            writeAs<float>(data, float(value.toDouble()));
            break;
        case SQL_DOUBLE:
            writeAs<double>(data, value.toDouble());
            break;
        case SQL_TIMESTAMP: {
            const QDateTime moment = value.toDateTime();
            ISC_TIMESTAMP timestamp;
            timestamp.timestamp_date = toDate(moment.date());
            timestamp.timestamp_time = toTime(moment.time());
            writeAs<ISC_TIMESTAMP>(data, timestamp);
            break;
        }
        case SQL_TYPE_TIME:
            writeAs<ISC_TIME>(data, toTime(value.toTime()));
            break;
        case SQL_TYPE_DATE:
            writeAs<ISC_DATE>(data, toDate(value.toDate()));
            break;
        case SQL_BOOLEAN:
            writeAs<FB_BOOLEAN>(data, value.toBool() ? FB_TRUE : FB_FALSE);
            break;
        case SQL_TEXT:
        case SQL_VARYING:
        case SQL_BLOB: {
            const bool blob = type == SQL_BLOB;
            const bool text = !blob || var.sqlsubtype == isc_blob_text;
            QByteArray bytes;
            // set stays -1 for binary BLOBs; for text it is the low byte of the subtype, or of the
            // scale for a text BLOB.
            int set = -1;
            if (text)
                set = (blob ? var.sqlscale : var.sqlsubtype) & 0xFF;
            // A QByteArray value, or any value for a binary BLOB, skips the codec.
            if (value.typeId() == QMetaType::QByteArray || !text) {
                // Bytes go as they are: the caller chose them.
                bytes = value.toByteArray();
            } else {
                // A codec that cannot write the set fails the bind, as does a character the set
                // lacks.
                const CharacterSet target = m_driver->characterSet(set);
                TextCodec &codec = m_driver->codec(target);
                const QString string = value.toString();
                qsizetype refused = -1;
                if (!codec.isSupported()) {
                    setLastError(QSqlError(QString::fromUtf8(kParametroDesconhecido).arg(i + 1).arg(target.name),
                                           QString(), QSqlError::StatementError));
                    return false;
                }
                if (!codec.encode(string, bytes, refused)) {
                    setLastError(QSqlError(QString::fromUtf8(kCaractereRecusado)
                                               .arg(describeCharacter(string, refused))
                                               .arg(i + 1)
                                               .arg(target.name),
                                           QString(), QSqlError::StatementError));
                    return false;
                }
            }
            if (blob) {
                ISC_QUAD id{};
                Status status;
                // The BLOB is written in the statement's transaction, and only its id goes into
                // the parameter.
                if (!m_driver->attachment().writeBlob(transaction, id, bytes, set, status)) {
                    failed(status, "Unable to write BLOB", QSqlError::StatementError);
                    return false;
                }
                writeAs<ISC_QUAD>(data, id);
                break;
            }
            // Sent as long as it is: a text the column cannot hold is the database's
            // "string right truncation", never cut here.
            if (bytes.size() > SHRT_MAX - 2) {
                setLastError(QSqlError(QString::fromUtf8(kTextoLongo).arg(i + 1), QString(), QSqlError::StatementError));
                return false;
            }
            parameter.buffer.resize(bytes.size() + qsizetype(sizeof(short)));
            writeAs<short>(parameter.buffer.data(), short(bytes.size()));
            std::memcpy(parameter.buffer.data() + sizeof(short), bytes.constData(), bytes.size());
            // Every text parameter goes as VARYING of its exact byte length, whether the column is
            // CHAR or VARCHAR.
            var.sqltype = SQL_VARYING | 1;
            var.sqllen = short(bytes.size());
            var.sqldata = parameter.buffer.data();
            break;
        }
        default:
            // Arrays and kinds the driver does not write go as Null.
            parameter.nullIndicator = -1;
            break;
        }
    }
    return true;
}

bool FirebirdResult::exec()
{
    if (!m_driver)
        return false;
    m_driver->awaitTurn();
    if (!m_driver->isOpen() || m_driver->isOpenError())
        return false;
    // A statement whose prepare() failed does not run, and says why again.
    if (!m_prepared) {
        setLastError(m_prepareError);
        return false;
    }
    isc_tr_handle *transaction = transactionForWork();
    if (!transaction)
        return false;
    // Made inactive before binding, so a failed bind or execute leaves the result inactive.
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    if (!bindParameters(*transaction))
        return false;

    firebird::Attachment &attachment = m_driver->attachment();
    Status status;
    if (m_cursorOpen) {
        m_cursorOpen = false;
        attachment.freeStatement(m_statement, DSQL_close, status);
        // A cursor left open by an earlier exec is closed first; a failure with sqlcode -501 is
        // let through and cleared.
        if (status.failed() && status.sqlcode() != -501) {
            failed(status, "Unable to close statement");
            return false;
        }
        status = Status();
    }
    clearRows();
    const bool procedure = m_statementType == isc_info_sql_stmt_exec_procedure;
    // A procedure's outputs arrive with the execution itself, into the output descriptor.
    attachment.execute(*transaction, m_statement, m_input->count() ? m_input->da() : nullptr,
                       procedure && m_output ? m_output->da() : nullptr, status);
    if (failed(status, "Unable to execute query"))
        return false;
    // Kept so that BLOBs of this execution's rows are read in the same transaction.
    m_executedIn = transaction;
    m_cursorOpen = isSelect() && !procedure;
    m_procedureRowRead = false;
    // Statements that are not selects commit the result's own transaction at once; a select keeps
    // it open for its fetches.
    if (!isSelect() && !commitOwnTransaction())
        return false;
    setActive(true);
    return true;
}

bool FirebirdResult::reset(const QString &query)
{
    return prepare(query) && exec();
}

void FirebirdResult::clearRows()
{
    m_rows.clear();
    m_rowsCached = 0;
    m_atEnd = false;
    // A forward-only result keeps room for one row only.
    if (isForwardOnly())
        m_rows.resize(m_columns.size());
}

// Reads the statement's next row into row (null: skips it); false past the last one
// or on an error, which is then the result's last error.
bool FirebirdResult::readRow(QVariant *row)
{
    if (!m_output)
        return false;
    if (m_statementType == isc_info_sql_stmt_exec_procedure) {
        // The execution itself brought the procedure's one row.
        if (m_procedureRowRead)
            return false;
        m_procedureRowRead = true;
    } else {
        Status status;
        const ISC_STATUS result = m_driver->attachment().fetch(m_statement, m_output->da(), status);
        // A fetch result of 100 returns false without setting an error, which ends the rows.
        if (result == 100)
            return false;
        if (failed(status, "Could not fetch next item", QSqlError::StatementError))
            return false;
    }
    if (!row)
        return true;
    // row holds one variant per column; conversion stops at the first column that fails.
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (!convert(m_columns[i], row[i]))
            return false;
    }
    return true;
}

bool FirebirdResult::convert(const Column &column, QVariant &value)
{
    const bool scaled = column.scale < 0;
    // A NULL is only honoured for a nullable column, and becomes a typed null of the type a value
    // would have had: a scaled NUMERIC under HighPrecision gives a null QString.
    if (column.nullable && column.nullIndicator) {
        QMetaType::Type type = metaTypeOf(column.type, scaled);
        if (column.octets)
            type = QMetaType::QByteArray;
        else if (column.textBlob)
            type = QMetaType::QString;
        if (type == QMetaType::Double) {
            switch (numericalPrecisionPolicy()) {
            case QSql::LowPrecisionInt32:
                type = QMetaType::Int;
                break;
            case QSql::LowPrecisionInt64:
                type = QMetaType::LongLong;
                break;
            case QSql::HighPrecision:
                type = QMetaType::QString;
                break;
            case QSql::LowPrecisionDouble:
                break;
            }
        }
        value = QVariant(QMetaType(type));
        return true;
    }

    const char *buffer = column.buffer.data();
    switch (column.type) {
    case SQL_VARYING:
    case SQL_TEXT: {
        const QByteArrayView bytes = column.type == SQL_VARYING
                                         ? QByteArrayView(buffer + sizeof(short), readAs<short>(buffer))
                                         : QByteArrayView(buffer, column.length);
        // An OCTETS column is returned as its raw bytes.
        if (column.octets) {
            value = bytes.toByteArray();
            break;
        }
        QString text;
        if (!column.codec->isSupported()) {
            setLastError(QSqlError(QString::fromUtf8(kConjuntoDesconhecido).arg(column.name, column.set.name),
                                   QString(), QSqlError::StatementError));
            return false;
        }
        if (!column.codec->decode(bytes, text)) {
            setLastError(QSqlError(QString::fromUtf8(kBytesInvalidos).arg(column.name, column.set.name, hexBytes(bytes)),
                                   QString(), QSqlError::StatementError));
            return false;
        }
        // CHAR comes padded to its bytes; a set of several bytes per character pads
        // beyond the width, and only those blanks go.
        if (column.type == SQL_TEXT && text.size() > column.width) {
            qsizetype end = text.size();
            while (end > column.width && text.at(end - 1) == u' ')
                --end;
            text.truncate(end);
        }
        value = std::move(text);
        break;
    }
    case SQL_INT64:
        if (column.scale < 0)
            value = readAs<qint64>(buffer) * std::pow(10.0, column.scale);
        else
            value = QVariant(readAs<qint64>(buffer));
        break;
    case SQL_LONG:
        if (column.length == 4) {
            if (column.scale < 0)
                value = QVariant(readAs<qint32>(buffer) * std::pow(10.0, column.scale));
            else
                value = QVariant(readAs<qint32>(buffer));
        } else {
            value = QVariant(readAs<qint64>(buffer));
        }
        break;
    case SQL_SHORT:
        if (column.scale < 0)
            value = QVariant(long(readAs<short>(buffer)) * std::pow(10.0, column.scale));
        else
            value = QVariant(int(readAs<short>(buffer)));
        break;
    case SQL_FLOAT:
        value = QVariant(double(readAs<float>(buffer)));
        break;
    case SQL_DOUBLE:
        value = QVariant(readAs<double>(buffer));
        break;
    case SQL_TIMESTAMP:
        value = fromTimestamp(buffer);
        break;
    case SQL_TYPE_TIME:
        value = fromTime(buffer);
        break;
    case SQL_TYPE_DATE:
        value = fromDate(buffer);
        break;
    case SQL_BOOLEAN:
        value = QVariant(readAs<FB_BOOLEAN>(buffer) != FB_FALSE);
        break;
    case SQL_BLOB: {
        QByteArray bytes;
        Status status;
        // Without the execution's transaction the BLOB cannot be read and the conversion fails.
        if (!m_executedIn || !m_driver->attachment().readBlob(*m_executedIn, readAs<ISC_QUAD>(buffer), bytes, status)) {
            failed(status, "Unable to read BLOB", QSqlError::StatementError);
            return false;
        }
        if (!column.textBlob) {
            value = bytes;
            break;
        }
        QString text;
        if (!column.codec->isSupported() || !column.codec->decode(bytes, text)) {
            setLastError(QSqlError(QString::fromUtf8(kBytesInvalidos).arg(column.name, column.set.name, hexBytes(bytes)),
                                   QString(), QSqlError::StatementError));
            return false;
        }
        value = std::move(text);
        break;
    }
    default:
        value = QVariant();
        break;
    }

    // A scaled number is already the double the default policy asks for.
    if (scaled && !(numericalPrecisionPolicy() == QSql::LowPrecisionDouble && value.typeId() == QMetaType::Double)) {
        QVariant converted = value;
        bool ok = false;
        switch (numericalPrecisionPolicy()) {
        case QSql::LowPrecisionInt32:
            ok = converted.convert(QMetaType(QMetaType::Int));
            break;
        case QSql::LowPrecisionInt64:
            ok = converted.convert(QMetaType(QMetaType::LongLong));
            break;
        case QSql::LowPrecisionDouble:
            ok = converted.convert(QMetaType(QMetaType::Double));
            break;
        case QSql::HighPrecision:
            ok = converted.convert(QMetaType(QMetaType::QString));
            break;
        }
        if (ok)
            value = converted;
    }
    return true;
}

bool FirebirdResult::canSeek(int index) const
{
    // Only a scrollable result seeks, and only within the rows already cached.
    return !isForwardOnly() && index >= 0 && index < m_rowsCached;
}

bool FirebirdResult::cacheNext()
{
    // Once the end was reached no further fetch is made.
    if (m_atEnd)
        return false;
    const size_t columns = m_columns.size();
    QVariant *row = nullptr;
    if (isForwardOnly()) {
        m_rows.resize(columns);
        row = m_rows.data();
    } else {
        // Row r's column c sits at r * columns + c, the layout data() and isNull() read.
        m_rows.resize((m_rowsCached + 1) * columns);
        row = m_rows.data() + m_rowsCached * columns;
    }
    if (!readRow(row)) {
        // The slot grown for the missing row is trimmed away again.
        if (!isForwardOnly())
            m_rows.resize(m_rowsCached * columns);
        m_atEnd = true;
        return false;
    }
    if (!isForwardOnly())
        ++m_rowsCached;
    setAt(at() + 1);
    return true;
}

bool FirebirdResult::fetch(int index)
{
    awaitTurn();
    if (!isActive() || index < 0)
        return false;
    if (at() == index)
        return true;
    if (isForwardOnly()) {
        if (at() > index || at() == QSql::AfterLastRow)
            return false;
        // Forward only, the rows before the target are read without conversion: at 0 with index 3,
        // rows 1 and 2 are skipped and row 3 is cached.
        while (at() < index - 1) {
            if (!readRow(nullptr))
                return false;
            setAt(at() + 1);
        }
        return cacheNext();
    }
    if (canSeek(index)) {
        setAt(index);
        return true;
    }
    // Beyond the cache, reading resumes after the last cached row and caches each row up to the
    // target.
    if (m_rowsCached > 0)
        setAt(m_rowsCached - 1);
    while (at() < index) {
        if (!cacheNext())
            return false;
    }
    return true;
}

bool FirebirdResult::fetchNext()
{
    awaitTurn();
    if (canSeek(at() + 1)) {
        setAt(at() + 1);
        return true;
    }
    return cacheNext();
}

bool FirebirdResult::fetchPrevious()
{
    return fetch(at() - 1);
}

bool FirebirdResult::fetchFirst()
{
    awaitTurn();
    if (isForwardOnly() && at() != QSql::BeforeFirstRow)
        return false;
    if (canSeek(0)) {
        setAt(0);
        return true;
    }
    return cacheNext();
}

bool FirebirdResult::fetchLast()
{
    awaitTurn();
    if (m_atEnd) {
        if (isForwardOnly())
            return false;
        return fetch(m_rowsCached - 1);
    }
    // last counts each successful step forward from the current row.
    int last = at();
    while (fetchNext())
        ++last;
    if (isForwardOnly() && at() == QSql::AfterLastRow) {
        setAt(last);
        return true;
    }
    return fetch(last);
}

QVariant FirebirdResult::data(int column)
{
    const int columns = int(m_columns.size());
    if (column < 0 || column >= columns || at() < 0)
        return {};
    const qsizetype index = isForwardOnly() ? column : qsizetype(at()) * columns + column;
    if (index >= qsizetype(m_rows.size()))
        return {};
    return m_rows[index];
}

bool FirebirdResult::isNull(int column)
{
    const int columns = int(m_columns.size());
    if (column < 0 || column >= columns || at() < 0)
        return true;
    const qsizetype index = isForwardOnly() ? column : qsizetype(at()) * columns + column;
    if (index >= qsizetype(m_rows.size()))
        return true;
    return m_rows[index].isNull();
}

int FirebirdResult::size()
{
    // The number of rows is never known in advance.
    return -1;
}

int FirebirdResult::numRowsAffected()
{
    if (!m_statement || !m_driver)
        return -1;
    m_driver->awaitTurn();
    char countType = 0;
    bool procedure = false;
    // Picks the count that matches the statement's kind; for a procedure, every insert, update and
    // delete count is added together.
    switch (m_statementType) {
    case isc_info_sql_stmt_select:
        countType = isc_info_req_select_count;
        break;
    case isc_info_sql_stmt_update:
        countType = isc_info_req_update_count;
        break;
    case isc_info_sql_stmt_delete:
        countType = isc_info_req_delete_count;
        break;
    case isc_info_sql_stmt_insert:
        countType = isc_info_req_insert_count;
        break;
    case isc_info_sql_stmt_exec_procedure:
        procedure = true;  // every change it made
        break;
    default:
        return -1;
    }
    QByteArray answer(64, '\0');
    Status status;
    m_driver->attachment().statementInfo(m_statement, QByteArray(1, char(isc_info_sql_records)), answer, status);
    if (failed(status, "Could not get statement info", QSqlError::StatementError))
        return -1;
    int count = -1;
    const char *end = answer.constData() + answer.size();
    // After the three-byte header, each entry is a type byte, a two-byte length and the value.
    // Example: a procedure that inserted 2 rows and updated 3 gives 5; -1 when no matching count
    // appears.
    for (const char *p = answer.constData() + 3; p < end && *p != isc_info_end;) {
        const char type = *p++;
        const int length = int(firebird::infoInteger(p, 2));
        p += 2;
        const int value = int(firebird::infoInteger(p, length));
        p += length;
        if (procedure) {
            if (type == isc_info_req_insert_count || type == isc_info_req_update_count
                || type == isc_info_req_delete_count)
                count = qMax(count, 0) + value;
        } else if (type == countType) {
            return value;
        }
    }
    return count;
}

QSqlRecord FirebirdResult::record() const
{
    if (!isActive() || !m_output || !m_driver)
        return {};
    m_driver->awaitTurn();
    // Built once per execution and kept until release.
    if (m_record)
        return *m_record;
    QSqlRecord record;
    for (const Column &column : m_columns) {
        const XSQLVAR &var = m_output->var(column.variable);
        const QString table = firebird::decodeDatabaseText(QByteArrayView(var.relname, var.relname_length));
        QMetaType::Type type = metaTypeOf(var.sqltype, var.sqlscale < 0);
        if (column.octets)
            type = QMetaType::QByteArray;
        else if (column.textBlob)
            type = QMetaType::QString;
        QSqlField field(column.name, QMetaType(type), table);
        // Text columns report their length in characters, other columns their sqllen.
        field.setLength(column.set.isValid() && !column.textBlob ? column.width : var.sqllen);
        field.setPrecision(qAbs(var.sqlscale));
        field.setRequiredStatus((var.sqltype & 1) == 0 ? QSqlField::Required : QSqlField::Optional);
        if (var.sqlscale < 0) {
            // A scaled number's precision and whether it is required, as the table declares it.
            QSqlQuery query(m_driver->createResult());
            query.setForwardOnly(true);
            query.prepare(QStringLiteral("select b.RDB$FIELD_PRECISION, b.RDB$FIELD_SCALE, b.RDB$FIELD_LENGTH, "
                                         "a.RDB$NULL_FLAG FROM RDB$RELATION_FIELDS a, RDB$FIELDS b "
                                         "WHERE b.RDB$FIELD_NAME = a.RDB$FIELD_SOURCE AND a.RDB$RELATION_NAME = ? "
                                         "AND a.RDB$FIELD_NAME = ?"));
            query.addBindValue(table);
            query.addBindValue(firebird::decodeDatabaseText(QByteArrayView(var.sqlname, var.sqlname_length)));
            query.exec();
            // When the table's column is found, its declared values replace those from the
            // descriptor; a scaled expression outside a table finds no row and keeps them.
            if (query.first()) {
                field.setLength(query.value(0).toInt());
                field.setPrecision(qAbs(query.value(1).toInt()));
                field.setRequiredStatus(query.value(3).toBool() ? QSqlField::Required : QSqlField::Optional);
            }
        }
        field.setSqlType(var.sqltype);
        record.append(field);
    }
    m_record = record;
    return record;
}
