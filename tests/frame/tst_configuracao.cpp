#include "frame/Configuracao.h"
#include "base/Errors.h"
#include "frame/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Paths in the data tables write the temporary folder as "@".
class TstConfiguracao : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_tmp;

    QString tmp() const { return m_tmp->path(); }
    QString comTmp(QString text) const { return text.replace(u'@', tmp()); }
    QString programa() const { return tmp() + "/prog/"; }

    static QByteArray leBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void gravaBytes(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Section ZEDO of the program folder's configuration file, one "key=value" per line.
    void gravaZedo(const QString &linhas, const QString &nome = "ZEDO.INI")
    {
        gravaBytes(programa() + nome, "[ZEDO]\r\n" + comTmp(linhas).replace("|", "\r\n").toLatin1() + "\r\n");
    }

private Q_SLOTS:
    void init()
    {
        m_tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(m_tmp->isValid());
        QVERIFY(QDir().mkpath(programa()));
        definePastaPrograma(programa());
        qunsetenv("APPDATA");
        // Relative results must not leave folders behind elsewhere.
        QVERIFY(QDir::setCurrent(tmp()));
    }
    void cleanup()
    {
        definePastaPrograma({});
        qunsetenv("APPDATA");
        QDir::setCurrent(QDir::tempPath());
        m_tmp.reset();
    }

    void iniLeitura_data()
    {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::addColumn<QString>("secao");
        QTest::addColumn<QString>("chave");
        QTest::addColumn<QString>("esperado");

        QTest::newRow("crlf, windows-1252") << QByteArray("[ZEDO]\r\nCidade=S\xE3o Paulo\r\n") << "ZEDO" << "Cidade" << "São Paulo";
        QTest::newRow("lf") << QByteArray("[ZEDO]\nano=2015\nDLL=x\n") << "ZEDO" << "ano" << "2015";
        QTest::newRow("letter case of names") << QByteArray("[Zedo]\r\nANO=2015\r\n") << "zEDO" << "Ano" << "2015";
        QTest::newRow("blanks around") << QByteArray("  [ ZEDO ]  \r\n  ano  =  2015  \r\n") << "ZEDO" << "ano" << "2015";
        QTest::newRow("quotes keep blanks") << QByteArray("[ZEDO]\r\nServidorVUDIVE=\"  \"\r\n") << "ZEDO" << "ServidorVUDIVE" << "  ";
        QTest::newRow("empty value is not the default") << QByteArray("[ZEDO]\r\nano=\r\n") << "ZEDO" << "ano" << "";
        QTest::newRow("commented key") << QByteArray("[ZEDO]\r\n;ano=1\r\n#ano=2\r\n") << "ZEDO" << "ano" << "padrao";
        QTest::newRow("key of another section") << QByteArray("[A]\r\nano=1\r\n[ZEDO]\r\nx=2\r\n") << "ZEDO" << "ano" << "padrao";
        QTest::newRow("key before any section") << QByteArray("ano=1\r\n[ZEDO]\r\n") << "ZEDO" << "ano" << "padrao";
        QTest::newRow("first of repeated keys") << QByteArray("[ZEDO]\r\nano=1\r\nano=2\r\n") << "ZEDO" << "ano" << "1";
    }
    void iniLeitura()
    {
        QFETCH(QByteArray, conteudo);
        QFETCH(QString, secao);
        QFETCH(QString, chave);
        QFETCH(QString, esperado);
        gravaBytes(tmp() + "/a.ini", conteudo);
        const IniFile ini(tmp() + "/a.ini");
        QVERIFY(ini.loaded());
        QCOMPARE(ini.readString(secao, chave, "padrao"), esperado);
    }

    void iniArquivoAusente()
    {
        IniFile ini(tmp() + "/nao.ini");
        QVERIFY(!ini.loaded());
        QCOMPARE(ini.readString("ZEDO", "ano", "x"), QString("x"));
        ini.writeString("ZEDO", "ano", "2015");
        ini.save();
        QCOMPARE(leBytes(tmp() + "/nao.ini"), QByteArray("[ZEDO]\r\nano=2015\r\n"));
    }

    void iniGravacaoPreservaLinhas()
    {
        gravaBytes(tmp() + "/a.ini",
                   "; suite\n[SIOPE]\nEMPRESA = 1\nNOME=Prefeitura\n\n# fim do SIOPE\n[Outra]\nx=S\xE3o\n");
        IniFile ini(tmp() + "/a.ini");
        ini.writeString("siope", "nome", "Bragan\u00e7a");
        ini.writeString("SIOPE", "CAMINHO", "/saida/");
        ini.writeString("Nova", "k", "v");
        ini.save();
        QCOMPARE(leBytes(tmp() + "/a.ini"),
                 QByteArray("; suite\r\n[SIOPE]\r\nEMPRESA = 1\r\nNOME=Bragan\xE7"
                            "a\r\nCAMINHO=/saida/\r\n\r\n# fim do SIOPE\r\n[Outra]\r\nx=S\xE3o\r\n[Nova]\r\nk=v\r\n"));
        const IniFile relido(tmp() + "/a.ini");
        QCOMPARE(relido.readString("Outra", "x"), QString("São"));
        QCOMPARE(relido.readString("SIOPE", "Nome"), QString("Bragança"));
    }

    void retornaCaminho_data()
    {
        QTest::addColumn<QString>("config");  // empty: no configuration file
        QTest::addColumn<QString>("codigo");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QString>("criada");  // folder that must exist afterwards

        // Server installation; @/m/ZEDO_8/ARQ2015 and @/l/zedo_8/dados exist beforehand.
        const QString srv = "Servidor=H|SO_Servidor=LINUX|Caminho_Base_Dados=/dados/ZEDO_8/|"
                            "Diretorio_Servidor=@/m/ZEDO_8/|ano=2015";
        auto s = [&](const char *name, const QString &code, const QString &expected, const QString &created = {}) {
            QTest::newRow(name) << srv << code << expected << created;
        };
        s("srv B", "B", "H:/dados/ZEDO_8/ARQ2015/");
        s("srv b lower case", "b", "H:/dados/ZEDO_8/ARQ2015/");
        s("srv BS", "BS", "H:/dados/ZEDO_8/ARQ2016/");
        s("srv BS2 counts forward", "BS2", "H:/dados/ZEDO_8/ARQ2017/");
        s("srv BA", "BA", "H:/dados/ZEDO_8/ARQ2014/");
        s("srv ba3", "ba3", "H:/dados/ZEDO_8/ARQ2012/");
        s("srv B3A9", "B3A9", "H:/dados/ZEDO_8/ARQ2012/");
        s("srv B2A", "B2A", "H:/dados/ZEDO_8/ARQ2013/");
        s("srv B4A", "B4A", "H:/dados/ZEDO_8/ARQ2011/");
        s("srv D", "D", "@/m/ZEDO_8/ARQ2015/");
        s("srv DA", "DA", "@/m/ZEDO_8/ARQ2014/");
        s("srv DA3", "DA3", "@/m/ZEDO_8/ARQ2012/");
        s("srv DS", "ds", "@/m/ZEDO_8/ARQ2016/");
        s("srv DF", "DF", "@/m/ZEDO_8/FOTOS/");
        s("srv TD", "TD", "@/m/ZEDO_8/VUDIVE/", "@/m/ZEDO_8/VUDIVE");
        s("srv TB", "TB", "H:/dados/ZEDO_8/VUDIVE/");
        s("srv BK", "BK", "/dados/ZEDO_8/ARQ2015/");
        s("srv BKA", "BKA", "/dados/ZEDO_8/ARQ2014/");
        s("srv BKT", "BKT", "/dados/ZEDO_8/ARQ2015/TEMP/");
        s("srv BKAD", "BKAD", "@/m/ZEDO_8/ARQ2015/BCK/", "@/m/ZEDO_8/ARQ2015/BCK");
        s("srv BKAB", "BKAB", "/dados/ZEDO_8/ARQ2015/BCK/", "@/m/ZEDO_8/ARQ2015/BCK");
        s("srv TPD", "TPD", "@/m/ZEDO_8/ARQ2015/TEMP/", "@/m/ZEDO_8/ARQ2015/TEMP");
        s("srv TPB", "TPB", "/dados/ZEDO_8/ARQ2015/TEMP/", "@/m/ZEDO_8/ARQ2015/TEMP");
        s("srv DE", "DE", "@/m/ZEDO_8/ARQ2015/EXPORTA/", "@/m/ZEDO_8/ARQ2015/EXPORTA");
        s("srv DI", "DI", "@/m/ZEDO_8/ARQ2015/IMPORTA/", "@/m/ZEDO_8/ARQ2015/IMPORTA");
        s("srv RTM", "RTM", "@/m/ZEDO_8/RTM/", "@/m/ZEDO_8/RTM");
        s("srv AP", "AP", "@/m/ZEDO_8/");
        s("srv EXE", "EXE", "@/m/ZEDO_8/");
        s("srv unlisted", "XYZ", "");
        s("srv DA with letters", "DAx", "error:'X' não é um valor inteiro válido");

        auto row = [](const char *name, const QString &config, const QString &code, const QString &expected,
                      const QString &created = {}) { QTest::newRow(name) << config << code << expected << created; };
        row("srv Linux in mixed case", "Servidor=H|SO_Servidor=Linux|Caminho_Base_Dados=/dados/|ano=2015", "B",
            "H:/dados/ARQ2015\\");
        row("srv blank Servidor is a server", "Servidor=\" \"|SO_Servidor=LINUX|Caminho_Base_Dados=/d/|ano=2015",
            "B", " :/d/ARQ2015/");
        row("srv ServidorVUDIVE of blanks", srv + "|ServidorVUDIVE=\"  \"|Caminho_Base_Dados_VUDIVE=/v/", "TB",
            "  :/v/VUDIVE/");
        row("srv Diretorio_Servidor_VUDIVE blank",
            srv + "|Diretorio_Servidor_VUDIVE=\"  \"", "TD", "@/m/ZEDO_8/VUDIVE/", "@/m/ZEDO_8/VUDIVE");
        row("srv Diretorio_Servidor_VUDIVE set", srv + "|Diretorio_Servidor_VUDIVE=@/v/", "TD", "@/v/VUDIVE/",
            "@/v/VUDIVE");
        row("srv BF database file", "Servidor=H|ServidorFOTOS=F|SO_Servidor=LINUX|Caminho_Base_Fotos=/f/fotos.fdb ",
            "BF", "F:/f/fotos.fdb");
        row("srv BF folder", "Servidor=H|ServidorFOTOS=F|SO_Servidor=LINUX|Caminho_Base_Fotos=/f/", "BF",
            "F:/f/FOTOS/KOVAFOTOS.FDB");
        row("srv BKF", "Servidor=H|SO_Servidor=LINUX|Caminho_Base_Fotos=/f.x/", "BKF", "/f.x/FOTOS/KOVAFOTOS.FDB");
        row("srv year not a number, B", "Servidor=H|SO_Servidor=LINUX|Caminho_Base_Dados=/d/|ano=abc", "B",
            "H:/d/ARQabc/");
        row("srv year not a number, BS", "Servidor=H|SO_Servidor=LINUX|Caminho_Base_Dados=/d/|ano=abc", "BS",
            "error:'abc' não é um valor inteiro válido");
        row("srv TPD under a missing parent", "Servidor=H|Diretorio_Servidor=@/nao/|ano=2015", "TPD",
            "error:Não é possível criar o diretório: @/nao/ARQ2015/TEMP/");
        row("srv DE under a file", "Servidor=H|Diretorio_Servidor=@/prog/ZEDO.INI/|ano=2015", "DE",
            "error:Não é possível criar o diretório: @/prog/ZEDO.INI/ARQ2015/EXPORTA/");

        // Local installation.
        const QString loc = "SO_Servidor=LINUX|Caminho_Base_Dados=@/l/zedo_8/dados/|ano=2015";
        auto l = [&](const char *name, const QString &code, const QString &expected, const QString &created = {}) {
            QTest::newRow(name) << loc << code << expected << created;
        };
        l("loc B", "B", "@/l/zedo_8/dados/ARQ2015/");
        l("loc D", "d", "@/l/zedo_8/dados/ARQ2015/");
        l("loc BK", "BK", "@/l/zedo_8/dados/ARQ2015/");
        l("loc DA2", "DA2", "@/l/zedo_8/dados/ARQ2013/");
        l("loc BA", "BA", "@/l/zedo_8/dados/ARQ2014/");
        l("loc B4A", "B4A", "@/l/zedo_8/dados/ARQ2011/");
        l("loc BS", "BS", "@/l/zedo_8/dados/ARQ2016/");
        l("loc DS3", "DS3", "@/l/zedo_8/dados/ARQ2018/");
        l("loc AP", "AP", "@/l/zedo_8/dados/");
        l("loc BKAB", "BKAB", "@/l/zedo_8/dados/ARQ2015/BCK/", "@/l/zedo_8/dados/ARQ2015/BCK");
        l("loc DI", "DI", "@/l/zedo_8/dados/ARQ2015/IMPORTA/", "@/l/zedo_8/dados/ARQ2015/IMPORTA");
        l("loc RTM", "RTM", "@/l/zedo_8/dados/RTM/", "@/l/zedo_8/dados/RTM");
        l("loc TPB parent missing", "TPB",
          "error:Não é possível criar o diretório: @/l/zedo_8/dados/ARQ2015/TEMP/");
        l("loc EXE", "EXE", "@/l/ZEDO_8/");
        l("loc TD", "TD", "@/l/ZEDO_8/VUDIVE/");
        l("loc unlisted", "XYZ", "@/l/ZEDO_8/VUDIVE/");
        l("loc TB has no row", "TB", "@/l/ZEDO_8/VUDIVE/");
        l("loc BKA has no row", "BKA", "@/l/ZEDO_8/VUDIVE/");
        row("loc windows root", "Caminho_Base_Dados=d:\\zedo_8\\dados\\|ano=2015", "TD", "d:\\ZEDO_8\\VUDIVE\\");
        row("loc root without ZEDO_8", "SO_Servidor=LINUX|Caminho_Base_Dados=/base/", "XYZ", "/base/VUDIVE/");
        row("loc empty year", "SO_Servidor=LINUX|Caminho_Base_Dados=/d/", "B", "/d/ARQ/");
        row("loc year not a number", "Caminho_Base_Dados=/d/|ano=abc", "BKA", "/d/\\VUDIVE\\");
        row("no configuration file", "", "B", "ARQ\\");
        row("no configuration file, unlisted", "", "XYZ", "\\VUDIVE\\");
    }
    void retornaCaminho()
    {
        QFETCH(QString, config);
        QFETCH(QString, codigo);
        QFETCH(QString, esperado);
        QFETCH(QString, criada);
        QVERIFY(QDir().mkpath(tmp() + "/m/ZEDO_8/ARQ2015"));
        QVERIFY(QDir().mkpath(tmp() + "/l/zedo_8/dados"));
        if (!config.isEmpty())
            gravaZedo(config);

        esperado = comTmp(esperado);
        if (esperado.startsWith("error:")) {
            try {
                const QString result = RetornaCaminho(codigo);
                QFAIL(qPrintable("no error, got " + result));
            } catch (const SiopeError &e) {
                QCOMPARE(e.message(), esperado.mid(6));
            }
            return;
        }
        QCOMPARE(RetornaCaminho(codigo), esperado);
        if (!criada.isEmpty())
            QVERIFY2(QFileInfo(comTmp(criada)).isDir(), qPrintable(criada));
    }

    void nomeDoArquivoSemLetraCerta()
    {
        gravaZedo("ano=2016", "Zedo.Ini");
        QCOMPARE(arquivoConfiguracao(), programa() + "Zedo.Ini");
        QCOMPARE(leChaveZedo("ANO"), QString("2016"));
        QCOMPARE(leChaveZedo("DLL", "gds32.DLL"), QString("gds32.DLL"));
        QCOMPARE(PastaConfiguracao("zedo.ini"), programa());
    }

    void terminalCopiaUmaVez()
    {
        gravaZedo("TERMINAL_SERVICES= S |ano=2015");
        qputenv("APPDATA", (tmp() + "/perfil").toLocal8Bit());
        const QString usuario = tmp() + "/perfil/Rozizoru/ZEDO_8/";

        QCOMPARE(PastaConfiguracao("ZEDO.INI"), usuario);
        QCOMPARE(leBytes(usuario + "ZEDO.INI"), leBytes(programa() + "ZEDO.INI"));

        gravaZedo("TERMINAL_SERVICES=S|ano=2016");
        QCOMPARE(arquivoConfiguracao(), usuario + "ZEDO.INI");
        QCOMPARE(leChaveZedo("ano"), QString("2015"));

        // The switch is always read from the program folder's file.
        gravaZedo("TERMINAL_SERVICES=N|ano=2016");
        QCOMPARE(PastaConfiguracao("ZEDO.INI"), programa());
        QCOMPARE(leChaveZedo("ano"), QString("2016"));
    }

    void terminalDevolvePrograma_data()
    {
        QTest::addColumn<QString>("config");
        QTest::addColumn<QString>("appdata");  // empty: unset

        QTest::newRow("terminal mode off") << "TERMINAL_SERVICES=N" << "@/perfil";
        QTest::newRow("no terminal key") << "ano=2015" << "@/perfil";
        QTest::newRow("without APPDATA") << "TERMINAL_SERVICES=S" << "";
        QTest::newRow("user folder cannot be made") << "TERMINAL_SERVICES=S" << "@/prog/ZEDO.INI";
    }
    void terminalDevolvePrograma()
    {
        QFETCH(QString, config);
        QFETCH(QString, appdata);
        gravaZedo(config);
        if (!appdata.isEmpty())
            qputenv("APPDATA", comTmp(appdata).toLocal8Bit());
        QCOMPARE(PastaConfiguracao("ZEDO.INI"), programa());
        QVERIFY(!QFileInfo::exists(tmp() + "/perfil"));
    }
};

QTEST_GUILESS_MAIN(TstConfiguracao)
#include "tst_configuracao.moc"
