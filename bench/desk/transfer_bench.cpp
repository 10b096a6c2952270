// One Send and one Retrieve through the real main window on a private Xvfb,
// against the tests' peer program, with Pauses/Scale 0 and 1: the time from
// the release of the button over the peer until the text has arrived (in the
// peer for Send, in the work area for Retrieve). With scale 1 the figures
// should exceed the fixed pauses (1000 ms; 500 + 500 + 1000 ms) by little:
// the pauses are the only waiting.
#include "PointerDriver.h"
#include "TextPeerProcess.h"
#include "XvfbServer.h"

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
#include <functional>
#include <vector>

namespace {

constexpr int kRuns = 3;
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

// Milliseconds until the condition holds, polling the event loop; -1 after 30 s.
double TimeUntil(const std::function<bool()>& condition)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!condition()) {
        if (elapsed.elapsed() > 30000) return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return static_cast<double>(elapsed.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

class Bench {
public:
    explicit Bench(desk::MainWindow& window) : window_(window)
    {
        memo_ = window.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    }

    // Press on the panel, onto the peer's second line, release; returns the
    // time from the release until arrived() holds.
    double Gesture(const char* panelName, desktest::TextPeerProcess& peer,
                   const std::function<bool()>& arrived)
    {
        QWidget* panel = window_.findChild<QWidget*>(QLatin1String(panelName));
        pointer_.MoveTo(panel->mapToGlobal(panel->rect().center()));
        Wait(50);
        pointer_.Press(1);
        Wait(50);
        pointer_.MoveTo(peer.LineStart(1));
        Wait(50);
        pointer_.Release(1);
        return TimeUntil(arrived);
    }

    double Send()
    {
        desktest::TextPeerProcess peer;
        if (!peer.Start(kPeerPlace, kPeerText)) return -1;
        memo_->setPlainText(kWorkArea);
        QGuiApplication::clipboard()->setText(QStringLiteral("on the clipboard"));
        const QString expected =
            QStringLiteral("first line of the peer\n") + kWorkArea + "second line\nthird line";
        return Gesture("SendPanel1", peer, [&] { return peer.State().text == expected; });
    }

    // Also tells whether the peer's text came, or the clipboard as it was.
    double Retrieve(bool& gotPeerText)
    {
        desktest::TextPeerProcess peer;
        if (!peer.Start(kPeerPlace, kPeerText)) return -1;
        memo_->setPlainText(QStringLiteral("to be replaced"));
        QGuiApplication::clipboard()->setText(QStringLiteral("on the clipboard"));
        const double ms = Gesture("RetrievePanel1", peer, [&] {
            const QString text = memo_->toPlainText();
            return !text.isEmpty() && text != QStringLiteral("to be replaced");
        });
        gotPeerText = memo_->toPlainText() == kPeerText;
        return ms;
    }

private:
    desk::MainWindow& window_;
    QPlainTextEdit* memo_ = nullptr;
    desktest::PointerDriver pointer_;
};

} // namespace

int main(int argc, char** argv)
{
    desktest::XvfbServer xvfb;
    if (xvfb.Start() != desktest::XvfbServer::Outcome::Started) {
        std::fprintf(stderr, "Xvfb is needed (scripts/install-deps)\n");
        return 1;
    }
    qputenv("DISPLAY", xvfb.DisplayName());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("WAYLAND_DISPLAY");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    // A program directory of its own, the instance lock inside it.
    QTemporaryDir dir;
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
    QDir(dir.path()).mkpath(QStringLiteral("System"));
    QFile message(dir.filePath(QStringLiteral("Message.txt")));
    message.open(QIODevice::WriteOnly);
    message.close();
    QFile::copy(QStringLiteral(SIGHT_CURSOR_PATH), dir.filePath(QStringLiteral("System/Sight.cur")));
    desk::SetProgramDir(dir.path());

    desk::DeskWindows windows;
    windows.Main().move(0, 0);
    windows.Main().show();
    windows.Main().activateWindow();
    Wait(500);

    Bench bench(windows.Main());
    std::printf("Send and Retrieve through the main window (Xvfb, peer program), median of %d runs\n", kRuns);
    std::printf("  time from the release over the peer until the text has arrived\n");
    for (double scale : {0.0, 1.0}) {
        desk::SetPauseScale(scale);
        std::vector<double> sends, retrieves;
        int peerTexts = 0;
        for (int run = 0; run < kRuns; ++run) {
            sends.push_back(bench.Send());
            bool gotPeerText = false;
            retrieves.push_back(bench.Retrieve(gotPeerText));
            if (gotPeerText) ++peerTexts;
        }
        std::printf(
            "  Pauses/Scale %.0f: Send %8.1f ms   Retrieve %8.1f ms (peer's text fetched in %d of %d)\n",
            scale, Median(sends), Median(retrieves), peerTexts, kRuns);
    }
    std::printf("  fixed pauses at scale 1: Send 1000 ms, Retrieve 2000 ms\n");
    return 0;
}
