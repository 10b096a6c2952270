// The real sealdesk program as a process of its own: a copy of the built
// program in a program directory sandbox (Message.txt empty, as installed),
// started from another folder on the offscreen platform, with its instance
// lock in the sandbox's runtime folder, signalled and waited for as a
// user's session does.
#pragma once

#include "ProgramDirSandbox.h"

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace desktest {

class DeskProcess {
public:
    DeskProcess();

    ProgramDirSandbox& Sandbox() { return sandbox_; }
    QString Path(const QString& relative) const { return sandbox_.Path(relative); }
    void Write(const QString& relative, const QByteArray& bytes) const
    {
        sandbox_.WriteFile(relative, bytes);
    }

    // The environment a start gives the program: this one's, on the
    // offscreen platform, the runtime folder the sandbox's.
    QProcessEnvironment Environment() const;
    // Starts the copied sealdesk (or another program) and waits until it
    // runs.
    void Start(const QStringList& arguments = {}, const QString& program = QString());
    void StartWith(const QProcessEnvironment& env, const QStringList& arguments = {},
                   const QString& program = QString());
    // True once the program catches SIGTERM and SIGINT (at most a minute).
    bool WaitUntilCatching() const;
    // True once it also waits in its event loop (at most another minute):
    // the first activation's steps have run, or wait on a prompt. A session
    // end before them ends the program at once instead of closing it.
    bool WaitUntilStartedUp() const;
    void Signal(int signal) const;
    // Waits for the end; the exit code, -1 for a crash or a kill, -2 when
    // it did not end within two minutes.
    int Finish();

    QProcess& Process() { return process_; }
    const QByteArray& Stderr() const { return stderr_; }

private:
    ProgramDirSandbox sandbox_;
    QTemporaryDir elsewhere_;
    QProcess process_;
    QByteArray stderr_;
};

} // namespace desktest
