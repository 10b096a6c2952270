// Ends of the real sealdesk process: in a program directory that cannot be
// written it still ends, by SIGTERM and by the user's answer to the offer to
// close anyway, with its work files scrubbed; a second signal during the
// scrubbing does not cut it short; a key box whose file is a folder is not
// written at the close; without a display it says so and exits 1.
//
// "Cannot be written" must hold for root too (CI runs as root, for whom
// permission bits are no barrier): a folder stands where sealdesk.ini
// belongs, and a plain file where the key directory .UserKeys belongs. No
// rename can replace a folder and no file can be created inside a plain
// file, whoever asks.
#include "DeskProcess.h"
#include "DeskTestSupport.h"
#include "ProcessTestSupport.h"

#include "base/ProgramDir.h"
#include "base/WorkFileNames.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using desktest::CatchesSignal;
using desktest::Child;
using desktest::ModalAnswerer;
using desktest::ReadAll;

namespace {

const QStringList& kScrubbed = desk::workfile::kScrubbedAtClose;

void Write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write test file");
}

// The real sealdesk in a program directory of its own, with the work files
// holding text.
class Desk : public desktest::DeskProcess {
public:
    Desk()
    {
        for (const QString& name : kScrubbed)
            Write(name, "plain message");
    }

    // Folder in place of the settings file, plain file in place of the key
    // directory: the program directory as far as the close is concerned
    // cannot be written.
    void MakeUnwritable() const
    {
        QFile::remove(Path("sealdesk.ini"));
        QDir().mkpath(Path("sealdesk.ini"));
        Write(".UserKeys", "not a folder");
    }

    bool Scrubbed(const QStringList& names = kScrubbed) const
    {
        for (const QString& name : names)
            if (QFileInfo(Path(name)).isFile() && !ReadAll(Path(name)).isEmpty()) return false;
        return true;
    }
};

// Makes path a named pipe that the first activation reads as a key box
// file: a mark of its progress the test can wait for.
void MakeKeyBoxPipe(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0) qFatal("cannot make a named pipe");
}

// Waits until sealdesk opens the pipe to load the key box, and hands it the
// box's lines. The loading of the boxes then runs to its end before any
// signal is handled: it processes no events.
bool FeedKeyBoxPipe(const QString& path, const QByteArray& lines)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            const bool written = ::write(fd, lines.constData(), size_t(lines.size())) == lines.size();
            ::close(fd);
            return written;
        }
        QTest::qWait(20);
    }
    return false;
}

bool IsChild(const char* function)
{
    return qEnvironmentVariable("DESK_TEST_CHILD") == QLatin1String(function);
}

} // namespace

class CleanEndProcessTest : public QObject {
    Q_OBJECT

private slots:
    void unwritableDirectoryEndsOnSigterm();
    void unwritableDirectoryClosedByTheButtonAnswer();
    void secondSignalDuringTheScrubbingIsAbsorbed();
    void keyBoxWhoseFileIsAFolderIsNotWrittenAtTheClose();
    void noDisplay_data();
    void noDisplay();

    // Runs only as the child process of unwritableDirectoryClosedByTheButtonAnswer.
    void childClosesByTheButtonAnswer();
};

void CleanEndProcessTest::unwritableDirectoryEndsOnSigterm()
{
    Desk desk;
    MakeKeyBoxPipe(desk.Path(".UserKeys/UserPeer1.txt"));
    QDir().mkpath(desk.Path("sealdesk.ini"));
    desk.Start();
    QVERIFY(desk.WaitUntilCatching());
    // Once the key boxes are loaded, the key directory gives way to a plain
    // file: the boxes cannot be stored.
    QVERIFY(FeedKeyBoxPipe(desk.Path(".UserKeys/UserPeer1.txt"), "a/b\r\n"));
    QVERIFY(QDir().rename(desk.Path(".UserKeys"), desk.Path("moved")));
    Write(desk.Path(".UserKeys"), "not a folder");
    desk.Signal(SIGTERM);

    // The failures are reported (on standard error too, the box closes by
    // itself), the work files scrubbed, and the process ends.
    QCOMPARE(desk.Finish(), 0);
    QVERIFY(desk.Scrubbed());
    QVERIFY2(desk.Stderr().contains("sealdesk: Unable to write file \"" +
                                    QFile::encodeName(desk.Path("sealdesk.ini"))),
             desk.Stderr().constData());
    QVERIFY2(desk.Stderr().contains(QFile::encodeName(desk.Path(".UserKeys"))), desk.Stderr().constData());
    QVERIFY(QFileInfo(desk.Path("sealdesk.ini")).isDir());
    QCOMPARE(ReadAll(desk.Path(".UserKeys")), QByteArray("not a folder"));
    QVERIFY(QFileInfo::exists(desk.Path("moved/UserPeer1.txt")));
}

void CleanEndProcessTest::unwritableDirectoryClosedByTheButtonAnswer()
{
    // The test's own program plays sealdesk with a user who clicks Close,
    // confirms the reports and answers "Close" to the offer.
    Desk desk;
    desk.MakeUnwritable();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), desk.Path(""));
    env.insert(QStringLiteral("DESK_TEST_CHILD"), QStringLiteral("childClosesByTheButtonAnswer"));
    env.insert(QStringLiteral("DESK_TEST_CHILD_DIR"), desk.Path(""));
    desk.StartWith(env, {QStringLiteral("childClosesByTheButtonAnswer")},
                   QCoreApplication::applicationFilePath());

    QCOMPARE(desk.Finish(), 0);
    QVERIFY(desk.Scrubbed());
    const QByteArray seen = ReadAll(desk.Path("seen.txt"));
    QVERIFY2(seen.contains("error: Unable to write file \"" + QFile::encodeName(desk.Path("sealdesk.ini"))),
             seen);
    QVERIFY2(seen.contains("asked: The key boxes could not be stored."), seen);
    QVERIFY2(seen.endsWith("ended\n"), seen);
    QCOMPARE(ReadAll(desk.Path(".UserKeys")), QByteArray("not a folder"));
}

