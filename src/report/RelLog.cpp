#include "report/RelLog.h"

#include "report/RelComum.h"
#include "report/ReportRenderer.h"

namespace {

// Right edges of the three value columns and their width (millimetres).
constexpr qreal kDireita[3] = {kRelLargura - 83, kRelLargura - 42, kRelLargura - 1};
constexpr qreal kValor = 40;
constexpr qreal kDescricao = 33;
constexpr qreal kFimDescricao = kDireita[0] - kValor - 2;

QRectF coluna(int i, qreal y, qreal h)
{
    return {kDireita[i] - kValor, y, kValor, h};
}

ReportDefinition definicao()
{
    ReportDefinition d;
    d.title = QStringLiteral("Lista das Receitas que Não Foram Importadas para o SIOPE");
    d.pageLayout = ReportDefinition::a4Landscape();

    d.pageHeader.height = 25;
    d.pageHeader.elements = {
        ReportElement::label("ppTitulo", d.title, {0, 1, kRelLargura, 7}, relFont(12, true, true),
                             Qt::AlignHCenter),
        ReportElement::label("ppNome", {}, {0, 8.5, kRelLargura, 5.5}, relFont(10, true),
                             Qt::AlignHCenter),
        ReportElement::label("ppLblCodigo", QStringLiteral("Código da Receita"), {1.5, 17.5, 30, 5},
                             relFont(9)),
        ReportElement::label("ppLblDescricao", QStringLiteral("Descrição da Receita"), {kDescricao, 17.5, 100, 5},
                             relFont(9)),
        ReportElement::label("ppLblValor1", QStringLiteral("Previsão Atualizada"), coluna(0, 17.5, 5),
                             relFont(9), Qt::AlignRight),
        ReportElement::label("ppLblValor2", QStringLiteral("Receitas Realizadas"), coluna(1, 17.5, 5),
                             relFont(9), Qt::AlignRight),
        ReportElement::label("ppLblValor3", QStringLiteral("Receitas Orçadas"), coluna(2, 17.5, 5),
                             relFont(9), Qt::AlignRight),
        ReportElement::line({0, 23.5, kRelLargura, 0}),
    };

    ReportGroup grupo;
    grupo.field = QStringLiteral("GRUPO");
    grupo.keepTogether = true;
    grupo.header.height = 7;
    const QFont negrito = relFont(10, true);
    grupo.header.elements = {
        ReportElement::box({0, 1, kRelLargura, 5.5}, kRelVerde),
        ReportElement::fieldText("GRUPO", {1.5, 1, 8, 5.5}, negrito),
        ReportElement::fieldText("NOME_GRUPO", {10, 1, kFimDescricao - 10, 5.5}, negrito),
        ReportElement::sumValue("VALOR1", coluna(0, 1, 5.5), negrito),
        ReportElement::sumValue("VALOR2", coluna(1, 1, 5.5), negrito),
        ReportElement::sumValue("VALOR3", coluna(2, 1, 5.5), negrito),
    };
    d.groups = {grupo};

    const QFont normal = relFont(9);
    d.detail.height = 4.5;
    d.detail.elements = {
        ReportElement::fieldText("CODIGO", {1.5, 0, 30, 4.5}, normal),
        ReportElement::fieldText("DESCRICAO", {kDescricao, 0, kFimDescricao - kDescricao, 4.5}, normal),
        ReportElement::fieldValue("VALOR1", coluna(0, 0, 4.5), normal),
        ReportElement::fieldValue("VALOR2", coluna(1, 0, 4.5), normal),
        ReportElement::fieldValue("VALOR3", coluna(2, 0, 4.5), normal),
    };

    d.pageFooter = relPageFooter();
    return d;
}

} // namespace

RelLog::RelLog(const ReportDataSource &source) : m_source(source), m_def(definicao()) {}

QStringList RelLog::fields()
{
    return {"PREFIXO", "EMPRESA", "PLANILHA", "CODIGO", "DESCRICAO", "GRUPO", "NOME_GRUPO",
            "VALOR1",  "VALOR2",  "VALOR3"};
}

void RelLog::setEntityName(const QString &name)
{
    m_def.setText("ppNome", name);
}

void RelLog::setValueLabels(const QString &valor1, const QString &valor2, const QString &valor3)
{
    m_def.setText("ppLblValor1", valor1);
    m_def.setText("ppLblValor2", valor2);
    m_def.setText("ppLblValor3", valor3);
}

void RelLog::setExerciseYear(int year)
{
    setValueLabels("Previsão Atualizada " + QString::number(year),
                   "Receitas Realizadas " + QString::number(year),
                   "Receitas Orçadas " + QString::number(year + 1));
}

bool RelLog::printToPdf(const QString &path) const
{
    return printReportToPdf(m_def, m_source, path);
}

void RelLog::preview(QWidget *parent) const
{
    previewReport(m_def, m_source, parent);
}
