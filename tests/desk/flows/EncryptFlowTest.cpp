#include "flows/EncryptFlow.h"
#include "armour/ArmourLines.h"
#include "base/DeskError.h"
#include "base/ErrorTexts.h"
#include "base/FileSteps.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"
#include "flows/DecryptFlow.h"
#include "flows/FlowTexts.h"
#include "flows/StepProgress.h"
#include "flows/UndoCopy.h"
#include "keys/KeyLine.h"

#include "FlowsTestSupport.h"
#include "TwoProgramDirs.h"

#include <QFile>

#include <atomic>
#include <cerrno>

namespace {

using namespace desk;
using namespace flowstest;
using desktest::ScriptedFlowUi;

// These are button positions, not meanings. At the output question the first button is the file
// and the other the window, so kYes there picks a file and kCancel picks the window.
constexpr FlowUi::Answer kYes = FlowUi::Answer::First;
constexpr FlowUi::Answer kCancel = FlowUi::Answer::Other;

const QString kAskText = kEncryptQuestion.arg(kTheMessage, "alice", "bob");
const QString kAskFileText = kEncryptQuestion.arg(kTheSelectedFile, "alice", "bob");
// The confirmation asks with "Yes" and "Cancel", the output question with
// "File" and "Window".
const QString kAsk = ScriptedFlowUi::Showing(QStringLiteral("ask"), kAskText, {kYesCaption, kCancelCaption});
const QString kAskFile =
    ScriptedFlowUi::Showing(QStringLiteral("ask"), kAskFileText, {kYesCaption, kCancelCaption});
const QString kOutputQuestion =
    ScriptedFlowUi::Showing(QStringLiteral("ask"), kEncryptedOutputQuestion, {kFileCaption, kWindowCaption});
// The undo copy before each test's flow.
const QString kEarlierCopy = QStringLiteral("copy of an earlier clearing");
// The note above a message alice sealed for bob, opened by bob.
const QString kOpenedByBob = DecryptKeysLine("bob", "alice");

// A showing of a step's share done on the status panel.
QString ProgressEntry(const QString& caption, int percent)
{
    return QStringLiteral("progress:%1|%2").arg(caption).arg(percent);
}

// Fixture for the flow with A as the current program directory. Derived fixtures must call this
// SetUp before they write files into a_ or change ui_.
class EncryptFlowTest : public TwoProgramDirs {
protected:
    void SetUp() override
    {
        TwoProgramDirs::SetUp();
        a_.Use();
        // A recognisable earlier copy lets a test tell "left alone" from "replaced" or "cleared"
        // when it looks at undo_ afterwards.
        undo_.Keep(kEarlierCopy);
    }

    // Each call builds a new flow, so whatever carries over from one Run to the next in a test is
    // in ui_, undo_ and the files of A.
    void Run(const QString& keyLine = QStringLiteral("alice / bob")) { EncryptFlow(ui_, undo_).Run(keyLine); }

    // The armour file's lines as the work area shows them.
    QString ArmourText() const
    {
        // The file ends its lines with CR LF while the work area uses LF. The last CR LF would
        // give an empty part at the end, which SkipEmptyParts drops, so the result has no trailing
        // line end.
        return QString::fromLatin1(ReadBytes(a_.Path(workfile::kEncodeOut64)))
            .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)
            .join(u'\n');
    }

    // Decrypts the work area (or a file) in B and returns B's work area.
    QString DecryptInB(const QString& armour)
    {
        // B has its own UI, so the decryption leaves ui_ and its log as they were. A is made
        // current again before returning, because a later Run must work on A's files.
        b_.Use();
        ScriptedFlowUi ui;
        ui.workArea = armour;
        DecryptFlow(ui).Run();
        a_.Use();
        return ui.workArea;
    }

    // Handed to the flows by reference and kept for the whole test, so a second run sees the copy
    // the first one left.
    UndoCopy undo_;
};

