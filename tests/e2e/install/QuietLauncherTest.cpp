// The shipped help launcher Quiet.exe with stand-in openers on a PATH of
// the test's making: it hands its argument to xdg-open, detached, and tells
// by its exit status whether a viewer is under way, so the window can show
// the page's path when none is.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

const QString kLauncher = QStringLiteral(PROGRAM_DIR) + "/Quiet.exe";

// A folder for PATH holding only the tools the launcher needs besides the
// opener, and the opener when one is given.
class Tools {
public:
    explicit Tools(const QByteArray& opener)
    {
        for (const char* tool : {"setsid", "sleep"}) {
            const QString found = QStandardPaths::findExecutable(QLatin1String(tool));
            QVERIFY2(!found.isEmpty(), tool);
            QVERIFY(QFile::link(found, dir_.filePath(QLatin1String(tool))));
        }
        if (opener.isEmpty()) return;
        QFile file(dir_.filePath("xdg-open"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho $$ >\"" + QFile::encodeName(dir_.filePath("opener.pid")) +
                   "\"\nprintf '%s' \"$1\" >\"" + QFile::encodeName(dir_.filePath("opened.txt")) + "\"\n" +
                   opener);
        file.close();
        QFile::setPermissions(file.fileName(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Runs the launcher; its exit status, -1 when it did not end in time.
    int Run(const QStringList& arguments, int timeoutMs = 30000)
    {
        QProcess launcher;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), dir_.path());
        launcher.setProcessEnvironment(env);
        launcher.start(kLauncher, arguments);
        if (!launcher.waitForFinished(timeoutMs) || launcher.exitStatus() != QProcess::NormalExit) {
            launcher.kill();
            launcher.waitForFinished();
            return -1;
        }
        return launcher.exitCode();
    }

    QByteArray Opened() const
    {
        QFile file(dir_.filePath("opened.txt"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
    }

    // Ends an opener still running.
    void StopOpener() const
    {
        QFile file(dir_.filePath("opener.pid"));
        if (file.open(QIODevice::ReadOnly)) ::kill(pid_t(file.readAll().trimmed().toLongLong()), SIGKILL);
    }

private:
    QTemporaryDir dir_;
};

} // namespace

class QuietLauncherTest : public QObject {
    Q_OBJECT
private slots:
    void exitStatus_data()
    {
        QTest::addColumn<QByteArray>("opener");
        QTest::addColumn<int>("status");
        QTest::newRow("no opener") << QByteArray() << 3;
        QTest::newRow("opener finds no viewer") << QByteArray("exit 3\n") << 3;
        QTest::newRow("opener fails otherwise") << QByteArray("exit 4\n") << 4;
        QTest::newRow("opener that cannot run") << QByteArray("exec /nonexistent/viewer\n") << 127;
        QTest::newRow("viewer started") << QByteArray("exit 0\n") << 0;
    }

    void exitStatus()
    {
        QFETCH(QByteArray, opener);
        QFETCH(int, status);
        Tools tools(opener);
        QCOMPARE(tools.Run({"/some dir/Help/Help.html"}), status);
        if (!opener.isEmpty()) QCOMPARE(tools.Opened(), QByteArray("/some dir/Help/Help.html"));
    }

    void viewerKeptInTheForegroundIsLeftRunning()
    {
        // Some openers run the viewer in the foreground until it is closed:
        // the launcher returns all the same, and leaves it running.
        Tools tools("exec sleep 60\n");
        QCOMPARE(tools.Run({"/p/Help/Help.html"}), 0);
        QCOMPARE(tools.Opened(), QByteArray("/p/Help/Help.html"));
        tools.StopOpener();
    }

    void noArgument()
    {
        Tools tools("exit 0\n");
        QCOMPARE(tools.Run({}), 2);
        QCOMPARE(tools.Opened(), QByteArray("<none>"));
    }
};

QTEST_MAIN(QuietLauncherTest)
#include "QuietLauncherTest.moc"
