// The key directory's start-up and close steps through the scripted UI
// seam: the unclean-end check, the password prompt loop, the close-time
// sealing with the remembered or a new password, the blank-password loop
// and the cancelled prompts; and the moment the keys count as restored.
#include "flows/KeyDirectorySteps.h"
#include "archive/KeyDirectorySeal.h"
#include "flows/FlowTexts.h"

#include "base/DeskError.h"
#include "base/DurableFiles.h"
#include "base/SecretBytes.h"

#include "ArchiveTestSupport.h"
#include "ScriptedFlowUi.h"

#include <QFile>

#include <cerrno>
#include <deque>

namespace {

using namespace desk;
using namespace archivetest;
using desktest::ScriptedFlowUi;
using Steps = KeyDirectorySteps;

// The prompts show the usual captions, OK and Cancel.
const QString kStartPrompt = QStringLiteral("password:") + kStartPasswordPrompt;
const QString kClosePrompt = QStringLiteral("password:") + kClosePasswordPrompt;
const QString kConfirmPrompt = QStringLiteral("password:") + kConfirmPasswordPrompt;
// A new password at the close: asked, then asked again to confirm it.
const QStringList kNewPasswordPrompts{"mask-password", kClosePrompt, "mask-password", kConfirmPrompt};
// Built with Showing rather than by joining strings, because this question has captions of its
// own, Retry and Cancel, and the comparison is to cover them together with the text.
const QString kInvalidPassword =
    ScriptedFlowUi::Showing(QStringLiteral("ask"), kInvalidPasswordQuestion, {kRetryCaption, kCancelCaption});

// Each test starts with three plain keys and no archive in keyDir_. Tests that need a sealed start
// call SealWith first, or write an archive.asc of their own.
class KeyDirectoryStepsTest : public KeyDirTest {
protected:
    void SetUp() override
    {
        KeyDirTest::SetUp();
        keys_ = WriteKeySet(3);
    }
    // Seals through a KeyArchive that ends with this function, so the Steps object built
    // afterwards knows neither the archive nor its password. A failing ASSERT in here leaves only
    // this helper; the calling test runs on.
    void SealWith(const QByteArray& password)
    {
        KeyArchive archive(keyDir_);
        ASSERT_TRUE(SealKeyDirectory(archive, Secret(password)).isEmpty());
    }
    // The directory is sealed under password: a fresh run opens it.
    void ExpectSealedUnder(const QByteArray& password)
    {
        // Checked before unsealing, because unsealing brings the keys back and removes the
        // archive. The helper therefore leaves the directory plain again.
        EXPECT_EQ(Names(keyDir_), QStringList{"archive.asc"});
        KeyArchive archive(keyDir_);
        EXPECT_EQ(UnsealKeyDirectory(archive, Secret(password)).decrypted, Decrypted::Done);
        ExpectKeys(keys_);
    }

