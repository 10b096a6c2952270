// The real sealdesk program in a program directory of its own, started from
// another folder and ended the way a session end ends it (SIGTERM, SIGHUP,
// SIGINT): it makes its folder the working directory, runs the whole close
// and exits with status 0; at the start-up password prompt it ends at once
// instead, storing nothing. Installed under a prefix, it works in the
// user's own folder instead and says so. A crash leaves no core file, and
// without a runtime folder its instance lock lies in its own folder.
#include "DeskProcess.h"
#include "ProcessTestSupport.h"

#include "archive/KeyArchive.h"
#include "archive/KeyDirectorySeal.h"
#include "base/SecretBytes.h"
#include "base/WorkFileNames.h"
#include "start/ProgramDirSetup.h"
#include "start/StartTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using desktest::CatchesSignal;
using desktest::ReadAll;

class SealdeskProcessTest : public QObject {
    Q_OBJECT

private slots:
    void sessionEndRunsTheClose_data();
    void sessionEndRunsTheClose();
    void sessionEndAtTheStartUpPromptEndsAtOnce_data();
    void sessionEndAtTheStartUpPromptEndsAtOnce();
    void anInstalledCopyWorksInTheUsersOwnFolder();
    void aCrashLeavesNoCoreFile_data();
    void aCrashLeavesNoCoreFile();
    void withoutARuntimeFolderTheLockLiesInTheProgramDirectory();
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
    desktest::DeskProcess desk;
    desk.Write("MessageOut.txt", "plain message");
    desk.Write("System/xseal.bat", "sealtool.exe seal -from a -to b");
    desk.Write(".UserKeys/UserPeer1.txt", "a/b\r\n");
    desk.Start();
    const qint64 pid = desk.Process().processId();

    QTRY_VERIFY_WITH_TIMEOUT(CatchesSignal(pid, signal), 60000);
    QVERIFY(desk.WaitUntilStartedUp());
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).canonicalFilePath(),
             QFileInfo(desk.Path(QString())).canonicalFilePath());

    desk.Signal(signal);
    QCOMPARE(desk.Finish(), 0);

    // The whole close ran: settings stored, work files scrubbed and left
    // in place, key box file as it was.
    QSettings stored(desk.Path("sealdesk.ini"), QSettings::IniFormat);
    QVERIFY(stored.contains("TForm1/GroupBox1.Caption"));
    QCOMPARE(ReadAll(desk.Path("MessageOut.txt")), QByteArray());
    QCOMPARE(ReadAll(desk.Path("System/xseal.bat")), QByteArray());
    QCOMPARE(ReadAll(desk.Path("EncodeMessageOut0.txt")), QByteArray());
    QCOMPARE(ReadAll(desk.Path(".UserKeys/UserPeer1.txt")), QByteArray("a/b\r\n"));
}

void SealdeskProcessTest::sessionEndAtTheStartUpPromptEndsAtOnce_data()
{
    sessionEndRunsTheClose_data();
}

void SealdeskProcessTest::sessionEndAtTheStartUpPromptEndsAtOnce()
{
    // "Encrypt Keys" on and the key directory sealed: the first activation
    // asks for the password, and the session ends while the prompt waits.
    QFETCH(int, signal);
    desktest::DeskProcess desk;
    desk.Write(".UserKeys/alice", "-----BEGIN BOX PUBLIC KEY-----\nkey\n-----END BOX PUBLIC KEY-----\n");
    desk.Write(".UserKeys/UserPeer1.txt", "alice/bob\r\n");
    desk::KeyArchive archive(desk.Path(".UserKeys"));
    QVERIFY(desk::SealKeyDirectory(archive, desk::SecretBytes::FromUtf8("pw", 2)).isEmpty());
    desk.Write("sealdesk.ini", "[TForm1]\nEncryptKeys1.Checked=true\n");
    desk.Write("MessageOut.txt", "plain message");
    const QByteArray sealed = ReadAll(desk.Path(".UserKeys/archive.asc"));

    desk.Start();
    // The prompt waits.
    QVERIFY(desk.WaitUntilStartedUp());
    desk.Signal(signal);
    QCOMPARE(desk.Finish(), 0);

    // Ended as a cancelled prompt ends the run: nothing stored, nothing
    // unchecked, nothing scrubbed; the keys stay sealed, and the next start
    // asks again.
    QCOMPARE(ReadAll(desk.Path("sealdesk.ini")), QByteArray("[TForm1]\nEncryptKeys1.Checked=true\n"));
    QCOMPARE(QDir(desk.Path(".UserKeys")).entryList(QDir::Files | QDir::Hidden), QStringList{"archive.asc"});
    QCOMPARE(ReadAll(desk.Path(".UserKeys/archive.asc")), sealed);
    QCOMPARE(ReadAll(desk.Path("MessageOut.txt")), QByteArray("plain message"));
}

