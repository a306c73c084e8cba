#include "frame/Figuras.h"

#include <QEvent>
#include <QIconEngine>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace Figuras {

namespace {

const QColor kTeal(0, 128, 128);

QPixmap desenhaEm(Figura figura, const QSize &logico, qreal pixelRatio);

void banner(QPainter &p)
{
    QLinearGradient fundo(0, 0, 0, 71);
    fundo.setColorAt(0, QColor(0, 64, 64));
    fundo.setColorAt(1, Qt::black);
    p.fillRect(QRect(0, 0, 695, 71), fundo);

    QFont titulo(QStringLiteral("DejaVu Sans"));
    titulo.setPixelSize(30);
    titulo.setBold(true);
    p.setFont(titulo);
    p.setPen(Qt::white);
    p.drawText(QPointF(21, 45), QStringLiteral("SIOPE Anual"));

    QFont nome(QStringLiteral("DejaVu Sans"));
    nome.setPixelSize(13);
    p.setFont(nome);
    p.setPen(QColor(160, 220, 220));
    p.drawText(QPointF(250, 44), QStringLiteral("Sistema de Informações sobre Orçamentos Públicos em Educação"));
}

void sair(QPainter &p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(192, 48, 48));
    p.drawEllipse(QPointF(16, 16), 14, 14);
    QPen cruz(Qt::white, 4.5, Qt::SolidLine, Qt::RoundCap);
    p.setPen(cruz);
    p.drawLine(QPointF(10.5, 10.5), QPointF(21.5, 21.5));
    p.drawLine(QPointF(21.5, 10.5), QPointF(10.5, 21.5));
}

void gerar(QPainter &p)
{
    p.fillRect(QRectF(6, 2, 19, 28), Qt::white);
    for (int linha : {7, 12, 17})
        p.fillRect(QRectF(9, linha, 13, 3), kTeal);
    QPainterPath seta;
    seta.moveTo(20, 20);
    seta.lineTo(31, 25.5);
    seta.lineTo(20, 31);
    seta.closeSubpath();
    p.fillPath(seta, QColor(240, 192, 64));
}

void aguarde(QPainter &p)
{
    p.setPen(QPen(kTeal, 8));
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(48, 48), 36, 36);
    QPen ponteiro(kTeal, 7, Qt::SolidLine, Qt::RoundCap);
    p.setPen(ponteiro);
    p.drawLine(QPointF(48, 48), QPointF(48, 26));
    p.drawLine(QPointF(48, 48), QPointF(61, 55.5));
}

// Draws the picture at whatever size the icon is asked for.
class Motor : public QIconEngine
{
public:
    explicit Motor(Figura figura) : m_figura(figura) {}

    void paint(QPainter *pintor, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        const qreal razao = pintor->device() ? pintor->device()->devicePixelRatioF() : 1.0;
        pintor->drawPixmap(rect, escalado(rect.size(), razao));
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override { return escalado(size, 1.0); }

    // QIcon asks for the size in device pixels.
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode, QIcon::State, qreal scale) override
    {
        return escalado((QSizeF(size) / scale).toSize(), scale);
    }

    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        return tamanho(m_figura).scaled(size, Qt::KeepAspectRatio);
    }

    QIconEngine *clone() const override { return new Motor(m_figura); }

private:
    // size is in the icon's pixels; the picture keeps its proportions.
    QPixmap escalado(const QSize &size, qreal razao) const
    {
        return desenhaEm(m_figura, tamanho(m_figura).scaled(size, Qt::KeepAspectRatio), razao);
    }

    Figura m_figura;
};

// Draws the label's picture again when the label's pixel ratio is not the picture's.
class NaTela : public QObject
{
public:
    NaTela(QLabel *rotulo, Figura figura) : QObject(rotulo), m_figura(figura) {}

    bool eventFilter(QObject *objeto, QEvent *evento) override
    {
        if (evento->type() == QEvent::Paint) {
            auto *rotulo = static_cast<QLabel *>(objeto);
            if (rotulo->pixmap().devicePixelRatio() != rotulo->devicePixelRatioF())
                rotulo->setPixmap(desenha(m_figura, rotulo->devicePixelRatioF()));
        }
        return false;
    }

private:
    Figura m_figura;
};

}

QSize tamanho(Figura figura)
{
    switch (figura) {
    case Figura::Banner: return {695, 71};
    case Figura::Sair:
    case Figura::Gerar: return {32, 32};
    case Figura::Aguarde: break;
    }
    return {96, 96};
}

QPixmap desenha(Figura figura, qreal pixelRatio)
{
    return desenhaEm(figura, tamanho(figura), pixelRatio);
}

namespace {

QPixmap desenhaEm(Figura figura, const QSize &logico, qreal pixelRatio)
{
    const QSize proprio = tamanho(figura);
    QPixmap pixmap(QSize(int(std::ceil(logico.width() * pixelRatio)), int(std::ceil(logico.height() * pixelRatio))));
    pixmap.setDevicePixelRatio(pixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter pintor(&pixmap);
    pintor.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    pintor.scale(qreal(logico.width()) / proprio.width(), qreal(logico.height()) / proprio.height());
    switch (figura) {
    case Figura::Banner: banner(pintor); break;
    case Figura::Sair: sair(pintor); break;
    case Figura::Gerar: gerar(pintor); break;
    case Figura::Aguarde: aguarde(pintor); break;
    }
    return pixmap;
}

}

QIcon icone(Figura figura)
{
    return QIcon(new Motor(figura));
}

void mostra(QLabel *rotulo, Figura figura)
{
    rotulo->setPixmap(desenha(figura, rotulo->devicePixelRatioF()));
    rotulo->installEventFilter(new NaTela(rotulo, figura));
}

}
