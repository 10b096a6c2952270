// One Send and one Retrieve through the real main window on a private Xvfb,
// against the tests' peer program: the time from the release of the button
// over the peer until the text has arrived (in the peer for Send, in the
// work area for Retrieve), median of 3 runs.
//
// The fixed pauses of both (base/Pauses.h) are the only waiting they should
// do. At Pauses/Scale 1 each is held against its fixed pauses alone, timed
// through desk::Pause in the same run: the goal is at most 10 % more. Send
// is also timed at scale 0, its own cost without pauses; Retrieve is not,
// as without its pauses the peer's copy comes after the clipboard is read.
// Every run must deliver the text: a Send whose text does not arrive within
// 30 s, a Retrieve that brings anything but the peer's text, or a figure
// below the pauses it must contain breaks the benchmark (status 1, no
// verdict).
//   transfer_bench [--runs N]
#include "PointerDriver.h"
#include "TextPeerProcess.h"

#include "BenchDisplay.h"
#include "BenchOptions.h"
#include "BenchSupport.h"

#include "base/Pauses.h"
#include "base/ProgramDir.h"
#include "start/DeskWindows.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

int gRuns = 3;
constexpr int kArrivalTimeoutMs = 30000;
// The goal: at scale 1 at most this many times the pauses alone.
constexpr double kGoalRatio = 1.1;
// The fixed pauses of each at scale 1, as the product makes them
// (transfer/TextTransfer.cpp).
constexpr int kSendPausesMs = desk::kPauseSendLongMs;
constexpr int kRetrievePausesMs = 2 * desk::kPauseSendShortMs + desk::kPauseSendLongMs;

const QRect kPeerPlace(200, 680, 640, 300);
const QString kPeerText = QStringLiteral("first line of the peer\nsecond line\nthird line");
const QString kWorkArea =
    QStringLiteral("=== BEGIN Vexa ENCRYPTION ===\nQUJDREVG\nR0hJ\n=== END Vexa ENCRYPTION ===\n");

void Wait(int ms)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Milliseconds until the condition holds, polling the event loop; -1 after
// kArrivalTimeoutMs.
double TimeUntil(const std::function<bool()>& condition)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > kArrivalTimeoutMs) return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return static_cast<double>(elapsed.nsecsElapsed()) / 1e6;
}

class Bench {
public:
    explicit Bench(desk::MainWindow& window) : window_(window)
    {
        memo_ = window.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
        bench::Check(memo_ != nullptr, "the main window has no work area Memo1");
    }

    // Press on the panel, onto the peer's second line, release; returns the
    // time from the release until arrived() holds, -1 when it never did.
    double Gesture(const char* panelName, desktest::TextPeerProcess& peer,
                   const std::function<bool()>& arrived)
    {
        QWidget* panel = window_.findChild<QWidget*>(QLatin1String(panelName));
        bench::Check(panel != nullptr, std::string("the main window has no ") + panelName);
        pointer_.MoveTo(panel->mapToGlobal(panel->rect().center()));
        Wait(50);
        pointer_.Press(1);
        Wait(50);
        pointer_.MoveTo(peer.LineStart(1));
        Wait(50);
        pointer_.Release(1);
        return TimeUntil(arrived);
    }

    // The work area's text put into the peer's text at its second line.
    double Send(const std::string& run)
    {
        desktest::TextPeerProcess peer;
        bench::Check(peer.Start(kPeerPlace, kPeerText), run + ": the peer program did not start");
        memo_->setPlainText(kWorkArea);
        QGuiApplication::clipboard()->setText(QStringLiteral("on the clipboard"));
        const QString expected =
            QStringLiteral("first line of the peer\n") + kWorkArea + "second line\nthird line";
        const double ms = Gesture("SendPanel1", peer, [&] { return peer.State().text == expected; });
        bench::Check(ms >= 0, run + ": the work area's text did not arrive in the peer within 30 s");
        return ms;
    }

    // The peer's whole text brought into the work area.
    double Retrieve(const std::string& run)
    {
        desktest::TextPeerProcess peer;
        bench::Check(peer.Start(kPeerPlace, kPeerText), run + ": the peer program did not start");
        memo_->setPlainText(QStringLiteral("to be replaced"));
        QGuiApplication::clipboard()->setText(QStringLiteral("on the clipboard"));
        const double ms = Gesture("RetrievePanel1", peer, [&] {
            const QString text = memo_->toPlainText();
            return !text.isEmpty() && text != QStringLiteral("to be replaced");
        });
        bench::Check(ms >= 0, run + ": nothing arrived in the work area within 30 s");
        bench::Check(memo_->toPlainText() == kPeerText, run + ": the work area got \"" +
                                                            memo_->toPlainText().left(40).toStdString() +
                                                            "\", not the peer's text");
        return ms;
    }

private:
    desk::MainWindow& window_;
    QPlainTextEdit* memo_ = nullptr;
    desktest::PointerDriver pointer_;
};