void SealdeskProcessTest::anInstalledCopyWorksInTheUsersOwnFolder()
{
    desktest::DeskProcess desk;
    // Laid out as install/CMakeLists.txt installs it, from this build.
    const QString prefix = desk.Sandbox().Root() + QStringLiteral("/prefix/");
    const QString programs = prefix + QStringLiteral("lib/sealdesk/");
    const QString shipped = QDir::cleanPath(programs + desk::ShippedDataFromPrograms()) + u'/';
    const QString built = QStringLiteral(PROGRAM_DIR "/");
    QVERIFY(QDir().mkpath(programs) && QDir().mkpath(prefix + QStringLiteral("bin")));
    QVERIFY(QFile::copy(QStringLiteral(SEALDESK_PATH), programs + QStringLiteral("sealdesk")));
    QVERIFY(QFile::link(QStringLiteral(SEALTOOL_PATH), programs + QStringLiteral("sealtool")));
    QVERIFY(QFile::link(QStringLiteral("sealtool"), programs + QStringLiteral("sealtool.exe")));
    QVERIFY(QFile::copy(built + QStringLiteral("Quiet.exe"), programs + QStringLiteral("Quiet.exe")));
    QVERIFY(QFile::link(QStringLiteral("../lib/sealdesk/sealdesk"), prefix + QStringLiteral("bin/sealdesk")));
    for (const char* name : {"Message.txt", "System/xlist.bat", "System/Sight.cur", "Help/Help.html"}) {
        const QString to = shipped + QLatin1String(name);
        QVERIFY(QDir().mkpath(QFileInfo(to).path()));
        QVERIFY2(QFile::copy(built + QLatin1String(name), to), name);
    }
    const QString home = desk.Sandbox().Root() + QStringLiteral("/home/");
    QVERIFY(QDir().mkpath(home));
    const QString dir = home + QStringLiteral(".local/share/sealdesk/");

    QProcessEnvironment env = desk.Environment();
    env.insert(QStringLiteral("HOME"), home);
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    desk.StartWith(env, {}, prefix + QStringLiteral("bin/sealdesk"));
    const qint64 pid = desk.Process().processId();
    QTRY_VERIFY_WITH_TIMEOUT(CatchesSignal(pid, SIGTERM), 60000);
    // A session end before the first activation's steps would end it at
    // once, storing nothing.
    QVERIFY(desk.WaitUntilStartedUp());
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).canonicalFilePath(),
             QFileInfo(dir).canonicalFilePath());
    QCOMPARE(QFileInfo(dir + QStringLiteral("sealtool.exe")).canonicalFilePath(),
             QFileInfo(QStringLiteral(SEALTOOL_PATH)).canonicalFilePath());
    QFile work(dir + desk::workfile::kMessageOut);
    QVERIFY(work.open(QIODevice::WriteOnly) && work.write("plain message") == 13);
    work.close();

    desk.Signal(SIGTERM);
    QCOMPARE(desk.Finish(), 0);
    QVERIFY2(desk.Stderr().contains(desk::kUserProgramDirLine.arg(dir.chopped(1)).toLocal8Bit()),
             desk.Stderr().constData());
    QVERIFY(QFileInfo::exists(dir + QStringLiteral("sealdesk.ini")));
    QCOMPARE(ReadAll(dir + desk::workfile::kMessageOut), QByteArray());
    // Nothing written into the installation.
    QCOMPARE(QDir(programs).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
             QStringList({"Quiet.exe", "sealdesk", "sealtool", "sealtool.exe"}));
    QCOMPARE(QDir(shipped).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
             QStringList({"Help", "Message.txt", "System"}));
}

