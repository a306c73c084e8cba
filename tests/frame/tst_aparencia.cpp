// How the windows look on this platform: the faces the forms name.
#include "frame/Fontes.h"

#include <QLabel>
#include <QtTest>

class TstAparencia : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void facesStandInForTheFormsFaces_data()
    {
        QTest::addColumn<QString>("naForma");
        QTest::addColumn<qreal>("pontos");
        QTest::addColumn<QString>("instalada");
        QTest::addColumn<int>("pixels");
        QTest::newRow("Tahoma 8") << "Tahoma" << 8.0 << "Tahoma" << 11;
        QTest::newRow("MS Sans Serif 8") << "MS Sans Serif" << 8.0 << "Tahoma" << 11;
        QTest::newRow("Verdana 8") << "Verdana" << 8.0 << "DejaVu Sans" << 11;
        QTest::newRow("Arial 8") << "Arial" << 8.0 << "Liberation Sans" << 11;
        QTest::newRow("Tahoma 10") << "Tahoma" << 10.0 << "Tahoma" << 13;
        QTest::newRow("Tahoma 12") << "Tahoma" << 12.0 << "Tahoma" << 16;
    }

    // A form's face and points become the installed face at the pixel height Windows
    // draws, whatever the screen's resolution.
    void facesStandInForTheFormsFaces()
    {
        QFETCH(QString, naForma);
        QFETCH(qreal, pontos);
        QFETCH(QString, instalada);
        QFETCH(int, pixels);
        QWidget janela;
        QFont daForma(naForma);
        daForma.setPointSizeF(pontos);
        janela.setFont(daForma);
        auto *herdeiro = new QLabel(QStringLiteral("Gerado com Sucesso"), &janela);
        auto *negrito = new QLabel(QStringLiteral("Entidade Contábil:"), &janela);
        negrito->setStyleSheet(QStringLiteral("font-weight: bold;"));
        Fontes::ajusta(&janela);
        negrito->ensurePolished();
        for (const QWidget *controle : {static_cast<QWidget *>(&janela), static_cast<QWidget *>(herdeiro),
                                        static_cast<QWidget *>(negrito)}) {
            const QFontInfo fonte(controle->font());
            QCOMPARE(fonte.family(), instalada);
            QCOMPARE(fonte.pixelSize(), pixels);
        }
        QVERIFY(QFontInfo(negrito->font()).bold());
    }
};

QTEST_MAIN(TstAparencia)
#include "tst_aparencia.moc"
