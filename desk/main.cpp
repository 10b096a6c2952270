// sealdesk: the windowed front end. Prepares the process (display platform,
// program directory as working directory, pause scale), creates the windows
// in their fixed order and runs the event loop.
#include "base/DeskError.h"
#include "base/Pauses.h"
#include "base/ProgramDir.h"
#include "platform/ProcessHardening.h"
#include "platform/SessionEnd.h"
#include "start/DeskWindows.h"
#include "start/DisplayPlatform.h"
#include "start/ProgramDirSetup.h"
#include "start/StartTexts.h"
#include "widgets/ScreenCentre.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// For the start-up benchmark: with SEALDESK_EXIT_AFTER_PAINT=1 the program
// ends at once after the main window's first paint (nothing stored).
class ExitAfterFirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) QTimer::singleShot(0, [] { std::_Exit(0); });
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    // Before anything holds a secret: no core file may carry the password
    // or the keys. Lowering a limit and the dumpable flag fail only on
    // arguments the call does not take.
    (void)desk::TurnOffCoreDumps();

    const desk::DisplayChoice display = desk::ChooseDisplay(desk::DisplayEnvironment::OfProcess(argc, argv));
    // Without a display the toolkit would abort with a hint about its
    // plugins; say what is missing instead.
    if (display == desk::DisplayChoice::None) {
        std::fputs(desk::kNoDisplayText, stderr);
        return 1;
    }
    if (const QByteArray platform = desk::PlatformFor(display); !platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);

    QGuiApplication::setDesktopFileName(desk::DesktopFileName());
    QApplication app(argc, argv);
    if (desk::IsWaylandPlatform(QGuiApplication::platformName())) std::fputs(desk::kWaylandOnlyText, stderr);

    try {
        desk::SetProgramDir(desk::PrepareProgramDir(QCoreApplication::applicationDirPath()));
    } catch (const desk::DeskError& error) {
        // Said on standard error too, for a start from a terminal or a
        // script; the program ends here, before its window.
        const QByteArray line = "sealdesk: " + error.Message().toLocal8Bit() + '\n';
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
        QMessageBox::critical(nullptr, QCoreApplication::applicationName(), error.Message());
        return 1;
    }
    // The command files name the tool and the work files without a folder.
    if (!QDir::setCurrent(desk::ProgramDir())) {
        QMessageBox::critical(nullptr, QCoreApplication::applicationName(),
                              desk::kCannotEnterProgramDirText.arg(desk::ProgramDir()));
        return 1;
    }
    desk::LoadPauseScale();

    std::unique_ptr<desk::DeskWindows> windows;
    try {
        windows = std::make_unique<desk::DeskWindows>();
    } catch (const desk::DeskError& error) {
        QMessageBox::critical(nullptr, QCoreApplication::applicationName(), error.Message());
        return 1;
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QCoreApplication::applicationName(),
                              QString::fromLocal8Bit(error.what()));
        return 1;
    }

    desk::MainWindow& mainWindow = windows->Main();

    // Log-off, shutdown, SIGTERM, SIGHUP and SIGINT run the whole close,
    // which they never leave refused, then end.
    desk::SessionEndWatcher sessionEnd;
    QObject::connect(&sessionEnd, &desk::SessionEndWatcher::endRequested, &mainWindow,
                     &desk::MainWindow::EndSession);
    QObject::connect(&mainWindow, &desk::MainWindow::sessionEnded, &app, &QCoreApplication::quit);

    ExitAfterFirstPaint exitAfterPaint;
    if (qEnvironmentVariable("SEALDESK_EXIT_AFTER_PAINT") == QLatin1String("1"))
        mainWindow.installEventFilter(&exitAfterPaint);

    desk::CentreOnScreen(mainWindow);
    mainWindow.show();
    // Ask for the focus: the first activation loads the key boxes.
    mainWindow.activateWindow();
    const int status = app.exec();
    windows.reset();
    return status;
}
