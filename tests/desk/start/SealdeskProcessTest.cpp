// The real sealdesk program in a program directory of its own, started from
// another folder and ended the way a session end ends it (SIGTERM, SIGHUP,
// SIGINT): it makes its folder the working directory, runs the whole close
// and exits with status 0.
#include "ProcessTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/types.h>

using desktest::CatchesSignal;
using desktest::ReadAll;

namespace {

void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class SealdeskProcessTest : public QObject {
    Q_OBJECT

private slots:
    void sessionEndRunsTheClose_data();
    void sessionEndRunsTheClose();
};

void SealdeskProcessTest::sessionEndRunsTheClose_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void SealdeskProcessTest::sessionEndRunsTheClose()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    const QString program = dir.filePath("sealdesk");
    QVERIFY(QFile::copy(QStringLiteral(SEALDESK_PATH), program));
    Write(dir.filePath("Message.txt"), QByteArray());
    Write(dir.filePath("MessageOut.txt"), "plain message");
    Write(dir.filePath("System/xseal.bat"), "sealtool.exe seal -from a -to b");
    Write(dir.filePath(".UserKeys/UserPeer1.txt"), "a/b\r\n");

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(elsewhere.path());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, {});
    QVERIFY(process.waitForStarted());
    const qint64 pid = process.processId();

    QTRY_VERIFY_WITH_TIMEOUT(CatchesSignal(pid, signal), 60000);
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).canonicalFilePath(),
             QFileInfo(dir.path()).canonicalFilePath());

    QCOMPARE(::kill(pid_t(pid), signal), 0);
    QVERIFY(process.waitForFinished(60000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);

    // The whole close ran: settings stored, work files scrubbed and left
    // in place, key box file as it was.
    QSettings stored(dir.filePath("sealdesk.ini"), QSettings::IniFormat);
    QVERIFY(stored.contains("TForm1/GroupBox1.Caption"));
    QCOMPARE(ReadAll(dir.filePath("MessageOut.txt")), QByteArray());
    QCOMPARE(ReadAll(dir.filePath("System/xseal.bat")), QByteArray());
    QCOMPARE(ReadAll(dir.filePath("EncodeMessageOut0.txt")), QByteArray());
    QCOMPARE(ReadAll(dir.filePath(".UserKeys/UserPeer1.txt")), QByteArray("a/b\r\n"));
}

QTEST_MAIN(SealdeskProcessTest)
#include "SealdeskProcessTest.moc"
