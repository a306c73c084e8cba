#include "frame/Configuracao.h"

#include "base/Errors.h"
#include "frame/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kArquivoZedo = QStringLiteral("ZEDO.INI");
const QString kSecaoZedo = QStringLiteral("ZEDO");
const QString kMsgCriarDiretorio = QStringLiteral("Não é possível criar o diretório: ");
const QString kMsgInteiroInvalido = QStringLiteral("'%1' não é um valor inteiro válido");

// Folders that this machine opens.
const QString fs = QStringLiteral("/");

QString &pastaProgramaDefinida()
{
    static QString folder;
    return folder;
}

// The name of fileName as it is spelt in folder: the suite writes ZEDO.INI,
// Zedo.ini and zedo.ini for the same file. Empty when there is none.
QString nomeNoDisco(const QString &folder, const QString &fileName)
{
    if (QFileInfo(folder + fileName).isFile())
        return fileName;
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : entries)
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return entry;
    return {};
}

bool contemArquivo(const QString &folder, const QString &fileName)
{
    return !nomeNoDisco(folder, fileName).isEmpty();
}

// Cut right after the first "ZEDO_8", whatever its letter case, written back as "ZEDO_8".
QString raizZedo8(const QString &path)
{
    const QString marca = QStringLiteral("ZEDO_8");
    const qsizetype at = maiusculasAscii(path).indexOf(marca);
    return at < 0 ? path : path.left(at) + marca;
}

QString comSeparador(const QString &path, const QString &separator)
{
    return path.endsWith(separator) ? path : path + separator;
}

void criaComPais(const QString &folder)
{
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        throw SiopeError(kMsgCriarDiretorio + folder);
}

void criaUnica(const QString &folder)
{
    if (!QDir(folder).exists() && !QDir().mkdir(folder))
        throw SiopeError(kMsgCriarDiretorio + folder);
}

// The extension as the suite's file functions see it: from the last dot that
// follows the last folder or drive delimiter.
QString extensao(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0)
        return {};
    for (qsizetype i = dot + 1; i < path.size(); ++i)
        if (path[i] == u'\\' || path[i] == u'/' || path[i] == u':')
            return {};
    return path.mid(dot);
}

struct Zedo
{
    QString ano, servidor, servidorFotos, servidorVudive, soServidor;
    QString caminhoBaseDados, caminhoBaseFotos, diretorioServidor;
    QString caminhoBaseDadosVudive, diretorioServidorVudive, diretorioServidorFotos;
    QString raizBase, raizPastas, raizDefinicoes;
    QString ds;

    QString ano_mais(int delta) const { return QString::number(converteInteiro(ano) + delta); }
};

Zedo leZedo()
{
    const IniFile ini(arquivoConfiguracao());
    auto le = [&ini](const char *key) { return ini.readString(kSecaoZedo, QString::fromLatin1(key)); };

    Zedo z;
    z.ano = le("Ano");
    z.servidor = le("Servidor");
    z.servidorFotos = le("ServidorFOTOS");
    z.servidorVudive = le("ServidorVUDIVE");
    z.soServidor = le("SO_Servidor");
    z.caminhoBaseDados = le("Caminho_Base_Dados");
    z.caminhoBaseFotos = le("Caminho_Base_Fotos");
    z.diretorioServidor = le("Diretorio_Servidor");
    z.caminhoBaseDadosVudive = le("Caminho_Base_Dados_VUDIVE");
    z.diretorioServidorVudive = le("Diretorio_Servidor_VUDIVE");
    z.diretorioServidorFotos = le("Diretorio_Servidor_FOTOS");

    if (z.diretorioServidorVudive.trimmed().isEmpty())
        z.diretorioServidorVudive = z.diretorioServidor;
    if (z.diretorioServidorFotos.trimmed().isEmpty())
        z.diretorioServidorFotos = z.diretorioServidor;
    z.raizBase = raizZedo8(z.caminhoBaseDados);
    if (z.caminhoBaseDadosVudive.isEmpty())
        z.caminhoBaseDadosVudive = z.raizBase;
    if (z.servidorVudive.isEmpty())
        z.servidorVudive = z.servidor;
    z.raizPastas = raizZedo8(z.diretorioServidor);
    z.raizDefinicoes = raizZedo8(z.diretorioServidorVudive);
    z.ds = z.soServidor == QLatin1String("LINUX") ? QStringLiteral("/") : QStringLiteral("\\");
    return z;
}

