// The key directory's start-up and close steps through the real main window
// and its message box, the prompts answered as a user would:
// an unclean previous end, Cancel at the start prompt, a wrong then the
// right password, the session's end while a report of the unsealing waits,
// the close that reseals without asking, "Encrypt Keys"
// checked in a plain run, unchecked and checked again, and the close prompt
// cancelled. Ending at once is caught through what start-up is given for it.
#include "DeskTestSupport.h"

#include "archive/KeyArchive.h"
#include "archive/KeyDirectorySeal.h"
#include "archive/KeyZip.h"
#include "base/DurableFiles.h"
#include "base/SecretBytes.h"
#include "flows/FlowTexts.h"
#include "msgbox/MessageBox.h"
#include "window/MainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <cerrno>
#include <functional>
#include <sys/stat.h>

using desktest::ModalAnswerer;
using Press = desktest::ModalAnswerer::Press;
using desktest::ProgramDirFixture;

namespace {

// Thrown in place of ending the process at once.
struct EndedAtOnce {};

// A program directory whose windows throw EndedAtOnce where the program
// would end at once.
class EndCaughtFixture : public ProgramDirFixture {
public:
    EndCaughtFixture()
    {
        SetEndAtOnce([] { throw EndedAtOnce{}; });
    }
};

const QByteArray kAliceKey = "-----BEGIN BOX SECRET KEY-----\nalice\n-----END BOX SECRET KEY-----\n";
const QByteArray kBox1 = "alice/bob\r\n";

desk::SecretBytes Secret(const char* text)
{
    return desk::SecretBytes::FromUtf8(text, std::strlen(text));
}

QStringList KeyDirNames(const ProgramDirFixture& fixture)
{
    return QDir(fixture.Path(".UserKeys"))
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool StoredEncryptKeys(const ProgramDirFixture& fixture)
{
    QSettings stored(fixture.Path("sealdesk.ini"), QSettings::IniFormat);
    return stored.value("TForm1/EncryptKeys1.Checked").toBool();
}

// A plain key directory: a read-only key file and the first key box file;
// "Encrypt Keys" stored as given.
void WritePlainKeys(const ProgramDirFixture& fixture, bool encryptKeys)
{
    fixture.WriteFile(".UserKeys/alice", kAliceKey);
    ::chmod(QFile::encodeName(fixture.Path(".UserKeys/alice")).constData(), 0400);
    fixture.WriteFile(".UserKeys/UserPeer1.txt", kBox1);
    fixture.WriteFile("sealdesk.ini", encryptKeys ? "[TForm1]\nEncryptKeys1.Checked=true\n"
                                                  : "[TForm1]\nEncryptKeys1.Checked=false\n");
}

// The same directory sealed under password by a run that ended normally.
void WriteSealedKeys(const ProgramDirFixture& fixture, const char* password)
{
    WritePlainKeys(fixture, true);
    desk::KeyArchive archive(fixture.Path(".UserKeys"));
    QVERIFY(desk::SealKeyDirectory(archive, Secret(password)).isEmpty());
}

// The same, sealed by another program beside a file that is no key: the
// unsealing skips it and says so.
void WriteSealedKeysWithANonKey(const ProgramDirFixture& fixture, const char* password)
{
    WritePlainKeys(fixture, true);
    fixture.WriteFile(".UserKeys/.note", "no key");
    const QString dir = fixture.Path(".UserKeys/");
    const QStringList files{dir + "alice", dir + "UserPeer1.txt", dir + ".note"};
    const desk::SecretBytes zip = desk::BuildKeyZip(files, dir + "made.zip");
    QFile made(dir + "made.zip");
    QVERIFY(made.open(QIODevice::WriteOnly));
    QCOMPARE(made.write(reinterpret_cast<const char*>(zip.data()), qint64(zip.size())), qint64(zip.size()));
    made.close();
    desk::EncryptArchiveFile(Secret(password), made.fileName(), dir + "archive.asc");
    for (const QString& file : files + QStringList{made.fileName()})
        QVERIFY(QFile::remove(file));
}

// Calls back when a message box of the toolkit's (an error report) is
// shown, while it is shown.
class ReportShown : public QObject {
public:
    explicit ReportShown(std::function<void(const QString&)> shown) : shown_(std::move(shown))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* report = qobject_cast<QMessageBox*>(watched)) shown_(report->text());
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(const QString&)> shown_;
};

bool OpensWith(const ProgramDirFixture& fixture, const char* password)
{
    desk::KeyArchive archive(fixture.Path(".UserKeys"));
    QFile::copy(archive.AscPath(), archive.AscPath() + ".copy");
    const bool opens = desk::DecryptArchiveFile(Secret(password), archive.AscPath(), archive.ZipPath()) ==
                       desk::Decrypted::Done;
    QFile::remove(archive.ZipPath());
    QFile::remove(archive.AscPath() + ".copy");
    return opens;
}

// The first activation, run directly: true when it ended the program.
bool ActivateEndsAtOnce(ProgramDirFixture& fixture)
{
    try {
        fixture.Main().FormActivate();
    } catch (const EndedAtOnce&) {
        return true;
    }
    return false;
}

QString LastBoxText(const ProgramDirFixture& fixture)
{
    return desktest::Child<QLabel>(fixture.Box(), "CentralMsgBxLabel")->text();
}

} // namespace

class KeyArchiveWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void uncleanEndUnchecksStoresAndEndsAtOnce();
    void cancelAtTheStartPromptEndsAtOnceStillSealed();
    void sessionEndAtAStartUpPromptEndsAtOnceStillSealed_data();
    void sessionEndAtAStartUpPromptEndsAtOnceStillSealed();
    void sessionEndWhileAnUnsealingReportWaitsSealsTheKeysAgain_data();
    void sessionEndWhileAnUnsealingReportWaitsSealsTheKeysAgain();
    void wrongThenRightPasswordThenTheCloseResealsWithoutAsking();
    void checkedInAPlainRunTheCloseAsksUntilAPasswordIsGiven();
    void uncheckedAndCheckedAgainTheCloseAsksForANewPassword();
    void cancelAtTheClosePromptUnchecksAndKeepsTheKeysPlain();

private:
    std::unique_ptr<ModalAnswerer> answerer_;
};

void KeyArchiveWindowTest::init()
{
    // Each test scripts the message box; any other window is noted here (and
    // fails the test).
    answerer_ = std::make_unique<ModalAnswerer>();
}

void KeyArchiveWindowTest::cleanup()
{
    QCOMPARE(answerer_->dialogs, QStringList());
    QCOMPARE(answerer_->messages, QStringList());
    // Every scripted answer was used.
    QVERIFY(answerer_->answers.empty());
    QVERIFY(answerer_->typed.empty());
    answerer_.reset();
}

void KeyArchiveWindowTest::uncleanEndUnchecksStoresAndEndsAtOnce()
{
    EndCaughtFixture fixture;
    WritePlainKeys(fixture, true);
    fixture.WriteFile("MessageOut.txt", "plain message");
    fixture.Start();
    answerer_->answers = {Press::First};
    QVERIFY(ActivateEndsAtOnce(fixture));
    QCOMPARE(LastBoxText(fixture), QStringLiteral("There is an indication that the program did not\n"
                                                  "terminate correctly from the previous session.\n"
                                                  "'Encrypt Keys' will be unchecked and must be\n"
                                                  "re-checked again upon restart."));
    QVERIFY(!StoredEncryptKeys(fixture));
    // Nothing else ran: no key box loaded, nothing scrubbed.
    QVERIFY(fixture.MainChild<QPlainTextEdit>("MemoUserPeer1")->toPlainText().isEmpty());
    QCOMPARE(fixture.ReadFile("MessageOut.txt"), QByteArray("plain message"));
    QCOMPARE(fixture.ReadFile(".UserKeys/alice"), kAliceKey);

    // The next start is plain: no prompt, the key boxes loaded.
    fixture.Restart();
    QVERIFY(!fixture.MainChild<QAction>("EncryptKeys1")->isChecked());
    fixture.ShowAndActivate();
    QCOMPARE(fixture.MainChild<QPlainTextEdit>("MemoUserPeer1")->toPlainText(), QStringLiteral("alice/bob"));
}

