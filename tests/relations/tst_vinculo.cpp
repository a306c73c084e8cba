// The funding-link groups window: the groups offered, the ticks read from
// CADCLI.SIOPE_VINCULO, "&Salvar" and "Apagar Itens Selecionados".
#include "TesteRelacoes.h"
#include "common/BytesGravados.h"
#include "relations/UVinculo.h"

#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Group 2'5 carries a quote, 2Ç7 a letter outside ASCII; 301 has no revenue ficha; 999
// has no row in VINGRUPO.
const char *const kLinhas = R"(
INSERT INTO VINGRUPO (VINGRUPO, VINGRUPONOME) VALUES ('201', 'SALÁRIO-EDUCAÇÃO');
INSERT INTO VINGRUPO (VINGRUPO, VINGRUPONOME) VALUES ('202', 'PROGRAMAS 2 - FNDE 10');
INSERT INTO VINGRUPO (VINGRUPO, VINGRUPONOME) VALUES ('204', 'CONVÊNIOS DA EDUCAÇÃO');
INSERT INTO VINGRUPO (VINGRUPO, VINGRUPONOME) VALUES ('2''5', 'GRUPO COM APÓSTROFO');
INSERT INTO VINGRUPO (VINGRUPO, VINGRUPONOME) VALUES ('2Ç7', 'CONVÊNIO Nº 7 – AÇÕES');
INSERT INTO VINGRUPO (VINGRUPO, VINGRUPONOME) VALUES ('301', 'SEM RECEITA');
INSERT INTO RECDIS (FICHA, CODRE, EMPRESA, VINGRUPO, VINCODIGO) VALUES (1, '1112.02.00.00', 1, '201', '0001');
INSERT INTO RECDIS (FICHA, CODRE, EMPRESA, VINGRUPO, VINCODIGO) VALUES (2, '1112.04.00.00', 1, '202', '0001');
INSERT INTO RECDIS (FICHA, CODRE, EMPRESA, VINGRUPO, VINCODIGO) VALUES (3, '1112.05.00.00', 1, '202', '0002');
INSERT INTO RECDIS (FICHA, CODRE, EMPRESA, VINGRUPO, VINCODIGO) VALUES (4, '1721.01.00.00', 1, '204', '0001');
INSERT INTO RECDIS (FICHA, CODRE, EMPRESA, VINGRUPO, VINCODIGO) VALUES (5, '1721.02.00.00', 1, '2''5', '0001');
INSERT INTO RECDIS (FICHA, CODRE, EMPRESA, VINGRUPO, VINCODIGO) VALUES (6, '1721.03.00.00', 1, '999', '0001');
INSERT INTO RECDIS (FICHA, CODRE, EMPRESA, VINGRUPO, VINCODIGO) VALUES (7, '1721.04.00.00', 1, NULL, NULL);
INSERT INTO RECDIS (FICHA, CODRE, EMPRESA, VINGRUPO, VINCODIGO) VALUES (8, '1721.05.00.00', 1, '2Ç7', '0001');
)";

const QStringList kItens = {
    QStringLiteral("2'5 - GRUPO COM APÓSTROFO"),
    QStringLiteral("201 - SALÁRIO-EDUCAÇÃO"),
    QStringLiteral("202 - PROGRAMAS 2 - FNDE 10"),
    QStringLiteral("204 - CONVÊNIOS DA EDUCAÇÃO"),
    QStringLiteral("2Ç7 - CONVÊNIO Nº 7 – AÇÕES"),
};

const QString kSalvos = QStringLiteral("Parâmetros Salvos Com Sucesso!");

} // namespace

class TstVinculo : public TesteRelacoes
{
    Q_OBJECT

public:
    TstVinculo() : TesteRelacoes(kLinhas) {}

private:

    // The stored value, "<null>" for Null.
    QString gravado()
    {
        DatabaseConnection banco(arquivoBanco());
        const QVariant v = banco.scalar(QStringLiteral("SELECT SIOPE_VINCULO FROM CADCLI"));
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }

    // The window shown over a stored choice given as an SQL value.
    std::unique_ptr<TFrmVinculo> abreSobre(const QString &valorSql)
    {
        altera(QStringLiteral("UPDATE CADCLI SET SIOPE_VINCULO = ") + valorSql);
        auto janela = std::make_unique<TFrmVinculo>(*dm);
        janela->show();
        return janela;
    }

    static QStringList codigosMarcados(const TFrmVinculo &janela)
    {
        QStringList codigos;
        const QList<bool> marcas = janela.marcados();
        for (int i = 0; i < marcas.size(); ++i) {
            if (marcas.at(i))
                codigos << VinculosSiope::codigo(janela.itens().at(i));
        }
        return codigos;
    }

    static void clica(TFrmVinculo &janela, const char *botao)
    {
        auto *b = janela.findChild<QPushButton *>(QString::fromLatin1(botao));
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }

private Q_SLOTS:
    void offersGroupsOfRevenueFichas()
    {
        TFrmVinculo janela(*dm);
        janela.show();
        QCOMPARE(janela.windowTitle(), QStringLiteral("DESPESAS CUSTEADAS C/ RECURSO VINCULADO/"));
        QCOMPARE(janela.itens(), kItens);
        QCOMPARE(janela.marcados(), QList<bool>(kItens.size(), false));
        QVERIFY(dialogs->shown.isEmpty());
    }

    void ticksFromStoredChoice_data()
    {
        QTest::addColumn<QString>("armazenado");
        QTest::addColumn<QStringList>("marcados");
        QTest::newRow("201 then 204") << "'201204'" << QStringList({"201", "204"});
        QTest::newRow("a shorter rest is ignored") << "'20120'" << QStringList({"201"});
        QTest::newRow("Null") << "NULL" << QStringList();
        QTest::newRow("empty") << "''" << QStringList();
        QTest::newRow("a group no longer offered") << "'301202'" << QStringList({"202"});
        QTest::newRow("the group with a quote") << "'2''5'" << QStringList({"2'5"});
        QTest::newRow("codes are compared exactly") << "' 201'" << QStringList();
    }

    void ticksFromStoredChoice()
    {
        QFETCH(QString, armazenado);
        QFETCH(QStringList, marcados);
        QCOMPARE(codigosMarcados(*abreSobre(armazenado)), marcados);
    }

    // On our own schema, on the minimal form, whose login may write nothing of CADCLI
    // but the stored choice, and on that form in character set NONE: the groups read as
    // they are, and the choice is stored as the Windows-1252 bytes the suite reads.
    void saveRoundTrip_data()
    {
        QTest::addColumn<QString>("forma");
        QTest::newRow("esquema completo") << "completo";
        QTest::newRow("forma mínima") << "minima";
        QTest::newRow("forma mínima em NONE") << "none";
    }

    void saveRoundTrip()
    {
        QFETCH(QString, forma);
        if (forma == QLatin1String("minima"))
            usaFormaMinima();
        else if (forma == QLatin1String("none"))
            usaFormaNone();
        {
            TFrmVinculo janela(*dm);
            janela.show();
            QCOMPARE(janela.itens(), kItens);
            janela.marca(0, true);
            janela.marca(2, true);
            janela.marca(3, true);
            janela.marca(4, true);
            clica(janela, "btnOk");
            QVERIFY(!janela.isVisible());
            QCOMPARE(janela.result(), int(QDialog::Accepted));
        }
        QCOMPARE(dialogs->texts(), QStringList({kSalvos}));
        QCOMPARE(dialogs->shown[0].icon, Dialogs::Icon::None);
        {
            DatabaseConnection banco(arquivoBanco());
            QCOMPARE(bytesGravados(banco.db(), QStringLiteral("CADCLI"), QStringLiteral("SIOPE_VINCULO"),
                                   QStringLiteral("1 = 1")),
                     QByteArray("2'52022042\xc7" "7"));
        }

        TFrmVinculo outra(*dm);
        outra.show();
        QCOMPARE(codigosMarcados(outra), QStringList({"2'5", "202", "204", "2Ç7"}));
    }

