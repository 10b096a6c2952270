#include "armour/ArmourFiles.h"
#include "armour/ArmourLines.h"
#include "base/DeskError.h"
#include "base/ErrorTexts.h"
#include "base/FileSteps.h"
#include "base/Runner.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"
#include "keys/CommandLines.h"

#include "ArmourReference.h"
#include "FlowsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include <functional>
#include <random>
#include <thread>

namespace {

using namespace desk;
using namespace flowstest;

class ArmourFilesTest : public ProgramDirTest {
protected:
    // The encrypt flow's armour steps on its work files.
    void Armour(const ByteProgress& progress = {})
    {
        // The encoder is finished as soon as it is made, so Finish() has the whole input to
        // encode. EncodesSealedBytesWhileTheyGrow covers the other use, with EncodeArrived()
        // called in between.
        ArmourEncoder(Path(workfile::kSealOut), Path(workfile::kEncodeOut0), Path(workfile::kEncodeOut64))
            .Finish(progress);
    }
    // The decrypt flow's decoding of its work file.
    void Decode(const ByteProgress& progress = {})
    {
        DecodeBase64File(Path(workfile::kMessageIn), Path(workfile::kSealIn), progress);
    }
};

QByteArray RandomBytes(qsizetype n, unsigned seed)
{
    // The C++ standard fixes the sequence mt19937 gives for a seed, so a failing case comes back
    // with the same bytes on every run. Each byte is the low eight bits of one draw.
    std::mt19937 random(seed);
    QByteArray bytes(n, Qt::Uninitialized);
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

// The armour file as the rules describe it, built without the code under test.
QByteArray ExpectedLines(const QByteArray& text)
{
    // Only a full line gets a line end. 68 characters give 64, CR LF and 4 more; 128 give two
    // ended lines and then nothing, because the remainder is empty.
    QByteArray lines;
    qsizetype at = 0;
    for (; text.size() - at >= 64; at += 64)
        lines += text.mid(at, 64) + "\r\n";
    return lines + text.mid(at);
}

TEST_F(ArmourFilesTest, ArmourOfRealSealedMessages)
{
    // Message length, sealed length, the armour file.
    InstallTool();
    CreateIdentity(QStringLiteral("alice"));
    WriteCommandFile(Path(workfile::kSealCommand),
                     SealCommandLine(QStringLiteral("alice"), QStringLiteral("alice")).value());
    // In lineLengths, 64 means a full line with its CR LF, a smaller number the unended rest, and
    // -1 that there are no more lines.
    struct Row {
        int message;
        int sealed;
        int lineLengths[3];
    };
    // Base64 turns 3 bytes into 4 characters: 6 sealed bytes give 8, 51 give 68 and 96 give 128.
    // All three sizes divide by 3, so no row has padding.
    const Row table[] = {
        {0, 6, {8, -1, -1}},   // "AgAAAHYw", no line end
        {1, 51, {64, 4, -1}},  // 68 characters without "="
        {46, 96, {64, 64, 0}}, // 128 characters: two ended lines, 132 bytes
    };
    for (const Row& row : table) {
        WriteBytes(Path(workfile::kMessageOut), QByteArray(row.message, 'm'));
        ASSERT_EQ(RunSeal(), 0);
        ASSERT_EQ(ReadBytes(Path(workfile::kSealOut)).size(), row.sealed);
        Armour();

        const QByteArray text = ReadBytes(Path(workfile::kEncodeOut0));
        EXPECT_EQ(text, ReadBytes(Path(workfile::kSealOut)).toBase64()) << row.message;
        const QByteArray lines = ReadBytes(Path(workfile::kEncodeOut64));
        EXPECT_EQ(lines, ExpectedLines(text)) << row.message;
        // Built from the lengths written in the table, not by the loop in ExpectedLines(), so a
        // mistake in that helper cannot hide one in the encoder.
        QByteArray expected;
        qsizetype at = 0;
        for (int length : row.lineLengths) {
            if (length < 0) break;
            expected += text.mid(at, length);
            if (length == 64) expected += "\r\n";
            at += length;
        }
        EXPECT_EQ(lines, expected) << row.message;
    }
    // The file is still that of the last row: 128 characters and two line ends of 2 bytes.
    EXPECT_EQ(ReadBytes(Path(workfile::kEncodeOut64)).size(), 132);
    WriteBytes(Path(workfile::kMessageOut), "");
    ASSERT_EQ(RunSeal(), 0);
    Armour();
    EXPECT_EQ(ReadBytes(Path(workfile::kEncodeOut64)), QByteArray("AgAAAHYw"));
    EXPECT_EQ(ModeOf(Path(workfile::kEncodeOut0)), 0600u);
    EXPECT_EQ(ModeOf(Path(workfile::kEncodeOut64)), 0600u);
}

TEST_F(ArmourFilesTest, LinesOfSixtyFourCharacters)
{
    // Sealed bytes -> characters of base64 -> the lines file.
    const std::pair<int, QByteArray> table[] = {
        {0, ""},
        {3, "AAAA"},
        {45, QByteArray(60, 'A')},
        {48, QByteArray(64, 'A') + "\r\n"},
        {51, QByteArray(64, 'A') + "\r\nAAAA"},
        {96, QByteArray(64, 'A') + "\r\n" + QByteArray(64, 'A') + "\r\n"},
        {99, QByteArray(64, 'A') + "\r\n" + QByteArray(64, 'A') + "\r\nAAAA"},
    };
    // Zero bytes encode to "A", which makes the expected text easy to write down. 45 bytes stay
    // just under one line; 48 fill it exactly, and the line is then ended with nothing after it.
    for (const auto& [bytes, lines] : table) {
        WriteBytes(Path(workfile::kSealOut), QByteArray(bytes, '\0'));
        Armour();
        EXPECT_EQ(ReadBytes(Path(workfile::kEncodeOut64)), lines) << bytes;
        // The plain reference cuts the same lines.
        desktest::BreakBase64Lines(Path(workfile::kEncodeOut0), Path("reference.txt"));
        EXPECT_EQ(ReadBytes(Path("reference.txt")), lines) << bytes;
    }
}

TEST_F(ArmourFilesTest, EmptySealedOutputGivesEmptyArmour)
{
    WriteBytes(Path(workfile::kSealOut), "");
    // Left over from an earlier message. With nothing to write, the file must still be emptied, or
    // the old armour would pass for the new.
    WriteBytes(Path(workfile::kEncodeOut64), "old armour");
    Armour();
    EXPECT_EQ(ReadBytes(Path(workfile::kEncodeOut0)), QByteArray());
    EXPECT_EQ(ReadBytes(Path(workfile::kEncodeOut64)), QByteArray());
}

// Sealed bytes of many sizes (across the steps' pieces of about a mebibyte)
// armoured, then framed, quoted and given CR LF line ends as a mail
// program might, and decoded: the same bytes.
TEST_F(ArmourFilesTest, ArmourDecodesBackHoweverItIsFramedOrQuoted)
{
    std::mt19937 random(5);
    // 0 to 3 go through the padding cases and 47 to 49 lie around one full line. 786432 bytes make
    // 1048576 characters, exactly 16384 lines, so 786433 starts a new piece with a single byte.
    std::vector<qsizetype> sizes = {0, 1, 2, 3, 47, 48, 49, 786432, 786433, 3 * 1024 * 1024 + 17};
    for (int k = 0; k < 12; ++k)
        sizes.push_back(static_cast<qsizetype>(random() % 5000));
    for (qsizetype size : sizes) {
        const QByteArray sealed = RandomBytes(size, static_cast<unsigned>(size));
        WriteBytes(Path(workfile::kSealOut), sealed);
        Armour();
        const QByteArray armour = ReadBytes(Path(workfile::kEncodeOut64));
        ASSERT_EQ(armour, ExpectedLines(sealed.toBase64())) << size;
        ASSERT_EQ(ReadBytes(Path(workfile::kEncodeOut0)), sealed.toBase64()) << size;
        // The one pass leaves what the plain two steps leave.
        desktest::EncodeBase64File(Path(workfile::kSealOut), Path("reference0.txt"));
        desktest::BreakBase64Lines(Path("reference0.txt"), Path("reference64.txt"));
        ASSERT_EQ(ReadBytes(Path("reference64.txt")), armour) << size;
        if (size > 100000) {
            // Large ones: the bare armour file, decoded as file mode does.
            CopyWorkFile(Path(workfile::kEncodeOut64), Path(workfile::kMessageIn));
            Decode();
            ASSERT_EQ(ReadBytes(Path(workfile::kSealIn)), sealed) << size;
            continue;
        }
        // Armour that ends in CR LF, as 48 bytes give, leaves an empty string at the end of the
        // split. A blank line then stands before the end marker, and decoding has to cope with it.
        QStringList lines = QString::fromLatin1(armour).split(QStringLiteral("\r\n"));
        const QString& begin = random() % 2 ? kBeginMarker : kBeginMarkerVariant;
        const QString& end = random() % 2 ? kEndMarker : kEndMarkerVariant;
        lines.prepend(begin);
        lines.append(end);
        // The draw is made once, before the loop: no, one or two levels of quoting, each put
        // around the one before.
        for (int quotes = random() % 3; quotes > 0; --quotes)
            lines = AddQuotePrefix(lines);
        // The decrypt flow's path in message mode: markers out, saving rule.
        RemoveMarkerLines(lines);
        SaveLines(Path(workfile::kMessageIn), lines);
        Decode();
        ASSERT_EQ(ReadBytes(Path(workfile::kSealIn)), sealed) << size;
    }
}

TEST_F(ArmourFilesTest, EncodesSealedBytesWhileTheyGrow)
{
    // The tool writes in bursts, cut anywhere; the writers take only whole
    // pieces until the end: a piece encoded early would put padding inside
    // the text. Each burst is given time to be taken.
    const QByteArray sealed = RandomBytes(5 * 786432 + 1000, 9);
    WriteBytes(Path(workfile::kSealOut), "");
    ArmourEncoder encoder(Path(workfile::kSealOut), Path(workfile::kEncodeOut0),
                          Path(workfile::kEncodeOut64));
    QFile growing(Path(workfile::kSealOut));
    ASSERT_TRUE(growing.open(QIODevice::Append));
    for (const qsizetype cut : {qsizetype(1000), qsizetype(786432 + 7), qsizetype(786432 * 2 + 5),
                                qsizetype(786432 * 4), qsizetype(786432 * 4 + 1), sealed.size()}) {
        ASSERT_EQ(growing.write(sealed.mid(growing.size(), cut - growing.size())), cut - growing.size());
        growing.flush();
        encoder.EncodeArrived();
        QThread::msleep(30);
    }
    growing.close();
    encoder.Finish();
    EXPECT_EQ(ReadBytes(Path(workfile::kEncodeOut0)), sealed.toBase64());
    EXPECT_EQ(ReadBytes(Path(workfile::kEncodeOut64)), ExpectedLines(sealed.toBase64()));
}

// A source cut while it is encoded (another program truncated it) ends the
// encoding with what was there, and Finish returns rather than wait for
// bytes that will never come. The cut comes as the text's writer thread is
// about to write its first piece, after Finish has taken the size.
TEST_F(ArmourFilesTest, ASourceCutWhileItIsEncodedEndsTheEncoding)
{
    constexpr qsizetype kPiece = 786432;
    const QByteArray sealed = RandomBytes(4 * kPiece, 6);
    WriteBytes(Path(workfile::kSealOut), sealed);
    std::atomic<int> textWrites{0};
    durable::detail::SetFaultHook([&](durable::Step step, const QString& path) {
        if (step == durable::Step::Write && path == Path(workfile::kEncodeOut0) && ++textWrites == 2)
            QFile::resize(Path(workfile::kSealOut), kPiece + kPiece / 2);
        return 0;
    });
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 400 && !finished; ++i)
            QThread::msleep(50);
        if (!finished) {
            std::fprintf(stderr, "Finish still waits 20 s after the source was cut\n");
            std::abort();
        }
    });
    ArmourEncoder(Path(workfile::kSealOut), Path(workfile::kEncodeOut0), Path(workfile::kEncodeOut64))
        .Finish();
    finished = true;
    watchdog.join();
    durable::detail::SetFaultHook({});
    // The text's second piece was read whole before the cut; the lines'
    // may have been read either side of it.
    EXPECT_EQ(ReadBytes(Path(workfile::kEncodeOut0)), sealed.left(2 * kPiece).toBase64());
    const QByteArray lines = ReadBytes(Path(workfile::kEncodeOut64));
    EXPECT_TRUE(lines == ExpectedLines(sealed.left(2 * kPiece).toBase64()) ||
                lines == ExpectedLines(sealed.left(kPiece + kPiece / 2).toBase64()))
        << lines.size();
}

