#pragma once

// Another writer of an embedded database, on a connection and a thread of its own. It
// changes rows and keeps its transaction open until the connection whose
// CURRENT_CONNECTION it was given runs a statement (one that waits for those rows),
// then commits. The waiting statement then fails with Firebird's "update conflicts
// with concurrent update", as one does between the program's read-committed
// transactions, which wait on locks; a transaction that merely began earlier does not
// conflict with a writer that committed before its statement ran.

#include "firebird/Firebird.h"

#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

class EscritorConcorrente : public QThread
{
public:
    EscritorConcorrente(QString banco, QString instrucao, qint64 esperando)
        : m_banco(std::move(banco)), m_instrucao(std::move(instrucao)), m_esperando(esperando)
    {
        start();
    }
    ~EscritorConcorrente() override { wait(); }

    // Waits until the writer holds its rows; false (with erro()) when it could not.
    bool segura()
    {
        m_pronto.acquire();
        return m_segura;
    }
    QString erro() const { return m_erro; }
    int linhas() const { return m_linhas; }  // the rows its statement changed
    // Whether it saw the other connection wait before committing.
    bool viuEspera() const { return m_viuEspera; }

protected:
    void run() override
    {
        const QString nome = QStringLiteral("escritor_%1").arg(quintptr(this));
        const QString monitor = nome + QStringLiteral("_monitor");
        {
            QSqlDatabase db = abre(nome);
            QSqlDatabase mon = abre(monitor);
            QSqlQuery q(db);
            m_segura = db.isOpen() && mon.isOpen() && db.transaction() && q.exec(m_instrucao);
            if (!m_segura)
                m_erro = db.lastError().text() + q.lastError().text();
            else
                m_linhas = q.numRowsAffected();
            m_pronto.release();
            if (m_segura) {
                // Waiting: the same statement still running at three looks in a row; one
                // that merely passes by (a quick statement before the one that waits) is
                // not seen three times.
                qint64 anterior = -1;
                int vezes = 0;
                for (int i = 0; i < 3000 && vezes < 3; ++i) {
                    // A new statement, so a new transaction: each sees the monitoring tables afresh.
                    QSqlQuery espera(mon);
                    const qint64 instrucao =
                        espera.exec(QStringLiteral("SELECT MIN(MON$STATEMENT_ID) FROM MON$STATEMENTS "
                                                   "WHERE MON$ATTACHMENT_ID = %1 AND MON$STATE = 1")
                                        .arg(m_esperando))
                                && espera.next() && !espera.isNull(0)
                            ? espera.value(0).toLongLong()
                            : -1;
                    vezes = instrucao >= 0 && instrucao == anterior ? vezes + 1 : (instrucao >= 0 ? 1 : 0);
                    anterior = instrucao;
                    msleep(20);
                }
                m_viuEspera = vezes >= 3;
                db.commit();
            }
            db.close();
            mon.close();
        }
        QSqlDatabase::removeDatabase(nome);
        QSqlDatabase::removeDatabase(monitor);
    }

private:
    QSqlDatabase abre(const QString &nome)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(registerFirebirdDriver(), nome);
        db.setDatabaseName(m_banco);
        db.setUserName(QStringLiteral("SYSDBA"));
        db.open();
        return db;
    }

    QString m_banco, m_instrucao;
    qint64 m_esperando;
    QSemaphore m_pronto;
    bool m_segura = false;
    bool m_viuEspera = false;
    int m_linhas = 0;
    QString m_erro;
};
