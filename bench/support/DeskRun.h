// The front-end benchmarks' main: a desk error out of the measurement is a
// broken run (status 1, no verdict).
#pragma once

#include "BenchSupport.h"
#include "base/DeskError.h"

namespace bench {

inline int RunMeasure(int (*measure)(int, char**), int argc, char** argv)
{
    try {
        return measure(argc, argv);
    } catch (const desk::DeskError& error) {
        Broken(error.Message().toStdString());
    }
}

} // namespace bench
