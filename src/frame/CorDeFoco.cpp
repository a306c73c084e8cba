#include "frame/CorDeFoco.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

const QColor CorDeFoco::kCor(192, 220, 192);

namespace {
// What the control had of its own before the focus coloured it.
const char *const kPaletaPropria = "siope_paletaPropria";
}

CorDeFoco::CorDeFoco(QObject *parent) : QObject(parent)
{
    connect(qApp, &QApplication::focusChanged, this, &CorDeFoco::focoMudou);
}

bool CorDeFoco::colore(const QWidget *controle)
{
    if (!controle || controle->property("tag").toInt() == 99)
        return false;
    if (const auto *lista = qobject_cast<const QComboBox *>(controle))
        return lista->isEditable();
    return qobject_cast<const QLineEdit *>(controle) || qobject_cast<const QAbstractSpinBox *>(controle)
           || qobject_cast<const QTextEdit *>(controle) || qobject_cast<const QPlainTextEdit *>(controle);
}

void CorDeFoco::focoMudou(QWidget *antes, QWidget *agora)
{
    if (antes && antes->property(kPaletaPropria).isValid()) {
        const QVariant propria = antes->property(kPaletaPropria);
        antes->setProperty(kPaletaPropria, QVariant());
        antes->setPalette(propria.value<QPalette>());
    }
    if (!colore(agora))
        return;
    // A default palette gives the control back to its parent's.
    agora->setProperty(kPaletaPropria, agora->testAttribute(Qt::WA_SetPalette) ? agora->palette() : QPalette());
    QPalette paleta = agora->palette();
    paleta.setColor(QPalette::Base, kCor);
    agora->setPalette(paleta);
}
