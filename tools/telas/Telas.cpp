// The pictures of docs/: the program on the demo databases, window by window, as a
// user sees it under a window manager. Run by scripts/screenshot.sh with DISPLAY set,
// from the demo folder (the program folder):  siope-telas DEMO_FOLDER PICTURE_FOLDER
//
// The walk is a list of steps run by a timer, so that it goes on while the program's
// own modal windows and boxes wait for their answer; anything that may open such a
// window is posted to the event loop instead of being called from a step.
#include "app/UPrincipalSIOPE.h"
#include "base/Dialogs.h"
#include "base/LinhaDeComando.h"
#include "frame/Aparencia.h"
#include "frame/Configuracao.h"
#include "frame/LocalizaEmpresa.h"
#include "frame/UAguardeVista.h"
#include "frame/Udm.h"
#include "generation/StatusList.h"
#include "generation/UGeraAnual.h"
#include "relations/UEDInfantil.h"
#include "relations/ULista.h"
#include "relations/URelacionar.h"
#include "relations/UVinculo.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cstdio>
#include <functional>

namespace {

struct Passo
{
    QString nome;
    std::function<bool()> faz;  // false: not yet, try again at the next tick
};

QString g_pasta;
TfrmPrincipalSIOPE2015 *g_principal = nullptr;

void depois(std::function<void()> acao)
{
    QTimer::singleShot(0, qApp, std::move(acao));
}

template<typename T>
T *modal()
{
    return qobject_cast<T *>(QApplication::activeModalWidget());
}

QMessageBox *caixa(const QString &trecho)
{
    auto *box = modal<QMessageBox>();
    return box && box->text().contains(trecho) ? box : nullptr;
}

bool aguardeVisivel()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<TfrmAguardeVista *>(w) && w->isVisible())
            return true;
    }
    return false;
}

bool foto(const QString &arquivo)
{
    const QString caminho = g_pasta + QLatin1Char('/') + arquivo;
    QGuiApplication::primaryScreen()->grabWindow(0).save(caminho);
    std::printf("%s\n", qPrintable(caminho));
    return true;
}

void clica(QAbstractButton *botao)
{
    depois([botao] { botao->click(); });
}

void aciona(const char *acao)
{
    QAction *a = g_principal->findChild<QAction *>(QLatin1String(acao));
    depois([a] { a->trigger(); });
}

bool respondeCaixa(const QString &trecho, const QString &botao)
{
    QMessageBox *box = caixa(trecho);
    if (!box)
        return false;
    for (QAbstractButton *b : box->buttons()) {
        if (b->text() == botao) {
            b->click();
            return true;
        }
    }
    return false;
}

TFRelacionar *editor()
{
    return modal<TFRelacionar>();
}

QTabWidget *subPaginas(TFRelacionar *janela)
{
    QTabWidget *externo = janela->findChild<QTabWidget *>(QStringLiteral("RzPageControlTipo"));
    return externo->currentWidget()->findChild<QTabWidget *>();
}

void clicaAba(TFRelacionar *janela, int indice)
{
    QTabBar *abas = subPaginas(janela)->tabBar();
    const QPoint ponto = abas->tabRect(indice).center();
    depois([abas, ponto] { QTest::mouseClick(abas, Qt::LeftButton, {}, ponto); });
}