TEST_F(EncryptFlowTest, SealsTheWorkAreaAndShowsItsArmour)
{
    ui_.workArea = QStringLiteral("hello");
    ui_.answers = {kYes};
    Run();

    EXPECT_EQ(ReadBytes(a_.Path(workfile::kSealCommand)),
              QStringLiteral("sealtool.exe seal -from alice -to bob <%1 >%2")
                  .arg(workfile::kMessageOut, workfile::kSealOut)
                  .toUtf8());
    EXPECT_EQ(ReadBytes(a_.Path(workfile::kMessageOut)), QByteArray("hello"));
    EXPECT_EQ(ModeOf(a_.Path(workfile::kMessageOut)), 0600u);
    EXPECT_EQ(ui_.workArea, ArmourText());
    EXPECT_EQ(ui_.workArea.split(u'\n').size(), 2); // 5 bytes seal to 55: 76 characters
    EXPECT_EQ(undo_.Text(), QStringLiteral("hello"));
    // Exactly the steps and captions of the flow for a small message.
    EXPECT_EQ(ui_.log,
              QStringList({kAsk, QStringLiteral("status:") + kEncryptingStatus, QStringLiteral("hide-status"),
                           QStringLiteral("events"), QStringLiteral("focus")}));

    EXPECT_EQ(DecryptInB(ui_.workArea), kOpenedByBob + QStringLiteral("\nhello"));
}

TEST_F(EncryptFlowTest, EncaseResultFramesTheArmour)
{
    ui_.workArea = QStringLiteral("line one\nline two\n");
    ui_.encaseResult = true;
    ui_.answers = {kYes};
    Run();
    // The saving rule: CR LF between lines, the empty last line's CR LF kept.
    EXPECT_EQ(ReadBytes(a_.Path(workfile::kMessageOut)), QByteArray("line one\r\nline two\r\n"));
    const QStringList lines = ui_.workArea.split(u'\n');
    // Two markers and at least one line between them. ASSERT ends the test here, since the checks
    // below make no sense on a shorter result.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.first(), kBeginMarker);
    EXPECT_EQ(lines.last(), kEndMarker);
    EXPECT_EQ(lines.mid(1, lines.size() - 2).join(u'\n'), ArmourText());
    // The marker lines are fed to the decryption along with the armour, so it has to skip them.
    // The message's last line end is not shown in B's work area, although it was sealed.
    EXPECT_EQ(DecryptInB(ui_.workArea), kOpenedByBob + QStringLiteral("\nline one\nline two"));
}

// An empty half of the pair gives the missing-name notice and the focus; a name that is no key
// gives the other notice without it. "alice bob" has no slash, so it splits into an empty identity
// and the peer "alice bob", yet gets the no-key notice: an unknown peer is reported ahead of a
// missing identity. "Alice" fails because names are compared with case.
TEST_F(EncryptFlowTest, KeyLinesThatNameNoPair)
{
    // The line, the notice, whether the work area takes the focus.
    const struct {
        const char* line;
        QString notice;
        bool focus;
    } table[] = {
        {"alice/", kNameMissingNotice, true},
        {"alice", kNameMissingNotice, true}, // a lone name is a peer without identity
        {"", kNameMissingNotice, true},      // no key box pressed yet
        {" / ", kNameMissingNotice, true},
        {"alice bob", kNoKeyFoundNotice, false},
        {"alice/nobody", kNoKeyFoundNotice, false},
        {"nobody/bob", kNoKeyFoundNotice, false},
        {"Alice/bob", kNoKeyFoundNotice, false},
        {"al;ce/bob", kNoKeyFoundNotice, false},
        {"alice/bob;rm -rf x", kNoKeyFoundNotice, false},
    };
    // Every row gets its own UI and undo copy, so the exact log comparison covers that row alone:
    // one notice, perhaps the focus, and no question asked.
    for (const auto& row : table) {
        ScriptedFlowUi ui;
        ui.workArea = QStringLiteral("hello");
        ui.fileMode = false;
        UndoCopy undo;
        undo.Keep(kEarlierCopy);
        EncryptFlow(ui, undo).Run(QString::fromUtf8(row.line));
        EXPECT_EQ(undo.Text(), kEarlierCopy);
        QStringList expected = {QStringLiteral("notice:") + row.notice};
        if (row.focus) expected << QStringLiteral("focus");
        EXPECT_EQ(ui.log, expected) << row.line;
        EXPECT_EQ(ui.workArea, QStringLiteral("hello"));
    }
    // The rows share A's directory, so one look after the loop covers them all. Names go into the
    // text of the command file, so they must be rejected before that file or the plain message is
    // written.
    EXPECT_FALSE(QFile::exists(a_.Path(workfile::kSealCommand)));
    EXPECT_FALSE(QFile::exists(a_.Path(workfile::kMessageOut)));
}

