#include "frame/Fontes.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QWidget>

namespace {

// Only the regular face: wine's "tahomabd.ttf" has Tahoma Bold's widths but regular
// strokes, so bold would not look bold; Qt draws bold from the regular face instead.
const char *const kTahoma = "/usr/share/wine/fonts/tahoma.ttf";
// Without wine's Tahoma: the narrowest installed face near its widths.
const char *const kTahomaAusente = "DejaVu Sans Condensed";

bool g_tahoma = false;

// Hinted as Windows draws them, to whole pixels, on a screen of one device pixel per
// pixel. On a scaled desktop (125 %, 150 %) a glyph hinted to the screen's pixels is
// no whole number of the program's pixels wide, and full hinting then leaves uneven
// gaps inside words ("Entida de Contá bil"): there only the height is hinted.
QFont::HintingPreference hinting()
{
    const QList<QScreen *> telas = QGuiApplication::screens();
    for (const QScreen *tela : telas) {
        if (tela->devicePixelRatio() != 1.0)
            return QFont::PreferVerticalHinting;
    }
    return QFont::PreferFullHinting;
}

enum class Face { Tahoma, Verdana, Arial, Outra };

Face faceNomeada(const QString &nome)
{
    const QString face = nome.trimmed();
    auto igual = [&face](const char *outra) { return face.compare(QLatin1String(outra), Qt::CaseInsensitive) == 0; };
    if (igual("Tahoma") || igual("MS Sans Serif"))
        return Face::Tahoma;
    if (igual("Verdana"))
        return Face::Verdana;
    if (igual("Arial"))
        return Face::Arial;
    return Face::Outra;
}

}

namespace Fontes {

void carrega()
{
    static bool carregadas = false;
    if (carregadas)
        return;
    carregadas = true;
    const int id = QFontDatabase::addApplicationFont(QLatin1String(kTahoma));
    g_tahoma = id >= 0 && QFontDatabase::applicationFontFamilies(id).contains(QLatin1String("Tahoma"));
}

QString familia(const QString &faceDoFormulario)
{
    carrega();
    switch (faceNomeada(faceDoFormulario)) {
    case Face::Tahoma: return g_tahoma ? QStringLiteral("Tahoma") : QLatin1String(kTahomaAusente);
    case Face::Verdana: return QStringLiteral("DejaVu Sans");
    case Face::Arial: return QStringLiteral("Liberation Sans");
    case Face::Outra: break;
    }
    return faceDoFormulario;
}

int pixels(qreal pontos)
{
    return qRound(pontos * 96.0 / 72.0);
}

QFont fonte(const QString &faceDoFormulario, int pixels, bool negrito)
{
    QFont f(familia(faceDoFormulario));
    f.setPixelSize(pixels);
    f.setBold(negrito);
    f.setHintingPreference(hinting());
    return f;
}

QFont fonteDaMoldura()
{
    return fonte(QStringLiteral("Tahoma"), 11);
}

void ajusta(QWidget *janela)
{
    // Every control gets its font outright: Qt does not pass a parent's font on to
    // controls that style sheets reach. Parents come before their children.
    QHash<const QWidget *, QFont> fontes;
    QList<QWidget *> controles{janela};
    controles += janela->findChildren<QWidget *>();
    for (QWidget *controle : std::as_const(controles)) {
        const QWidget *pai = controle->parentWidget();
        const QFont herdada = controle != janela && fontes.contains(pai) ? fontes.value(pai) : controle->font();
        QFont f = controle->testAttribute(Qt::WA_SetFont) ? controle->font().resolve(herdada) : herdada;
        if (faceNomeada(f.family()) != Face::Outra) {
            f.setFamily(familia(f.family()));
            if (f.pointSizeF() > 0)
                f.setPixelSize(pixels(f.pointSizeF()));
            f.setHintingPreference(hinting());
        }
        fontes.insert(controle, f);
        controle->setFont(f);
    }
}

}
