// Ends of the real sealdesk process: in a program directory that cannot be
// written it still ends, by SIGTERM and by the user's answer to the offer to
// close anyway, with its work files scrubbed; a second signal during the
// scrubbing does not cut it short; a key box whose file is a folder is not
// written at the close; a signal while a notice of the unsealing waits seals
// the keys again; without a display it says so and exits 1.
//
// "Cannot be written" must hold for root too (CI runs as root, for whom
// permission bits are no barrier): a folder stands where sealdesk.ini
// belongs, and a plain file where the key directory .UserKeys belongs. No
// rename can replace a folder and no file can be created inside a plain
// file, whoever asks.
#include "DeskProcess.h"
#include "DeskTestSupport.h"
#include "ProcessTestSupport.h"

#include "archive/ArchiveCipher.h"
#include "archive/KeyArchive.h"
#include "archive/KeyDirectorySeal.h"
#include "archive/KeyZip.h"
#include "base/ProgramDir.h"
#include "base/SecretBytes.h"
#include "base/WorkFileNames.h"
#include "msgbox/MessageBox.h"
#include "platform/SessionEnd.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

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

// The key directory as another program sealed it under password, beside a
// file that is no key: the unsealing restores the keys, skips that file and
// says so in a notice. "Encrypt Keys" is stored checked.
void SealWithANonKey(const Desk& desk, const QMap<QString, QByteArray>& keys, const char* password)
{
    QStringList files;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        Write(desk.Path(".UserKeys/" + it.key()), it.value());
        files << desk.Path(".UserKeys/" + it.key());
    }
    Write(desk.Path(".UserKeys/.note"), "no key");
    files << desk.Path(".UserKeys/.note");
    const QString made = desk.Path(".UserKeys/made.zip");
    const desk::SecretBytes zip = desk::BuildKeyZip(files, made);
    Write(made, QByteArray(reinterpret_cast<const char*>(zip.data()), qsizetype(zip.size())));
    desk::EncryptArchiveFile(desk::SecretBytes::FromUtf8(password, std::strlen(password)), made,
                             desk.Path(".UserKeys/archive.asc"));
    for (const QString& file : files + QStringList{made})
        if (!QFile::remove(file)) qFatal("cannot remove a test file");
    Write(desk.Path("sealdesk.ini"), "[TForm1]\nEncryptKeys1.Checked=true\n");
}

