// A failure injected at every step that changes the disk (creations,
// writes, flushes, renames, mode changes, removals, each scrub and each of
// its passes) of sealing and of unsealing. After each, the next start with
// the password must find every key: either in plain form, or restored from
// archive.asc.
#include "archive/KeyArchive.h"
#include "archive/KeyDirectorySeal.h"
#include "base/DurableFiles.h"

#include "base/DeskError.h"
#include "base/ScrubFile.h"
#include "base/SecretBytes.h"

#include "ArchiveTestSupport.h"

#include <QDir>

#include <cerrno>
#include <cstdio>

namespace {

using namespace desk;
using namespace archivetest;

enum class Sequence { Seal, Unseal };

class SealFaultTest : public KeyDirTest, public ::testing::WithParamInterface<Sequence> {
protected:
    void TearDown() override
    {
        Unhook();
        KeyDirTest::TearDown();
    }

    // Counts steps; the one numbered failAt (1-based) fails. Scrub passes
    // count as steps too, failing after the pass is written.
    void Hook(int failAt)
    {
        steps_ = 0;
        failAt_ = failAt;
        durable::detail::SetFaultHook([this](durable::Step step, const QString& path) {
            if (++steps_ != failAt_) return 0;
            failed_ = QStringLiteral("step %1 (%2) on %3").arg(steps_).arg(int(step)).arg(path);
            return steps_ % 2 ? ENOSPC : EIO;
        });
        detail::SetScrubPassHook([this](const QString& path, int pass) {
            if (++steps_ != failAt_) return;
            failed_ = QStringLiteral("step %1 (scrub pass %2) on %3").arg(steps_).arg(pass).arg(path);
            throw FileError("write", path, EIO);
        });
    }
    void Unhook()
    {
        durable::detail::SetFaultHook({});
        detail::SetScrubPassHook({});
    }

    // A fresh key directory in the state the sequence starts from.
    QMap<QString, QByteArray> Prepare()
    {
        QDir(keyDir_).removeRecursively();
        QDir().mkpath(keyDir_);
        WriteBytes(KeyPath(".kept"), "hidden");
        const auto keys = WriteKeySet(4);
        if (GetParam() == Sequence::Unseal) {
            KeyArchive archive(keyDir_);
            SealKeyDirectory(archive, Secret("pw"));
        }
        return keys;
    }

    void Run()
    {
        KeyArchive archive(keyDir_);
        if (GetParam() == Sequence::Seal)
            SealKeyDirectory(archive, Secret("pw"));
        else
            UnsealKeyDirectory(archive, Secret("pw"));
    }

    // What the next start finds: with archive.asc it unseals (to its end,
    // with no failure); without, the keys must be plain. Then nothing but
    // the keys (and the hidden file) is left.
    void ExpectRecoverable(const QMap<QString, QByteArray>& keys)
    {
        KeyArchive archive(keyDir_);
        if (Exists(archive.AscPath())) {
            ASSERT_EQ(UnsealKeyDirectory(archive, Secret("pw")).decrypted, Decrypted::Done);
        } else {
            archive.RemoveLeftovers();
        }
        ExpectKeys(keys);
        EXPECT_EQ(Names(keyDir_), QStringList{".kept"} << keys.keys());
        EXPECT_EQ(ReadBytes(KeyPath(".kept")), "hidden");
    }

    int steps_ = 0;
    int failAt_ = 0;
    QString failed_;
};

TEST_P(SealFaultTest, EveryKeySurvivesAFailureAtAnyStep)
{
    Prepare();
    Hook(0);
    Run();
    const int total = steps_;
    Unhook();
    ASSERT_GT(total, 20);
    std::printf("%d steps, each made to fail once\n", total);

    for (int failAt = 1; failAt <= total; ++failAt) {
        const auto keys = Prepare();
        failed_.clear();
        Hook(failAt);
        try {
            Run();
        } catch (const DeskError&) {
        }
        Unhook();
        SCOPED_TRACE(failed_.toStdString());
        ASSERT_FALSE(failed_.isEmpty());
        ExpectRecoverable(keys);
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Sequences, SealFaultTest, ::testing::Values(Sequence::Seal, Sequence::Unseal),
                         [](const ::testing::TestParamInfo<Sequence>& param) {
                             return param.param == Sequence::Seal ? "Seal" : "Unseal";
                         });

} // namespace