// The line is cut at its first slash and both halves are trimmed, so "a/b/c" gives "a" and "b/c".
// Without a slash the whole line is the peer and the identity stays empty.
TEST_F(EncryptFlowTest, KeyLineSplit)
{
    const struct {
        const char* line;
        const char* identity;
        const char* peer;
    } table[] = {
        {"alice / bob", "alice", "bob"},
        {"\talice/bob \r", "alice", "bob"},
        {"alice/", "alice", ""},
        {"alice", "", "alice"},
        {"alice bob", "", "alice bob"},
        {"a/b/c", "a", "b/c"},
        {"/bob", "", "bob"},
        {"", "", ""},
    };
    for (const auto& row : table) {
        const KeyLineNames names = SplitKeyLine(QString::fromUtf8(row.line));
        EXPECT_EQ(names.identity, QString::fromUtf8(row.identity)) << row.line;
        EXPECT_EQ(names.peer, QString::fromUtf8(row.peer)) << row.line;
    }
    // The peer is at most the 100 characters after the "/".
    EXPECT_EQ(SplitKeyLine(QStringLiteral("a/") + QString(120, u'p')).peer, QString(100, u'p'));
    // The same limit holds without a slash, where the peer starts at the beginning of the line:
    // 120 characters are cut to 100.
    EXPECT_EQ(SplitKeyLine(QString(120, u'p')).peer, QString(100, u'p'));
}

// A rejected key line leaves file mode on, unlike a cancel or a failed seal, which end it. The
// file exists and an answer is queued, so a flow that got past the check would have something to
// go on with.
TEST_F(EncryptFlowTest, KeyNameChecksKeepFileModeOn)
{
    WriteBytes(a_.Path(QStringLiteral("letter.bin")), "data");
    for (const char* line : {"alice/nobody", "alice/"}) {
        ScriptedFlowUi ui;
        ui.fileMode = true;
        ui.answers = {kYes};
        ui.files = {a_.Path(QStringLiteral("letter.bin"))};
        EncryptFlow(ui, undo_).Run(QString::fromUtf8(line));
        EXPECT_TRUE(ui.fileMode) << line;
    }
}

// Text of nothing but white space counts as empty. The log holds just the notice and the focus, so
// the user is not asked to confirm a message that isn't there.
TEST_F(EncryptFlowTest, EmptyWorkAreaIsNotSealed)
{
    for (const QString& text : {QString(), QStringLiteral(" \n\t \r\n")}) {
        ScriptedFlowUi ui;
        ui.workArea = text;
        EncryptFlow(ui, undo_).Run(QStringLiteral("alice / bob"));
        EXPECT_EQ(ui.log, QStringList({QStringLiteral("notice:") + kNoMessageToEncryptNotice,
                                       QStringLiteral("focus")}));
    }
}

TEST_F(EncryptFlowTest, DecryptKeysLineIsNeverSealed)
{
    const QString text = DecryptKeysLine("alice", "bob") + QStringLiteral("\nhi there");
    // Removed even when the user then cancels; the undo copy is untouched.
    ui_.workArea = text;
    ui_.answers = {kCancel};
    Run();
    EXPECT_EQ(undo_.Text(), kEarlierCopy);
    EXPECT_EQ(ui_.workArea, QStringLiteral("hi there"));
    EXPECT_EQ(ui_.Shown(), QStringList({kAskText, kMessageCanceledNotice}));
    EXPECT_TRUE(ui_.log.endsWith(QStringLiteral("focus")));

    ui_.workArea = text;
    ui_.answers = {kYes};
    Run();
    EXPECT_EQ(undo_.Text(), QStringLiteral("hi there"));
    EXPECT_EQ(ReadBytes(a_.Path(workfile::kMessageOut)), QByteArray("hi there"));
}