void KeyArchiveWindowTest::cancelAtTheStartPromptEndsAtOnceStillSealed()
{
    EndCaughtFixture fixture;
    WriteSealedKeys(fixture, "pw");
    const QByteArray sealed = fixture.ReadFile(".UserKeys/archive.asc");
    fixture.Start();
    answerer_->answers = {Press::Second};
    answerer_->typed = {QStringLiteral("pw")};
    QVERIFY(ActivateEndsAtOnce(fixture));
    QCOMPARE(LastBoxText(fixture), QStringLiteral("Enter password or Cancel."));
    QCOMPARE(KeyDirNames(fixture), QStringList{"archive.asc"});
    QCOMPARE(fixture.ReadFile(".UserKeys/archive.asc"), sealed);
    QVERIFY(StoredEncryptKeys(fixture));
}

void KeyArchiveWindowTest::sessionEndAtAStartUpPromptEndsAtOnceStillSealed_data()
{
    // The showing at which the session ends, and the prompts before it.
    QTest::addColumn<int>("showing");
    QTest::newRow("at \"Enter password or Cancel.\"") << 1;
    QTest::newRow("at \"Invalid password!\"") << 2;
}

void KeyArchiveWindowTest::sessionEndAtAStartUpPromptEndsAtOnceStillSealed()
{
    QFETCH(int, showing);
    ProgramDirFixture fixture;
    // The session's end ends the run at once; here that is noted, and the
    // prompt is then left as a cancelled one leaves it.
    int ends = 0;
    int endsBySession = 0;
    fixture.SetEndAtOnce([&] {
        if (++ends > endsBySession) throw EndedAtOnce{};
    });
    WriteSealedKeys(fixture, "pw");
    fixture.WriteFile("MessageOut.txt", "plain message");
    const QByteArray settings = fixture.ReadFile("sealdesk.ini");
    const QByteArray sealed = fixture.ReadFile(".UserKeys/archive.asc");
    fixture.Start();
    QSignalSpy ended(&fixture.Main(), &desk::MainWindow::sessionEnded);

    answerer_->typed = {QStringLiteral("wrong")};
    answerer_->answers = {showing == 1 ? Press::Second : Press::First, Press::Second};
    if (showing == 1) answerer_->answers.pop_back();
    answerer_->whileShown = [&] {
        if (answerer_->shown.size() != showing) return;
        ++endsBySession;
        fixture.Main().EndSession();
        QCOMPARE(ends, 1);
    };
    QVERIFY(ActivateEndsAtOnce(fixture));
    QCOMPARE(endsBySession, 1);
    QCOMPARE(ended.count(), 0);
    // No close ran inside the prompt: nothing stored, unchecked, sealed
    // or scrubbed; the next start asks again.
    QCOMPARE(fixture.ReadFile("sealdesk.ini"), settings);
    QVERIFY(StoredEncryptKeys(fixture));
    QCOMPARE(KeyDirNames(fixture), QStringList{"archive.asc"});
    QCOMPARE(fixture.ReadFile(".UserKeys/archive.asc"), sealed);
    QCOMPARE(fixture.ReadFile("MessageOut.txt"), QByteArray("plain message"));
    answerer_->typed.clear();
}

void KeyArchiveWindowTest::sessionEndWhileAnUnsealingReportWaitsSealsTheKeysAgain_data()
{
    QTest::addColumn<bool>("atCleanUpFailure");
    QTest::newRow("at the skipped entries notice") << false;
    QTest::newRow("at the clean-up failure report") << true;
}

