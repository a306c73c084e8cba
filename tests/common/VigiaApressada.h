#pragma once

// The driver's watchdog asks about a long call after a fifth of a second instead of
// five seconds, for one test, and goes back to its times at the test's end.

#include "firebird/ClientLibrary.h"

struct VigiaApressada
{
    firebird::WatchdogTiming antes = firebird::watchdogTiming();
    VigiaApressada()
    {
        firebird::WatchdogTiming curta = antes;
        curta.suspicion = std::chrono::milliseconds(200);
        curta.interval = std::chrono::milliseconds(200);
        firebird::setWatchdogTiming(curta);
    }
    ~VigiaApressada() { firebird::setWatchdogTiming(antes); }
    VigiaApressada(const VigiaApressada &) = delete;
    VigiaApressada &operator=(const VigiaApressada &) = delete;
};