    void saveWithNothingTickedKeepsStored()
    {
        auto janela = abreSobre(QStringLiteral("'201'"));
        janela->marca(1, false);
        clica(*janela, "btnOk");
        QCOMPARE(dialogs->texts(), QStringList({kSalvos}));
        QCOMPARE(gravado(), QStringLiteral("201"));
    }

    void saveDropsCodesNoLongerOffered()
    {
        clica(*abreSobre(QStringLiteral("'301201'")), "btnOk");
        QCOMPARE(gravado(), QStringLiteral("201"));
    }

    void clearingIsFinalAtOnce()
    {
        auto janela = abreSobre(QStringLiteral("'201204'"));
        clica(*janela, "Button1");
        QCOMPARE(gravado(), QStringLiteral("<null>"));
        QCOMPARE(janela->marcados(), QList<bool>(kItens.size(), false));
        QVERIFY(janela->isVisible());
        clica(*janela, "BitBtn1");
        QVERIFY(!janela->isVisible());
        QCOMPARE(janela->result(), int(QDialog::Rejected));
        QVERIFY(dialogs->shown.isEmpty());
        QCOMPARE(gravado(), QStringLiteral("<null>"));
    }

    // A group whose code holds a letter the stored choice's column cannot (the euro
    // sign, which ISO8859_1 lacks): the save is refused before the update with one box
    // naming the character, the column and its row, and the stored choice stays.
    void aCodeTheColumnCannotHoldIsRefused()
    {
        altera(QStringLiteral("ALTER TABLE CADCLI DROP SIOPE_VINCULO"));
        altera(QStringLiteral("ALTER TABLE CADCLI ADD SIOPE_VINCULO VARCHAR(90) CHARACTER SET ISO8859_1"));
        altera(QStringLiteral("UPDATE CADCLI SET SIOPE_VINCULO = '201'"));
        altera(QStringLiteral("INSERT INTO VINGRUPO (VINGRUPO, VINGRUPONOME) VALUES ('2€8', 'EURO')"));
        altera(QStringLiteral("INSERT INTO RECDIS (FICHA, CODRE, EMPRESA, VINGRUPO, VINCODIGO) "
                              "VALUES (9, '1721.06.00.00', 1, '2€8', '0001')"));
        TFrmVinculo janela(*dm);
        janela.show();
        const qsizetype euro = janela.itens().indexOf(QStringLiteral("2€8 - EURO"));
        QVERIFY(euro >= 0);
        QCOMPARE(codigosMarcados(janela), QStringList{"201"});
        janela.marca(euro, true);
        clica(janela, "btnOk");
        QCOMPARE(dialogs->texts(),
                 QStringList{QStringLiteral("Não é possível gravar o caractere \"€\" (U+20AC) no campo SIOPE_VINCULO "
                                            "(CADCLI): o conjunto de caracteres ISO8859_1 do banco de dados não o "
                                            "contém.\rA escolha gravada não foi alterada.")});
        QCOMPARE(dialogs->shown[0].icon, Dialogs::Icon::Error);
        QVERIFY(janela.isVisible());
        QCOMPARE(gravado(), QStringLiteral("201"));
    }

    void failedSaveShowsTheErrorInsteadOfSuccess()
    {
        altera(QStringLiteral("ALTER TABLE CADCLI ADD CONSTRAINT CHK_TESTE_VINCULO "
                                     "CHECK (SIOPE_VINCULO IS DISTINCT FROM '204')"));
        TFrmVinculo janela(*dm);
        janela.show();
        janela.marca(3, true);
        clica(janela, "btnOk");
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown[0].icon, Dialogs::Icon::Error);
        QVERIFY(dialogs->shown[0].text.contains(QStringLiteral("CHK_TESTE_VINCULO")));
        QVERIFY(janela.isVisible());
        QCOMPARE(codigosMarcados(janela), QStringList({"204"}));
        QCOMPARE(gravado(), QStringLiteral("<null>"));
    }
};

QTEST_MAIN(TstVinculo)
#include "tst_vinculo.moc"