void CleanEndProcessTest::childClosesByTheButtonAnswer()
{
    if (!IsChild("childClosesByTheButtonAnswer"))
        QSKIP("runs only as the child process of unwritableDirectoryClosedByTheButtonAnswer");
    const QString dir = qEnvironmentVariable("DESK_TEST_CHILD_DIR");
    desk::SetProgramDir(dir);
    QVERIFY(QDir::setCurrent(dir));
    QFile seen(dir + "/seen.txt");
    QVERIFY(seen.open(QIODevice::WriteOnly | QIODevice::Unbuffered));

    desk::DeskWindows windows;
    ModalAnswerer answerer;
    // Close anyway.
    answerer.whileShown = [&] { seen.write("asked: " + answerer.shown.last().toUtf8() + "\n"); };
    answerer.answers = {ModalAnswerer::Press::First};
    windows.Main().show();
    windows.Main().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&windows.Main()));
    QCoreApplication::processEvents();

    // The program ends as sealdesk's does: when its window has closed.
    QApplication::setQuitOnLastWindowClosed(true);
    QTimer::singleShot(
        0, [&] { QTest::mouseClick(Child<QPushButton>(windows.Main(), "CloseButton1"), Qt::LeftButton); });
    QApplication::exec();
    for (const QString& message : answerer.messages)
        seen.write("error: " + message.toUtf8() + "\n");
    seen.write("ended\n");
}

void CleanEndProcessTest::secondSignalDuringTheScrubbingIsAbsorbed()
{
    // sealout.txt, seventh in the scrubbing order, is a named pipe: opening
    // it for writing waits for a reader, so the test holds the scrubbing
    // there for as long as it likes, signals again, then lets it go on.
    Desk desk;
    QFile::remove(desk.Path("sealout.txt"));
    const QByteArray fifo = QFile::encodeName(desk.Path("sealout.txt"));
    QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
    desk.Start();
    QVERIFY(desk.WaitUntilStartedUp());
    desk.Signal(SIGTERM);

    // The six files before the pipe are scrubbed: the scrubbing waits at it.
    QTRY_VERIFY_WITH_TIMEOUT(desk.Scrubbed(kScrubbed.mid(0, 6)), 60000);
    QVERIFY(!desk.Scrubbed(kScrubbed.mid(7)));
    desk.Signal(SIGINT);
    desk.Signal(SIGTERM);
    QTest::qWait(500);
    QCOMPARE(desk.Process().state(), QProcess::Running);

    const int reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(reader >= 0);
    const int status = desk.Finish();
    ::close(reader);
    QCOMPARE(status, 0);
    QVERIFY(desk.Scrubbed());
    QVERIFY2(!desk.Stderr().contains("sealdesk: "), desk.Stderr().constData());
}

void CleanEndProcessTest::keyBoxWhoseFileIsAFolderIsNotWrittenAtTheClose()
{
    Desk desk;
    MakeKeyBoxPipe(desk.Path(".UserKeys/UserPeer1.txt"));
    QDir().mkpath(desk.Path(".UserKeys/UserPeer2.txt"));
    Write(desk.Path(".UserKeys/UserPeer3.txt"), "c/d\r\n");
    desk.Start();
    QVERIFY(desk.WaitUntilCatching());
    QVERIFY(FeedKeyBoxPipe(desk.Path(".UserKeys/UserPeer1.txt"), "a/b\r\n"));
    // The report of the folder stays open, as nobody answers it here; the
    // signal comes while it is shown.
    desk.Signal(SIGTERM);

    // Nothing failed at the close: the box of the folder was not written.
    QCOMPARE(desk.Finish(), 0);
    QVERIFY2(!desk.Stderr().contains("sealdesk: "), desk.Stderr().constData());
    QVERIFY(QFileInfo(desk.Path(".UserKeys/UserPeer2.txt")).isDir());
    QCOMPARE(ReadAll(desk.Path(".UserKeys/UserPeer1.txt")), QByteArray("a/b\r\n"));
    QCOMPARE(ReadAll(desk.Path(".UserKeys/UserPeer3.txt")), QByteArray("c/d\r\n"));
    QVERIFY(desk.Scrubbed());
}

void CleanEndProcessTest::noDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("refused");
    QTest::newRow("no display") << QStringList() << true;
    // A platform the user chose is left to the toolkit.
    QTest::newRow("-platform offscreen") << QStringList{"-platform", "offscreen"} << false;
}

void CleanEndProcessTest::noDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, refused);
    Desk desk;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), desk.Path(""));
    desk.StartWith(env, arguments);
    if (refused) {
        QCOMPARE(desk.Finish(), 1);
        QCOMPARE(
            desk.Stderr(),
            QByteArray("sealdesk: no graphical display; set DISPLAY or start it from a desktop session\n"));
        // Nothing of the program directory was touched.
        QVERIFY(!QFileInfo::exists(desk.Path("sealdesk.ini")));
        QVERIFY(!desk.Scrubbed());
    } else {
        QVERIFY(desk.WaitUntilStartedUp());
        desk.Signal(SIGTERM);
        QCOMPARE(desk.Finish(), 0);
        QVERIFY(desk.Scrubbed());
    }
}

QTEST_MAIN(CleanEndProcessTest)
#include "CleanEndProcessTest.moc"