TEST_F(EncryptFlowTest, FailedSealLeavesTheWorkAreaAndSaysSo)
{
    // bob is a peer here: it passes the name check but cannot seal.
    ui_.workArea = QStringLiteral("secret plan");
    ui_.answers = {kYes};
    Run(QStringLiteral("bob / alice"));
    EXPECT_EQ(ui_.workArea, QStringLiteral("secret plan"));
    EXPECT_EQ(undo_.Text(), QStringLiteral("secret plan"));
    EXPECT_EQ(ui_.Shown().last(), kSealFailedNotice);
    EXPECT_TRUE(ui_.log.endsWith(QStringLiteral("focus")));

    // In file mode nothing is output, and file mode ends.
    WriteBytes(a_.Path(QStringLiteral("letter.bin")), "data");
    ScriptedFlowUi ui;
    ui.fileMode = true;
    ui.answers = {kYes, kYes};
    ui.files = {a_.Path(QStringLiteral("letter.bin"))};
    EncryptFlow(ui, undo_).Run(QStringLiteral("bob / alice"));
    EXPECT_FALSE(ui.fileMode);
    EXPECT_FALSE(ui.Shown().contains(kEncryptedOutputQuestion));
    EXPECT_FALSE(ui.log.contains(QStringLiteral("save-file")));
    EXPECT_EQ(ui.Shown().last(), kSealFailedNotice);
    // Neither the plain copy nor what the tool left stays behind.
    for (const QString& name :
         {workfile::kMessageOut, workfile::kSealOut, workfile::kEncodeOut0, workfile::kEncodeOut64})
        EXPECT_EQ(WorkFileSize(a_.Path(name)), 0) << name.toStdString();
}

class EncryptFileTest : public EncryptFlowTest {
protected:
    // Puts the flow in file mode with some text in the work area, so the tests can see whether a
    // file's encryption touches that text.
    void SetUp() override
    {
        EncryptFlowTest::SetUp();
        // Binary content with line ends of every kind.
        content_ = QByteArray("line\r\nline\nline\r") + QByteArray(40000, '\0');
        // The text with its line ends takes the first 16 bytes, so the loop starts behind it and
        // leaves it whole. The products are cut to one byte, which gives values above 127 too: 16
        // * 31 = 496 becomes 240, 23 * 31 = 713 becomes 201.
        for (int i = 16; i < content_.size(); i += 7)
            content_[i] = static_cast<char>(i * 31);
        WriteBytes(a_.Path(QStringLiteral("letter.bin")), content_);
        ui_.fileMode = true;
        ui_.workArea = QStringLiteral("earlier text");
    }
    // What letter.bin holds. A test that wants other content must set this and write the file
    // again.
    QByteArray content_;
};

