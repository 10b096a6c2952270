#include "start/DeskMain.h"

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
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace desk {

int RunDesk(int argc, char* argv[], const std::function<void(MainWindow&)>& beforeShow)
{
    // Before anything holds a secret: no core file may carry the password
    // or the keys. Lowering a limit and the dumpable flag fail only on
    // arguments the call does not take.
    (void)TurnOffCoreDumps();

    const DisplayChoice display = ChooseDisplay(DisplayEnvironment::OfProcess(argc, argv));
    // Without a display the toolkit would abort with a hint about its
    // plugins; say what is missing instead.
    if (display == DisplayChoice::None) {
        std::fputs(kNoDisplayText, stderr);
        return 1;
    }
    if (const QByteArray platform = PlatformFor(display); !platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);

    QGuiApplication::setDesktopFileName(DesktopFileName());
    QApplication app(argc, argv);
    if (IsWaylandPlatform(QGuiApplication::platformName())) std::fputs(kWaylandOnlyText, stderr);

    try {
        SetProgramDir(PrepareProgramDir(QCoreApplication::applicationDirPath()));
        SetFileChooserFolder(
            UserFilesFolder(DetectProgramLayout(QCoreApplication::applicationDirPath()), ProgramDir()));
    } catch (const DeskError& error) {
        // Said on standard error too, for a start from a terminal or a
        // script; the program ends here, before its window.
        const QByteArray line = "sealdesk: " + error.Message().toLocal8Bit() + '\n';
        std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
        QMessageBox::critical(nullptr, QCoreApplication::applicationName(), error.Message());
        return 1;
    }
    // The command files name the tool and the work files without a folder.
    if (!QDir::setCurrent(ProgramDir())) {
        QMessageBox::critical(nullptr, QCoreApplication::applicationName(),
                              kCannotEnterProgramDirText.arg(ProgramDir()));
        return 1;
    }
    LoadPauseScale();

    std::unique_ptr<DeskWindows> windows;
    try {
        windows = std::make_unique<DeskWindows>();
    } catch (const DeskError& error) {
        QMessageBox::critical(nullptr, QCoreApplication::applicationName(), error.Message());
        return 1;
    } catch (const std::exception& error) {
        QMessageBox::critical(nullptr, QCoreApplication::applicationName(),
                              QString::fromLocal8Bit(error.what()));
        return 1;
    }

    MainWindow& mainWindow = windows->Main();

    // Log-off, shutdown, SIGTERM, SIGHUP and SIGINT run the whole close,
    // which they never leave refused, then end.
    SessionEndWatcher sessionEnd;
    QObject::connect(&sessionEnd, &SessionEndWatcher::endRequested, &mainWindow, &MainWindow::EndSession);
    QObject::connect(&mainWindow, &MainWindow::sessionEnded, &app, &QCoreApplication::quit);

    if (beforeShow) beforeShow(mainWindow);

    CentreOnScreen(mainWindow);
    mainWindow.show();
    // Ask for the focus: the first activation loads the key boxes.
    mainWindow.activateWindow();
    const int status = app.exec();
    windows.reset();
    return status;
}

} // namespace desk
