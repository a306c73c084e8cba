#pragma once

#include "DatabaseBuilder.h"
#include "frame/Configuracao.h"

#include <QTemporaryDir>

// The demo exercise built into a temporary folder that plays the program folder.
struct DemoFixture
{
    QTemporaryDir dir;
    BuiltExercise built;

    explicit DemoFixture(int year = 2015, bool withFollowing = true, const DatabaseForm &form = {})
    {
        BuildOptions options;
        static_cast<DatabaseForm &>(options) = form;
        options.folder = dir.path();
        options.year = year;
        options.withFollowing = withFollowing;
        built = buildExercise(options);
    }

    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }

    // Makes this folder the program's folder, where ZEDO.INI is read.
    void use() const { definePastaPrograma(dir.path() + QLatin1Char('/')); }
};
