#pragma once

#include <QByteArray>
#include <QString>

// The ANSI code page of the suite's Windows programs. Kept here rather than
// through a codec so that bytes the code page leaves undefined still map one to
// one (as Windows does) and files read the same on every machine.
class Windows1252
{
public:
    static QString decode(QByteArrayView bytes);
    // The byte for a character, or -1 when the code page lacks it.
    static int toByte(char16_t c);
};
