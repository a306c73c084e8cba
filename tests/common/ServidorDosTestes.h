#pragma once

#include <QString>
#include <QtTest>

// Declares `variavel` with the Firebird server the test script started
// (SIOPE_FB_SERVER). Without one the test is skipped, except under CI, where the
// script must have started it and its absence is a failure.
#define SERVIDOR_DOS_TESTES(variavel)                                                               \
    const QString variavel = qEnvironmentVariable("SIOPE_FB_SERVER");                              \
    if (variavel.isEmpty()) {                                                                      \
        if (qEnvironmentVariableIsSet("CI"))                                                       \
            QFAIL("SIOPE_FB_SERVER is not set: the test script did not start the Firebird server"); \
        QSKIP("no Firebird server (run the tests through scripts/test.sh)");                      \
    }
