// How the windows look and speak on this platform: the faces the forms name, Qt's
// own texts in Portuguese, the focus colouring and the suite's message boxes.
#include "base/Dialogs.h"
#include "frame/Aparencia.h"
#include "frame/CorDeFoco.h"
#include "frame/Fontes.h"

#include <QAbstractButton>
#include <QAbstractFileIconProvider>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>

namespace {

// Shows a box through the program's dialogs and hands it to olha while it is up.
void comCaixa(const std::function<void()> &mostra, const std::function<void(QMessageBox *)> &olha)
{
    QTimer::singleShot(0, qApp, [olha] {
        auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!caixa)
            return;
        if (QTest::qWaitForWindowExposed(caixa))
            olha(caixa);
        caixa->done(0);
    });
    mostra();
}

}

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

    void qtSpeaksTheUsersLanguage()
    {
        QVERIFY(instalaTraducoes(QLocale(QLocale::Portuguese, QLocale::Brazil)));
        QFileDialog dialogo(nullptr, QStringLiteral("Salvando Arquivo Texto"));
        dialogo.setOption(QFileDialog::DontUseNativeDialog);
        dialogo.setAcceptMode(QFileDialog::AcceptSave);
        QCOMPARE(dialogo.findChild<QLabel *>(QStringLiteral("lookInLabel"))->text(), QStringLiteral("Procurar em:"));
        QCOMPARE(dialogo.findChild<QLabel *>(QStringLiteral("fileNameLabel"))->text(), QStringLiteral("&Nome do arquivo:"));
        QStringList botoes;
        for (QAbstractButton *b : dialogo.findChild<QDialogButtonBox *>()->buttons())
            botoes << b->text().remove(QLatin1Char('&'));
        botoes.sort();
        QCOMPARE(botoes, (QStringList{QStringLiteral("Cancelar"), QStringLiteral("Salvar")}));
        // What Qt's own catalogue leaves out: the kind of a folder in the list.
        QTemporaryDir pasta;
        QCOMPARE(QAbstractFileIconProvider().type(QFileInfo(pasta.path())), QStringLiteral("Pasta"));
    }

    void focusedInputIsMoneyGreen()
    {
        CorDeFoco cor;
        QWidget janela;
        auto *layout = new QVBoxLayout(&janela);
        auto *caminho = new QLineEdit(&janela);
        auto *empresa = new QLineEdit(&janela);
        auto *marcado = new QLineEdit(&janela);
        marcado->setProperty("tag", 99);
        auto *botao = new QPushButton(QStringLiteral("Gerar Arquivos"), &janela);
        for (QWidget *w : {static_cast<QWidget *>(caminho), static_cast<QWidget *>(empresa),
                           static_cast<QWidget *>(marcado), static_cast<QWidget *>(botao)})
            layout->addWidget(w);
        janela.show();
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        const QColor normal = empresa->palette().color(QPalette::Base);
        QVERIFY(normal != CorDeFoco::kCor);

        caminho->setFocus();
        QTRY_COMPARE(caminho->palette().color(QPalette::Base), CorDeFoco::kCor);
        QCOMPARE(empresa->palette().color(QPalette::Base), normal);
        empresa->setFocus();
        QTRY_COMPARE(empresa->palette().color(QPalette::Base), CorDeFoco::kCor);
        QCOMPARE(caminho->palette().color(QPalette::Base), normal);
        QVERIFY(!caminho->testAttribute(Qt::WA_SetPalette));
        marcado->setFocus();
        QTRY_VERIFY(marcado->hasFocus());
        QCOMPARE(marcado->palette().color(QPalette::Base), normal);
        QCOMPARE(empresa->palette().color(QPalette::Base), normal);
        botao->setFocus();
        QTRY_VERIFY(botao->hasFocus());
        QVERIFY(!botao->testAttribute(Qt::WA_SetPalette));
    }

    // A short message would make a box too narrow for the window manager to show its
    // caption whole.
    void aBoxIsAsWideAsItsCaption()
    {
        const QString titulo = QStringLiteral("Gerador de Arquivos - SIOPE");
        // In the program's own font, narrower than the desktop's.
        const QFont antes = QApplication::font();
        QApplication::setFont(Fontes::fonteDaMoldura());
        int largura = 0;
        int precisa = 0;
        comCaixa([&] { dialogs().messageBox(QStringLiteral("Erro"), titulo, Dialogs::Icon::Error); },
                 [&](QMessageBox *caixa) {
                     // The caption in the window manager's font (the platform's title
                     // font) or the box's, whichever is wider, the title bar's icon and
                     // its three buttons.
                     for (QFont negrito : {caixa->font(), QFontDatabase::systemFont(QFontDatabase::TitleFont)}) {
                         negrito.setBold(true);
                         precisa = std::max(precisa, QFontMetrics(negrito).horizontalAdvance(titulo) + 4 * 16);
                     }
                     largura = caixa->width();
                 });
        QApplication::setFont(antes);
        QVERIFY(precisa > 64);
        QVERIFY2(largura >= precisa, qPrintable(QStringLiteral("%1 < %2").arg(largura).arg(precisa)));
    }

    // Long lines break between words only, as Windows breaks them: never after the
    // hyphen of "Pré-Escola".
    void boxesBreakLinesBetweenWords()
    {
        QString texto;
        QFont fonte;
        comCaixa([] {
            dialogs().messageDlg(QStringLiteral("Existe Fichas de Educação Infantil, Informe se são \"Creche\" ou "
                                                "\"Pré-Escola\""),
                                 Dialogs::DlgType::Warning, Dialogs::Ok);
        },
                 [&](QMessageBox *caixa) {
                     auto *rotulo = caixa->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
                     texto = rotulo->text();
                     fonte = rotulo->font();
                 });
        QVERIFY(texto.contains(QStringLiteral("Pré-")));
        // Laid out in every width from narrow to wide, no line ends inside a word.
        for (int largura = 60; largura <= 500; largura += 7) {
            QTextLayout layout(texto, fonte);
            QTextOption opcao;
            opcao.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(opcao);
            layout.beginLayout();
            for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
                linha.setLineWidth(largura);
                const QString parte = texto.mid(linha.textStart(), linha.textLength()).trimmed();
                QVERIFY2(!parte.endsWith(QLatin1Char('-')), qPrintable(QStringLiteral("%1 px: %2").arg(largura).arg(parte)));
            }
            layout.endLayout();
        }
    }
};

QTEST_MAIN(TstAparencia)
#include "tst_aparencia.moc"
