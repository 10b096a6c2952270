// Shared pieces of the window tests: a temporary program directory with the
// windows created in it, a restart (windows destroyed and created again in
// the same directory), and an answerer for modal boxes and dialogs.
#pragma once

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

namespace desktest {

// A fresh program directory: Message.txt empty (the installed state), the
// instance lock kept inside the directory, pauses shortened.
class ProgramDirFixture {
public:
    ProgramDirFixture();
    ~ProgramDirFixture();

    QString Path(const QString& relative) const;
    void WriteFile(const QString& relative, const QByteArray& bytes) const;
    QByteArray ReadFile(const QString& relative) const;

    // CreateForms in this directory.
    void Start();
    // Shows the main window and waits until its first activation has loaded
    // the key boxes.
    void ShowAndActivate();
    // The main window's close; true when it was accepted.
    bool Close();
    // Destroys the windows and creates them again here.
    void Restart();

private:
    QTemporaryDir dir_;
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

} // namespace desktest
