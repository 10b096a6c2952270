// Start-up of sealdesk to its first painted main window (startup_probe: the
// same run, ended there), median over 20 runs interleaved with a minimal Qt
// Widgets program opening one window (the goal's reference), and the same
// window with one line of text (what loading the fonts adds, shown, not
// judged). Both run on a private Xvfb display of
// their own (the first free number, which Xvfb picks itself).
//
// Each run must end with status 0, which both programs give only once they
// have painted; a run that fails, crashes or does not end within 30 s breaks
// the benchmark (status 1, no verdict), so a program that dies at start
// cannot pass for a fast one.
//   startup_bench [--runs N] [--program PATH] [--reference PATH]
// --program runs another program in sealdesk's place (in the same copy of
// the program directory), --reference another in the minimal window's.
#include "BenchDisplay.h"
#include "BenchOptions.h"
#include "BenchSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr int kRunTimeoutMs = 30000;
// The goal: sealdesk takes at most this many times the minimal window's time.
constexpr double kGoalRatio = 1.3;

} // namespace

int main(int argc, char** argv)
{
    int runs = 20;
    std::string program;
    std::string reference = MINIMAL_WINDOW_PATH;
    bench::Options("usage: startup_bench [--runs N] [--program PATH] [--reference PATH]\n")
        .Count("--runs", runs)
        .Text("--program", program)
        .Text("--reference", reference)
        .Parse(argc, argv);
    QCoreApplication app(argc, argv);

    const desktest::XvfbServer& xvfb = bench::StartedXvfb();

    // A copy of the program directory, so the benchmark leaves the build's
    // alone; the temporary folder (owner-only) is also the runtime folder,
    // so the instance lock of a sealdesk running elsewhere cannot stop these.
    QTemporaryDir temp;
    bench::Check(temp.isValid(), "temporary directory");
    const std::vector<std::string> env{"DISPLAY=" + xvfb.DisplayName().toStdString(), "QT_QPA_PLATFORM=xcb",
                                       "XDG_RUNTIME_DIR=" + temp.path().toStdString()};
    const QString from = QFileInfo(SEALDESK_PATH).absolutePath();
    const QString to = temp.path() + "/program";
    bench::Check(QProcess::execute("cp", {"-a", from, to}) == 0, "copy of the program directory");
    const std::string dir = to.toStdString();
    // The probe runs in the copy, where sealdesk would: the same program
    // directory, found beside it.
    if (program.empty()) {
        program = dir + "/startup_probe";
        bench::Check(QFile::copy(STARTUP_PROBE_PATH, QString::fromStdString(program)), "copy of the probe");
    }

    const auto start = [&](const std::vector<std::string>& command) {
        bench::SpawnChecked(command, dir, env, kRunTimeoutMs);
    };
    // Warm-up: load libraries and fonts once for each.
    start({program});
    start({reference});
    start({reference, "--text"});
    // The three side by side, interleaved.
    const std::vector<double> medians =
        bench::InterleavedMediansMs(runs, {[&] { start({program}); }, [&] { start({reference}); },
                                           [&] {
                                               start({reference, "--text"});
                                           }});
    const double desk = medians[0], minimal = medians[1], withText = medians[2];

    std::printf("Start-up to the first painted window (medians of %d interleaved runs, Xvfb %s, %u cores)\n",
                runs, xvfb.DisplayName().constData(), std::thread::hardware_concurrency());
    std::printf("  sealdesk        %8.1f ms\n  minimal window  %8.1f ms\n  ratio           %8.2f\n", desk,
                minimal, desk / minimal);
    std::printf("  minimal window with a line of text %8.1f ms (sealdesk x%.2f of it; not judged)\n",
                withText, desk / withText);
    std::printf("goal: at most %.1f times the minimal window: %s\n", kGoalRatio,
                desk <= kGoalRatio * minimal ? "PASS" : "MISS");
    return 0;
}