TEST_F(EncryptFileTest, ArmourToAFileThenDecryptedToAFile)
{
    const QString armourFile = a_.Path(QStringLiteral("letter.asc"));
    ui_.answers = {kYes, kYes, kYes};
    ui_.files = {a_.Path(QStringLiteral("letter.bin")), armourFile};
    Run();
    EXPECT_EQ(undo_.Text(), QStringLiteral("earlier text"));
    EXPECT_EQ(
        ui_.log,
        QStringList({QStringLiteral("ask:") + kEncryptFileQuestion, QStringLiteral("open-file"), kAskFile,
                     QStringLiteral("status:") + kEncryptingStatus, QStringLiteral("hide-status"),
                     QStringLiteral("events"), kOutputQuestion, QStringLiteral("save-file"),
                     QStringLiteral("status:") + kOutputToFileStatus, QStringLiteral("hide-status"),
                     QStringLiteral("events"), QStringLiteral("file-mode-off"), QStringLiteral("focus")}));
    EXPECT_EQ(ReadBytes(a_.Path(workfile::kMessageOut)), content_);
    EXPECT_EQ(ReadBytes(armourFile), ReadBytes(a_.Path(workfile::kEncodeOut64)));
    EXPECT_EQ(ui_.workArea, QStringLiteral("earlier text"));
    // The save chooser offered the picked file's name, sealed.
    EXPECT_EQ(ui_.suggestedNames, QStringList{QStringLiteral("letter.bin.asc")});

    // B decrypts the armour file to a file; its work area gains the note.
    QFile::copy(armourFile, b_.Path(QStringLiteral("in.asc")));
    b_.Use();
    ScriptedFlowUi ui;
    ui.fileMode = true;
    ui.workArea = QStringLiteral("B's text");
    ui.answers = {kYes, kYes};
    ui.files = {b_.Path(QStringLiteral("in.asc")), b_.Path(QStringLiteral("out.bin"))};
    DecryptFlow(ui).Run();
    EXPECT_EQ(ui.suggestedNames, QStringList{QStringLiteral("in")});
    EXPECT_EQ(ReadBytes(b_.Path(QStringLiteral("out.bin"))), content_);
    EXPECT_EQ(ui.workArea, kOpenedByBob + QStringLiteral("\nB's text"));
    EXPECT_FALSE(ui.fileMode);
}

// A file large enough that the armour's two files are written by their
// writer threads and the decryption decodes while it copies: every work
// file holds the bytes the one-thread steps give, and the round trip gives
// the file back.
TEST_F(EncryptFileTest, LargeFileRoundTripThroughTheWritersAndTheFollowingDecoder)
{
    QByteArray big(12 * 1024 * 1024 + 333, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 2654435761u) >> 13);
    WriteBytes(a_.Path(QStringLiteral("big.bin")), big);
    const QString armourFile = a_.Path(QStringLiteral("big.asc"));
    ui_.answers = {kYes, kYes, kYes};
    ui_.files = {a_.Path(QStringLiteral("big.bin")), armourFile};
    Run();
    const QByteArray sealed = ReadBytes(a_.Path(workfile::kSealOut));
    ASSERT_GT(sealed.size(), big.size());
    EXPECT_EQ(ReadBytes(a_.Path(workfile::kEncodeOut0)), sealed.toBase64());
    QByteArray lines;
    const QByteArray text = sealed.toBase64();
    for (qsizetype at = 0; at < text.size(); at += 64)
        lines += text.mid(at, 64) + (text.size() - at > 64 ? "\r\n" : "");
    EXPECT_EQ(ReadBytes(armourFile), lines);

    QFile::copy(armourFile, b_.Path(QStringLiteral("big.asc")));
    b_.Use();
    ScriptedFlowUi ui;
    ui.fileMode = true;
    ui.answers = {kYes, kYes};
    ui.files = {b_.Path(QStringLiteral("big.asc")), b_.Path(QStringLiteral("big.out"))};
    DecryptFlow(ui).Run();
    EXPECT_EQ(ReadBytes(b_.Path(workfile::kSealIn)), sealed);
    EXPECT_EQ(ReadBytes(b_.Path(QStringLiteral("big.out"))), big);
    EXPECT_TRUE(ui.log.contains(QStringLiteral("status:") + kDecryptingStatus));
}

