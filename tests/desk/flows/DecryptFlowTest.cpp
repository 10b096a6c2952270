#include "flows/DecryptFlow.h"
#include "armour/ArmourLines.h"
#include "base/DeskError.h"
#include "base/ErrorTexts.h"
#include "base/Pauses.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"
#include "flows/EncryptFlow.h"
#include "flows/FlowTexts.h"
#include "keys/KeyListSnapshot.h"
#include "sealtool/StreamFormat.h"

#include "FlowsTestSupport.h"
#include "TwoProgramDirs.h"

#include <QFile>
#include <QFileInfo>

#include <string>
#include <vector>

namespace {

using namespace desk;
using namespace flowstest;
using desktest::ScriptedFlowUi;

constexpr FlowUi::Answer kFirst = FlowUi::Answer::First;
constexpr FlowUi::Answer kSecond = FlowUi::Answer::Other;

const QString& kNotFound = kNoDecryptKeyNotice;
const QString& kPartly = kPartlyOpenedNotice;
const QString& kOutputQuestion = kDecryptedOutputQuestion;
const QString kDecryptingShown = QStringLiteral("status:") + kDecryptingStatus;
// The note above a message alice sealed for bob, opened by bob.
const QString kOpenedByBob = DecryptKeysLine("bob", "alice");

// The pauses a flow takes while it lives, counted, not timed: each as
// "<ms> after <n> runs", n the tool's runs in dir before it.
class PausesTaken {
public:
    explicit PausesTaken(ProgramDirSandbox& dir)
    {
        detail::SetPauseObserver([this, &dir](int ms) {
            taken.push_back(std::to_string(ms) + " after " + std::to_string(dir.ToolCalls().size()) +
                            " runs");
        });
    }
    ~PausesTaken() { detail::SetPauseObserver({}); }
    PausesTaken(const PausesTaken&) = delete;
    PausesTaken& operator=(const PausesTaken&) = delete;

    std::vector<std::string> taken;
};

class DecryptFlowTest : public TwoProgramDirs {
protected:
    void SetUp() override
    {
        TwoProgramDirs::SetUp();
        armour_ = Encrypt(a_, QStringLiteral("alice / bob"), QStringLiteral("Dear Bob,\nsee you at noon."));
        b_.Use();
    }

    void Run() { DecryptFlow(ui_).Run(); }

    QString Message() const { return QStringLiteral("Dear Bob,\nsee you at noon."); }
    QString Opened() const { return kOpenedByBob + u'\n' + Message(); }