// A write that fails in a writer thread (a later piece) reaches the caller
// as the error of that file: from Finish, or from EncodeArrived while the
// tool still writes.
TEST_F(ArmourFilesTest, AWriterThreadsFailureNamesItsFile)
{
    const QByteArray sealed = RandomBytes(4 * 786432 + 100, 4);
    for (const QString& failing : {workfile::kEncodeOut0, workfile::kEncodeOut64}) {
        for (const bool whileGrowing : {false, true}) {
            SCOPED_TRACE(failing.toStdString() +
                         (whileGrowing ? ", while the source grows" : ", at the end"));
            WriteBytes(Path(workfile::kSealOut), whileGrowing ? sealed.left(3 * 786432) : sealed);
            std::atomic<int> writes{0};
            durable::detail::SetFaultHook([&](durable::Step step, const QString& path) {
                // The first piece passes (the caller's thread), the third fails.
                return step == durable::Step::Write && path == Path(failing) && ++writes == 3 ? ENOSPC : 0;
            });
            QString error;
            try {
                ArmourEncoder encoder(Path(workfile::kSealOut), Path(workfile::kEncodeOut0),
                                      Path(workfile::kEncodeOut64));
                encoder.EncodeArrived();
                if (whileGrowing) {
                    // The writers fail meanwhile; the next poll tells of it.
                    for (int i = 0; i < 400 && writes < 3; ++i)
                        QThread::msleep(5);
                    QThread::msleep(50);
                    encoder.EncodeArrived();
                } else {
                    encoder.Finish();
                }
            } catch (const DeskError& e) {
                error = e.Message();
            }
            durable::detail::SetFaultHook({});
            EXPECT_EQ(writes.load(), 3);
            EXPECT_TRUE(
                error.startsWith(kFileErrorText.arg(QStringLiteral("write"), Path(failing), QString())))
                << error.toStdString();
        }
    }
}

