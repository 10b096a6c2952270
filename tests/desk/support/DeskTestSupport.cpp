/*
 * Drives the application's windows inside a throwaway program directory and answers the modal
 * windows they open. A test constructs the fixture, calls Start and then reaches the windows
 * through the accessors, which stop the run when nothing has been started. The answerer works from
 * the event loop: a timer finds the active modal window and notes it, and a queued call then
 * presses, fills in or rejects it. Its scripted queues are consumed from the front, so a test has
 * to fill them in the order the windows will appear.
 */
#include "DeskTestSupport.h"

#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace desktest {

ProgramDirFixture::ProgramDirFixture()
{
    // Closing the main window would otherwise make Qt quit the application once its last window is
    // gone, and with it the event loop that later steps of a test still need.
    QApplication::setQuitOnLastWindowClosed(false);
    sandbox_.WriteFile(QString::fromLatin1("Message.txt"), QByteArray());
}

ProgramDirFixture::~ProgramDirFixture()
{
    // The windows go before their program directory.
    windows_.reset();
}

QString ProgramDirFixture::Path(const QString& relative) const
{
    return sandbox_.Path(relative);
}

void ProgramDirFixture::WriteFile(const QString& relative, const QByteArray& bytes) const
{
    sandbox_.WriteFile(relative, bytes);
}

QByteArray ProgramDirFixture::ReadFile(const QString& relative) const
{
    QFile file(Path(relative));
    // The marker lets a test tell a missing file from an empty one, which gives an empty array.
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
    // A window that never becomes active only causes a warning here; the test goes on and fails
    // later at whatever depended on the activation.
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
    // Destroyed first on purpose: Start builds the new windows before its assignment releases the
    // old ones, so without this reset two sets would exist at once in the same directory.
    windows_.reset();
    Start();
}

desk::DeskWindows& ProgramDirFixture::Windows() const
{
    // The other accessors all come through here, so using a window before Start or after Stop ends
    // the run with a message instead of dereferencing null.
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
    // Polling works because a modal window runs an event loop of its own, in which this timer
    // keeps firing while the code that opened the window is blocked.
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &ModalAnswerer::Poll);
    timer_.start();
}

void ModalAnswerer::Poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // An answer may open a nested window; the outer one waits meanwhile.
    if (modal == nullptr || !modal->isVisible() || inProgress_.contains(modal)) return;
    // Tested before the QDialog cast, which a QMessageBox would pass as well. It is closed right
    // inside the slot, since no scripted answer runs for it, and the result is Ok whatever buttons
    // it shows.
    if (auto* message = qobject_cast<QMessageBox*>(modal)) {
        messages << message->text();
        message->done(QMessageBox::Ok);
        return;
    }
    auto* dialog = qobject_cast<QDialog*>(modal);
    if (dialog == nullptr) return;
    if (auto* box = qobject_cast<desk::MessageBox*>(dialog)) {
        // The box has a lone button and a separate pair; whether the lone one is visible decides
        // which captions are noted, giving for example "OK" or "Yes|Cancel".
        const auto* lone = Child<QPushButton>(*box, QStringLiteral("CentralMsgBxButtonOK2"));
        shown << Child<QLabel>(*box, QStringLiteral("CentralMsgBxLabel"))->text();
        captions << (lone->isVisible()
                         ? lone->text()
                         : Child<QPushButton>(*box, QStringLiteral("CentralMsgBxButtonOK"))->text() + u'|' +
                               Child<QPushButton>(*box, QStringLiteral("CentralMsgBxButtonCancel"))->text());
    } else {
        dialogs << dialog->objectName();
    }
    // Marked before the answer is queued, because the timer may fire again before the answer has
    // run or while it waits on a nested window. Without the mark the same window would be noted
    // and answered twice.
    inProgress_ << dialog;
    // The answer runs from an event of its own, not inside this timer's
    // slot: a timer does not fire again while its slot runs, and the answer
    // may open windows that need answering.
    QMetaObject::invokeMethod(
        this,
        [this, dialog, guarded = QPointer<QDialog>(dialog)] {
            // The guarded pointer turns null if the dialog is destroyed before or during its
            // answer. The raw pointer is used only as a value to take out of the list, never
            // dereferenced.
            if (auto* box = qobject_cast<desk::MessageBox*>(guarded.data()))
                Answer(*box);
            else if (guarded)
                Handle(*guarded);
            // Unmarked only after the answer has returned, so the same dialog object shown again
            // later counts as a new window.
            inProgress_.removeAll(dialog);
            if (guarded && guarded->isVisible()) guarded->reject();
        },
        Qt::QueuedConnection);
}

void ModalAnswerer::Answer(desk::MessageBox& box)
{
    if (whileShown) whileShown();
    // whileShown may have closed the box itself; the scripted texts and presses then stay queued
    // for the next one.
    if (!box.isVisible()) return;
    auto* field = Child<QLineEdit>(box, QStringLiteral("MsgBxMaskEdit1"));
    // A text is taken only when the password field is showing, so boxes without a prompt in
    // between do not use up typed.
    if (field->isVisible() && !typed.empty()) {
        field->setText(typed.front());
        typed.pop_front();
    }
    Press press = Press::First;
    if (!answers.empty()) {
        press = answers.front();
        answers.pop_front();
    }
    auto* lone = Child<QPushButton>(box, QStringLiteral("CentralMsgBxButtonOK2"));
    const bool single = lone->isVisible();
    // With a pair, First and Second click its left and right buttons. With a lone button, First
    // clicks it, while Second falls through to reject just as Escape does.
    if (press == Press::First)
        (single ? lone : Child<QPushButton>(box, QStringLiteral("CentralMsgBxButtonOK")))->click();
    else if (press == Press::Second && !single)
        Child<QPushButton>(box, QStringLiteral("CentralMsgBxButtonCancel"))->click();
    else
        box.reject();
}

// Doing nothing is a valid outcome: with no onDialog and no file left, the dialog stays open and
// the queued call in Poll rejects it.
void ModalAnswerer::Handle(QDialog& dialog)
{
    if (onDialog) {
        onDialog(&dialog);
    } else if (qobject_cast<QFileDialog*>(&dialog) != nullptr && !files.empty()) {
        const QString file = files.front();
        files.pop_front();
        ChooseFile(&dialog, file);
    }
}

void ChooseFile(QDialog* chooser, const QString& file)
{
    if (file.isEmpty()) {
        chooser->reject();
        return;
    }
    // This is the object name inside Qt's own file dialog; a native chooser has no such child and
    // would stop the run here.
    auto* name = chooser->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name == nullptr) qFatal("the file chooser has no name field");
    name->setText(file);
    // The chooser's own accept, which takes the typed name.
    chooser->accept();
}

} // namespace desktest
