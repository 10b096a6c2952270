/*
 * Launches a copied program as a child process and drives it from outside by process id. The
 * constructor fills the sandbox, Start or StartWith launches the child, the waits poll it, and
 * Finish turns its end into one number and keeps its standard error. Wait before calling Signal:
 * until a handler is in place, SIGTERM's default action kills the child.
 */
#include "DeskProcess.h"

#include "ProcessTestSupport.h"

#include "base/ProgramFiles.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <csignal>
#include <stdexcept>
#include <sys/types.h>

namespace desktest {

DeskProcess::DeskProcess()
{
    if (!QFile::copy(QStringLiteral(SEALDESK_PATH), Path(desk::programfile::kDesk)))
        throw std::runtime_error("cannot copy sealdesk into the sandbox");
    Write(QStringLiteral("Message.txt"), QByteArray());
}

QProcessEnvironment DeskProcess::Environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), sandbox_.RuntimeDir());
    return env;
}

void DeskProcess::Start(const QStringList& arguments, const QString& program)
{
    StartWith(Environment(), arguments, program);
}

void DeskProcess::StartWith(const QProcessEnvironment& env, const QStringList& arguments,
                            const QString& program)
{
    process_.setProcessEnvironment(env);
    process_.setWorkingDirectory(elsewhere_.path());
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    // Only standard error stays piped, for Finish to read.
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.start(program.isEmpty() ? Path(desk::programfile::kDesk) : program, arguments);
    // Until the program runs, the forked child is a copy of this test,
    // whose signal handlers would answer WaitUntilCatching.
    if (!process_.waitForStarted(60000)) qWarning("the program did not start");
}

bool DeskProcess::WaitUntilCatching() const
{
    const qint64 pid = process_.processId();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        // Both must be caught in the same pass, as handlers are installed one at a time.
        if (CatchesSignal(pid, SIGTERM) && CatchesSignal(pid, SIGINT)) return true;
        QTest::qWait(20);
    }
    return false;
}

bool DeskProcess::WaitUntilStartedUp() const
{
    return WaitUntilCatching() && WaitUntilIdle(process_.processId());
}

void DeskProcess::Signal(int signal) const
{
    ::kill(pid_t(process_.processId()), signal);
}

int DeskProcess::Finish()
{
    // On this timeout the child still runs and stderr_ keeps its previous content.
    if (!process_.waitForFinished(120000)) return -2;
    stderr_ = process_.readAllStandardError();
    if (process_.exitStatus() == QProcess::NormalExit) return process_.exitCode();
    // After a crash exit, exitCode on Unix holds the signal number: an uncaught SIGTERM logs 15
    // and returns -1.
    qWarning("the process ended by signal %d; it said: %s", process_.exitCode(), stderr_.constData());
    return -1;
}

} // namespace desktest