void KeyArchiveWindowTest::sessionEndWhileAnUnsealingReportWaitsSealsTheKeysAgain()
{
    // The password is accepted, the keys are back on disk and archive.asc
    // is gone; the session ends while a report of the unsealing waits.
    QFETCH(bool, atCleanUpFailure);
    ProgramDirFixture fixture;
    bool endedAtOnce = false;
    fixture.SetEndAtOnce([&] { endedAtOnce = true; });
    WriteSealedKeysWithANonKey(fixture, "pw");
    fixture.WriteFile("MessageOut.txt", "plain message");
    fixture.Start();
    QSignalSpy ended(&fixture.Main(), &desk::MainWindow::sessionEnded);

    QStringList keysWhenEnded;
    desk::RunStage stageWhenEnded = desk::RunStage::NotActivated;
    const auto endSession = [&] {
        keysWhenEnded = KeyDirNames(fixture);
        stageWhenEnded = fixture.Main().Stage();
        fixture.Main().EndSession();
    };
    // The plain ZIP cannot be removed once: its failure is reported.
    bool zipFailed = false;
    if (atCleanUpFailure)
        desk::durable::detail::SetFaultHook([&](desk::durable::Step step, const QString& path) {
            if (zipFailed || step != desk::durable::Step::Scrub ||
                !path.endsWith(QLatin1String("archive.zip")))
                return 0;
            zipFailed = true;
            return EIO;
        });
    ReportShown reportShown([&](const QString& text) {
        if (atCleanUpFailure && ended.isEmpty() && text.contains(QLatin1String("archive.zip"))) endSession();
    });
    answerer_->typed = {QStringLiteral("pw")};
    answerer_->answers = {Press::First, Press::First};
    answerer_->whileShown = [&] {
        if (!atCleanUpFailure && answerer_->shown.size() == 2) endSession();
    };
    fixture.Main().show();
    fixture.Main().FormActivate();
    desk::durable::detail::SetFaultHook({});

    QVERIFY(!endedAtOnce);
    QCOMPARE(ended.count(), 1);
    QCOMPARE(stageWhenEnded, desk::RunStage::KeysRestored);
    QVERIFY(keysWhenEnded.contains(QStringLiteral("alice")));
    QVERIFY(!keysWhenEnded.contains(QStringLiteral("archive.asc")));
    QCOMPARE(answerer_->shown.size(), 2);
    QCOMPARE(answerer_->shown[1],
             desk::kSkippedEntriesNotice.arg(fixture.Path(".UserKeys/.note")).replace(u'\r', u'\n'));
    if (atCleanUpFailure) {
        QCOMPARE(answerer_->messages.size(), 1);
        QVERIFY(answerer_->messages[0].contains(fixture.Path(".UserKeys/archive.zip")));
        answerer_->messages.clear();
    }
    // The close ran: sealed again under the start's password, "Encrypt
    // Keys" still checked and stored, the work files scrubbed; no key box
    // was loaded after it.
    QCOMPARE(fixture.Main().Stage(), desk::RunStage::Closed);
    QCOMPARE(KeyDirNames(fixture), QStringList{"archive.asc"});
    QVERIFY(OpensWith(fixture, "pw"));
    QVERIFY(StoredEncryptKeys(fixture));
    QCOMPARE(fixture.ReadFile("MessageOut.txt"), QByteArray());
    QVERIFY(fixture.MainChild<QPlainTextEdit>("MemoUserPeer1")->toPlainText().isEmpty());

    // The next start asks for the password and gets every key back.
    fixture.Restart();
    answerer_->whileShown = {};
    answerer_->shown.clear();
    answerer_->typed = {QStringLiteral("pw")};
    answerer_->answers = {Press::First};
    fixture.ShowAndActivate();
    QCOMPARE(answerer_->shown, QStringList{QStringLiteral("Enter password or Cancel.")});
    QCOMPARE(KeyDirNames(fixture), (QStringList{"UserPeer1.txt", "alice"}));
    QCOMPARE(fixture.ReadFile(".UserKeys/alice"), kAliceKey);
    QCOMPARE(fixture.MainChild<QPlainTextEdit>("MemoUserPeer1")->toPlainText(), QStringLiteral("alice/bob"));
}

void KeyArchiveWindowTest::wrongThenRightPasswordThenTheCloseResealsWithoutAsking()
{
    EndCaughtFixture fixture;
    WriteSealedKeys(fixture, "right");
    fixture.Start();
    // The wrong password, Retry at "Invalid password!", the right one.
    answerer_->answers = {Press::First, Press::First, Press::First};
    answerer_->typed = {QStringLiteral("wrong"), QStringLiteral("right")};
    fixture.ShowAndActivate();
    QCOMPARE(fixture.MainChild<QPlainTextEdit>("MemoUserPeer1")->toPlainText(), QStringLiteral("alice/bob"));
    QCOMPARE(KeyDirNames(fixture), (QStringList{"UserPeer1.txt", "alice"}));
    QCOMPARE(fixture.ReadFile(".UserKeys/alice"), kAliceKey);
    QVERIFY(fixture.MainChild<QAction>("EncryptKeys1")->isChecked());

    // The close seals again under the start's password, asking nothing.
    QVERIFY(fixture.Close());
    QCOMPARE(KeyDirNames(fixture), QStringList{"archive.asc"});
    QVERIFY(StoredEncryptKeys(fixture));
    QVERIFY(OpensWith(fixture, "right"));
}

