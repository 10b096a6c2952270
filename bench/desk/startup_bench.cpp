// Start-up of sealdesk to its first painted main window (it ends there when
// SEALDESK_EXIT_AFTER_PAINT=1), median over 20 runs, beside a minimal Qt
// Widgets program opening one window. Both run on a private Xvfb display.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>

#include "BenchSupport.h"

int main()
{
    constexpr int kRuns = 20;
    QProcess xvfb;
    xvfb.start("Xvfb", {":73", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    if (!xvfb.waitForStarted()) {
        std::fprintf(stderr, "Xvfb is needed (scripts/install-deps)\n");
        return 1;
    }
    QThread::msleep(800);
    const std::vector<std::string> env{"DISPLAY=:73", "QT_QPA_PLATFORM=xcb", "SEALDESK_EXIT_AFTER_PAINT=1"};

    // A copy of the program directory, so the benchmark leaves the build's alone.
    QTemporaryDir temp;
    const QString from = QFileInfo(SEALDESK_PATH).absolutePath();
    const QString to = temp.path() + "/program";
    QProcess::execute("cp", {"-a", from, to});
    const std::string sealdesk = (to + "/sealdesk").toStdString();
    const std::string dir = to.toStdString();

    // Warm-up: load libraries and fonts once for each.
    bench::SpawnWait({sealdesk}, dir, env);
    bench::SpawnWait({MINIMAL_WINDOW_PATH}, dir, env);
    const double desk = bench::MedianMs(kRuns, [&] { bench::SpawnWait({sealdesk}, dir, env); });
    const double minimal = bench::MedianMs(kRuns, [&] { bench::SpawnWait({MINIMAL_WINDOW_PATH}, dir, env); });
    xvfb.terminate();
    xvfb.waitForFinished();

    std::printf("Start-up to the first painted window (median of %d runs, Xvfb)\n", kRuns);
    std::printf("  sealdesk        %8.1f ms\n  minimal window  %8.1f ms\n  ratio           %8.2f\n", desk,
                minimal, desk / minimal);
    std::printf("goal: at most 1.5 times the minimal window: %s\n", desk <= 1.5 * minimal ? "PASS" : "MISS");
    return 0;
}
