#include "PdfTexto.h"

#include "report/RelLog.h"
#include "report/RelLogDesp.h"

#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kEntidade = QStringLiteral("PREFEITURA MUNICIPAL DE SANTA CLARA DO OESTE");
const QString kProprias = QStringLiteral("DESPESAS PRÓPRIAS CUSTEADAS COM IMPOSTOS E TRANSFERÊNCIA");

// A revenue row as the not-imported list holds it.
QVariantList receita(const QString &codigo, const QString &descricao, const QString &grupo,
                     const QString &nomeGrupo, const QVariant &v1, const QVariant &v2, const QVariant &v3)
{
    return {"01", "001", "RECEIT", codigo, descricao, grupo, nomeGrupo, v1, v2, v3};
}

QVariantList despesa(const QString &planilha, const QString &subfuncao, const QString &codigo,
                     const QString &descricao, double v1, double v2, double v3, double v4, double v5)
{
    return {"01", "001", planilha, subfuncao, codigo, descricao, subfuncao, kProprias, v1, v2, v3, v4, v5};
}

} // namespace

class TstRelLog : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;
    QList<QStringList> m_receitas;  // pages of the revenue report
    QList<QStringList> m_despesas;  // pages of the expense report

    static void comparaLinha(const QList<QStringList> &paginas, const QString &padrao, int vezes)
    {
        QVERIFY(!paginas.isEmpty());
        const QStringList achadas = linhasQueCasam(paginas.first(), padrao);
        if (achadas.size() != vezes)
            qWarning().noquote() << "page 1:\n" + paginas.first().join(u'\n');
        QCOMPARE(achadas.size(), vezes);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));

        // In code order: two rows of category 1 (one with empty work values), a
        // deduction, and a code of no category.
        MemoryReportSource receitas(RelLog::fields());
        receitas.addRow(receita("1112500100", "IMPOSTO SOBRE A PROPRIEDADE PREDIAL", "1", "RECEITAS CORRENTES",
                                1234.56, 1000.0, 2500.1));
        receitas.addRow(receita("1718012100", "COTA-PARTE DO FPM", "1", "RECEITAS CORRENTES", 10000.44,
                                QVariant(), QVariant()));
        receitas.addRow(receita("4911125001", "DEDUÇÃO DO IPTU", "9", "DEDUÇÕES DA RECEITA CORRENTE",
                                -500.25, -400.0, 0.0));
        receitas.addRow(receita("9500000000", "RECEITA SEM CATEGORIA", "", "", 7.0, 8.0, 9.0));
        RelLog relLog(receitas);
        relLog.setEntityName(kEntidade);
        relLog.setExerciseYear(2023);
        const QString pdfReceitas = m_tmp.filePath("receitas.pdf");
        QVERIFY(relLog.printToPdf(pdfReceitas));
        m_receitas = pdfPaginas(pdfReceitas);

        // Sheet, sub-function and code order: sub-function 361 under two sheets.
        MemoryReportSource despesas(RelLogDesp::fields());
        despesas.addRow(despesa("A1", "361", "31901100", "VENCIMENTOS E VANTAGENS FIXAS", 1, 2, 3, 4, 5));
        despesas.addRow(despesa("A1", "361", "33903000", "MATERIAL DE CONSUMO", 10, 20, 30, 40, 50));
        despesas.addRow(despesa("A1", "365", "31901100", "VENCIMENTOS E VANTAGENS FIXAS", 100, 200, 300, 400, 500));
        despesas.addRow(despesa("B2", "361", "44905200", "EQUIPAMENTOS E MATERIAL PERMANENTE", 1000.5, 2000, 3000,
                                4000, 5000));
        RelLogDesp relLogDesp(despesas);
        relLogDesp.setEntityName(kEntidade);
        relLogDesp.setExerciseYear(2023);
        const QString pdfDespesas = m_tmp.filePath("despesas.pdf");
        QVERIFY(relLogDesp.printToPdf(pdfDespesas));
        m_despesas = pdfPaginas(pdfDespesas);
    }

    // Each pattern must match exactly that many whole lines of the single page.
    void receitas_data()
    {
        QTest::addColumn<QString>("padrao");
        QTest::addColumn<int>("vezes");
        QTest::newRow("title") << "Lista das Receitas que Não Foram Importadas para o SIOPE" << 1;
        QTest::newRow("entity") << kEntidade << 1;
        QTest::newRow("column labels with the year's captions")
            << "Código da Receita Descrição da Receita Previsão Atualizada 2023 Receitas Realizadas 2023 "
               "Receitas Orçadas 2024"
            << 1;
        QTest::newRow("detail values with separators")
            << "1112500100 IMPOSTO SOBRE A PROPRIEDADE PREDIAL 1\\.234,56 1\\.000,00 2\\.500,10" << 1;
        QTest::newRow("empty work values print zero") << "1718012100 COTA-PARTE DO FPM 10\\.000,44 0,00 0,00" << 1;
        QTest::newRow("group header sums its rows") << "1 RECEITAS CORRENTES 11\\.235,00 1\\.000,00 2\\.500,10" << 1;
        QTest::newRow("deduction with minus sign") << "4911125001 DEDUÇÃO DO IPTU -500,25 -400,00 0,00" << 1;
        QTest::newRow("deduction group") << "9 DEDUÇÕES DA RECEITA CORRENTE -500,25 -400,00 0,00" << 1;
        QTest::newRow("group without category shows only sums") << "7,00 8,00 9,00" << 1;
        QTest::newRow("footer") << "SIOPE Anual - Sistema de Contabilidade Pública 8\\.0 Página 1 de 1" << 1;
    }
    void receitas()
    {
        QFETCH(QString, padrao);
        QFETCH(int, vezes);
        QCOMPARE(m_receitas.size(), 1);
        comparaLinha(m_receitas, padrao, vezes);
    }

    void despesas_data()
    {
        const QString grupo = "361 " + kProprias;
        QTest::addColumn<QString>("padrao");
        QTest::addColumn<int>("vezes");
        QTest::newRow("title") << "Lista das Despesas que Não Foram Importadas para o SIOPE" << 1;
        QTest::newRow("entity") << kEntidade << 1;
        QTest::newRow("column labels as the system writes them")
            << "Código da Despesa Descrição da Receita Dotacação Atualizada Desp\\. Empenhadas Desp\\. Liquidadas "
               "Desp\\. Pagas Despesa Orçadas"
            << 1;
        QTest::newRow("years under the labels") << "2023 2023 2023 2023 2024" << 1;
        QTest::newRow("values in column order") << "31901100 VENCIMENTOS E VANTAGENS FIXAS 1,00 2,00 3,00 4,00 5,00"
                                                << 1;
        QTest::newRow("sub-function under the first sheet") << grupo + " 11,00 22,00 33,00 44,00 55,00" << 1;
        QTest::newRow("same sub-function under the next sheet")
            << grupo + " 1\\.000,50 2\\.000,00 3\\.000,00 4\\.000,00 5\\.000,00" << 1;
        QTest::newRow("one header per group") << "36[15] " + kProprias + " .*" << 3;
        QTest::newRow("footer") << "SIOPE Anual - Sistema de Contabilidade Pública 8\\.0 Página 1 de 1" << 1;
    }
    void despesas()
    {
        QFETCH(QString, padrao);
        QFETCH(int, vezes);
        QCOMPARE(m_despesas.size(), 1);
        comparaLinha(m_despesas, padrao, vezes);
    }

    // 150 rows in groups of ten: every page counts the pages, every row prints once,
    // and each group prints whole on the page of its header.
    void variasPaginas()
    {
        MemoryReportSource source(RelLog::fields());
        for (int i = 0; i < 150; ++i) {
            const QString g = QString::number(i / 10 + 1);
            source.addRow(receita(QString("C%1").arg(i, 3, 10, QChar(u'0')), "RECEITA", g, "GRUPO " + g, 1.0,
                                  2.0, 3.0));
        }
        RelLog rel(source);
        const QString pdf = m_tmp.filePath("varias.pdf");
        QVERIFY(rel.printToPdf(pdf));
        const QList<QStringList> paginas = pdfPaginas(pdf);
        QVERIFY(paginas.size() > 1);

        QSet<QString> codigos;
        for (int p = 0; p < paginas.size(); ++p) {
            const QStringList &linhas = paginas[p];
            QCOMPARE(linhasQueCasam(linhas, ".* Página (\\d+) de (\\d+)"),
                     QStringList{QString("SIOPE Anual - Sistema de Contabilidade Pública 8.0 Página %1 de %2")
                                     .arg(p + 1)
                                     .arg(paginas.size())});
            QSet<QString> gruposDaPagina;
            for (const QString &l : linhasQueCasam(linhas, "(\\d+) GRUPO \\d+ 10,00 20,00 30,00"))
                gruposDaPagina.insert(l.section(u' ', 0, 0));
            for (const QString &l : linhasQueCasam(linhas, "C\\d{3} RECEITA 1,00 2,00 3,00")) {
                const QString codigo = l.section(u' ', 0, 0);
                QVERIFY2(!codigos.contains(codigo), qPrintable(codigo));
                codigos.insert(codigo);
                const QString grupo = QString::number(codigo.mid(1).toInt() / 10 + 1);
                QVERIFY2(gruposDaPagina.contains(grupo), qPrintable(codigo + " away from its header"));
            }
        }
        QCOMPARE(codigos.size(), 150);
    }
};

QTEST_MAIN(TstRelLog)
#include "tst_rellog.moc"