QList<Passo> editorDeRelacoes(const char *acao, const QString &nome, bool perguntaESalva)
{
    QList<Passo> passos = {
        {QStringLiteral("abre ") + nome, [acao] { aciona(acao); return true; }},
        {QStringLiteral("espera ") + nome, [] { return editor() && editor()->isVisible() && !aguardeVisivel(); }},
        {{}, [] { return true; }},
        {nome, [nome] { return foto(QStringLiteral("relacionamento-%1.png").arg(nome)); }},
    };
    if (perguntaESalva) {
        passos += {
            {QStringLiteral("limpa um código"),
             [] {
                 editor()->relacionamento().gradeAtiva().setPosition(2);
                 editor()->LimparaCampo1Click();
                 clicaAba(editor(), 1);
                 return true;
             }},
            {QStringLiteral("pergunta"), [] { return caixa(QStringLiteral("Existem Dados Sem Gravar")) != nullptr; }},
            {{}, [] { return true; }},
            {QStringLiteral("pergunta antes da troca"), [] { return foto(QStringLiteral("relacionamento-pergunta.png")); }},
            {QStringLiteral("não"), [] { return respondeCaixa(QStringLiteral("Existem Dados Sem Gravar"), QStringLiteral("&Não")); }},
        };
    } else {
        passos += {{QStringLiteral("troca de página"), [] { clicaAba(editor(), 1); return true; }}};
    }
    passos += {
        {QStringLiteral("espera a página seguinte"),
         [] { return editor() && subPaginas(editor())->currentIndex() == 1 && !aguardeVisivel() && !modal<QMessageBox>(); }},
        {{}, [] { return true; }},
        {nome + QStringLiteral(" seguinte"), [nome] { return foto(QStringLiteral("relacionamento-%1-seguinte.png").arg(nome)); }},
    };
    if (perguntaESalva) {
        passos += {
            {QStringLiteral("F2"),
             [] {
                 QTabWidget *paginas = subPaginas(editor());
                 auto *grade = paginas->currentWidget()->findChild<QTableView *>();
                 editor()->relacionamento().gradeAtiva().setPosition(4);
                 depois([grade] {
                     grade->setFocus();
                     QTest::keyClick(grade, Qt::Key_F2);
                 });
                 return true;
             }},
            {QStringLiteral("espera a lista"), [] { return modal<TFLista>() != nullptr; }},
            {{}, [] { return true; }},
            {QStringLiteral("lista"), [] { return foto(QStringLiteral("lista.png")); }},
            {QStringLiteral("volta"), [] { modal<TFLista>()->reject(); return true; }},
            // The first save after a question answered "Não" confirms nothing; the next one does.
            {QStringLiteral("salvar"),
             [] {
                 clica(editor()->findChild<QAbstractButton *>(QStringLiteral("btnOK")));
                 return true;
             }},
            {QStringLiteral("salvo em silêncio"), [] { return QApplication::activeModalWidget() == editor() && !aguardeVisivel(); }},
            {QStringLiteral("salvar de novo"),
             [] {
                 clica(editor()->findChild<QAbstractButton *>(QStringLiteral("btnOK")));
                 return true;
             }},
            {QStringLiteral("espera salvo"), [] { return caixa(QStringLiteral("Alteração Salva")) != nullptr; }},
            {{}, [] { return true; }},
            {QStringLiteral("salvo"), [] { return foto(QStringLiteral("relacionamento-salvo.png")); }},
            {QStringLiteral("ok"), [] { return respondeCaixa(QStringLiteral("Alteração Salva"), QStringLiteral("OK")); }},
        };
    }
    passos += {{QStringLiteral("fecha ") + nome, [] {
                    if (modal<QMessageBox>() || !editor())
                        return false;
                    clica(editor()->findChild<QAbstractButton *>(QStringLiteral("btncancelar")));
                    return true;
                }},
               {QStringLiteral("fechado"), [] { return QApplication::activeModalWidget() == nullptr; }}};
    return passos;
}

TfrmGerarAnual *geracao()
{
    return g_principal->findChild<TfrmGerarAnual *>();
}