// The years counted by "DA", "BA" (backwards) and "DS", "BS" (forwards):
// the digits after the two letters, else one year.
int anosDoPrefixo(const QString &code)
{
    return code.size() > 2 ? converteInteiro(code.mid(2)) : 1;
}

QString fotos(const Zedo &z)
{
    if (maiusculasAscii(extensao(z.caminhoBaseFotos).trimmed()) == QLatin1String(".FDB"))
        return z.caminhoBaseFotos;
    return z.caminhoBaseFotos + "FOTOS" + z.ds + "KOVAFOTOS.FDB";
}

QString tabelaServidor(const Zedo &z, const QString &code)
{
    const QString &ds = z.ds;
    const QString base = z.servidor + ':' + z.caminhoBaseDados;
    const QString pasta = z.diretorioServidor;
    const QString prefixo2 = code.left(2);
    const QString prefixo3 = code.left(3);

    if (code == "D")
        return pasta + "ARQ" + z.ano + fs;
    if (code == "DF")
        return z.diretorioServidorFotos + "FOTOS" + fs;
    if (code == "B")
        return base + "ARQ" + z.ano + ds;
    if (code == "BF")
        return z.servidorFotos + ':' + fotos(z);
    // With a number, "DS" and "BS" count it forwards, as they count one year forwards without one.
    if (prefixo2 == "DA")
        return pasta + "ARQ" + z.ano_mais(-anosDoPrefixo(code)) + fs;
    if (prefixo2 == "DS")
        return pasta + "ARQ" + z.ano_mais(anosDoPrefixo(code)) + fs;
    if (prefixo2 == "BA")
        return base + "ARQ" + z.ano_mais(-anosDoPrefixo(code)) + ds;
    if (prefixo2 == "BS")
        return base + "ARQ" + z.ano_mais(anosDoPrefixo(code)) + ds;
    if (prefixo3 == "B2A" || prefixo3 == "B3A" || prefixo3 == "B4A")
        return base + "ARQ" + z.ano_mais(-(prefixo3[1].unicode() - '0')) + ds;
    if (code == "TD") {
        const QString folder = comSeparador(z.raizDefinicoes, fs) + "VUDIVE" + fs;
        criaComPais(folder);
        return folder;
    }
    if (code == "TB")
        return comSeparador(z.servidorVudive + ':' + z.caminhoBaseDadosVudive, ds) + "VUDIVE" + ds;
    if (code == "BK")
        return z.caminhoBaseDados + "ARQ" + z.ano + ds;
    if (code == "BKF")
        return fotos(z);
    if (code == "BKA")
        return z.caminhoBaseDados + "ARQ" + z.ano_mais(-1) + ds;
    if (code == "BKT")
        return z.caminhoBaseDados + "ARQ" + z.ano + ds + "TEMP" + ds;
    if (code == "BKAD" || code == "BKAB") {
        criaComPais(pasta + "ARQ" + z.ano + fs + "BCK" + fs);
        return (code == "BKAD" ? pasta : z.caminhoBaseDados) + "ARQ" + z.ano + fs + "BCK" + fs;
    }
    if (code == "AP")
        return pasta;
    if (code == "TPD" || code == "TPB") {
        criaUnica(pasta + "ARQ" + z.ano + fs + "TEMP" + fs);
        return (code == "TPD" ? pasta : z.caminhoBaseDados) + "ARQ" + z.ano + fs + "TEMP" + fs;
    }
    if (code == "DE" || code == "DI") {
        const QString folder = pasta + "ARQ" + z.ano + fs + (code == "DE" ? "EXPORTA" : "IMPORTA") + fs;
        criaComPais(folder);
        return folder;
    }
    if (code == "RTM") {
        const QString folder = pasta + "RTM" + fs;
        criaUnica(folder);
        return folder;
    }
    if (code == "EXE")
        return comSeparador(z.raizPastas, fs);
    return {};
}

