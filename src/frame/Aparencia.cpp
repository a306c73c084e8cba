#include "frame/Aparencia.h"

#include "frame/Fontes.h"
#include "frame/JanelasNaTela.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// What Qt's Portuguese catalogue leaves out and its file dialogs show: the kind of
// a folder in the list of files.
class LacunasDoQt : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return {};
        static const char *const kTextos[][2] = {
            {"Folder", "Pasta"}, {"File Folder", "Pasta de arquivos"}, {"Drive", "Unidade"},
            {"Alias", "Atalho"}, {"Shortcut", "Atalho"},
        };
        for (const auto &texto : kTextos) {
            if (qstrcmp(sourceText, texto[0]) == 0)
                return QString::fromUtf8(texto[1]);
        }
        return {};
    }
};

}

bool instalaTraducoes(const QLocale &idioma)
{
    static QTranslator *lacunas = nullptr;
    if (idioma.language() == QLocale::Portuguese && !lacunas) {
        lacunas = new LacunasDoQt(qApp);
        QCoreApplication::installTranslator(lacunas);
    }
    static QTranslator *instalada = nullptr;
    auto traducao = std::make_unique<QTranslator>(qApp);
    if (!traducao->load(idioma, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    if (instalada) {
        QCoreApplication::removeTranslator(instalada);
        delete instalada;
    }
    instalada = traducao.release();
    QCoreApplication::installTranslator(instalada);
    return true;
}

void preparaAparencia()
{
    Fontes::carrega();
    QApplication::setFont(Fontes::fonteDaMoldura());
    instalaTraducoes(QLocale::system());
    JanelasNaTela::instala();
}
