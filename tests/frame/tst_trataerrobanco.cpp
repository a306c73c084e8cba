// The translation of database errors into the suite's message boxes, fed with the
// texts the Firebird driver really returns and with the exercise database's
// maintenance block.
#include "DatabaseBuilder.h"
#include "common/EscritorConcorrente.h"
#include "common/ScriptedDialogs.h"
#include "frame/Configuracao.h"
#include "frame/TrataErroBanco.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The boxes' texts as the user must see them.
const QString kDeadlock = QStringLiteral(
    "Ocorreram Problemas e o sistema será finalizado!\r\rTente novamente! Se persistir o problema entre em "
    "contato com seu representante ou suporte técnico, informando o problema abaixo.\r\rDescrição do problema: \r");
const QString kAnulado = QStringLiteral(
    "Atenção!!! \r\rErro de checagem! Com essa alteração o valor poderá ficar negativo devido já existir uma "
    "anulação! \rA Operação será cancelada.\r\r Checagem:");
const QString kEstrangeira = QStringLiteral(
    "Atenção!!! \r\rExistem Registros que dependem do Registro que você está tentando alterar ou excluir...\r"
    "A Operação será cancelada.\r\r Erro de chave estrangeira:");
const QString kPrimaria = QStringLiteral(
    "Atenção!!! \r\rViolação de Chave Primária! Registro já Existe...\r\rA Operação será cancelada.\r");
const QString kObrigatorio = QStringLiteral("Atenção!!! \r\rCampo de Preencimento Obrigatório!!!\r\rFavor Informar um Valor");
const QString kColuna = QStringLiteral(
    "Atenção!!! \r\rCampo não encontrado na Tabela do Banco de Dados...\rEfetuar Atualização do VUDIVE...\r\r"
    "Pode ser Necessário Atualizar o Banco do Exercicio Anterior\r\rErro Campo Não Encontrado:");
const QString kGeral = QStringLiteral("Ocorreram Problemas...\r");
QString bloqueio(const QString &nome, const QString &msg, const QString &mensagem)
{
    return QStringLiteral("Atenção!!! \r\rOperação não permitida, banco de dados bloqueado para manutenção!\r\r"
                          "A Operação será cancelada.\r\rUsuário responsável pelo bloqueio: ")
        + nome + "\rMensagem do usuário: " + msg + "\r\rErro:" + mensagem;
}

const QString kBloqueado = QStringLiteral("Operação não permitida, banco de dados bloqueado!");

// A box as "E:" + text for caption "Erro" with the error icon, "A:" + text for
// caption "Atenção" with the warning icon, anything else spelt out.
QString caixa(const ScriptedDialogs::Shown &s)
{
    if (s.kind == QLatin1String("box") && s.caption == QLatin1String("Erro") && s.icon == Dialogs::Icon::Error)
        return "E:" + s.text;
    if (s.kind == QLatin1String("box") && s.caption == QStringLiteral("Atenção") && s.icon == Dialogs::Icon::Warning)
        return "A:" + s.text;
    return QStringLiteral("%1 '%2' icon %3:%4").arg(s.kind, s.caption).arg(int(s.icon)).arg(s.text);
}

QStringList caixas(const ScriptedDialogs &d)
{
    QStringList list;
    for (const auto &s : d.shown)
        list << caixa(s);
    return list;
}

// Expected boxes of real errors name the message as %M and its upper-case form as %U.
QStringList comMensagem(QStringList esperadas, const QString &mensagem)
{
    for (QString &e : esperadas)
        e.replace(QLatin1String("%M"), mensagem).replace(QLatin1String("%U"), mensagem.toUpper());
    return esperadas;
}

// Records whether the window system's pending events ran before each box.
class DialogsComEventos : public ScriptedDialogs
{
public:
    bool *pendente = nullptr;
    QList<bool> pendenteNaCaixa;
    void messageBox(const QString &text, const QString &caption, Icon icon) override
    {
        pendenteNaCaixa << *pendente;
        *pendente = true;
        QMetaObject::invokeMethod(qApp, [p = pendente] { *p = false; }, Qt::QueuedConnection);
        ScriptedDialogs::messageBox(text, caption, icon);
    }
};

} // namespace