// The decoder that follows a copy gives what the one-pass decoding gives,
// however the text arrives: framed lines, the data's end ("=") followed by
// more text, a cut-off final group; bursts cut anywhere.
TEST_F(ArmourFilesTest, FollowingDecoderGivesWhatTheOnePassDecodingGives)
{
    const QByteArray sealed = RandomBytes(3 * 1024 * 1024 + 17, 5);
    const QByteArray lines = ExpectedLines(sealed.toBase64());
    const QByteArray texts[] = {
        "-----BEGIN-----\r\n" + lines + "\r\n-----END-----\r\n",
        lines + "\r\n" + QByteArray(2 * 1024 * 1024, 'A'),
        lines.left(lines.size() - 3),
    };
    for (const QByteArray& text : texts) {
        WriteBytes(Path(workfile::kMessageIn), text);
        Decode();
        const QByteArray expected = ReadBytes(Path(workfile::kSealIn));
        ASSERT_FALSE(expected.isEmpty());

        WriteBytes(Path(workfile::kMessageIn), "");
        QFile growing(Path(workfile::kMessageIn));
        ASSERT_TRUE(growing.open(QIODevice::Append));
        ArmourDecoder decoder(Path(workfile::kMessageIn), Path(workfile::kSealIn));
        for (const qsizetype cut : {qsizetype(10), qsizetype(1024 * 1024 + 3), qsizetype(2 * 1024 * 1024),
                                    text.size() - 1, text.size()}) {
            ASSERT_EQ(growing.write(text.mid(growing.size(), cut - growing.size())), cut - growing.size());
            growing.flush();
            decoder.Arrived(cut);
            QThread::msleep(20);
        }
        growing.close();
        decoder.Finish();
        EXPECT_EQ(ReadBytes(Path(workfile::kSealIn)), expected) << text.size();
    }
}