QStringList KeyDirNames(const Desk& desk)
{
    return QDir(desk.Path(".UserKeys"))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Every file under the program directory that holds bytes.
QStringList FilesHolding(const Desk& desk, const QByteArray& bytes)
{
    QStringList holding;
    QDirIterator it(desk.Path(""), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (ReadAll(file).contains(bytes)) holding << file;
    }
    return holding;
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
    void linksAndPipesInPlaceOfWorkFilesNeitherWrittenNorWaitedOn();
    void keyBoxWhoseFileIsAFolderIsNotWrittenAtTheClose();
    void sessionEndAtANoticeOfTheUnsealingSealsTheKeysAgain_data();
    void sessionEndAtANoticeOfTheUnsealingSealsTheKeysAgain();
    void noDisplay_data();
    void noDisplay();

    // Runs only as the child process of unwritableDirectoryClosedByTheButtonAnswer.
    void childClosesByTheButtonAnswer();
    // Runs only as the child process of sessionEndAtANoticeOfTheUnsealingSealsTheKeysAgain.
    void childUnsealsAndLeavesTheNoticeWaiting();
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
    // sealout.txt, seventh in the scrubbing order, is large (sparse: its
    // passes take a while); once the six before it are scrubbed the test
    // stops the process there, signals again, then lets it go on.
    Desk desk;
    {
        QFile big(desk.Path("sealout.txt"));
        QVERIFY(big.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(big.resize(qint64(512) << 20));
    }
    desk.Start();
    QVERIFY(desk.WaitUntilStartedUp());
    desk.Signal(SIGTERM);

    QTRY_VERIFY_WITH_TIMEOUT(desk.Scrubbed(kScrubbed.mid(0, 6)), 60000);
    desk.Signal(SIGSTOP);
    // Caught while the scrubbing is at the large file.
    QVERIFY(!desk.Scrubbed(kScrubbed.mid(7)));
    desk.Signal(SIGINT);
    desk.Signal(SIGTERM);
    desk.Signal(SIGCONT);
    QTest::qWait(200);
    QCOMPARE(desk.Process().state(), QProcess::Running);

    QCOMPARE(desk.Finish(), 0);
    QVERIFY(desk.Scrubbed());
    QVERIFY2(!desk.Stderr().contains("sealdesk: "), desk.Stderr().constData());
}

void CleanEndProcessTest::linksAndPipesInPlaceOfWorkFilesNeitherWrittenNorWaitedOn()
{
    // A link to a document of the user's in place of the listing, a named
    // pipe in place of the sealed input: the close ends, the document stays
    // whole, and what stood in their place is gone.
    Desk desk;
    Write(desk.Path("Documents/letter.txt"), "the user's letter");
    QFile::remove(desk.Path("ListKeys.txt"));
    QVERIFY(QFile::link(desk.Path("Documents/letter.txt"), desk.Path("ListKeys.txt")));
    QFile::remove(desk.Path("SealIn.txt"));
    QCOMPARE(::mkfifo(QFile::encodeName(desk.Path("SealIn.txt")).constData(), 0600), 0);
    desk.Start();
    QVERIFY(desk.WaitUntilStartedUp());
    desk.Signal(SIGTERM);
    QCOMPARE(desk.Finish(), 0);
    QCOMPARE(ReadAll(desk.Path("Documents/letter.txt")), QByteArray("the user's letter"));
    for (const char* name : {"ListKeys.txt", "SealIn.txt"}) {
        const QFileInfo left(desk.Path(name));
        QVERIFY2(!left.isSymLink() && (!left.exists() || left.isFile()), name);
    }
    QVERIFY(desk.Scrubbed());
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

void CleanEndProcessTest::sessionEndAtANoticeOfTheUnsealingSealsTheKeysAgain_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGINT") << int(SIGINT);
}

void CleanEndProcessTest::sessionEndAtANoticeOfTheUnsealingSealsTheKeysAgain()
{
    // The test's own program plays sealdesk, wired as sealdesk's start
    // wires it, with a user who types the password and then leaves: the
    // keys are restored, archive.asc is gone, and the notice of the skipped
    // entry waits when the signal comes.
    QFETCH(int, signal);
    Desk desk;
    const QByteArray secret =
        "-----BEGIN BOX SECRET SEED-----\nalice 5eed 0f the test\n-----END BOX SECRET SEED-----\n";
    const QMap<QString, QByteArray> keys{
        {"alice", secret},
        {"bob", "-----BEGIN BOX PUBLIC KEY-----\nbob\n-----END BOX PUBLIC KEY-----\n"},
        {"UserPeer1.txt", "alice/bob\r\n"},
    };
    SealWithANonKey(desk, keys, "pw");
    QProcessEnvironment env = desk.Environment();
    env.insert(QStringLiteral("QTEST_DISABLE_CRASH_HANDLER"), QStringLiteral("1"));
    env.insert(QStringLiteral("DESK_TEST_CHILD"), QStringLiteral("childUnsealsAndLeavesTheNoticeWaiting"));
    env.insert(QStringLiteral("DESK_TEST_CHILD_DIR"), desk.Path(""));
    desk.StartWith(env, {QStringLiteral("childUnsealsAndLeavesTheNoticeWaiting")},
                   QCoreApplication::applicationFilePath());
    QTRY_VERIFY_WITH_TIMEOUT(ReadAll(desk.Path("seen.txt")).contains("waiting: "), 60000);
    QVERIFY2(ReadAll(desk.Path("seen.txt")).contains(QFile::encodeName(desk.Path(".UserKeys/.note"))),
             ReadAll(desk.Path("seen.txt")).constData());
    QCOMPARE(KeyDirNames(desk), (QStringList{"UserPeer1.txt", "alice", "bob"}));
    desk.Signal(signal);

    // The close ran: every key sealed again, nothing of them left plain,
    // "Encrypt Keys" still stored checked, the work files scrubbed.
    QCOMPARE(desk.Finish(), 0);
    QVERIFY2(ReadAll(desk.Path("seen.txt")).endsWith("ended\n"), ReadAll(desk.Path("seen.txt")).constData());
    QCOMPARE(KeyDirNames(desk), QStringList{"archive.asc"});
    QCOMPARE(FilesHolding(desk, "alice 5eed"), QStringList());
    QVERIFY(QSettings(desk.Path("sealdesk.ini"), QSettings::IniFormat)
                .value("TForm1/EncryptKeys1.Checked")
                .toBool());
    QVERIFY(desk.Scrubbed());

    // The next start (the real sealdesk) asks for the password again: a
    // signal at its prompt ends it at once, storing nothing.
    const QByteArray sealed = ReadAll(desk.Path(".UserKeys/archive.asc"));
    const QByteArray settings = ReadAll(desk.Path("sealdesk.ini"));
    desk.Start();
    QVERIFY(desk.WaitUntilStartedUp());
    desk.Signal(SIGTERM);
    QCOMPARE(desk.Finish(), 0);
    QCOMPARE(ReadAll(desk.Path(".UserKeys/archive.asc")), sealed);
    QCOMPARE(ReadAll(desk.Path("sealdesk.ini")), settings);

    // The password gets every key back, byte for byte.
    desk::KeyArchive archive(desk.Path(".UserKeys"));
    const desk::Unsealed unsealed = desk::UnsealKeyDirectory(archive, desk::SecretBytes::FromUtf8("pw", 2));
    QCOMPARE(unsealed.decrypted, desk::Decrypted::Done);
    QCOMPARE(unsealed.skippedEntries, QStringList());
    QCOMPARE(KeyDirNames(desk), (QStringList{"UserPeer1.txt", "alice", "bob"}));
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        QCOMPARE(ReadAll(desk.Path(".UserKeys/" + it.key())), it.value());
}

void CleanEndProcessTest::childUnsealsAndLeavesTheNoticeWaiting()
{
    if (!IsChild("childUnsealsAndLeavesTheNoticeWaiting"))
        QSKIP("runs only as the child process of sessionEndAtANoticeOfTheUnsealingSealsTheKeysAgain");
    const QString dir = qEnvironmentVariable("DESK_TEST_CHILD_DIR");
    desk::SetProgramDir(dir);
    QVERIFY(QDir::setCurrent(dir));
    QFile seen(dir + "/seen.txt");
    QVERIFY(seen.open(QIODevice::WriteOnly | QIODevice::Unbuffered));

    desk::DeskWindows windows;
    desk::SessionEndWatcher sessionEnd;
    QObject::connect(&sessionEnd, &desk::SessionEndWatcher::endRequested, &windows.Main(),
                     &desk::MainWindow::EndSession);
    QObject::connect(&windows.Main(), &desk::MainWindow::sessionEnded, qApp, &QCoreApplication::quit);

    // The user: the password at the prompt, then nothing more.
    bool typed = false;
    bool waiting = false;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto* box = qobject_cast<desk::MessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible()) return;
        auto* field = Child<QLineEdit>(*box, QStringLiteral("MsgBxMaskEdit1"));
        if (field->isVisible()) {
            if (std::exchange(typed, true)) return;
            field->setText(QStringLiteral("pw"));
            Child<QPushButton>(*box, QStringLiteral("CentralMsgBxButtonOK"))->click();
        } else if (!std::exchange(waiting, true)) {
            seen.write("waiting: " +
                       Child<QLabel>(*box, QStringLiteral("CentralMsgBxLabel"))->text().toUtf8() + "\n");
        }
    });
    user.start();
    windows.Main().show();
    windows.Main().activateWindow();
    QApplication::exec();
    seen.write("ended\n");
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
