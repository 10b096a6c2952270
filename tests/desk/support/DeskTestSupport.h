// Shared pieces of the window tests: a temporary program directory with the
// windows created in it, a restart (windows destroyed and created again in
// the same directory), controls found by their names, and an answerer for
// modal boxes and dialogs.
#pragma once

#include "start/DeskWindows.h"
#include "window/MainWindow.h"

#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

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

// A fresh program directory: Message.txt empty (the installed state), the
// instance lock kept inside the directory, pauses shortened.
class ProgramDirFixture {
public:
    ProgramDirFixture();
    ~ProgramDirFixture();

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
    QTemporaryDir dir_;
    std::function<void()> endAtOnce_ = desk::EndAtOnce;
    std::unique_ptr<desk::DeskWindows> windows_;
    QByteArray oldRuntimeDir_;
};

// Answers every modal box or dialog that comes up while it lives: message
// boxes are noted and confirmed; other dialogs are noted and handed to
// onDialog, and rejected if still open afterwards.
class ModalAnswerer : public QObject {
public:
    ModalAnswerer();

    std::function<void(QDialog*)> onDialog;
    QStringList messages; // texts of the message boxes, in order
    QStringList dialogs;  // objectNames of the other dialogs, in order

private:
    void Poll();
    QTimer timer_;
    // Dialogs whose handler is running.
    QList<QWidget*> inProgress_;
};

template <typename T> T* ProgramDirFixture::MainChild(const QString& name) const
{
    return Child<T>(Main(), name);
}

} // namespace desktest
