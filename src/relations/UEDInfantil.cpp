#include "relations/UEDInfantil.h"

#include "ui_UEDInfantil.h"

#include "dataset/DataSetModel.h"
#include "base/Errors.h"
#include "frame/Fontes.h"
#include "frame/Grade.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QShowEvent>
#include <QStyledItemDelegate>

#include <cmath>

const QString TfrmEDInfantil::kNomeJanela = QStringLiteral("frmEDInfantil");
const QString TfrmEDInfantil::kTitulo =
    QStringLiteral("EDUCAÇÃO INFANTIL\rMarque as Fichas se \"Creche\" ou \"Pré-Escola\"");

namespace {

const QPoint kPosicaoImagem(5, 1);

// The grid's cells are painted by the window, as the suite's grids are.
class PinturaGrade : public QStyledItemDelegate
{
public:
    PinturaGrade(const TfrmEDInfantil *janela, QObject *parent) : QStyledItemDelegate(parent), m_janela(janela) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        m_janela->DBGrid1DrawColumnCell(painter, option.rect, index,
                                        option.state & (QStyle::State_Selected | QStyle::State_HasFocus));
        painter->restore();
    }

private:
    const TfrmEDInfantil *m_janela;
};

// Drawn in the screen's pixels: on a scaled desktop the box keeps a one-pixel outline
// and sharp marks rather than a 16-pixel picture blown up.
QPixmap desenhaImagem(ClassificacaoFuncao365::Imagem tipo, qreal razao)
{
    const int lado = int(std::ceil(16 * razao));
    QPixmap pixmap(lado, lado);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const int borda = qRound(2 * razao);
    const int fim = qRound(14 * razao);
    const int traco = std::max(1, qRound(razao));
    p.fillRect(QRect(borda, borda, fim - borda, fim - borda), Qt::white);
    p.setPen(QPen(QColor(128, 128, 128), traco));
    p.drawRect(QRectF(borda + traco / 2.0, borda + traco / 2.0, fim - borda - traco, fim - borda - traco));
    p.scale(razao, razao);
    if (tipo == ClassificacaoFuncao365::Cruz) {
        p.setPen(QPen(QColor(220, 0, 0), 2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
    } else if (tipo == ClassificacaoFuncao365::Visto) {
        p.setPen(QPen(QColor(0, 0, 220), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF visto[] = {{4.5, 8}, {7, 10.5}, {11.5, 4.5}};
        p.drawPolyline(visto, 3);
    }
    p.end();
    pixmap.setDevicePixelRatio(razao);
    return pixmap;
}

QList<QPixmap> desenhaImagens(qreal razao)
{
    return {desenhaImagem(ClassificacaoFuncao365::CaixaVazia, razao), desenhaImagem(ClassificacaoFuncao365::Cruz, razao),
            desenhaImagem(ClassificacaoFuncao365::Visto, razao)};
}

QString textoExibido(const QString &texto)
{
    return QString(texto).replace(u'\r', u'\n');
}

} // namespace

TfrmEDInfantil::TfrmEDInfantil(Tdm &dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui(new Ui::TfrmEDInfantil),
      m_classificacao(dm)
{
    ui->setupUi(this);
    Fontes::ajusta(this);
    setObjectName(kNomeJanela);
    ui->RzLabel1->setText(textoExibido(kTitulo));
    m_imagens = desenhaImagens(1.0);

    ClientDataSet &fichas = m_classificacao.Q_FICHA;
    m_model = new DataSetModel(&fichas, this);
    m_model->setColumns({
        {ClassificacaoFuncao365::kCreche, QStringLiteral("Creche"), 52, Qt::AlignHCenter},
        {ClassificacaoFuncao365::kPreEscola, QStringLiteral("Pré-Escola"), 52, Qt::AlignHCenter},
        {QStringLiteral("TIPO"), {}, 31, {}},
        {QStringLiteral("FICHA"), {}, 53, {}},
        {QStringLiteral("PROGRAMA"), {}, 210, {}},
        {QStringLiteral("PROJ/ATIV."), {}, 267, {}},
    });
    // A row the database does not hold yet stands out, also after a refused save.
    m_model->setCellStyler([this](const ClientDataSet &, int position, int, DataSetModel::CellStyle &style) {
        style.background = ClassificacaoFuncao365::corFundo(position + 1, false);
        style.foreground = Qt::black;
        style.bold = m_classificacao.pendente(position);
    });
    preparaGrade(ui->DBGrid1, m_model);
    ui->DBGrid1->setItemDelegate(new PinturaGrade(this, ui->DBGrid1));
    ui->DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);

    connect(ui->DBGrid1, &QTableView::clicked, this, &TfrmEDInfantil::DBGrid1CellClick);
    connect(ui->BtnOk, &QPushButton::clicked, this, &TfrmEDInfantil::BtnOkClick);
    connect(ui->BtnSair, &QPushButton::clicked, this, &TfrmEDInfantil::BtnSairClick);
}

TfrmEDInfantil::~TfrmEDInfantil()
{
    delete ui;
}

void TfrmEDInfantil::mostraModal(Tdm &dm, QWidget *parent)
{
    for (QWidget *janela : QApplication::topLevelWidgets()) {
        if (janela->objectName() == kNomeJanela && janela->isVisible()) {
            janela->activateWindow();
            return;
        }
    }
    TfrmEDInfantil janela(dm, parent);
    janela.exec();
}

void TfrmEDInfantil::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TfrmEDInfantil::FormShow()
{
    runCommand([this] { m_classificacao.abre(); });
}

void TfrmEDInfantil::DBGrid1CellClick(const QModelIndex &index)
{
    if (index.isValid() && index.column() < m_model->columns().size())
        m_classificacao.alterna(index.row(), m_model->columns().at(index.column()).field);
}

void TfrmEDInfantil::DBGrid1DrawColumnCell(QPainter *painter, const QRect &rect, const QModelIndex &index,
                                           bool selecionada) const
{
    const QColor fundo = ClassificacaoFuncao365::corFundo(index.row() + 1, selecionada);
    painter->fillRect(rect, fundo);
    painter->setPen(index.data(Qt::ForegroundRole).value<QColor>());
    QFont fonte = painter->font();
    fonte.setBold(index.data(Qt::FontRole).value<QFont>().bold());
    painter->setFont(fonte);
    painter->drawText(rect.adjusted(2, 0, -2, 0), index.data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
                      index.data().toString());

    const QString campo = m_model->columns().value(index.column()).field;
    if (!ClassificacaoFuncao365::ehFlag(campo) || index.row() >= m_classificacao.Q_FICHA.rowCount())
        return;
    painter->fillRect(rect, fundo);
    painter->drawPixmap(rect.topLeft() + kPosicaoImagem,
                        imagens(painter->device()->devicePixelRatioF()).at(m_classificacao.imagemFlag(index.row(), campo)));
}

const QList<QPixmap> &TfrmEDInfantil::imagens(qreal pixelRatio) const
{
    if (pixelRatio == 1.0)
        return m_imagens;
    if (m_imagensNaTela.isEmpty() || m_imagensNaTela.constFirst().devicePixelRatio() != pixelRatio)
        m_imagensNaTela = desenhaImagens(pixelRatio);
    return m_imagensNaTela;
}

void TfrmEDInfantil::BtnOkClick()
{
    runCommand([this] { m_classificacao.salva(); });
}

void TfrmEDInfantil::BtnSairClick()
{
    BtnOkClick();
    QDialog::reject();
}

void TfrmEDInfantil::reject()
{
    BtnSairClick();
}