QString tabelaLocal(const Zedo &z, const QString &code)
{
    const QString &ds = z.ds;
    const QString base = z.caminhoBaseDados;
    const QString prefixo2 = code.left(2);
    const QString prefixo3 = code.left(3);

    if (code == "B" || code == "D" || code == "BK")
        return base + "ARQ" + z.ano + ds;
    if (prefixo2 == "BA" || prefixo2 == "DA")
        return base + "ARQ" + z.ano_mais(-anosDoPrefixo(code)) + ds;
    if (prefixo3 == "B2A" || prefixo3 == "B3A" || prefixo3 == "B4A")
        return base + "ARQ" + z.ano_mais(-(prefixo3[1].unicode() - '0')) + ds;
    if (code == "AP")
        return base;
    if (code == "BKAD" || code == "BKAB") {
        const QString folder = base + "ARQ" + z.ano + ds + "BCK" + ds;
        criaComPais(folder);
        return folder;
    }
    if (code == "TPB" || code == "TPD") {
        const QString folder = base + "ARQ" + z.ano + ds + "TEMP" + ds;
        criaUnica(folder);
        return folder;
    }
    if (code == "DE" || code == "DI") {
        const QString folder = base + "ARQ" + z.ano + ds + (code == "DE" ? "EXPORTA" : "IMPORTA") + ds;
        criaComPais(folder);
        return folder;
    }
    if (code == "RTM") {
        const QString folder = base + "RTM" + ds;
        criaUnica(folder);
        return folder;
    }
    if (code == "EXE")
        return comSeparador(z.raizBase, ds);
    // The following exercise's database lies beside this one, as on a server.
    if (prefixo2 == "DS" || prefixo2 == "BS")
        return base + "ARQ" + z.ano_mais(anosDoPrefixo(code)) + ds;
    return comSeparador(z.raizBase, ds) + "VUDIVE" + ds;
}

} // namespace

QString maiusculasAscii(QString text)
{
    for (QChar &c : text)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    return text;
}

QString pastaPrograma()
{
    const QString &definida = pastaProgramaDefinida();
    if (!definida.isEmpty())
        return definida;
    return QCoreApplication::applicationDirPath() + fs;
}

void definePastaPrograma(const QString &folder)
{
    pastaProgramaDefinida() = folder.isEmpty() ? folder : comSeparador(folder, fs);
}

QString LeVariavelAmbiente(const QString &name)
{
    return qEnvironmentVariable(name.toLocal8Bit().constData());
}

QString PastaConfiguracao(const QString &fileName)
{
    const QString programa = pastaPrograma();

    QString usuario = LeVariavelAmbiente(QStringLiteral("APPDATA"));
    if (!usuario.trimmed().isEmpty()) {
        const QString s = usuario.contains(u'/') ? QStringLiteral("/") : QStringLiteral("\\");
        usuario = usuario + s + "Rozizoru" + s + "ZEDO_8" + s;
    }

    QString zedoPrograma = nomeNoDisco(programa, kArquivoZedo);
    if (zedoPrograma.isEmpty())
        zedoPrograma = kArquivoZedo;
    const IniFile ini(programa + zedoPrograma);
    if (ini.readString(kSecaoZedo, QStringLiteral("TERMINAL_SERVICES"), QStringLiteral("N")).trimmed() != u"S")
        return programa;

    // Without APPDATA there is no user folder to create, so no copy either.
    if (usuario.trimmed().isEmpty())
        return programa;

    if (!contemArquivo(usuario, fileName)) {
        if (!QDir().mkpath(usuario))
            return programa;
        const QString origem = nomeNoDisco(programa, fileName);
        if (origem.isEmpty() || !QFile::copy(programa + origem, usuario + origem))
            return programa;
    }
    return contemArquivo(usuario, fileName) ? usuario : programa;
}

QString arquivoConfiguracao()
{
    const QString folder = PastaConfiguracao(kArquivoZedo);
    const QString name = nomeNoDisco(folder, kArquivoZedo);
    return folder + (name.isEmpty() ? kArquivoZedo : name);
}

QStringList arquivosDeConfiguracao()
{
    QStringList arquivos;
    const QString programa = pastaPrograma();
    const QString doPrograma = nomeNoDisco(programa, kArquivoZedo);
    if (!doPrograma.isEmpty())
        arquivos << programa + doPrograma;
    const QString usado = arquivoConfiguracao();
    if (QFileInfo::exists(usado) && !arquivos.contains(usado))
        arquivos << usado;
    return arquivos;
}

QString leChaveZedo(const QString &key, const QString &defaultValue)
{
    return IniFile(arquivoConfiguracao()).readString(kSecaoZedo, key, defaultValue);
}

QString RetornaCaminho(const QString &code)
{
    const Zedo z = leZedo();
    const QString upper = maiusculasAscii(code);
    return z.servidor.isEmpty() ? tabelaLocal(z, upper) : tabelaServidor(z, upper);
}

int converteInteiro(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        throw SiopeError(kMsgInteiroInvalido.arg(text));
    return value;
}
