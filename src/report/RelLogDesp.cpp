#include "report/RelLogDesp.h"

#include "report/RelComum.h"
#include "report/ReportRenderer.h"

namespace {

// Value columns, left to right: right edges 29 mm apart, the last 1 mm inside the box.
constexpr int kColunas = 5;
constexpr qreal kPasso = 29;
constexpr qreal kValor = 28;
constexpr qreal kDescricao = 31;

QRectF coluna(int i, qreal y, qreal h)
{
    const qreal direita = kRelLargura - 1 - (kColunas - 1 - i) * kPasso;
    return {direita - kValor, y, kValor, h};
}

ReportDefinition definicao()
{
    ReportDefinition d;
    d.title = QStringLiteral("Lista das Despesas que Não Foram Importadas para o SIOPE");
    d.pageLayout = ReportDefinition::a4Landscape();

    const QFont normal = relFont(8);
    const QFont negrito = relFont(8, true);
    const qreal fimDescricao = coluna(0, 0, 0).left() - 2;

    d.pageHeader.height = 28;
    d.pageHeader.elements = {
        ReportElement::label("ppTitulo", d.title, {0, 1, kRelLargura, 7}, relFont(12, true, true),
                             Qt::AlignHCenter),
        ReportElement::label("ppNome1", {}, {0, 8.5, kRelLargura, 5.5}, relFont(10, true),
                             Qt::AlignHCenter),
        ReportElement::label("ppLblCodigo", QStringLiteral("Código da Despesa"), {1.5, 17, 28, 4.5}, normal),
        ReportElement::label("ppLblDescricao", QStringLiteral("Descrição da Receita"),
                             {kDescricao, 17, fimDescricao - kDescricao, 4.5}, normal),
    };
    // The captions are the system's own, spelling included.
    const QString rotulos[kColunas] = {
        QStringLiteral("Dotacação Atualizada"), QStringLiteral("Desp. Empenhadas"),
        QStringLiteral("Desp. Liquidadas"), QStringLiteral("Desp. Pagas"), QStringLiteral("Despesa Orçadas"),
    };
    for (int i = 0; i < kColunas; ++i) {
        d.pageHeader.elements.append(ReportElement::label(QStringLiteral("ppLblValor%1").arg(i + 1), rotulos[i],
                                                          coluna(i, 17, 4.5), normal, Qt::AlignRight));
        d.pageHeader.elements.append(ReportElement::label(QStringLiteral("pplblAno%1").arg(i + 1), {},
                                                          coluna(i, 21, 4.5), normal, Qt::AlignRight));
    }
    d.pageHeader.elements.append(ReportElement::line({0, 26.5, kRelLargura, 0}));

    // The outer group only breaks the sheets apart; its bands are empty.
    ReportGroup folha;
    folha.field = QStringLiteral("NOME_GRUPO");
    folha.keepTogether = true;

    ReportGroup subfuncao;
    subfuncao.field = QStringLiteral("GRUPO");
    subfuncao.keepTogether = true;
    subfuncao.header.height = 6;
    subfuncao.header.elements = {
        ReportElement::box({0, 0.75, kRelLargura, 4.5}, kRelVerde),
        ReportElement::fieldText("GRUPO", {1.5, 0.75, 8, 4.5}, negrito),
        ReportElement::fieldText("NOME_GRUPO", {10, 0.75, fimDescricao - 10, 4.5}, negrito),
    };
    for (int i = 0; i < kColunas; ++i)
        subfuncao.header.elements.append(
            ReportElement::sumValue(QStringLiteral("VALOR%1").arg(i + 1), coluna(i, 0.75, 4.5), negrito));
    d.groups = {folha, subfuncao};

    d.detail.height = 4;
    d.detail.elements = {
        ReportElement::fieldText("CODIGO", {1.5, 0, 28, 4}, normal),
        ReportElement::fieldText("DESCRICAO", {kDescricao, 0, fimDescricao - kDescricao, 4}, normal),
    };
    for (int i = 0; i < kColunas; ++i)
        d.detail.elements.append(
            ReportElement::fieldValue(QStringLiteral("VALOR%1").arg(i + 1), coluna(i, 0, 4), normal));

    d.pageFooter = relPageFooter();
    return d;
}

} // namespace

RelLogDesp::RelLogDesp(const ReportDataSource &source) : m_source(source), m_def(definicao()) {}

QStringList RelLogDesp::fields()
{
    return {"PREFIXO", "EMPRESA", "PLANILHA", "SUBFUNCAO", "CODIGO", "DESCRICAO", "GRUPO",
            "NOME_GRUPO", "VALOR1", "VALOR2", "VALOR3", "VALOR4", "VALOR5"};
}

void RelLogDesp::setEntityName(const QString &name)
{
    m_def.setText("ppNome1", name);
}

void RelLogDesp::setYearLabels(const QString &ano1, const QString &ano2, const QString &ano3,
                               const QString &ano4, const QString &ano5)
{
    m_def.setText("pplblAno1", ano1);
    m_def.setText("pplblAno2", ano2);
    m_def.setText("pplblAno3", ano3);
    m_def.setText("pplblAno4", ano4);
    m_def.setText("pplblAno5", ano5);
}

void RelLogDesp::setExerciseYear(int year)
{
    const QString n = QString::number(year);
    setYearLabels(n, n, n, n, QString::number(year + 1));
}

bool RelLogDesp::printToPdf(const QString &path) const
{
    return printReportToPdf(m_def, m_source, path);
}

void RelLogDesp::preview(QWidget *parent) const
{
    previewReport(m_def, m_source, parent);
}