void SealdeskProcessTest::aCrashLeavesNoCoreFile_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGSEGV") << int(SIGSEGV);
    QTest::newRow("SIGABRT") << int(SIGABRT);
    QTest::newRow("SIGQUIT") << int(SIGQUIT);
}

void SealdeskProcessTest::aCrashLeavesNoCoreFile()
{
    // Started as from a shell after "ulimit -c unlimited", with the wait
    // status at hand (which QProcess does not give).
    QFETCH(int, signal);
    desktest::DeskProcess desk;
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    QProcessEnvironment env = desk.Environment();
    // The sanitizers' own handling would hide what the program does: their
    // fatal-signal report and their core limit are left out.
    const QString sanitizer = env.value(QStringLiteral("ASAN_OPTIONS"));
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               sanitizer + (sanitizer.isEmpty() ? "" : ":") +
                   QStringLiteral("handle_segv=0:handle_abort=0:disable_coredump=0"));
    std::vector<QByteArray> envBytes;
    for (const QString& entry : env.toStringList())
        envBytes.push_back(QFile::encodeName(entry));
    std::vector<char*> envp;
    for (QByteArray& entry : envBytes)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    QByteArray program = QFile::encodeName(desk.Path(QStringLiteral("sealdesk")));
    char* argv[] = {program.data(), nullptr};
    const QByteArray workingDir = QFile::encodeName(elsewhere.path());

    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        const int null = ::open("/dev/null", O_WRONLY);
        if (::setrlimit(RLIMIT_CORE, &unlimited) != 0 || ::chdir(workingDir.constData()) != 0 || null < 0 ||
            ::dup2(null, STDOUT_FILENO) < 0)
            ::_exit(120);
        ::execve(argv[0], argv, envp.data());
        ::_exit(121);
    }
    const bool started = desktest::WaitUntilIdle(pid) && CatchesSignal(pid, SIGTERM);
    ::kill(pid, signal);
    int status = 0;
    QCOMPARE(::waitpid(pid, &status, 0), pid);
    QVERIFY2(started, "the program did not start up");
    QVERIFY2(WIFSIGNALED(status), qPrintable(QStringLiteral("exit status %1").arg(WEXITSTATUS(status))));
    QCOMPARE(WTERMSIG(status), signal);
    QVERIFY(!WCOREDUMP(status));
    for (const QString& folder : {desk.Path(QString()), elsewhere.path()})
        QCOMPARE(QDir(folder).entryList({QStringLiteral("core*")}, QDir::AllEntries | QDir::Hidden),
                 QStringList());
}

void SealdeskProcessTest::withoutARuntimeFolderTheLockLiesInTheProgramDirectory()
{
    desktest::DeskProcess desk;
    QProcessEnvironment env = desk.Environment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    desk.StartWith(env);
    QVERIFY(desk.WaitUntilStartedUp());

    // Held there: a second instance of this copy would find it.
    const QByteArray lock = QFile::encodeName(desk.Path(QStringLiteral("sealdesk.lock")));
    const int fd = ::open(lock.constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    const int held = fd >= 0 ? ::flock(fd, LOCK_EX | LOCK_NB) : 0;
    const int error = errno;
    if (fd >= 0) ::close(fd);
    desk.Signal(SIGTERM);
    QCOMPARE(desk.Finish(), 0);
    QVERIFY2(fd >= 0, "no lock file in the program directory");
    QCOMPARE(held, -1);
    QCOMPARE(error, EWOULDBLOCK);
}

QTEST_MAIN(SealdeskProcessTest)
#include "SealdeskProcessTest.moc"
