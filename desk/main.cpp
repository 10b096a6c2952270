// sealdesk: the windowed front end. Prepares the process (display platform,
// program directory as working directory, pause scale), creates the windows
// in their fixed order and runs the event loop.
#include "base/DeskError.h"
#include "base/Pauses.h"
#include "base/ProgramDir.h"
#include "platform/SessionEnd.h"
#include "start/DeskWindows.h"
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
#include <cstring>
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

// Whether the user chose the display platform: QT_QPA_PLATFORM or the
// toolkit's -platform option.
bool PlatformChosen(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "-platform") == 0 || std::strcmp(arg, "--platform") == 0) return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (!PlatformChosen(argc, argv)) {
        // Without a display the toolkit would abort with a hint about its
        // plugins; say what is missing instead.
        if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            std::fputs(desk::kNoDisplayText, stderr);
            return 1;
        }
        // Simulated input needs X11: prefer it (also through XWayland).
        if (!qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
    }

    QApplication app(argc, argv);

    try {
        desk::SetProgramDir(desk::PrepareProgramDir(QCoreApplication::applicationDirPath()));
    } catch (const desk::DeskError& error) {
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
