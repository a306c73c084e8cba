#include "generation/ArquivoSiope.h"

#include "base/Errors.h"
#include "frame/Formatos.h"
#include "base/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <sys/stat.h>

#include <cmath>

QString FORMATA_CODIGO_SIOPE(const QString &codigo)
{
    const QList<uint> c = codigo.toUcs4();
    if (c.size() != 11)
        return codigo;
    auto part = [&](int from, int count) { return QString::fromUcs4(reinterpret_cast<const char32_t *>(c.constData()) + from, count); };
    return part(0, 1) + QLatin1Char('.') + part(1, 2) + QLatin1Char('.') + part(3, 2) + QLatin1Char('.') + part(5, 2)
           + QLatin1Char('.') + part(7, 2) + QLatin1Char('.') + part(9, 2);
}

QString formataValorSiope(double value)
{
    return formataValor(std::fabs(value), 2, false);
}

QString semBrancosNasPontas(const QString &text)
{
    int from = 0;
    int to = text.size();
    while (from < to && text.at(from).unicode() <= ' ')
        ++from;
    while (to > from && text.at(to - 1).unicode() <= ' ')
        --to;
    return text.mid(from, to - from);
}

namespace {

const QString kMsgNaoEArquivo = QStringLiteral(
    "O caminho \"%1\" é %2 e não pode receber o arquivo do SIOPE.\r\nEscolha outro nome para o arquivo.");
const QString kMsgArquivoProprio = QStringLiteral(
    "O arquivo \"%1\" é %2 do sistema e não pode ser substituído pelo arquivo do SIOPE.\r\n"
    "Escolha outro nome para o arquivo.");
const QString kMsgNaoWindows1252 = QStringLiteral(
    "O caminho do arquivo tem caracteres que as configurações do sistema não conseguem guardar: %1\r\n"
    "Escolha uma pasta e um nome de arquivo sem esses caracteres.");

struct Identidade
{
    dev_t dispositivo;
    ino_t inode;
    bool operator==(const Identidade &) const = default;
};

std::optional<Identidade> identidade(const QString &caminho)
{
    struct stat st {};
    if (::stat(QFile::encodeName(caminho).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return Identidade{st.st_dev, st.st_ino};
}

// A path by its folder's real location and its own name: the same file for a name
// that does not exist yet, whichever way the folder is written.
QString caminhoReal(const QString &caminho)
{
    const QFileInfo info(caminho);
    const QString pasta = info.dir().canonicalPath();
    return pasta.isEmpty() ? QString() : pasta + QLatin1Char('/') + info.fileName();
}

QString tipoDoCaminho(mode_t modo)
{
    if (S_ISDIR(modo))
        return QStringLiteral("uma pasta");
    if (S_ISLNK(modo))
        return QStringLiteral("um link simbólico");
    if (S_ISCHR(modo) || S_ISBLK(modo))
        return QStringLiteral("um dispositivo");
    return QStringLiteral("um arquivo especial");
}

} // namespace

QString recusaCaminhoSaida(const QString &caminho, const QList<ArquivoProprio> &proprios)
{
    struct stat st {};
    // Nothing there yet (or nothing this process may look at): creating the file tells.
    if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0)
        st.st_mode = 0;
    else if (!S_ISREG(st.st_mode))
        return kMsgNaoEArquivo.arg(caminho, tipoDoCaminho(st.st_mode));

    const std::optional<Identidade> saida =
        S_ISREG(st.st_mode) ? std::optional<Identidade>(Identidade{st.st_dev, st.st_ino}) : std::nullopt;
    const QString nomeSaida = caminhoReal(caminho);
    for (const ArquivoProprio &proprio : proprios) {
        const std::optional<Identidade> dele = identidade(proprio.caminho);
        const bool mesmo = dele ? saida == dele : !nomeSaida.isEmpty() && caminhoReal(proprio.caminho) == nomeSaida;
        if (!mesmo)
            continue;
        QString descricao = proprio.descricao;
        if (caminhoReal(proprio.caminho) != nomeSaida)
            descricao += QStringLiteral(" (\"%1\")").arg(proprio.caminho);
        return kMsgArquivoProprio.arg(caminho, descricao);
    }
    return {};
}

QString recusaCaminhoNaoWindows1252(const QString &caminho)
{
    QList<char32_t> faltam;
    for (const char32_t c : caminho.toUcs4()) {
        const bool cabe = c <= 0xFFFF && Windows1252::toByte(char16_t(c)) >= 0;
        if (!cabe && !faltam.contains(c))
            faltam.append(c);
    }
    return faltam.isEmpty() ? QString() : kMsgNaoWindows1252.arg(QString::fromUcs4(faltam.constData(), faltam.size()));
}

void ArquivoSiope::cria()
{
    m_concluido = false;
    m_file.open();
}

namespace {
// The system's conversion writes "?" for a character the code page lacks.
QByteArray emWindows1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const int b = Windows1252::toByte(c.unicode());
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}
}

void ArquivoSiope::escreveLinha(const QStringList &fields)
{
    m_file.write(emWindows1252(fields.join(QLatin1Char(';'))) + "\r\n");
}

void ArquivoSiope::conclui()
{
    m_file.commit();
    m_concluido = true;
}