QList<Passo> roteiro(const QString &demo)
{
    QList<Passo> passos = {
        {QStringLiteral("principal"), [] { return foto(QStringLiteral("principal.png")); }},
        {QStringLiteral("menu"),
         [] {
             QMenuBar *barra = g_principal->findChild<QMenuBar *>();
             QAction *menu = barra->actions().at(1);
             barra->setActiveAction(menu);
             return true;
         }},
        {QStringLiteral("um item"),
         [] {
             auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
             if (!menu)
                 return false;
             menu->setActiveAction(menu->actions().at(1));
             return true;
         }},
        {QStringLiteral("menu aberto"), [] { return foto(QStringLiteral("menu.png")); }},
        {QStringLiteral("fecha o menu"),
         [] {
             if (QWidget *popup = QApplication::activePopupWidget())
                 popup->close();
             return true;
         }},
        {QStringLiteral("GERAR SIOPE"),
         [] {
             clica(g_principal->findChild<QAbstractButton *>(QStringLiteral("spGera")));
             return true;
         }},
        {QStringLiteral("caminho"),
         [demo] {
             if (!geracao())
                 return false;
             geracao()->findChild<QLineEdit *>(QStringLiteral("edCaminho"))->setText(demo + QStringLiteral("/SIOPE.csv"));
             // During the run: when the revenue block of N+1 starts, its row shown
             // as being filled.
             QObject::connect(&geracao()->geracao().lstStatus(), &StatusList::rowAdded, geracao(), [](int linha) {
                 if (linha == 1)
                     foto(QStringLiteral("geracao-durante.png"));
             });
             return true;
         }},
        {QStringLiteral("geração"), [] { return foto(QStringLiteral("geracao-inicio.png")); }},
        {QStringLiteral("salvar como"),
         [] {
             clica(geracao()->findChild<QAbstractButton *>(QStringLiteral("btnAbrir")));
             return true;
         }},
        {QStringLiteral("espera o diálogo"), [] { return modal<QFileDialog>() != nullptr; }},
        {{}, [] { return true; }},
        {QStringLiteral("diálogo"), [] { return foto(QStringLiteral("salvar-arquivo.png")); }},
        {QStringLiteral("cancela"), [] { modal<QFileDialog>()->reject(); return true; }},
        {QStringLiteral("entidade"),
         [] {
             clica(geracao()->findChild<QAbstractButton *>(QStringLiteral("btnEntidade")));
             return true;
         }},
        {QStringLiteral("espera a pesquisa"), [] { return modal<TFrmPesquisaEmpresa>() != nullptr; }},
        {{}, [] { return true; }},
        {QStringLiteral("pesquisa"), [] { return foto(QStringLiteral("pesquisa-empresa.png")); }},
        {QStringLiteral("cancela"), [] { modal<TFrmPesquisaEmpresa>()->reject(); return true; }},
        {QStringLiteral("gerar"),
         [] {
             if (QApplication::activeModalWidget())
                 return false;
             clica(geracao()->findChild<QAbstractButton *>(QStringLiteral("btnGeraArq")));
             return true;
         }},
        {QStringLiteral("pergunta das receitas"), [] { return caixa(QStringLiteral("Receitas")) != nullptr; }},
        {{}, [] { return true; }},
        {QStringLiteral("aguarde e pergunta"), [] { return foto(QStringLiteral("aguarde-pergunta.png")); }},
        {QStringLiteral("sim"), [] { return respondeCaixa(QStringLiteral("Receitas"), QStringLiteral("&Sim")); }},
        {QStringLiteral("espera o relatório"), [] { return modal<QPrintPreviewDialog>() != nullptr; }},
        {{}, [] { return true; }},
        {{}, [] { return true; }},
        {QStringLiteral("relatório das receitas"), [] { return foto(QStringLiteral("relatorio-receitas.png")); }},
        {QStringLiteral("fecha"), [] { modal<QPrintPreviewDialog>()->reject(); return true; }},
        {QStringLiteral("pergunta das despesas"), [] { return respondeCaixa(QStringLiteral("Despesas"), QStringLiteral("&Sim")); }},
        {QStringLiteral("espera o relatório"), [] { return modal<QPrintPreviewDialog>() != nullptr; }},
        {{}, [] { return true; }},
        {{}, [] { return true; }},
        {QStringLiteral("relatório das despesas"), [] { return foto(QStringLiteral("relatorio-despesas.png")); }},
        {QStringLiteral("fecha"), [] { modal<QPrintPreviewDialog>()->reject(); return true; }},
        {QStringLiteral("mensagem final"), [] { return caixa(QStringLiteral("Arquivos Gerados")) != nullptr; }},
        {{}, [] { return true; }},
        {QStringLiteral("fim"), [] { return foto(QStringLiteral("geracao-mensagem.png")); }},
        {QStringLiteral("ok"), [] { return respondeCaixa(QStringLiteral("Arquivos Gerados"), QStringLiteral("OK")); }},
        {{}, [] { return true; }},
        {QStringLiteral("depois"), [] { return foto(QStringLiteral("geracao.png")); }},
    };
    passos += editorDeRelacoes("RelacionamentodaReceitaAdmDireta1", QStringLiteral("receita"), true);
    passos += editorDeRelacoes("RelacionamentodaReceitadeDeduoAdmDireta1", QStringLiteral("deducao"), false);
    passos += editorDeRelacoes("RelacionamentodaDespesaAdmDireta1", QStringLiteral("despesa"), false);
    passos += {
        {QStringLiteral("vínculos"), [] { aciona("SelecioneosVinculosqueDesejaUtilizar1"); return true; }},
        {QStringLiteral("espera"), [] { return modal<TFrmVinculo>() != nullptr; }},
        {{}, [] { return true; }},
        {QStringLiteral("vínculos"), [] { return foto(QStringLiteral("vinculos.png")); }},
        {QStringLiteral("cancela"), [] { modal<TFrmVinculo>()->reject(); return true; }},
        {QStringLiteral("função 365"), [] { aciona("ConfiguraodaFuno365CrechePrEscola1"); return true; }},
        {QStringLiteral("espera"), [] { return modal<TfrmEDInfantil>() != nullptr; }},
        {{}, [] { return true; }},
        {QStringLiteral("função 365"), [] { return foto(QStringLiteral("funcao365.png")); }},
        {QStringLiteral("sair"), [] { modal<TfrmEDInfantil>()->reject(); return true; }},
        {QStringLiteral("fim"), [] { QApplication::quit(); return true; }},
    };
    return passos;
}

}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Gerador de Arquivos - SIOPE"));
    LinhaDeComando linha(QStringLiteral("Walks through every window of the program on the demo databases and keeps "
                                        "a picture of each in PICTURE_FOLDER (run by scripts/screenshot.sh)."),
                         QStringLiteral("DEMO_FOLDER PICTURE_FOLDER"));
    linha.analisa(QCoreApplication::arguments(), 2, 2);
    const QString demo = linha.parser().positionalArguments().at(0);
    g_pasta = linha.parser().positionalArguments().at(1);
    definePastaPrograma(demo + QLatin1Char('/'));
    preparaAparencia();

    Tdm module;
    defineDm(&module);
    if (!module.DataModuleCreate())
        return 1;
    TfrmPrincipalSIOPE2015 principal(module, {QStringLiteral("qv"), QStringLiteral("contador")});
    g_principal = &principal;
    principal.showMaximized();

    const QList<Passo> passos = roteiro(demo);
    int proximo = 0;
    int tentativas = 0;
    QTimer relogio;
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        if (proximo >= passos.size())
            return;
        if (passos.at(proximo).faz()) {
            ++proximo;
            tentativas = 0;
        } else if (++tentativas > 100) {
            std::fprintf(stderr, "parado em: %s\n", qPrintable(passos.at(proximo).nome));
            QCoreApplication::exit(1);
        }
    });
    QTimer::singleShot(1500, &relogio, [&relogio] { relogio.start(500); });
    return app.exec();
}
