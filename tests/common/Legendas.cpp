#include "common/Legendas.h"

#include "frame/Grade.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QTabBar>
#include <QTableView>

QString descreve(const QString &texto, int largura, int limite)
{
    return QStringLiteral("\"%1\" needs %2 px, has %3").arg(texto).arg(largura).arg(limite);
}

MaisLargo maisLargo(const QTableView *grade, int coluna)
{
    QFont negrito = grade->font();
    negrito.setBold(true);
    const QFontMetrics medida(negrito);
    MaisLargo resultado;
    const QAbstractItemModel *modelo = grade->model();
    for (int linha = 0; linha < modelo->rowCount(); ++linha) {
        const QString texto = modelo->index(linha, coluna).data().toString();
        const int largura = medida.horizontalAdvance(texto);
        if (largura > resultado.largura)
            resultado = {texto, largura};
    }
    return resultado;
}

QStringList legendasCortadas(QWidget *janela, const QStringList &rotulosDeDados)
{
    QStringList falhas;
    for (QAbstractButton *botao : janela->findChildren<QAbstractButton *>()) {
        if (!botao->isVisibleTo(janela) || botao->text().isEmpty())
            continue;
        const QSize precisa = botao->sizeHint();
        if (botao->width() < precisa.width() || botao->height() < precisa.height())
            falhas << QStringLiteral("button %1 \"%2\": %3x%4, needs %5x%6")
                          .arg(botao->objectName(), botao->text()).arg(botao->width()).arg(botao->height())
                          .arg(precisa.width()).arg(precisa.height());
    }
    for (QLabel *rotulo : janela->findChildren<QLabel *>()) {
        if (!rotulo->isVisibleTo(janela) || rotulo->text().isEmpty() || rotulo->wordWrap()
            || rotulosDeDados.contains(rotulo->objectName()) || rotulo->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const QSize precisa = rotulo->sizeHint();
        if (rotulo->width() < precisa.width() || rotulo->height() < rotulo->fontMetrics().height())
            falhas << QStringLiteral("label %1 \"%2\": %3x%4, needs %5x%6")
                          .arg(rotulo->objectName(), rotulo->text()).arg(rotulo->width()).arg(rotulo->height())
                          .arg(precisa.width()).arg(rotulo->fontMetrics().height());
    }
    for (QTabBar *abas : janela->findChildren<QTabBar *>()) {
        // Tabs that do not fit are cut short or scrolled.
        if (abas->isVisibleTo(janela) && abas->width() < abas->sizeHint().width())
            falhas << QStringLiteral("tabs \"%1\": %2 px, need %3").arg(abas->tabText(0)).arg(abas->width())
                          .arg(abas->sizeHint().width());
    }
    for (QGroupBox *grupo : janela->findChildren<QGroupBox *>()) {
        if (grupo->isVisibleTo(janela) && grupo->width() < grupo->minimumSizeHint().width())
            falhas << QStringLiteral("group \"%1\"").arg(grupo->title());
    }
    for (QHeaderView *titulos : janela->findChildren<QHeaderView *>()) {
        if (!titulos->isVisibleTo(janela) || titulos->orientation() != Qt::Horizontal || !titulos->model())
            continue;
        const QFontMetrics medida(titulos->font());
        for (int secao = 0; secao < titulos->count(); ++secao) {
            const QString titulo = titulos->model()->headerData(secao, Qt::Horizontal).toString();
            const int precisa = medida.horizontalAdvance(titulo) + 2 * CelulaDaGrade::kMargemTitulo;
            if (precisa > titulos->sectionSize(secao))
                falhas << QStringLiteral("title ") + descreve(titulo, precisa, titulos->sectionSize(secao));
        }
    }
    return falhas;
}

