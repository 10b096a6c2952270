// Shared pieces of the window tests: a temporary program directory with the
// windows created in it, a restart (windows destroyed and created again in
// the same directory), controls found by their names, and the one answerer
// of modal windows: the product's message box, the error report and the
// dialogs.
#pragma once

#include "ProgramDirSandbox.h"
#include "msgbox/MessageBox.h"
#include "start/DeskWindows.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>

#include <functional>
#include <memory>
#include <utility>

namespace desktest {

// The control of the given objectName inside window; the test run stops
// when there is none (a renamed or missing control).
template <typename T = QWidget> T* Child(const QObject& window, const QString& name)
{
    T* child = window.findChild<T*>(name);
    if (child == nullptr)
        qFatal("no control named %s in %s", qPrintable(name), qPrintable(window.objectName()));
    return child;
}

// The windows in a program directory sandbox of their own, Message.txt
// empty as the installed program directory holds it.
class ProgramDirFixture {
public:
    ProgramDirFixture();
    ~ProgramDirFixture();

    ProgramDirSandbox& Sandbox() { return sandbox_; }
    const ProgramDirSandbox& Sandbox() const { return sandbox_; }

    QString Path(const QString& relative) const;
    void WriteFile(const QString& relative, const QByteArray& bytes) const;
    QByteArray ReadFile(const QString& relative) const;

    // What ending the program at once does in the windows that Start
    // creates from now on; by default the program ends (exit status 0).
    void SetEndAtOnce(std::function<void()> end) { endAtOnce_ = std::move(end); }
    // Creates the windows in this directory.
    void Start();
    // Shows the main window and waits until its first activation has loaded
    // the key boxes.
    void ShowAndActivate();
    // The main window's close; true when it was accepted.
    bool Close();
    // Destroys the windows and creates them again here.
    void Restart();
    // Destroys the windows (another directory's may start then).
    void Stop();

    // The windows of the current start; valid until the next Restart.
    desk::DeskWindows& Windows() const;
    desk::MainWindow& Main() const;
    desk::KeyListDialog& KeyList() const;
    desk::ParamsDialog& Params() const;
    desk::MessageBox& Box() const;

    // A control of the main window by its objectName.
    template <typename T = QWidget> T* MainChild(const QString& name) const;

private:
    ProgramDirSandbox sandbox_;
    std::function<void()> endAtOnce_ = desk::EndAtOnce;
    std::unique_ptr<desk::DeskWindows> windows_;
};

// Answers every modal window that comes up while it lives, as a user would,
// from a timer that finds it:
// - the product's message box is noted (its text as shown, its buttons'
//   captions); whileShown runs inside the showing; then the next scripted
//   press answers it, a password prompt's field first taking the next of
//   typed. With no press left the box is confirmed with its first button.
// - another message box (the error report) is noted and confirmed;
// - any other dialog is noted by its objectName and handed to onDialog; a
//   file chooser, when there is no onDialog, takes the next of files. A
//   dialog still open afterwards is rejected, so a step that failed part way
//   never leaves the test hanging.
class ModalAnswerer : public QObject {
public:
    // A user's answer to the product's message box.
    enum class Press {
        First,  // the lone button, or the first button of the pair
        Second, // the right button of the pair (a lone button box: the close below)
        Escape, // the window system's close: the box closes without a button
    };

    ModalAnswerer();

    // The product's message box.
    std::deque<Press> answers;
    std::deque<QString> typed;
    std::function<void()> whileShown;
    QStringList shown;    // texts as shown, in order
    QStringList captions; // "OK" for a lone button, "Yes|Cancel" for a pair

    // Other modal windows.
    std::function<void(QDialog*)> onDialog;
    std::deque<QString> files; // "" cancels the chooser
    QStringList dialogs;       // objectNames of the dialogs, in order
    QStringList messages;      // texts of the other message boxes, in order

private:
    void Poll();
    void Answer(desk::MessageBox& box);
    void Handle(QDialog& dialog);
    QTimer timer_;
    // Windows whose answer is running.
    QList<QWidget*> inProgress_;
};

// A file chooser answered as a user does: file typed into its name field and
// accepted, or the chooser cancelled when file is empty.
void ChooseFile(QDialog* chooser, const QString& file);

template <typename T> T* ProgramDirFixture::MainChild(const QString& name) const
{
    return Child<T>(Main(), name);
}

} // namespace desktest
