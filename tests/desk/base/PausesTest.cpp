/*
 * Measures how the pause scale stretches or removes pauses and how that scale is read from the
 * settings file. The scale is state shared by the whole process, so the fixture sets it back to
 * 1.0 after each test. The loading test rewrites the file case by case and reads it through
 * LoadPauseScale.
 */
#include "base/Pauses.h"
#include "base/SettingsStore.h"

#include "FlowsTestSupport.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>

namespace {

using namespace desk;
using namespace flowstest;

class PausesTest : public ProgramDirTest {
protected:
    void TearDown() override
    {
        SetPauseScale(1.0);
        ProgramDirTest::TearDown();
    }
};

qint64 TimedPause(int ms)
{
    QElapsedTimer timer;
    timer.start();
    Pause(ms);
    return timer.elapsed();
}

TEST_F(PausesTest, PauseHonoursTheScale)
{
    SetPauseScale(0.02);
    const qint64 scaled = TimedPause(kPauseAfterRunMs); // 30 ms
    // One millisecond of slack allows for elapsed() counting whole milliseconds. The upper bound
    // is the unscaled pause, wide enough for a busy machine.
    EXPECT_GE(scaled, 29);
    EXPECT_LT(scaled, kPauseAfterRunMs);

    SetPauseScale(0.0);
    EXPECT_LT(TimedPause(kPauseAfterRunMs), kPauseAfterRunMs);
}

TEST_F(PausesTest, ScaleComesFromTheSettingsFile)
{
    EXPECT_EQ(SettingsPath(), Path("sealdesk.ini"));
    const struct {
        QByteArray ini;
        double scale;
    } cases[] = {
        {"[Pauses]\nScale=0.25\n", 0.25},
        {"[Pauses]\nScale=0\n", 0.0},
        {"[Pauses]\nScale=3\n", 3.0},
        {"[Pauses]\nScale=abc\n", 1.0},
        {"[Pauses]\nScale=-1\n", 1.0},
        {"[Pauses]\nScale=1e9\n", 1.0},
        {"[TForm1]\nMemo1.Color=#ffffff\n", 1.0},
    };
    // QSettings keeps a file it has read while its size and time stay the
    // same, and two rewrites of one size can share a clock tick: each case's
    // file gets a time of its own.
    QDateTime stamp = QDateTime::currentDateTime();
    for (const auto& c : cases) {
        // 0.5 appears in none of the cases, so an expected 1.0 shows that loading really reset the
        // scale instead of leaving it alone. Text, negative numbers and 1e9 all fall back to 1.0,
        // while 0 is accepted.
        SetPauseScale(0.5);
        WriteBytes(Path("sealdesk.ini"), c.ini);
        stamp = stamp.addSecs(1);
        QFile written(Path("sealdesk.ini"));
        ASSERT_TRUE(written.open(QIODevice::ReadWrite));
        ASSERT_TRUE(written.setFileTime(stamp, QFileDevice::FileModificationTime));
        written.close();
        LoadPauseScale();
        EXPECT_DOUBLE_EQ(PauseScale(), c.scale) << c.ini.toStdString();
    }
    // A missing file must also reset the scale, not keep the previous one.
    SetPauseScale(0.5);
    QFile::remove(Path("sealdesk.ini"));
    LoadPauseScale();
    EXPECT_DOUBLE_EQ(PauseScale(), 1.0);
}

} // namespace