class TstTrataErroBanco : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    BuiltExercise m_built;

    // Runs statements as the database's owner, on a connection released before returning.
    static void executa(const QString &local, const QStringList &sql, const QVariantList &valores = {})
    {
        DatabaseConnection c(local);
        for (const QString &s : sql) {
            QSqlQuery q(c.db());
            QVERIFY(q.prepare(s));
            for (const QVariant &v : valores)
                q.addBindValue(v);
            QVERIFY2(q.exec(), qPrintable(s + ": " + q.lastError().text()));
        }
    }

    // Plays steps "A|sql", "B|sql", "A|COMMIT" on two connections, each in its own
    // transaction; the last step must fail and its error text is returned.
    QString erroReal(const QStringList &passos)
    {
        QString erro = QStringLiteral("no error");
        DatabaseConnection a(m_built.currentDb), b(m_built.currentDb);
        if (!a.db().transaction() || !b.db().transaction())
            return QStringLiteral("step -1 failed: no transaction");
        std::unique_ptr<EscritorConcorrente> concorrente;
        for (int i = 0; i < passos.size(); ++i) {
            const QString sql = passos[i].section(u'|', 1);
            // C: another writer holds the rows until B waits for them, then commits.
            if (passos[i].section(u'|', 0, 0) == QLatin1String("C")) {
                concorrente = std::make_unique<EscritorConcorrente>(m_built.currentDb, sql, firebirdAttachmentId(b.db()));
                if (!concorrente->segura())
                    return QStringLiteral("step %1 failed: ").arg(i) + concorrente->erro();
                continue;
            }
            QSqlDatabase db = passos[i].section(u'|', 0, 0) == QLatin1String("A") ? a.db() : b.db();
            if (sql == QLatin1String("COMMIT")) {
                db.commit();
                continue;
            }
            QSqlQuery q(db);
            const bool ok = q.exec(sql);
            if (i == passos.size() - 1 && !ok)
                erro = q.lastError().text();
            else if (!ok)
                erro = QStringLiteral("step %1 failed: ").arg(i) + q.lastError().text();
        }
        if (a.db().isOpen())
            a.db().rollback();
        b.db().rollback();
        return erro;
    }

    static BuiltExercise constroi(const QString &folder)
    {
        BuildOptions o;
        o.folder = folder;
        o.year = 2015;
        o.withFollowing = false;
        BuiltExercise built = buildExercise(o);
        definePastaPrograma(folder + QLatin1Char('/'));
        return built;
    }

    void defineBloqueio(const QVariant &banco, const QVariant &nome, const QVariant &msg)
    {
        executa(m_built.currentDb, {QStringLiteral("UPDATE CADCLI SET BLOQBANCO = ?, BLOQNOME = ?, BLOQMSG = ?")},
                {banco, nome, msg});
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_built = constroi(m_dir->path());
        executa(m_built.currentDb,
                {QStringLiteral("CREATE TABLE TST_PAI (ID INTEGER NOT NULL, CONSTRAINT PK_TST_PAI PRIMARY KEY (ID))"),
                 QStringLiteral("CREATE TABLE TST_FILHO (ID INTEGER NOT NULL, PAI INTEGER, NOME VARCHAR(10) NOT NULL, "
                                "CONSTRAINT PK_TST_FILHO PRIMARY KEY (ID), "
                                "CONSTRAINT FK_TST_FILHO_PAI FOREIGN KEY (PAI) REFERENCES TST_PAI (ID))"),
                 QStringLiteral("CREATE UNIQUE INDEX UNQ_TST_FILHO_NOME ON TST_FILHO (NOME)"),
                 QStringLiteral("CREATE EXCEPTION E_TST_BLOQUEIO '") + kBloqueado + "'",
                 QStringLiteral("INSERT INTO TST_PAI VALUES (1)"),
                 QStringLiteral("INSERT INTO TST_FILHO VALUES (1, 1, 'A')")});
    }

    void init()
    {
        AppControl::reset();
        definePastaPrograma(m_dir->path() + QLatin1Char('/'));
    }

    void cleanupTestCase()
    {
        definePastaPrograma(QString());
        m_dir.reset();
    }

    void extraiTrechoErro_data()
    {
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<int>("posicao");
        QTest::addColumn<QString>("trecho");
        QTest::newRow("up to the closing quote") << "constraint \"FK_X\" on table \"T\"" << 13 << "\nFK_X\"";
        QTest::newRow("no quote: to the end") << "constraint FK_X on table T" << 12 << "\nFK_X on table T";
        QTest::newRow("quote at the position") << "a\"b\"" << 2 << "\n\"";
        QTest::newRow("from the first character") << "FK_A\" x" << 1 << "\nFK_A\"";
        QTest::newRow("last character") << "abc" << 3 << "\nc";
    }

    void extraiTrechoErro()
    {
        QFETCH(QString, mensagem);
        QFETCH(int, posicao);
        QFETCH(QString, trecho);
        QCOMPARE(ExtraiTrechoErro(mensagem, posicao), trecho);
    }

    void maiusculasSoDeAaZ()
    {
        QCOMPARE(maiusculasErro(QStringLiteral("operação ÁREA área zAz 1_ç")),
                 QStringLiteral("OPERAçãO ÁREA áREA ZAZ 1_ç"));
    }

    // Messages that need no database: the rows of the table in their order.
    void caixasPorTrecho_data()
    {
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QStringList>("esperadas");
        QTest::addColumn<bool>("fim");

        const QString dl = QStringLiteral("Deadlock - Update conflicts with concurrent update");
        QTest::newRow("deadlock in any letter case") << dl << QStringList{"A:" + kDeadlock + dl} << true;

        const QString an = QStringLiteral("exception 7 - valor_menor_anulado: empenho 12 \"X\" fim");
        QTest::newRow("value below annulment quotes the message, not its upper case")
            << an << QStringList{"E:" + kAnulado + "\nvalor_menor_anulado: empenho 12 \""} << false;

        const QString fk = QStringLiteral("violation of FOREIGN KEY constraint FK_X on table T");
        QTest::newRow("foreign key without a quote: to the end")
            << fk << QStringList{"E:" + kEstrangeira + "\nFK_X on table T"} << false;

        const QString fk2 = QStringLiteral("x fk_y\" e \"FK_Z\"");
        QTest::newRow("foreign key: first occurrence, found in upper case")
            << fk2 << QStringList{"E:" + kEstrangeira + "\nfk_y\""} << false;

        const QString pk = QStringLiteral("violação de chave pk_área \"Código\" única");
        QTest::newRow("primary key shows the message with only a-z upper-cased")
            << pk << QStringList{"E:" + kPrimaria + QStringLiteral("VIOLAçãO DE CHAVE PK_áREA \"CóDIGO\" úNICA")}
            << false;

        const QString ui = QStringLiteral("duplicate value in unique index \"UNQ_A\" and PK_B");
        QTest::newRow("unique index and PK_: one box")
            << ui << QStringList{"E:" + kPrimaria + ui.toUpper()} << false;

        const QString mv = QStringLiteral("Field CODIGO must have a value");
        QTest::newRow("required value") << mv << QStringList{"E:" + kObrigatorio} << false;

        const QString cu = QStringLiteral("Column unknown - Xpto");
        QTest::newRow("column unknown") << cu << QStringList{"E:" + kColuna + "COLUMN UNKNOWN - XPTO"} << false;

        const QString nada = QStringLiteral("I/O error during \"open\" operation");
        QTest::newRow("no match: general box only") << nada << QStringList{"E:" + kGeral + nada} << false;
        QTest::newRow("empty message") << QString() << QStringList{"E:" + kGeral} << false;

        const QString ng = QStringLiteral("OPERAÇÃO NÃO PERMITIDA, BANCO DE DADOS BLOQUEADO!");
        QTest::newRow("block words with upper-case accents do not match")
            << ng << QStringList{"E:" + kGeral + ng} << false;

        const QString fkmv = QStringLiteral("must have a value; constraint \"FK_A\"");
        QTest::newRow("foreign key and required value: foreign key first")
            << fkmv << QStringList{"E:" + kEstrangeira + "\nFK_A\"", "E:" + kObrigatorio} << false;

        const QString pkdl = QStringLiteral("PK_A deadlock");
        QTest::newRow("primary key and deadlock: deadlock first, then the end")
            << pkdl << QStringList{"A:" + kDeadlock + pkdl, "E:" + kPrimaria + "PK_A DEADLOCK"} << true;

        const QString todos = QStringLiteral(
            "column unknown, must have a value, pk_1, FK_2\", valor_menor_anulado \"v\", deadlock");
        QTest::newRow("six rows in their order")
            << todos
            << QStringList{"A:" + kDeadlock + todos, "E:" + kAnulado + "\nvalor_menor_anulado \"",
                           "E:" + kEstrangeira + "\nFK_2\"", "E:" + kPrimaria + todos.toUpper(), "E:" + kObrigatorio,
                           "E:" + kColuna + todos.toUpper()}
            << true;
    }

    void caixasPorTrecho()
    {
        QFETCH(QString, mensagem);
        QFETCH(QStringList, esperadas);
        QFETCH(bool, fim);
        ScriptedDialogs d;
        QVERIFY(TrataErroBanco(mensagem));
        QCOMPARE(caixas(d), esperadas);
        QCOMPARE(AppControl::endRequested(), fim);
    }

    // The texts the Firebird driver returns for the errors a save can meet.
    void errosReais_data()
    {
        QTest::addColumn<QStringList>("passos");
        QTest::addColumn<QStringList>("esperadas");
        QTest::addColumn<bool>("fim");

        QTest::newRow("primary key") << QStringList{"A|INSERT INTO TST_PAI VALUES (1)"}
                                     << QStringList{"E:" + kPrimaria + "%U"} << false;
        QTest::newRow("unique index") << QStringList{"A|INSERT INTO TST_FILHO VALUES (2, 1, 'A')"}
                                      << QStringList{"E:" + kPrimaria + "%U"} << false;
        QTest::newRow("foreign key target missing")
            << QStringList{"A|INSERT INTO TST_FILHO VALUES (2, 9, 'B')"}
            << QStringList{"E:" + kEstrangeira + "\nFK_TST_FILHO_PAI\""} << false;
        QTest::newRow("foreign key references present")
            << QStringList{"A|DELETE FROM TST_PAI"} << QStringList{"E:" + kEstrangeira + "\nFK_TST_FILHO_PAI\""}
            << false;
        // Firebird 3 says "validation error ... *** null ***", not "must have a value".
        QTest::newRow("null in a NOT NULL column") << QStringList{"A|INSERT INTO TST_FILHO (ID, PAI) VALUES (2, 1)"}
                                                   << QStringList{"E:" + kGeral + "%M"} << false;
        QTest::newRow("column unknown") << QStringList{"A|UPDATE TST_FILHO SET NAOEXISTE = 1"}
                                        << QStringList{"E:" + kColuna + "%U"} << false;
        QTest::newRow("update conflict between two connections")
            << QStringList{"C|UPDATE TST_PAI SET ID = ID WHERE ID = 1", "B|UPDATE TST_PAI SET ID = ID WHERE ID = 1"}
            << QStringList{"A:" + kDeadlock + "%M"} << true;
    }

    void errosReais()
    {
        QFETCH(QStringList, passos);
        QFETCH(QStringList, esperadas);
        QFETCH(bool, fim);
        const QString mensagem = erroReal(passos);
        QVERIFY2(!mensagem.startsWith(QLatin1String("step ")) && mensagem != QLatin1String("no error"),
                 qPrintable(mensagem));
        ScriptedDialogs d;
        QVERIFY(TrataErroBanco(mensagem));
        QCOMPARE(caixas(d), comMensagem(esperadas, mensagem));
        QCOMPARE(AppControl::endRequested(), fim);
    }

    // The maintenance block read from CADCLI of the exercise's database.
    void bancoBloqueado_data()
    {
        QTest::addColumn<QVariant>("bloqBanco");
        QTest::addColumn<QVariant>("bloqNome");
        QTest::addColumn<QVariant>("bloqMsg");
        QTest::addColumn<QString>("mensagem");  // "<exception>": the database raises the block's words
        QTest::addColumn<QStringList>("esperadas");

        const QString nome = QStringLiteral("JOSÉ DA SILVA");
        const QString msg = QStringLiteral("Virada do exercício, volte às 14h ");
        const QString falha = QStringLiteral("Falha catastrófica");
        const QString misto = QStringLiteral("Erro: oPeRação não permitida, Banco de dados BLOQUEADO! tente depois");
        QTest::newRow("S: maintenance box") << QVariant("S") << QVariant(nome) << QVariant(msg) << kBloqueado
                                            << QStringList{"E:" + bloqueio(nome, msg, kBloqueado)};
        QTest::newRow("S: other letters in any case") << QVariant("S") << QVariant(nome) << QVariant(msg) << misto
                                                      << QStringList{"E:" + bloqueio(nome, msg, misto)};
        QTest::newRow("S: catastrophic failure") << QVariant("S") << QVariant(nome) << QVariant(msg) << falha
                                                 << QStringList{"E:" + bloqueio(nome, msg, falha)};
        QTest::newRow("S: raised by the database")
            << QVariant("S") << QVariant(nome) << QVariant(msg) << "<exception>"
            << QStringList{"E:" + bloqueio(nome, msg, "%M")};
        QTest::newRow("S: name and message null") << QVariant("S") << QVariant() << QVariant() << kBloqueado
                                                  << QStringList{"E:" + bloqueio(QString(), QString(), kBloqueado)};
        QTest::newRow("N: the bare message") << QVariant("N") << QVariant(nome) << QVariant(msg) << kBloqueado
                                             << QStringList{"E:" + kBloqueado};
        QTest::newRow("s lower case is not S") << QVariant("s") << QVariant(nome) << QVariant(msg) << kBloqueado
                                               << QStringList{"E:" + kBloqueado};
        QTest::newRow("null: the bare message") << QVariant() << QVariant(nome) << QVariant(msg) << falha
                                                << QStringList{"E:" + falha};
        const QString fk = QStringLiteral("constraint \"FK_A\" - ") + kBloqueado;
        QTest::newRow("foreign key, then the block") << QVariant("S") << QVariant(nome) << QVariant(msg) << fk
                                                     << QStringList{"E:" + kEstrangeira + "\nFK_A\"",
                                                                    "E:" + bloqueio(nome, msg, fk)};
    }

    void bancoBloqueado()
    {
        QFETCH(QVariant, bloqBanco);
        QFETCH(QVariant, bloqNome);
        QFETCH(QVariant, bloqMsg);
        QFETCH(QString, mensagem);
        QFETCH(QStringList, esperadas);
        defineBloqueio(bloqBanco, bloqNome, bloqMsg);
        if (mensagem == QLatin1String("<exception>")) {
            mensagem = erroReal({QStringLiteral("A|EXECUTE BLOCK AS BEGIN EXCEPTION E_TST_BLOQUEIO; END")});
            QVERIFY2(mensagem.contains(kBloqueado), qPrintable(mensagem));
        }
        const QStringList conexoes = QSqlDatabase::connectionNames();
        ScriptedDialogs d;
        QVERIFY(TrataErroBanco(mensagem));
        QCOMPARE(caixas(d), comMensagem(esperadas, mensagem));
        QVERIFY(!AppControl::endRequested());
        QCOMPARE(QSqlDatabase::connectionNames(), conexoes);
    }

    // A look-up that fails shows the general box instead, even after another box.
    void bloqueioInacessivel_data()
    {
        QTest::addColumn<QString>("dano");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QStringList>("esperadas");
        const QString fk = QStringLiteral("constraint \"FK_A\" - ") + kBloqueado;
        QTest::newRow("database missing") << "remove" << kBloqueado << QStringList{"E:" + kGeral + kBloqueado};
        QTest::newRow("no configuration file") << "noini" << kBloqueado << QStringList{"E:" + kGeral + kBloqueado};
        QTest::newRow("column missing") << "column" << kBloqueado << QStringList{"E:" + kGeral + kBloqueado};
        QTest::newRow("after a foreign-key box")
            << "remove" << fk << QStringList{"E:" + kEstrangeira + "\nFK_A\"", "E:" + kGeral + fk};
    }

    void bloqueioInacessivel()
    {
        QFETCH(QString, dano);
        QFETCH(QString, mensagem);
        QFETCH(QStringList, esperadas);
        QTemporaryDir dir;
        const BuiltExercise built = constroi(dir.path());
        executa(built.currentDb, {QStringLiteral("UPDATE CADCLI SET BLOQBANCO = 'S'")});
        if (dano == QLatin1String("remove"))
            QVERIFY(QFile::remove(built.currentDb));
        else if (dano == QLatin1String("noini"))
            QVERIFY(QFile::remove(dir.path() + QStringLiteral("/ZEDO.INI")));
        else
            executa(built.currentDb, {QStringLiteral("ALTER TABLE CADCLI DROP BLOQMSG")});
        const QStringList conexoes = QSqlDatabase::connectionNames();
        ScriptedDialogs d;
        QVERIFY(TrataErroBanco(mensagem));
        QCOMPARE(caixas(d), esperadas);
        QCOMPARE(QSqlDatabase::connectionNames(), conexoes);
    }

    void eventosAntesDeCadaCaixa()
    {
        bool pendente = true;
        QMetaObject::invokeMethod(qApp, [&pendente] { pendente = false; }, Qt::QueuedConnection);
        DialogsComEventos d;
        d.pendente = &pendente;
        TrataErroBanco(QStringLiteral("FK_A\" must have a value"));
        QCOMPARE(d.pendenteNaCaixa, (QList<bool>{false, false}));
    }
};

QTEST_MAIN(TstTrataErroBanco)
#include "tst_trataerrobanco.moc"
