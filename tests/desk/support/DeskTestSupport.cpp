#include "DeskTestSupport.h"

#include "base/Pauses.h"
#include "base/ProgramDir.h"

#include <QDir>
#include <QPointer>
#include <QTest>

namespace desktest {

ProgramDirFixture::ProgramDirFixture()
{
    QApplication::setQuitOnLastWindowClosed(false);
    // The instance lock lands in this directory, apart from any real run.
    oldRuntimeDir_ = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.path()));
    QDir(dir_.path()).mkpath(QStringLiteral("System"));
    WriteFile(QStringLiteral("Message.txt"), QByteArray());
    desk::SetProgramDir(dir_.path());
    desk::SetPauseScale(0.0);
}

ProgramDirFixture::~ProgramDirFixture()
{
    windows_.reset();
    if (oldRuntimeDir_.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", oldRuntimeDir_);
}

QString ProgramDirFixture::Path(const QString& relative) const
{
    return dir_.filePath(relative);
}

void ProgramDirFixture::WriteFile(const QString& relative, const QByteArray& bytes) const
{
    QFile file(Path(relative));
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write test file");
}

QByteArray ProgramDirFixture::ReadFile(const QString& relative) const
{
    QFile file(Path(relative));
    if (!file.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return file.readAll();
}

void ProgramDirFixture::Start()
{
    windows_ = std::make_unique<desk::DeskWindows>(endAtOnce_);
}

void ProgramDirFixture::ShowAndActivate()
{
    Main().show();
    Main().activateWindow();
    if (!QTest::qWaitForWindowActive(&Main())) qWarning("main window did not become active");
    // The first activation's work is queued behind the activation.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

bool ProgramDirFixture::Close()
{
    return Main().close();
}

void ProgramDirFixture::Stop()
{
    windows_.reset();
}

void ProgramDirFixture::Restart()
{
    windows_.reset();
    Start();
}

desk::DeskWindows& ProgramDirFixture::Windows() const
{
    if (!windows_) qFatal("the windows are not created");
    return *windows_;
}

desk::MainWindow& ProgramDirFixture::Main() const
{
    return Windows().Main();
}

desk::KeyListDialog& ProgramDirFixture::KeyList() const
{
    return Windows().KeyList();
}

desk::ParamsDialog& ProgramDirFixture::Params() const
{
    return Windows().Params();
}

desk::MessageBox& ProgramDirFixture::Box() const
{
    return Windows().Box();
}

ModalAnswerer::ModalAnswerer()
{
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::Poll);
    timer_.start();
}

void ModalAnswerer::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // A handler may open a nested box; the outer dialog waits meanwhile.
    if (modal == nullptr || inProgress_.contains(modal)) return;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        messages << box->text();
        box->done(QMessageBox::Ok);
        return;
    }
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (dialog == nullptr) return;
    dialogs << dialog->objectName();
    inProgress_ << dialog;
    // The handler runs from its own event, not inside this timer's slot: a
    // timer does not fire again while its slot runs, and the handler may
    // open boxes that need answering.
    QMetaObject::invokeMethod(
        this,
        [this, guarded = QPointer<QDialog>(dialog)] {
            if (onDialog && guarded) onDialog(guarded);
            inProgress_.removeAll(guarded.data());
            // A handler that failed part way must not leave the test hanging.
            if (guarded && guarded->isVisible()) guarded->reject();
        },
        Qt::QueuedConnection);
}

} // namespace desktest