TEST_F(ArmourFilesTest, DecodingStopsWhereTheDataEnds)
{
    // "=" ends the data; a large tail after it is not read.
    QByteArray text = QByteArray("Zm9vYg==\r\n") + QByteArray(3 * 1024 * 1024, 'A');
    WriteBytes(Path(workfile::kMessageIn), text);
    // Start values that no report gives, so a callback that is never called fails the checks
    // below.
    qint64 last = -1;
    qint64 total = -1;
    Decode([&](qint64 done, qint64 all) {
        last = done;
        total = all;
    });
    // "Zm9v" is "foo" and "Yg==" is "b". Had the tail been decoded too, its "A"s would have added
    // zero bytes.
    EXPECT_EQ(ReadBytes(Path(workfile::kSealIn)), QByteArray("foob"));
    EXPECT_EQ(total, text.size());
    // The last report still gives the full size although decoding stopped early, so a progress
    // display does not stay short of its end.
    EXPECT_EQ(last, text.size());
}

TEST_F(ArmourFilesTest, ProgressRunsToTheWhole)
{
    // More than two pieces of 786432 bytes, so there is progress to report before the end.
    const QByteArray sealed = RandomBytes(2 * 1024 * 1024 + 5, 1);
    WriteBytes(Path(workfile::kSealOut), sealed);
    std::vector<qint64> seen;
    Armour([&](qint64 done, qint64 total) {
        EXPECT_EQ(total, sealed.size());
        seen.push_back(done);
    });
    ASSERT_GE(seen.size(), 2u);
    // Equal neighbours pass; only a step backwards fails.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), sealed.size());
}