    // File name to content, as written in SetUp. QMap hands out its keys sorted, so keys_.keys()
    // can be compared directly with the directory's names.
    QMap<QString, QByteArray> keys_;
    ScriptedFlowUi ui_;
};

TEST_F(KeyDirectoryStepsTest, CheckedWithoutArchiveIsAnUncleanEnd)
{
    // The keys lie plain and no archive.asc exists, although the flag passed below says they
    // should be encrypted. That combination is what counts as an unclean end.
    Steps steps(ui_);
    EXPECT_EQ(steps.AtStartUp(true), Steps::StartUp::UncheckSaveAndEndAtOnce);
    // The notice alone, no captions set before it, each "\r" a line break.
    EXPECT_EQ(ui_.log, QStringList{QStringLiteral("notice:") + kUncleanEndNotice});
    EXPECT_EQ(kUncleanEndNotice.count(QLatin1Char('\r')), 3);
    ExpectKeys(keys_);
}

TEST_F(KeyDirectoryStepsTest, UncheckedStartAsksNothing)
{
    // An archive is present, so the silence below comes from the false flag and not from a lack of
    // anything to open.
    SealWith("pw");
    Steps steps(ui_);
    EXPECT_EQ(steps.AtStartUp(false), Steps::StartUp::Continue);
    EXPECT_TRUE(ui_.log.isEmpty());
    EXPECT_EQ(Names(keyDir_), QStringList{"archive.asc"});
}

TEST_F(KeyDirectoryStepsTest, CancelAtThePromptEndsAtOnceAndStaysSealed)
{
    SealWith("pw");
    const QByteArray sealed = ReadBytes(KeyPath("archive.asc"));
    // The right password is typed and then cancelled: the answer decides, not the text in the
    // prompt.
    ui_.passwords = {QStringLiteral("pw")};
    ui_.answers = {FlowUi::Answer::Other};
    Steps steps(ui_);
    EXPECT_EQ(steps.AtStartUp(true), Steps::StartUp::EndAtOnce);
    EXPECT_EQ(ui_.log, (QStringList{kStartPrompt}));
    EXPECT_FALSE(steps.RemembersPassword());
    EXPECT_EQ(Names(keyDir_), QStringList{"archive.asc"});
    // Compared byte for byte, so an archive that was opened and sealed again under the same name
    // would not pass as untouched merely by existing.
    EXPECT_EQ(ReadBytes(KeyPath("archive.asc")), sealed);
}

TEST_F(KeyDirectoryStepsTest, WrongThenRightPasswordUnsealsAndTheCloseResealsWithoutAsking)
{
    // The spaces are part of the password. "right" has to be refused and "  right  " accepted,
    // which fails as soon as either side trims what was typed.
    SealWith("  right  ");
    ui_.passwords = {QStringLiteral("right"), QStringLiteral("  right  ")};
    // In order: OK at the first prompt, Retry at the invalid-password question, OK at the second
    // prompt. First means whichever button comes first in the dialog shown.
    ui_.answers = {FlowUi::Answer::First, FlowUi::Answer::First, FlowUi::Answer::First};
    Steps steps(ui_);
    EXPECT_EQ(steps.AtStartUp(true), Steps::StartUp::Continue);
    EXPECT_EQ(ui_.log, (QStringList{kStartPrompt, kInvalidPassword, kStartPrompt}));
    ExpectKeys(keys_);
    EXPECT_EQ(Names(keyDir_), keys_.keys());
    EXPECT_TRUE(steps.RemembersPassword());

    // Emptied so that the check after AtClose speaks of the close alone.
    ui_.log.clear();
    // No passwords or answers are left in the script. The close can only seal with the password
    // remembered from the start.
    EXPECT_EQ(steps.AtClose(true), Steps::Close::Done);
    EXPECT_TRUE(ui_.log.isEmpty());
    ExpectSealedUnder("  right  ");
}

TEST_F(KeyDirectoryStepsTest, WrongPasswordThenCancelEndsAtOnce)
{
    SealWith("pw");
    ui_.passwords = {QStringLiteral("nope")};
    // First is OK at the prompt, Other is Cancel at the question that follows the wrong password,
    // so no second prompt comes up.
    ui_.answers = {FlowUi::Answer::First, FlowUi::Answer::Other};
    Steps steps(ui_);
    EXPECT_EQ(steps.AtStartUp(true), Steps::StartUp::EndAtOnce);
    EXPECT_FALSE(steps.RemembersPassword());
    EXPECT_EQ(Names(keyDir_), QStringList{"archive.asc"});
}

TEST_F(KeyDirectoryStepsTest, DamagedArchiveIsReportedAndTheRunEndsSealed)
{
    // The password is the right one; what fails is the content, since pattern bytes stand where
    // the ZIP should be. This has to end in an error report and not in the question about an
    // invalid password.
    const QByteArray damaged = OracleEncrypt("pw", Pattern(1, 300));
    WriteBytes(KeyPath("archive.asc"), damaged);
    ui_.passwords = {QStringLiteral("pw")};
    ui_.answers = {FlowUi::Answer::First};
    Steps steps(ui_);
    EXPECT_EQ(steps.AtStartUp(true), Steps::StartUp::EndAtOnce);
    // ASSERT and not EXPECT, because the next lines read the second entry. The two entries are the
    // prompt and the error.
    ASSERT_EQ(ui_.log.size(), 2);
    EXPECT_TRUE(ui_.log[1].startsWith(QLatin1String("error:"))) << ui_.log[1].toStdString();
    EXPECT_TRUE(ui_.log[1].contains(KeyPath("archive.asc")));
    // The damaged file stays exactly as it was, so nothing that might still be recovered from it
    // is lost by the attempt.
    EXPECT_EQ(ReadBytes(KeyPath("archive.asc")), damaged);
    EXPECT_FALSE(steps.RemembersPassword());
}

TEST_F(KeyDirectoryStepsTest, EntriesThatAreNoKeysAreToldOnceAndTheKeysComeBack)
{
    // Sealed elsewhere beside a leftover archive.asc and a hidden file.
    QList<ZipEntry> entries;
    // The plain files are removed while their contents go into the ZIP entries, so keys found
    // later can only have come out of the archive.
    for (auto it = keys_.cbegin(); it != keys_.cend(); ++it) {
        entries.append({QStringLiteral("/x/.UserKeys/") + it.key(), it.value(), 8, 3, 0100400});
        ASSERT_TRUE(QFile::remove(KeyPath(it.key())));
    }
    // Placed between the first and the second key, so that skipping an entry must not stop the
    // keys behind it from being restored.
    entries.insert(1, {QStringLiteral("/x/.UserKeys/archive.asc"), "an older archive", 0, 3, 0100600});
    entries.append({QStringLiteral("/x/.UserKeys/.hidden"), "hidden", 0, 3, 0100600});
    WriteBytes(KeyPath("archive.asc"), OracleEncrypt("pw", PythonWriteZip(entries)));

    ui_.passwords = {QStringLiteral("pw")};
    ui_.answers = {FlowUi::Answer::First};
    Steps steps(ui_);
    EXPECT_EQ(steps.AtStartUp(true), Steps::StartUp::Continue);
    // Both skipped names stand in one notice, in the order of the archive and separated by "\r".
    // One notice per entry would make this list longer.
    EXPECT_EQ(ui_.Shown(), (QStringList{kStartPasswordPrompt,
                                        kSkippedEntriesNotice.arg(QStringLiteral("/x/.UserKeys/archive.asc\r"
                                                                                 "/x/.UserKeys/.hidden"))}));
    ExpectKeys(keys_);
    // Neither skipped entry has become a file, and the opened archive.asc is gone as well.
    EXPECT_EQ(Names(keyDir_), QStringList(keys_.keys()));
}

TEST_F(KeyDirectoryStepsTest, KeysRestoredIsCalledBeforeAnyReportOfTheUnsealing)
{
    // An entry that is no key, and the plain ZIP that cannot be removed
    // once: both are told after the keys are back.
    QList<ZipEntry> entries;
    for (auto it = keys_.cbegin(); it != keys_.cend(); ++it) {
        entries.append({QStringLiteral("/x/.UserKeys/") + it.key(), it.value(), 8, 3, 0100400});
        ASSERT_TRUE(QFile::remove(KeyPath(it.key())));
    }
    entries.append({QStringLiteral("/x/.UserKeys/.hidden"), "hidden", 0, 3, 0100600});
    WriteBytes(KeyPath("archive.asc"), OracleEncrypt("pw", PythonWriteZip(entries)));
    // Lets the fault strike once only; a later attempt to scrub the same file goes through.
    bool failed = false;
    // The hook returns 0 to let a step proceed and an errno value to make it fail. Here the first
    // Scrub of archive.zip gets EIO and everything else passes.
    durable::detail::SetFaultHook([&](durable::Step step, const QString& path) {
        if (step != durable::Step::Scrub || !path.endsWith(QLatin1String("archive.zip")) || failed) return 0;
        failed = true;
        return EIO;
    });

    ui_.passwords = {QStringLiteral("pw")};
    ui_.answers = {FlowUi::Answer::First};
    Steps steps(ui_);
    int calls = 0;
    const Steps::StartUp result = steps.AtStartUp(true, [&] {
        ++calls;
        // Writing into the same log as the prompts and notices records when the callback ran
        // relative to them.
        ui_.log << QStringLiteral("keys-restored");
        // Called with the keys on disk and the archive gone.
        ExpectKeys(keys_);
        EXPECT_FALSE(Exists(KeyPath("archive.asc")));
    });
    // The hook refers to a local variable and stays installed until replaced. It is cleared before
    // the ASSERT below, which could leave the test early and let later tests run into it.
    durable::detail::SetFaultHook({});

    // The plain ZIP that could not be removed is reported but does not end the run, since the keys
    // themselves are back.
    EXPECT_EQ(result, Steps::StartUp::Continue);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(ui_.log.size(), 4) << ui_.log.join(u'\n').toStdString();
    // The callback's entry comes directly after the prompt; the error and the notice at indexes 2
    // and 3 follow it.
    EXPECT_EQ(ui_.log.mid(0, 2), (QStringList{kStartPrompt, "keys-restored"}));
    EXPECT_TRUE(ui_.log[2].startsWith(QLatin1String("error:"))) << ui_.log[2].toStdString();
    EXPECT_TRUE(ui_.log[2].contains(KeyPath("archive.zip"))) << ui_.log[2].toStdString();
    EXPECT_EQ(ui_.log[3],
              QStringLiteral("notice:") + kSkippedEntriesNotice.arg(QStringLiteral("/x/.UserKeys/.hidden")));
}

TEST_F(KeyDirectoryStepsTest, KeysRestoredIsNotCalledWhenNoKeyIsRestored)
{
    // sealed says whether archive.asc is in place when the case starts, encryptKeys is the flag
    // handed to AtStartUp, and the last two members are the script for the prompts.
    struct Case {
        const char* name;
        bool sealed;
        bool encryptKeys;
        QStringList passwords;
        std::deque<FlowUi::Answer> answers;
    };
    const Case cases[] = {
        {"unchecked", true, false, {}, {}},
        {"unclean end", false, true, {}, {}},
        {"cancel at the prompt", true, true, {"pw"}, {FlowUi::Answer::Other}},
        {"wrong password, then cancel", true, true, {"nope"}, {FlowUi::Answer::First, FlowUi::Answer::Other}},
    };
    // One archive serves all cases, which works only because none of them may open or change it.
    // The comparison at the end of each pass checks that.
    SealWith("pw");
    const QByteArray sealed = ReadBytes(KeyPath("archive.asc"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.sealed) {
            // Moved out of the key directory and not deleted, so that the same bytes can be put
            // back for the next case.
            ASSERT_TRUE(QFile::rename(KeyPath("archive.asc"), Dir() + "elsewhere.asc"));
        }
        ScriptedFlowUi ui;
        ui.passwords.assign(c.passwords.begin(), c.passwords.end());
        ui.answers = c.answers;
        Steps steps(ui);
        int calls = 0;
        steps.AtStartUp(c.encryptKeys, [&] { ++calls; });
        EXPECT_EQ(calls, 0);
        // An empty queue shows that the case went through all its scripted dialogs. Otherwise a
        // start that ended too early would also give zero calls.
        EXPECT_TRUE(ui.answers.empty());
        if (!c.sealed) {
            ASSERT_TRUE(QFile::rename(Dir() + "elsewhere.asc", KeyPath("archive.asc")));
        }
        EXPECT_EQ(ReadBytes(KeyPath("archive.asc")), sealed);
    }
    // A damaged archive restores nothing either.
    WriteBytes(KeyPath("archive.asc"), OracleEncrypt("pw", Pattern(1, 300)));
    ui_.passwords = {QStringLiteral("pw")};
    ui_.answers = {FlowUi::Answer::First};
    Steps steps(ui_);
    int calls = 0;
    EXPECT_EQ(steps.AtStartUp(true, [&] { ++calls; }), Steps::StartUp::EndAtOnce);
    EXPECT_EQ(calls, 0);
}

TEST_F(KeyDirectoryStepsTest, CheckedInAPlainRunTheCloseAsksUntilAPasswordIsGiven)
{
    Steps steps(ui_);
    EXPECT_EQ(steps.AtStartUp(false), Steps::StartUp::Continue);
    // Two blank entries, one of spaces and one of mixed white space, then the password for the
    // prompt and again for its confirmation: four prompts, hence four answers.
    ui_.passwords = {QStringLiteral("   "), QStringLiteral("\t \r"), QStringLiteral("secret"),
                     QStringLiteral("secret")};
    ui_.answers = {FlowUi::Answer::First, FlowUi::Answer::First, FlowUi::Answer::First,
                   FlowUi::Answer::First};
    EXPECT_EQ(steps.AtClose(true), Steps::Close::Done);
    const QStringList prompt{QStringLiteral("mask-password"), kClosePrompt};
    // A blank one is not confirmed; the first given one is.
    EXPECT_EQ(ui_.log, prompt + prompt + kNewPasswordPrompts);
    ExpectSealedUnder("secret");
}

TEST_F(KeyDirectoryStepsTest, TogglingForgetsThePasswordSoTheCloseAsksForANewOne)
{
    SealWith("first");
    ui_.passwords = {QStringLiteral("first")};
    ui_.answers = {FlowUi::Answer::First};
    Steps steps(ui_);
    ASSERT_EQ(steps.AtStartUp(true), Steps::StartUp::Continue);
    steps.ForgetPassword(); // unchecked
    steps.ForgetPassword(); // and checked again
    EXPECT_FALSE(steps.RemembersPassword());
    ui_.log.clear();
    // Given twice, for the prompt and its confirmation. Had "first" still been remembered, neither
    // would be asked for and the log would stay empty.
    ui_.passwords = {QStringLiteral("second"), QStringLiteral("second")};
    ui_.answers = {FlowUi::Answer::First, FlowUi::Answer::First};
    EXPECT_EQ(steps.AtClose(true), Steps::Close::Done);
    EXPECT_EQ(ui_.log, kNewPasswordPrompts);
    ExpectSealedUnder("second");
}

TEST_F(KeyDirectoryStepsTest, CancelAtTheCloseUnchecksAndKeepsTheKeysPlain)
{
    Steps steps(ui_);
    ui_.passwords = {QStringLiteral("typed")};
    ui_.answers = {FlowUi::Answer::Other};
    // Uncheck tells the caller to turn the option off. The keys stay plain, and a setting left on
    // would make the next start look like an unclean end.
    EXPECT_EQ(steps.AtClose(true), Steps::Close::Uncheck);
    // Cancel at the first prompt goes straight to the notice; the confirming prompt is not shown.
    EXPECT_EQ(ui_.log,
              (QStringList{"mask-password", kClosePrompt, QStringLiteral("notice:") + kNotEncryptedNotice}));
    EXPECT_FALSE(steps.RemembersPassword());
    ExpectKeys(keys_);
    EXPECT_EQ(Names(keyDir_), keys_.keys());
}

TEST_F(KeyDirectoryStepsTest, TheCloseSealsOnlyUnderAPasswordTypedTheSameTwice)
{
    const QString differ = QStringLiteral("notice:") + kPasswordsDifferNotice;
    // A slip at either prompt is told and both are asked again; spaces
    // count, as they do in the key.
    struct Case {
        const char* name;
        QStringList passwords;
        QStringList log;
    };
    // A mismatch starts over from the first prompt: "secreg" and "secret" give the notice, then
    // "secret" twice seals, which makes four prompts. A blank at the confirmation counts as such a
    // mismatch, while a blank at the first prompt only repeats that prompt without a notice.
    const Case cases[] = {
        {"typed alike", {"secret", "secret"}, kNewPasswordPrompts},
        {"a slip, then alike",
         {"secreg", "secret", "secret", "secret"},
         kNewPasswordPrompts + QStringList{differ} + kNewPasswordPrompts},
        {"a trailing space",
         {"secret ", "secret", "secret", "secret"},
         kNewPasswordPrompts + QStringList{differ} + kNewPasswordPrompts},
        {"blank at the second prompt",
         {"secret", "", "secret", "secret"},
         kNewPasswordPrompts + QStringList{differ} + kNewPasswordPrompts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedFlowUi ui;
        // The mismatch notice comes between two pairs of prompts. It must not use up an answer
        // meant for the prompt after it.
        ui.noticesNeedNoAnswer = true;
        ui.passwords.assign(c.passwords.begin(), c.passwords.end());
        // One OK for each password typed, as each prompt takes one of both.
        ui.answers.assign(c.passwords.size(), FlowUi::Answer::First);
        Steps steps(ui);
        EXPECT_EQ(steps.AtClose(true), Steps::Close::Done);
        EXPECT_EQ(ui.log, c.log);
        EXPECT_TRUE(ui.answers.empty());
        // Opened again, so the next case starts plain.
        ExpectSealedUnder("secret");
    }
}

TEST_F(KeyDirectoryStepsTest, CancelAtTheConfirmingPromptUnchecksAndKeepsTheKeysPlain)
{
    // Also after a mismatch: Cancel at any prompt of the close is Cancel.
    for (const bool slipFirst : {false, true}) {
        SCOPED_TRACE(slipFirst ? "after a mismatch" : "at once");
        ScriptedFlowUi ui;
        ui.noticesNeedNoAnswer = true;
        Steps steps(ui);
        QStringList log;
        if (slipFirst) {
            ui.passwords = {QStringLiteral("one"), QStringLiteral("two")};
            ui.answers = {FlowUi::Answer::First, FlowUi::Answer::First};
            log = kNewPasswordPrompts + QStringList{QStringLiteral("notice:") + kPasswordsDifferNotice};
        }
        // Appended behind the mismatch, if there is one, so the longer script reads "one", "two",
        // "typed", "typed". The last two agree, so only the Cancel can keep the close from
        // sealing.
        ui.passwords.insert(ui.passwords.end(), {QStringLiteral("typed"), QStringLiteral("typed")});
        ui.answers.insert(ui.answers.end(), {FlowUi::Answer::First, FlowUi::Answer::Other});
        EXPECT_EQ(steps.AtClose(true), Steps::Close::Uncheck);
        EXPECT_EQ(ui.log,
                  log + kNewPasswordPrompts + QStringList{QStringLiteral("notice:") + kNotEncryptedNotice});
        EXPECT_FALSE(steps.RemembersPassword());
        ExpectKeys(keys_);
        EXPECT_EQ(Names(keyDir_), keys_.keys());
    }
}

TEST_F(KeyDirectoryStepsTest, UncheckedCloseDoesNothing)
{
    Steps steps(ui_);
    // The keys are plain and no password is remembered, yet with the option off there is neither a
    // prompt nor an archive.
    EXPECT_EQ(steps.AtClose(false), Steps::Close::Done);
    EXPECT_TRUE(ui_.log.isEmpty());
    EXPECT_EQ(Names(keyDir_), keys_.keys());
}

TEST_F(KeyDirectoryStepsTest, FailedSealingThrowsKeepsThePlainKeysAndThePassword)
{
    // An archive this run never opened is there: it is not replaced.
    WriteBytes(KeyPath("archive.asc"), "someone else's archive");
    Steps steps(ui_);
    ui_.passwords = {QStringLiteral("pw"), QStringLiteral("pw")};
    // Both prompts are answered with OK, so the failure comes from the sealing itself, after the
    // password has been accepted.
    ui_.answers = {FlowUi::Answer::First, FlowUi::Answer::First};
    EXPECT_THROW(steps.AtClose(true), DeskError);
    // A close tried again after the error can use the password already given.
    EXPECT_TRUE(steps.RemembersPassword());
    ExpectKeys(keys_);
    EXPECT_EQ(ReadBytes(KeyPath("archive.asc")), "someone else's archive");
}

} // namespace
