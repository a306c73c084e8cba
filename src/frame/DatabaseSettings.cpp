#include "frame/DatabaseSettings.h"

#include "firebird/Firebird.h"

#include <QAtomicInt>

namespace {
QString setting(const char *name, const char *defaultValue)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? QString::fromLatin1(defaultValue) : v;
}
}

QString usuarioBanco()
{
    return setting("SIOPE_DB_USER", "ATYOJTR4");
}

QString senhaBanco()
{
    return setting("SIOPE_DB_PASSWORD", "tulv");
}

QSqlDatabase novaConexaoFirebird(const QString &connectionName, const QString &location)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(registerFirebirdDriver(), connectionName);
    db.setDatabaseName(location);
    db.setUserName(usuarioBanco());
    db.setPassword(senhaBanco());
    // The suite's connections name this role; a database without it ignores it.
    db.setConnectOptions(QStringLiteral("ISC_DPB_SQL_ROLE_NAME=RoleName"));
    return db;
}

bool abreETestaBase(const QString &location)
{
    static QAtomicInt counter;
    const QString name = QStringLiteral("FBConnection_%1").arg(counter.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        QSqlDatabase db = novaConexaoFirebird(name, location);
        ok = db.open();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}
