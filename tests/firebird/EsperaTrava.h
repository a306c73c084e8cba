#pragma once

// A statement that waits for a row another transaction holds, run on a connection and
// a thread of its own, so that the test's thread can end the wait.

#include "BaseFirebird.h"

#include <QAtomicInteger>
#include <QThread>

class EsperaTrava : public QThread
{
public:
    EsperaTrava(QString driver, QString path, QString statement, QString user = QStringLiteral("SYSDBA"),
                QString password = {})
        : m_driver(std::move(driver)), m_path(std::move(path)), m_statement(std::move(statement)),
          m_user(std::move(user)), m_password(std::move(password))
    {
    }

    // The worker connection's CURRENT_CONNECTION once it is open (0 before).
    qint64 conexao() const { return m_conexao.loadAcquire(); }
    FirebirdCancel cancelamento() const { return m_cancelamento; }
    bool executou() const { return m_executou; }
    QSqlError erro() const { return m_erro; }
    // Whether the connection still answers once the statement has ended.
    bool respondeDepois() const { return m_respondeDepois; }

    // True once the worker's statement is running inside the engine.
    static bool emExecucao(const QSqlDatabase &monitor, qint64 conexao)
    {
        QSqlQuery q(monitor);
        return q.exec(QStringLiteral("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$ATTACHMENT_ID = %1 "
                                     "AND MON$STATE = 1")
                          .arg(conexao))
               && q.next() && q.value(0).toInt() > 0;
    }

protected:
    void run() override
    {
        const QString nome = QStringLiteral("espera_%1").arg(quintptr(this));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(m_driver, nome);
            db.setDatabaseName(m_path);
            db.setUserName(m_user);
            db.setPassword(m_password);
            db.open();
            m_cancelamento = firebirdCancel(db);
            QSqlQuery id(db);
            if (db.isOpen() && id.exec(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE")) && id.next()) {
                const qint64 conexao = id.value(0).toLongLong();
                id.finish();
                m_conexao.storeRelease(conexao);
                QSqlQuery q(db);
                m_executou = q.exec(m_statement);
                m_erro = q.lastError();
                QSqlQuery depois(db);
                m_respondeDepois = depois.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE")) && depois.next();
            } else {
                m_erro = db.lastError();
            }
        }
        fechaBase(nome);
    }

private:
    QString m_driver, m_path, m_statement, m_user, m_password;
    QAtomicInteger<qint64> m_conexao{0};
    FirebirdCancel m_cancelamento;
    bool m_executou = false;
    bool m_respondeDepois = false;
    QSqlError m_erro;
};
