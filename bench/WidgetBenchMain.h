#pragma once
// The main of the benchmarks that need widgets: an application on the offscreen platform unless the
// environment chooses one, set up by Prepare before the benchmarks read their arguments.

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <functional>

inline int RunWidgetBenchmarks(int argc, char **argv, const std::function<void()> &Prepare = {})
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication App(argc, argv);
    if (Prepare)
        Prepare();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