// A write that fails while the decryption decodes during the copy, in the
// copy or in the decoding thread, is reported naming its file, and neither
// the armour's copy nor the decoded bytes stay behind.
TEST_F(EncryptFileTest, AFailureWhileDecodingDuringTheCopyLeavesNoWorkFiles)
{
    QByteArray big(10 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>((i * 40503u) >> 7);
    WriteBytes(a_.Path(QStringLiteral("big.bin")), big);
    ui_.answers = {kYes, kYes, kYes};
    ui_.files = {a_.Path(QStringLiteral("big.bin")), a_.Path(QStringLiteral("big.asc"))};
    Run();
    QFile::copy(a_.Path(QStringLiteral("big.asc")), b_.Path(QStringLiteral("big.asc")));
    b_.Use();
    for (const QString& failing : {workfile::kMessageIn, workfile::kSealIn}) {
        SCOPED_TRACE(failing.toStdString());
        std::atomic<int> writes{0};
        durable::detail::SetFaultHook([&](durable::Step step, const QString& path) {
            // Past the first piece: the decoding runs by then.
            return step == durable::Step::Write && path == b_.Path(failing) && ++writes == 2 ? ENOSPC : 0;
        });
        ScriptedFlowUi ui;
        ui.fileMode = true;
        ui.answers = {kYes, kYes};
        ui.files = {b_.Path(QStringLiteral("big.asc")), b_.Path(QStringLiteral("big.out"))};
        QString error;
        try {
            DecryptFlow(ui).Run();
        } catch (const DeskError& e) {
            error = e.Message();
        }
        durable::detail::SetFaultHook({});
        EXPECT_TRUE(
            error.startsWith(kFileErrorText.arg(QStringLiteral("write"), b_.Path(failing), QString())))
            << error.toStdString();
        for (const QString& name : {workfile::kMessageIn, workfile::kSealIn, workfile::kMessage})
            EXPECT_LE(WorkFileSize(b_.Path(name)), 0) << name.toStdString();
        EXPECT_FALSE(QFile::exists(b_.Path(QStringLiteral("big.out"))));
        EXPECT_FALSE(ui.fileMode);
    }
}

// The option to encase the result is on and still has no effect on a file's armour shown in the
// window; the work area must equal the bare armour lines.
TEST_F(EncryptFileTest, ArmourToTheWindowHasNoMarkerLines)
{
    ui_.encaseResult = true;
    ui_.answers = {kYes, kYes, kCancel};
    ui_.files = {a_.Path(QStringLiteral("letter.bin"))};
    Run();
    EXPECT_EQ(ui_.workArea, ArmourText());
    EXPECT_TRUE(ui_.log.contains(QStringLiteral("status:") + kLoadingWindowStatus));
    EXPECT_FALSE(ui_.fileMode);

    // B decrypts it from the window, output to the window.
    b_.Use();
    ScriptedFlowUi ui;
    ui.fileMode = true;
    // Written as the work area has it, with LF line ends, whereas the armour file of the previous
    // test has CR LF. The decryption must accept both.
    WriteBytes(b_.Path(QStringLiteral("in.asc")), ui_.workArea.toLatin1());
    ui.answers = {kYes, kCancel};
    ui.files = {b_.Path(QStringLiteral("in.asc"))};
    DecryptFlow(ui).Run();
    // CR LF, LF and a lone CR each show as one line end. Only the start is compared, because
    // binary bytes follow the three lines.
    EXPECT_TRUE(ui.workArea.startsWith(kOpenedByBob + QStringLiteral("\nline\nline\nline\n")));
}

TEST_F(EncryptFileTest, CancelAtEachQuestionAndDialog)
{
    const QString file = a_.Path(QStringLiteral("letter.bin"));
    const struct {
        std::deque<desk::FlowUi::Answer> answers;
        std::deque<QString> files;
        QStringList shown;
        bool undo;
    } table[] = {
        // "Encrypt a file?" not answered with its first button: nothing more.
        {{kCancel}, {}, {kEncryptFileQuestion}, false},
        // The open dialog cancelled (a file that cannot be read is an error:
        // FileModeStepsTest).
        {{kYes}, {QString()}, {kEncryptFileQuestion, kOpenCanceledNotice}, false},
        // The confirmation.
        {{kYes, kCancel}, {file}, {kEncryptFileQuestion, kAskFileText, kMessageCanceledNotice}, false},
        // The save dialog: the armour stays in its work file only.
        {{kYes, kYes, kYes},
         {file, QString()},
         {kEncryptFileQuestion, kAskFileText, kEncryptedOutputQuestion, kSaveCanceledNotice},
         true},
    };
    for (const auto& row : table) {
        ScriptedFlowUi ui;
        ui.fileMode = true;
        ui.workArea = QStringLiteral("earlier text");
        ui.answers = row.answers;
        ui.files = row.files;
        UndoCopy undo;
        undo.Keep(kEarlierCopy);
        EncryptFlow(ui, undo).Run(QStringLiteral("alice / bob"));
        EXPECT_EQ(ui.Shown(), row.shown);
        EXPECT_FALSE(ui.fileMode) << row.shown.last().toStdString();
        EXPECT_EQ(ui.workArea, QStringLiteral("earlier text"));
        // The copy is kept once the seal was confirmed.
        EXPECT_EQ(undo.Text(), row.undo ? QStringLiteral("earlier text") : kEarlierCopy)
            << row.shown.last().toStdString();
        EXPECT_TRUE(ui.answers.empty() && ui.files.empty());
    }
}

TEST_F(EncryptFileTest, AnOutputFileThatCannotBeWrittenEndsTheFlowWithThePanelHidden)
{
    // The parent folder does not exist, so the file cannot be created there. By then the seal has
    // succeeded and the output question has been answered.
    const QString unwritable = a_.Path(QStringLiteral("no such folder/letter.asc"));
    ui_.answers = {kYes, kYes, kYes};
    ui_.files = {a_.Path(QStringLiteral("letter.bin")), unwritable};
    // A file error leaves the flow as an exception for the caller to show, not as a notice, so the
    // cleanup of panel and file mode has to happen while it passes through.
    try {
        Run();
        ADD_FAILURE() << "no DeskError";
    } catch (const DeskError& error) {
        EXPECT_TRUE(error.Message().contains(unwritable)) << error.Message().toStdString();
    }
    EXPECT_FALSE(ui_.statusVisible);
    // Confirmed, but the flow ended with an error: the copy stays as it was.
    EXPECT_EQ(undo_.Text(), kEarlierCopy);
    // The panel hidden, then file mode off, as a cancel leaves it.
    EXPECT_EQ(ui_.log.mid(ui_.log.size() - 3),
              QStringList({QStringLiteral("status:") + kOutputToFileStatus, QStringLiteral("hide-status"),
                           QStringLiteral("file-mode-off")}));
    EXPECT_FALSE(ui_.fileMode);
}

TEST_F(EncryptFileTest, FailureWhileWritingLeavesNoPartialWorkFiles)
{
    using durable::Step;
    const QString workFiles[] = {workfile::kMessageOut, workfile::kSealOut, workfile::kEncodeOut0,
                                 workfile::kEncodeOut64};
    // The step that fails (as on a full disk) and the file it fails on.
    const struct {
        Step step;
        QString file;
        const char* verb;
    } table[] = {
        {Step::Create, workfile::kSealOut, "create"},
        {Step::Write, workfile::kEncodeOut0, "write"},
        {Step::Write, workfile::kEncodeOut64, "write"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.file.toStdString());
        ScriptedFlowUi ui;
        ui.fileMode = true;
        ui.answers = {kYes, kYes};
        ui.files = {a_.Path(QStringLiteral("letter.bin"))};
        {
            // The fault is confined to this block, so it is gone before the checks below and
            // before the next row's run.
            ScopedFault fault(row.step, row.file, ENOSPC, 1);
            try {
                EncryptFlow(ui, undo_).Run(QStringLiteral("alice / bob"));
                ADD_FAILURE() << "no error";
            } catch (const DeskError& error) {
                // The message must carry the failed operation, the full path and the system's
                // error text.
                EXPECT_EQ(error.Message(), kFileErrorText.arg(QString::fromLatin1(row.verb),
                                                              a_.Path(row.file), qt_error_string(ENOSPC)));
            }
        }
        EXPECT_FALSE(ui.statusVisible);
        // At most 0, not exactly 0: when an early step fails, the files of later steps may never
        // have been made.
        for (const QString& name : workFiles)
            EXPECT_LE(WorkFileSize(a_.Path(name)), 0) << name.toStdString();
    }

    // A scrub that fails too is told after the error that ended the flow.
    int hits = 0;
    // Returning 0 lets a step pass. The first write to this file fails with ENOSPC, which ends the
    // flow; the writes after it, the scrub's, fail with EIO, so the two messages can be told
    // apart.
    durable::detail::SetFaultHook([&](Step step, const QString& path) {
        if (step != Step::Write || !path.endsWith(workfile::kEncodeOut64)) return 0;
        return ++hits == 1 ? ENOSPC : EIO;
    });
    ScriptedFlowUi ui;
    ui.fileMode = true;
    ui.answers = {kYes, kYes};
    ui.files = {a_.Path(QStringLiteral("letter.bin"))};
    try {
        EncryptFlow(ui, undo_).Run(QStringLiteral("alice / bob"));
        ADD_FAILURE() << "no error";
    } catch (const DeskError& error) {
        const QString path = a_.Path(workfile::kEncodeOut64);
        // One line for each error, the one that ended the flow first. The scrub's error must not
        // replace it.
        EXPECT_EQ(error.Message().split(u'\n'),
                  (QStringList{kFileErrorText.arg(QStringLiteral("write"), path, qt_error_string(ENOSPC)),
                               kFileErrorText.arg(QStringLiteral("write"), path, qt_error_string(EIO))}));
    }
    // The hook is global and refers to the local hits, so it must be cleared before this test
    // returns.
    durable::detail::SetFaultHook({});
    // The others were scrubbed all the same.
    for (const QString& name : {workfile::kMessageOut, workfile::kSealOut, workfile::kEncodeOut0})
        EXPECT_EQ(WorkFileSize(a_.Path(name)), 0) << name.toStdString();
}

// With the delays of progress at 0, a large file shows the share done of
// its copy, encoding and output; a stand-in for the tool that writes its
// output slowly shows the share of the run, measured by the output's size.
TEST_F(EncryptFileTest, LongStepsShowTheirShareDone)
{
    content_ = QByteArray(3 * 1024 * 1024, 'x');
    WriteBytes(a_.Path(QStringLiteral("letter.bin")), content_);
    const qint64 sealed = SealedSize(content_.size());
    const QString tool = a_.Path(QStringLiteral("sealtool.exe"));
    QFile::remove(tool);
    WriteBytes(tool, QStringLiteral("#!/bin/sh\n[ \"$1\" = seal ] || exec sealtool \"$@\"\n"
                                    "cat >/dev/null\nhead -c %1 /dev/zero\nsleep 0.5\nhead -c %2 /dev/zero\n")
                         .arg(sealed / 2)
                         .arg(sealed - sealed / 2)
                         .toUtf8());
    QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    detail::SetProgressTiming(0, 0);
    ui_.answers = {kYes, kYes, kYes};
    ui_.files = {a_.Path(QStringLiteral("letter.bin")), a_.Path(QStringLiteral("letter.asc"))};
    Run();
    // The timing is global, so the delays are put back before the checks and for the tests that
    // follow.
    detail::SetProgressTiming(400, 100);

    const QStringList& log = ui_.log;
    // Gives -1 for an entry that never came. The "less than" check on the reading step would
    // accept that, so its presence is checked first; the "greater than" check on 50 percent fails
    // by itself when the entry is missing.
    const auto at = [&](const QString& entry) { return log.indexOf(entry); };
    EXPECT_GE(at(ProgressEntry(kReadingFileStatus, 100)), 0) << log.join(u'\n').toStdString();
    EXPECT_LT(at(ProgressEntry(kReadingFileStatus, 100)), at(QStringLiteral("status:") + kEncryptingStatus));
    EXPECT_GT(at(ProgressEntry(kEncryptingStatus, 50)), at(QStringLiteral("status:") + kEncryptingStatus));
    EXPECT_GE(at(ProgressEntry(kEncodingStatus, 100)), 0);
    EXPECT_GE(at(ProgressEntry(kOutputToFileStatus, 100)), 0);
    EXPECT_EQ(ReadBytes(a_.Path(QStringLiteral("letter.asc"))).size(),
              QFile(a_.Path(workfile::kEncodeOut64)).size());
    EXPECT_FALSE(ui_.statusVisible);
}

} // namespace