// The armour's targets are work files: a link in their place is replaced,
// the document it names left whole.
TEST_F(ArmourFilesTest, TargetsAreNeverWrittenThroughALink)
{
    const QByteArray document = "the user's document";
    WriteBytes(Path("document.txt"), document);
    WriteBytes(Path(workfile::kSealOut), RandomBytes(1000, 3));
    WriteBytes(Path(workfile::kMessageIn), "AAAA");
    for (const QString& name : {workfile::kEncodeOut0, workfile::kEncodeOut64, workfile::kSealIn})
        ASSERT_TRUE(QFile::link(Path("document.txt"), Path(name)));
    Armour();
    Decode();
    for (const QString& name : {workfile::kEncodeOut0, workfile::kEncodeOut64, workfile::kSealIn}) {
        EXPECT_FALSE(QFileInfo(Path(name)).isSymLink()) << name.toStdString();
        EXPECT_FALSE(ReadBytes(Path(name)).isEmpty()) << name.toStdString();
    }
    EXPECT_EQ(ReadBytes(Path("document.txt")), document);
}

TEST_F(ArmourFilesTest, MissingInputNamesTheFile)
{
    // The steps are wrapped in functions so that they run inside the try block below, each paired
    // with the input file its error has to name.
    const struct {
        std::function<void()> step;
        QString input;
    } cases[] = {
        {[this] { Armour(); }, Path(workfile::kSealOut)},
        {[this] { Decode(); }, Path(workfile::kMessageIn)},
    };
    for (const auto& c : cases) {
        try {
            c.step();
            ADD_FAILURE() << "no DeskError";
        } catch (const DeskError& e) {
            // The last argument is left empty and only the start of the message is compared, so
            // the operation and the path are fixed while the reason that follows may vary.
            EXPECT_TRUE(
                e.Message().startsWith(kFileErrorText.arg(QStringLiteral("open"), c.input, QString())))
                << e.what();
        }
    }
}

} // namespace
