/*
 * Checks that scrubbing overwrites a file over its full length in each pass, then leaves it in
 * place with no content. The end state alone cannot show the passes, so the fixture installs a
 * hook that records the pass number and the bytes on disk after each one. Tests compare those
 * records with the passes they asked for, and also look at missing files, file modes and errors.
 */
#include "base/ScrubFile.h"
#include "base/WorkFileNames.h"

#include "base/DeskError.h"

#include "FlowsTestSupport.h"

#include <QFile>

#include <vector>

namespace {

using namespace desk;
using namespace flowstest;

// Records what the file holds after each overwrite pass.
class ScrubFileTest : public ProgramDirTest {
protected:
    void SetUp() override
    {
        ProgramDirTest::SetUp();
        // The hook reads the file by its path, so it sees what has reached the file, not data
        // still held in a buffer of the writer.
        detail::SetScrubPassHook([this](const QString& path, int pass) {
            passes_.push_back(pass);
            seen_.push_back(ReadBytes(path));
        });
    }
    void TearDown() override
    {
        // The hook captures this fixture, so it must be gone before the object is destroyed; a
        // later scrub would otherwise call into freed memory.
        detail::SetScrubPassHook({});
        ProgramDirTest::TearDown();
    }

    std::vector<int> passes_;
    std::vector<QByteArray> seen_;
};

TEST_F(ScrubFileTest, EachPassOverwritesTheWholeLengthThenTheFileIsEmpty)
{
    // 10 bytes, and one that spans several write blocks with a remainder.
    for (const int size : {10, 3 * 64 * 1024 + 17}) {
        // The records pile up across calls, so they are emptied for each size. The second size is
        // 196625 bytes, three blocks of 65536 and 17 more, which shows a remainder left unwritten.
        passes_.clear();
        seen_.clear();
        WriteBytes(Path(workfile::kMessageOut), QByteArray(size, 'm'));
        ScrubFile(Path(workfile::kMessageOut)); // three passes unless asked otherwise
        EXPECT_EQ(passes_, (std::vector<int>{1, 2, 3}));
        for (const QByteArray& bytes : seen_)
            EXPECT_EQ(bytes, QByteArray(size, '\xff'));
        EXPECT_TRUE(QFile::exists(Path(workfile::kMessageOut)));
        EXPECT_EQ(QFile(Path(workfile::kMessageOut)).size(), 0);
    }
}

TEST_F(ScrubFileTest, MissingFileIsCreatedEmptyAndOwnerOnly)
{
    // With no umask to remove bits, the 0600 below can come only from the mode used at creation.
    ScopedUmask open(0);
    ScrubFile(Path(workfile::kSealIn));
    // Three empty entries: the passes still run and call the hook although there is nothing to
    // overwrite.
    EXPECT_EQ(seen_, std::vector<QByteArray>(3));
    EXPECT_TRUE(QFile::exists(Path(workfile::kSealIn)));
    EXPECT_EQ(QFile(Path(workfile::kSealIn)).size(), 0);
    EXPECT_EQ(ModeOf(Path(workfile::kSealIn)), 0600u);
}

TEST_F(ScrubFileTest, EmptyFileAndZeroPasses)
{
    WriteBytes(Path(workfile::kListKeys), "");
    ScrubFile(Path(workfile::kListKeys));
    EXPECT_EQ(seen_, std::vector<QByteArray>(3));

    // Passes 0 (or below) writes nothing and only truncates.
    seen_.clear();
    WriteBytes(Path(workfile::kListKeys), "NAME  KIND");
    ScrubFile(Path(workfile::kListKeys), 0);
    ScrubFile(Path(workfile::kListKeys), -2);
    // A count of zero or less must never reach the hook, yet the ten bytes written above must be
    // gone.
    EXPECT_TRUE(seen_.empty());
    EXPECT_EQ(QFile(Path(workfile::kListKeys)).size(), 0);
}

TEST_F(ScrubFileTest, ExistingFileKeepsItsMode)
{
    WriteBytes(Path(workfile::kMessage), "opened message");
    ASSERT_TRUE(QFile::setPermissions(Path(workfile::kMessage),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ScrubFile(Path(workfile::kMessage));
    // 0640 differs from the 0600 of a new file, so replacing the file instead of reusing it with
    // its mode would show.
    EXPECT_EQ(ModeOf(Path(workfile::kMessage)), 0640u);
    EXPECT_EQ(QFile(Path(workfile::kMessage)).size(), 0);
}

TEST_F(ScrubFileTest, MissingFolderThrowsNamingTheFile)
{
    const QString path = Path("Missing/EncodeMessageOut0.txt");
    try {
        ScrubFile(path);
        FAIL() << "no DeskError";
    } catch (const DeskError& e) {
        EXPECT_TRUE(e.Message().contains(path)) << e.what();
        EXPECT_TRUE(e.Message().contains(qt_error_string(ENOENT))) << e.what();
    }
    // The failure comes before the first pass, so the hook has recorded nothing.
    EXPECT_TRUE(seen_.empty());
}

} // namespace
