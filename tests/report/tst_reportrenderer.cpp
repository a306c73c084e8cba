#include "PdfTexto.h"

#include "report/ReportRenderer.h"

#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// A report of 10 mm bands on A4 landscape: page header and footer leave 177.3 mm,
// room for 17 bands between them.
class TstReportRenderer : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_tmp;

    static ReportDefinition definicao(bool keepTogether)
    {
        const QFont font("DejaVu Sans", 9);
        ReportDefinition d;
        d.title = "Bandas";
        d.pageLayout = ReportDefinition::a4Landscape();
        d.pageHeader.height = 10;
        d.pageHeader.elements = {ReportElement::label("titulo", "CABEÇALHO", {0, 0, 100, 10}, font)};
        ReportGroup g;
        g.field = "G";
        g.keepTogether = keepTogether;
        g.header.height = 10;
        g.header.elements = {ReportElement::label({}, "Grupo", {0, 0, 20, 10}, font),
                             ReportElement::fieldText("G", {20, 0, 20, 10}, font),
                             ReportElement::sumValue("V", {60, 0, 40, 10}, font)};
        d.groups = {g};
        d.detail.height = 10;
        d.detail.elements = {ReportElement::fieldText("C", {0, 0, 40, 10}, font)};
        d.pageFooter.height = 10;
        d.pageFooter.elements = {ReportElement::pageNumber("Página %1 de %2", {0, 0, 100, 10}, font,
                                                           Qt::AlignLeft)};
        return d;
    }

    // Group A of rowsA rows, then group B of rowsB rows; C is "A1", "A2", ..., "B1", ...; V is 1 per row.
    static void preenche(MemoryReportSource &source, int rowsA, int rowsB)
    {
        for (int i = 1; i <= rowsA; ++i)
            source.addRow({"A", "A" + QString::number(i), 1.0});
        for (int i = 1; i <= rowsB; ++i)
            source.addRow({"B", "B" + QString::number(i), 1.0});
    }

    // Page (from 1) holding a line equal to text, 0 when none.
    static int paginaDe(const QList<QStringList> &paginas, const QString &text)
    {
        for (int p = 0; p < paginas.size(); ++p)
            if (paginas[p].contains(text))
                return p + 1;
        return 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }

    void quebraDeGrupo_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::addColumn<int>("rowsA");
        QTest::addColumn<int>("rowsB");
        QTest::addColumn<int>("pageHeaderB");
        QTest::addColumn<int>("pageLastB");
        QTest::addColumn<int>("pages");
        QTest::newRow("group fits below the previous one") << true << 5 << 5 << 1 << 1 << 1;
        QTest::newRow("group that does not fit moves whole") << true << 12 << 5 << 2 << 2 << 2;
        QTest::newRow("without keep-together the group splits") << false << 12 << 5 << 1 << 2 << 2;
        QTest::newRow("group taller than a page starts where it is") << true << 14 << 18 << 1 << 2 << 2;
        QTest::newRow("header never left alone at the bottom") << true << 15 << 20 << 2 << 3 << 3;
    }
    void quebraDeGrupo()
    {
        QFETCH(bool, keep);
        QFETCH(int, rowsA);
        QFETCH(int, rowsB);
        QFETCH(int, pageHeaderB);
        QFETCH(int, pageLastB);
        QFETCH(int, pages);

        MemoryReportSource source({"G", "C", "V"});
        preenche(source, rowsA, rowsB);
        const QString pdf = m_tmp.filePath(QString("quebra-%1.pdf").arg(QTest::currentDataTag()));
        QVERIFY(printReportToPdf(definicao(keep), source, pdf));
        const QList<QStringList> paginas = pdfPaginas(pdf);

        QCOMPARE(paginas.size(), pages);
        QCOMPARE(paginaDe(paginas, QString("Grupo B %1,00").arg(rowsB)), pageHeaderB);
        QCOMPARE(paginaDe(paginas, "B1"), pageHeaderB);
        QCOMPARE(paginaDe(paginas, "B" + QString::number(rowsB)), pageLastB);
        for (int p = 0; p < pages; ++p) {
            QCOMPARE(paginas[p].first(), "CABEÇALHO");
            QCOMPARE(paginas[p].last(), QString("Página %1 de %2").arg(p + 1).arg(pages));
        }
    }

    void semLinhasImprimeUmaPagina()
    {
        MemoryReportSource source({"G", "C", "V"});
        const QString pdf = m_tmp.filePath("vazio.pdf");
        QVERIFY(printReportToPdf(definicao(true), source, pdf));
        QCOMPARE(pdfPaginas(pdf), (QList<QStringList>{{"CABEÇALHO", "Página 1 de 1"}}));
    }

    void pdfEmPastaInexistenteFalha()
    {
        MemoryReportSource source({"G", "C", "V"});
        QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
        QVERIFY(!printReportToPdf(definicao(true), source, m_tmp.filePath("nao/existe/x.pdf")));
    }

    // The preview is modal and maximised, shows the pages the PDF has, and returns when closed.
    void previewMaximizadoComAsPaginas()
    {
        MemoryReportSource source({"G", "C", "V"});
        preenche(source, 12, 5);
        bool visto = false;
        bool maximizado = false;
        int paginas = -1;
        QTimer::singleShot(0, this, [&] {
            auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
            if (dialog) {
                visto = true;
                maximizado = dialog->isMaximized();
                if (auto *widget = dialog->findChild<QPrintPreviewWidget *>())
                    paginas = widget->pageCount();
                dialog->reject();
            } else {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *d = qobject_cast<QDialog *>(w))
                        d->reject();
            }
        });
        previewReport(definicao(true), source, nullptr);
        QVERIFY(visto);
        QVERIFY(maximizado);
        QCOMPARE(paginas, 2);
    }
};

QTEST_MAIN(TstReportRenderer)
#include "tst_reportrenderer.moc"