// The figures of one kind of transfer at one scale, each checked to hold its
// pauses (a shorter one means they did not run).
std::vector<double> Series(const char* what, double scale, int pausesMs,
                           const std::function<double(const std::string&)>& once)
{
    desk::SetPauseScale(scale);
    std::vector<double> times;
    for (int run = 1; run <= gRuns; ++run) {
        const std::string name = std::string(what) + " run " + std::to_string(run) + " at Pauses/Scale " +
                                 QByteArray::number(scale).toStdString();
        const double ms = once(name);
        bench::Check(ms >= scale * pausesMs, name + " took " + QByteArray::number(ms, 'f', 1).toStdString() +
                                                 " ms, less than its fixed pauses");
        times.push_back(ms);
    }
    return times;
}

// The product's pauses of one transfer alone, at scale 1.
double PausesAlone(const std::vector<int>& pauses)
{
    desk::SetPauseScale(1.0);
    return bench::MedianMs(gRuns, [&] {
        for (int ms : pauses)
            desk::Pause(ms);
    });
}

} // namespace

int main(int argc, char** argv)
{
    bench::Options("usage: transfer_bench [--runs N]\n").Count("--runs", gRuns).Parse(argc, argv);
    const desktest::XvfbServer& xvfb = bench::StartedXvfb();
    qputenv("DISPLAY", xvfb.DisplayName());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    // A program directory of its own (owner-only), also the runtime folder:
    // the instance lock goes inside it.
    QTemporaryDir dir;
    bench::Check(dir.isValid(), "temporary directory");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QFile message(dir.filePath(QStringLiteral("Message.txt")));
    bench::Check(
        QDir(dir.path()).mkpath(QStringLiteral("System")) && message.open(QIODevice::WriteOnly) &&
            QFile::copy(QStringLiteral(SIGHT_CURSOR_PATH), dir.filePath(QStringLiteral("System/Sight.cur"))),
        "program directory");
    message.close();
    desk::SetProgramDir(dir.path());

    desk::DeskWindows windows;
    windows.Main().move(0, 0);
    windows.Main().show();
    windows.Main().activateWindow();
    Wait(500);

    Bench bench(windows.Main());
    const auto send = [&](const std::string& run) { return bench.Send(run); };
    const auto retrieve = [&](const std::string& run) { return bench.Retrieve(run); };
    const double send0 = bench::Median(Series("Send", 0.0, kSendPausesMs, send));
    const double send1 = bench::Median(Series("Send", 1.0, kSendPausesMs, send));
    const double retrieve1 = bench::Median(Series("Retrieve", 1.0, kRetrievePausesMs, retrieve));
    const double sendPauses = PausesAlone({desk::kPauseSendLongMs});
    const double retrievePauses =
        PausesAlone({desk::kPauseSendShortMs, desk::kPauseSendShortMs, desk::kPauseSendLongMs});

    std::printf("Send and Retrieve through the main window (Xvfb %s, peer program), median of %d runs\n",
                xvfb.DisplayName().constData(), gRuns);
    std::printf("  time from the release over the peer until the text has arrived\n");
    std::printf("  %-10s %14s %14s %24s\n", "", "Pauses/Scale 0", "Pauses/Scale 1",
                "its pauses alone (fixed)");
    std::printf("  %-10s %11.1f ms %11.1f ms %11.1f ms (%5d ms)\n", "Send", send0, send1, sendPauses,
                kSendPausesMs);
    std::printf("  %-10s %14s %11.1f ms %11.1f ms (%5d ms)\n", "Retrieve", "-", retrieve1, retrievePauses,
                kRetrievePausesMs);
    const bool pass = send1 <= kGoalRatio * sendPauses && retrieve1 <= kGoalRatio * retrievePauses;
    std::printf("goal: at scale 1 each at most %.1f times its pauses alone (%.2f, %.2f): %s\n", kGoalRatio,
                send1 / sendPauses, retrieve1 / retrievePauses, pass ? "PASS" : "MISS");
    return 0;
}
