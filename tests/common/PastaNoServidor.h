#pragma once

// A built exercise's folder handed to the Firebird server of 127.0.0.1, which
// scripts/test.sh starts and names in SIOPE_FB_SERVER.
#include "frame/Configuracao.h"
#include "frame/IniFile.h"

#include <QProcess>
#include <QString>

// The server runs as user firebird and must own the files and their folders; the
// folder becomes the program's and its configuration names the server. False when
// the files could not be handed over.
inline bool entregaAoServidor(const QString &pasta, const QString &servidor)
{
    if (QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("firebird:firebird"), pasta}) != 0
        || QProcess::execute(QStringLiteral("chmod"), {QStringLiteral("755"), pasta}) != 0)
        return false;
    definePastaPrograma(pasta + QLatin1Char('/'));
    IniFile ini(pasta + QStringLiteral("/ZEDO.INI"));
    ini.writeString(QStringLiteral("ZEDO"), QStringLiteral("Servidor"), servidor);
    ini.save();
    return true;
}