void KeyArchiveWindowTest::checkedInAPlainRunTheCloseAsksUntilAPasswordIsGiven()
{
    EndCaughtFixture fixture;
    WritePlainKeys(fixture, false);
    fixture.Start();
    fixture.ShowAndActivate();
    fixture.MainChild<QAction>("EncryptKeys1")->trigger();
    QVERIFY(fixture.MainChild<QAction>("EncryptKeys1")->isChecked());
    // The field was left revealed by an earlier showing: the close masks it.
    desktest::Child<QCheckBox>(fixture.Box(), "Show1")->setChecked(true);

    // A blank password is asked again; the one given is asked a second
    // time to confirm it, a slip there starts over.
    answerer_->answers = {Press::First, Press::First, Press::First, Press::First, Press::First, Press::First};
    answerer_->typed = {QStringLiteral("   "), QStringLiteral("new password"), QStringLiteral("new pasword"),
                        QStringLiteral("new password"), QStringLiteral("new password")};
    QVERIFY(fixture.Close());
    QCOMPARE(LastBoxText(fixture), QStringLiteral("Enter the password again to confirm it or Cancel."));
    QVERIFY(answerer_->typed.empty());
    QVERIFY(!desktest::Child<QCheckBox>(fixture.Box(), "Show1")->isChecked());
    QCOMPARE(desktest::Child<QLineEdit>(fixture.Box(), "MsgBxMaskEdit1")->echoMode(), QLineEdit::Password);
    QCOMPARE(KeyDirNames(fixture), QStringList{"archive.asc"});
    QVERIFY(StoredEncryptKeys(fixture));
    QVERIFY(OpensWith(fixture, "new password"));
}

void KeyArchiveWindowTest::uncheckedAndCheckedAgainTheCloseAsksForANewPassword()
{
    EndCaughtFixture fixture;
    WriteSealedKeys(fixture, "first");
    fixture.Start();
    answerer_->answers = {Press::First};
    answerer_->typed = {QStringLiteral("first")};
    fixture.ShowAndActivate();
    auto* encryptKeys = fixture.MainChild<QAction>("EncryptKeys1");
    encryptKeys->trigger();
    QVERIFY(!encryptKeys->isChecked());
    encryptKeys->trigger();
    QVERIFY(encryptKeys->isChecked());

    answerer_->answers = {Press::First, Press::First};
    answerer_->typed = {QStringLiteral("second"), QStringLiteral("second")};
    QVERIFY(fixture.Close());
    QCOMPARE(LastBoxText(fixture), QStringLiteral("Enter the password again to confirm it or Cancel."));
    QVERIFY(OpensWith(fixture, "second"));
    QVERIFY(!OpensWith(fixture, "first"));
}

void KeyArchiveWindowTest::cancelAtTheClosePromptUnchecksAndKeepsTheKeysPlain()
{
    EndCaughtFixture fixture;
    WritePlainKeys(fixture, false);
    fixture.Start();
    fixture.ShowAndActivate();
    fixture.MainChild<QAction>("EncryptKeys1")->trigger();

    // Cancel at the prompt, then the notice.
    answerer_->answers = {Press::Second, Press::First};
    answerer_->typed = {QStringLiteral("typed")};
    QVERIFY(fixture.Close());
    QCOMPARE(LastBoxText(fixture), QStringLiteral("Keys not encrypted! 'Encrypt Keys' has been unchecked!"));
    QVERIFY(!fixture.MainChild<QAction>("EncryptKeys1")->isChecked());
    QVERIFY(!StoredEncryptKeys(fixture));
    // The key box files the close wrote, beside the key.
    QCOMPARE(KeyDirNames(fixture), (QStringList{"UserPeer1.txt", "UserPeer2.txt", "UserPeer3.txt",
                                                "UserPeer4.txt", "UserPeer5.txt", "alice"}));
    QCOMPARE(fixture.ReadFile(".UserKeys/alice"), kAliceKey);
}

QTEST_MAIN(KeyArchiveWindowTest)
#include "KeyArchiveWindowTest.moc"