    QString armour_; // bare lines, sealed by alice for bob
};

TEST_F(DecryptFlowTest, ArmourInAnyFrameOrQuoteOpensWithOneAttempt)
{
    b_.RecordToolCalls();
    const QStringList lines = armour_.split(u'\n');
    auto framed = [&](const QString& begin, const QString& end) {
        return QStringList{begin} + lines + QStringList{end};
    };
    const QStringList variants[] = {
        lines,
        framed(kBeginMarker, kEndMarker),
        framed(kBeginMarkerVariant, kEndMarkerVariant),
        // Marker texts anywhere in a line remove the line.
        framed(QStringLiteral("> ") + kBeginMarker + QStringLiteral(" (reply)"), kEndMarker + u' '),
        AddQuotePrefix(framed(kBeginMarker, kEndMarker)),
        AddQuotePrefix(AddQuotePrefix(framed(kBeginMarkerVariant, kEndMarker))),
        // Blank lines around, as pasted from mail.
        QStringList{QString()} + lines + QStringList{QString(), QString()},
    };
    for (const QStringList& variant : variants) {
        ScriptedFlowUi ui;
        ui.workArea = JoinLines(variant);
        QFile::remove(b_.Path(QStringLiteral("calls.log")));
        DecryptFlow(ui).Run();
        EXPECT_EQ(ui.workArea, Opened()) << variant.first().toStdString();
        EXPECT_EQ(ui.log,
                  QStringList({kDecryptingShown, QStringLiteral("hide-status"), QStringLiteral("events")}));
        const QStringList calls = b_.ToolCalls();
        EXPECT_EQ(calls, QStringList({QStringLiteral("list"), QStringLiteral("open -from alice -to bob")}));
    }
    EXPECT_EQ(ReadBytes(b_.Path(workfile::kReceiveCommand)),
              QStringLiteral("sealtool.exe open -from alice -to bob <%1 >%2")
                  .arg(workfile::kSealIn, workfile::kMessage)
                  .toUtf8());
    // The opened message does not stay on disk.
    EXPECT_TRUE(QFile::exists(b_.Path(workfile::kMessage)));
    EXPECT_EQ(QFile(b_.Path(workfile::kMessage)).size(), 0);
}

TEST_F(DecryptFlowTest, PairsAreTriedInListOrder)
{
    // D holds the identities alice and carol and the peers bob and dave; a
    // message from dave to carol opens at the fourth attempt.
    ProgramDirSandbox& d = MakeProgramDir();
    ProgramDirSandbox& e = MakeProgramDir();
    d.CreateIdentity(QStringLiteral("alice"));
    d.CreateIdentity(QStringLiteral("carol"));
    e.CreateIdentity(QStringLiteral("dave"));
    d.TakePublicKey(b_, QStringLiteral("bob"));
    d.TakePublicKey(e, QStringLiteral("dave"));
    e.TakePublicKey(d, QStringLiteral("carol"));
    const QString armour = Encrypt(e, QStringLiteral("dave/carol"), QStringLiteral("for carol"));

    d.RecordToolCalls();
    // The listing's rows come in the key directory's order; sorted here so
    // that the order is that of the example.
    d.WriteFile(workfile::kListCommand,
                "sealtool.exe list >rows.txt; { head -n 1 rows.txt; tail -n +2 rows.txt | sort; } >" +
                    workfile::kListKeys.toUtf8());
    d.Use();
    ui_.workArea = armour;
    PausesTaken pauses(d);
    Run();
    // The failed attempts go on at once: one pause, after the run that
    // opened it (the listing and four attempts).
    EXPECT_EQ(pauses.taken, std::vector<std::string>{std::to_string(kPauseAfterRunMs) + " after 5 runs"});
    EXPECT_EQ(d.ToolCalls(), QStringList({QStringLiteral("list"), QStringLiteral("open -from bob -to alice"),
                                          QStringLiteral("open -from dave -to alice"),
                                          QStringLiteral("open -from bob -to carol"),
                                          QStringLiteral("open -from dave -to carol")}));
    EXPECT_EQ(ui_.workArea, DecryptKeysLine("carol", "dave") + QStringLiteral("\nfor carol"));
    // The panel shows before every attempt and hides once, after the last.
    EXPECT_EQ(ui_.log.count(kDecryptingShown), 4);
    EXPECT_EQ(ui_.log.count(QStringLiteral("hide-status")), 1);
}

TEST_F(DecryptFlowTest, NoPeerMeansNoAttempt)
{
    ProgramDirSandbox& c = MakeProgramDir();
    c.CreateIdentity(QStringLiteral("bob"));
    c.RecordToolCalls();
    c.Use();
    ui_.workArea = armour_;
    ui_.fileMode = false;
    Run();
    EXPECT_EQ(c.ToolCalls(), QStringList({QStringLiteral("list")}));
    EXPECT_EQ(ui_.Shown(), QStringList({kNotFound}));
    EXPECT_EQ(ui_.workArea, armour_);
}

TEST_F(DecryptFlowTest, GreetingAboveTheArmourFailsAfterEveryPair)
{
    b_.CreateIdentity(QStringLiteral("bob2"));
    b_.RecordToolCalls();
    const QString text = QStringLiteral("Hi Bob, here it is:\n") + armour_;
    ui_.workArea = text;
    PausesTaken pauses(b_);
    Run();
    // No pair opened it: no pause after any attempt.
    EXPECT_EQ(pauses.taken, std::vector<std::string>());
    EXPECT_EQ(b_.ToolCalls().size(), 1 + 2); // the listing, then bob/alice and bob2/alice
    EXPECT_EQ(ui_.Shown(), QStringList({kNotFound}));
    EXPECT_EQ(ui_.workArea, text);
    EXPECT_EQ(ui_.log.last(), QStringLiteral("notice:") + kNotFound);
}

TEST_F(DecryptFlowTest, FailureWithAnErrorLeavesNoWorkFiles)
{
    using durable::Step;
    WriteBytes(b_.Path(QStringLiteral("letter.asc")), armour_.toLatin1());
    // Where the flow fails (as on a full disk), in file mode or not.
    const struct {
        Step step;
        QString file;
        bool fileMode;
        const char* verb;
    } table[] = {
        {Step::Write, workfile::kMessageIn, false, "write"},
        {Step::Write, workfile::kSealIn, false, "write"},
        {Step::Create, workfile::kSealIn, true, "create"},
        // In file mode the chosen file's copy cut short: the error it is,
        // no cancelled opening.
        {Step::Write, workfile::kMessageIn, true, "write"},
        // The opened message to a file: the file chosen cannot be written.
        {Step::Create, QStringLiteral("out.txt"), true, "write"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.file.toStdString() + (row.fileMode ? " in file mode" : ""));
        ScriptedFlowUi ui;
        ui.fileMode = row.fileMode;
        ui.workArea = armour_;
        ui.answers = {kFirst, kFirst};
        ui.files = {b_.Path(QStringLiteral("letter.asc")), b_.Path(QStringLiteral("out.txt"))};
        {
            ScopedFault fault(row.step, row.file, ENOSPC, 1);
            try {
                DecryptFlow(ui).Run();
                ADD_FAILURE() << "no error";
            } catch (const DeskError& error) {
                EXPECT_EQ(error.Message(), kFileErrorText.arg(QString::fromLatin1(row.verb),
                                                              b_.Path(row.file), qt_error_string(ENOSPC)));
            }
        }
        for (const QString& name : {workfile::kMessageIn, workfile::kSealIn, workfile::kMessage})
            EXPECT_LE(WorkFileSize(b_.Path(name)), 0) << name.toStdString();
        EXPECT_FALSE(ui.Shown().contains(kOpenCanceledNotice));
        EXPECT_FALSE(ui.fileMode);
        EXPECT_FALSE(ui.statusVisible);
    }
    // The chosen output file was never created.
    EXPECT_FALSE(QFileInfo::exists(b_.Path(QStringLiteral("out.txt"))));
}

TEST_F(DecryptFlowTest, KindsComeFromTheKindFieldNotTheName)
{
    // Identities and peers whose names hold the other kind's word.
    for (const char* name : {"identity", "identityx", "peerless"})
        b_.CreateIdentity(QString::fromLatin1(name));
    const QString key = b_.PublicKey(QStringLiteral("bob"));
    for (const char* name : {"peer", "mypeer", "xidentity"})
        b_.AddPeer(QString::fromLatin1(name), key);
    DecryptTables tables = DecryptTablesOf(TakeKeyListSnapshot());
    tables.identities.sort();
    tables.peers.sort();
    EXPECT_EQ(tables.identities, (QStringList{"bob", "identity", "identityx", "peerless"}));
    EXPECT_EQ(tables.peers, (QStringList{"alice", "mypeer", "peer", "xidentity"}));
}

TEST_F(DecryptFlowTest, EmptyWorkArea)
{
    for (const QString& text : {QString(), QStringLiteral("\n \t\n")}) {
        ScriptedFlowUi ui;
        ui.workArea = text;
        DecryptFlow(ui).Run();
        EXPECT_EQ(ui.log, QStringList({QStringLiteral("notice:") + kNoMessageToDecryptNotice}));
        EXPECT_EQ(ui.workArea, text);
    }
}

TEST_F(DecryptFlowTest, FileModeStaysOnAfterNotFound)
{
    WriteBytes(b_.Path(QStringLiteral("wrong.asc")), "bm90IGEgc2VhbGVkIHN0cmVhbQ==");
    ui_.fileMode = true;
    ui_.workArea = QStringLiteral("untouched");
    ui_.answers = {kFirst};
    ui_.files = {b_.Path(QStringLiteral("wrong.asc"))};
    Run();
    EXPECT_TRUE(ui_.fileMode);
    EXPECT_EQ(ui_.Shown(), QStringList({kDecryptFileQuestion, kNotFound}));
    EXPECT_EQ(ui_.workArea, QStringLiteral("untouched"));

    // The next Decrypt asks again; this time for the right file.
    WriteBytes(b_.Path(QStringLiteral("right.asc")), armour_.toLatin1());
    ui_.log.clear();
    ui_.answers = {kFirst, kSecond};
    ui_.files = {b_.Path(QStringLiteral("right.asc"))};
    Run();
    EXPECT_EQ(ui_.Shown(), QStringList({kDecryptFileQuestion, kOutputQuestion}));
    EXPECT_EQ(ui_.workArea, Opened());
    EXPECT_FALSE(ui_.fileMode);
}

TEST_F(DecryptFlowTest, CancelAtEachQuestionAndDialog)
{
    WriteBytes(b_.Path(QStringLiteral("in.asc")), armour_.toLatin1());
    const QString file = b_.Path(QStringLiteral("in.asc"));
    const struct {
        std::deque<desk::FlowUi::Answer> answers;
        std::deque<QString> files;
        QStringList shown;
    } table[] = {
        {{kSecond}, {}, {kDecryptFileQuestion}},
        {{kFirst}, {QString()}, {kDecryptFileQuestion, kOpenCanceledNotice}},
        {{kFirst, kFirst}, {file, QString()}, {kDecryptFileQuestion, kOutputQuestion, kSaveCanceledNotice}},
    };
    for (const auto& row : table) {
        ScriptedFlowUi ui;
        ui.fileMode = true;
        ui.workArea = QStringLiteral("earlier");
        ui.answers = row.answers;
        ui.files = row.files;
        WriteBytes(b_.Path(workfile::kMessage), "stale");
        DecryptFlow(ui).Run();
        EXPECT_EQ(ui.Shown(), row.shown);
        EXPECT_FALSE(ui.fileMode);
        // No decrypt-keys line without an output.
        EXPECT_EQ(ui.workArea, QStringLiteral("earlier"));
        EXPECT_TRUE(ui.answers.empty() && ui.files.empty());
    }
    // The cancelled save scrubbed the opened message.
    EXPECT_EQ(QFile(b_.Path(workfile::kMessage)).size(), 0);
}

TEST_F(DecryptFlowTest, MessageWithByteOrderMarkAndOtherLineEnds)
{
    const QString armour =
        Encrypt(a_, QStringLiteral("alice/bob"), QStringLiteral("\uFEFFone\r\ntwo\rthree\n"));
    b_.Use();
    ui_.workArea = armour;
    Run();
    // Saved with CR LF between lines, the empty last line's CR LF kept; read
    // back at CR LF, LF and CR, the final line end adding no line.
    EXPECT_EQ(ui_.workArea, kOpenedByBob + QStringLiteral("\none\n\ntwo\nthree"));
}

TEST(DecryptTables, NamesOfIdentityAndPeerLinesInOrder)
{
    // The KIND field alone tells: "both" is an identity whose key column
    // happens to read "peer".
    const KeyListing snapshot({
        QStringLiteral("NAME   KIND      PUBLIC KEY"),
        QStringLiteral("zed    peer      k"),
        QStringLiteral("amy    identity  k"),
        QStringLiteral("both   identity  peer"),
        QStringLiteral("x;y    peer      k"),
        QStringLiteral("peer"),
        QStringLiteral("bob    peer      k"),
        QStringLiteral("Idle   Identity  k"),
    });
    const DecryptTables tables = DecryptTablesOf(snapshot);
    EXPECT_EQ(tables.identities, QStringList({QStringLiteral("amy"), QStringLiteral("both")}));
    EXPECT_EQ(tables.peers, QStringList({QStringLiteral("zed"), QStringLiteral("bob")}));
}

// The sealed bytes of the armour, changed, armoured again.
QString Reseal(const QString& armour, const std::function<void(QByteArray&)>& change)
{
    QByteArray sealed = QByteArray::fromBase64(armour.toLatin1().replace('\n', ""));
    change(sealed);
    return QString::fromLatin1(sealed.toBase64());
}

class PartlyOpenedTest : public DecryptFlowTest {
protected:
    void SetUp() override
    {
        DecryptFlowTest::SetUp();
        // Three chunks: two full ones and 1000 message bytes.
        for (int i = 0; i < 2 * kPiece + 1000; ++i)
            long_ += QChar(u'a' + i % 26);
        longArmour_ = Encrypt(a_, QStringLiteral("alice/bob"), long_);
        b_.Use();
    }
    QString long_;
    QString longArmour_;
    static constexpr int kPiece = sealtool::kMaxPiece;
    // A body chunk with its frame, and the framed header chunk before them.
    static constexpr int kChunk = sealtool::kFrameHeader + sealtool::kNonceSize + sealtool::kTagSize + kPiece;
    static constexpr int kHeader = sealtool::kFramedHeaderChunk;
};

TEST_F(PartlyOpenedTest, CutInItsLastChunkShowsTheFirstPartThenSaysSo)
{
    ui_.workArea = Reseal(longArmour_, [](QByteArray& s) { s.chop(500); });
    Run();
    EXPECT_EQ(ui_.workArea, kOpenedByBob + u'\n' + long_.left(2 * kPiece));
    EXPECT_EQ(ui_.Shown(), QStringList({kPartly}));
    // The notice comes after the output and the scrub.
    EXPECT_EQ(ui_.log.last(), QStringLiteral("notice:") + kPartly);
    EXPECT_EQ(QFile(b_.Path(workfile::kMessage)).size(), 0);
}

TEST_F(PartlyOpenedTest, FlippedByteInTheSecondChunkToAFile)
{
    WriteBytes(b_.Path(QStringLiteral("in.asc")), Reseal(longArmour_, [](QByteArray& s) {
                                                      s[kHeader + kChunk + 100] =
                                                          static_cast<char>(s[kHeader + kChunk + 100] ^ 1);
                                                  }).toLatin1());
    ui_.fileMode = true;
    ui_.answers = {kFirst, kFirst};
    ui_.files = {b_.Path(QStringLiteral("in.asc")), b_.Path(QStringLiteral("out.txt"))};
    Run();
    EXPECT_EQ(ReadBytes(b_.Path(QStringLiteral("out.txt"))), long_.left(kPiece).toLatin1());
    EXPECT_EQ(ui_.Shown(), QStringList({kDecryptFileQuestion, kOutputQuestion, kPartly}));
    EXPECT_EQ(ui_.workArea, kOpenedByBob);
}

TEST_F(PartlyOpenedTest, CutAtAChunkBoundaryOpensAsAShorterMessage)
{
    // The format has no end mark: this reads as a whole, shorter message.
    ui_.workArea = Reseal(longArmour_, [](QByteArray& s) { s.truncate(kHeader + 2 * kChunk); });
    Run();
    EXPECT_EQ(ui_.workArea, kOpenedByBob + u'\n' + long_.left(2 * kPiece));
    EXPECT_TRUE(ui_.Shown().isEmpty());
}

} // namespace
