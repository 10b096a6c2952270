// The settings file as the store writes it: a new file is owner-only from
// its first write, an existing one keeps its mode, a write replaces the file
// whole (a temporary file renamed over it), and a file that cannot be
// written is an error naming it.
#include "base/SettingsStore.h"
#include "base/DeskError.h"
#include "base/ErrorTexts.h"

#include "FlowsTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <unistd.h>

namespace {

using namespace flowstest;

using SettingsStoreTest = ProgramDirTest;

void WriteCaption(const QString& path, const QString& caption)
{
    desk::SettingsStore store(path);
    store.Write(QStringLiteral("TForm1/GroupBox1.Caption"), caption);
    store.Commit();
}

QStringList Entries(const QString& dir)
{
    QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

TEST_F(SettingsStoreTest, NewFileIsOwnerOnlyAndExistingKeepsItsMode)
{
    ScopedUmask umask(022);
    const QString path = Path("sealdesk.ini");
    WriteCaption(path, QStringLiteral(" alice/bob "));
    EXPECT_EQ(ModeOf(path), mode_t(0600));
    EXPECT_TRUE(ReadBytes(path).contains("alice/bob"));

    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    WriteCaption(path, QStringLiteral(" carol "));
    EXPECT_EQ(ModeOf(path), mode_t(0640));
    EXPECT_TRUE(ReadBytes(path).contains("carol"));
}

TEST_F(SettingsStoreTest, WriteReplacesTheFileWhole)
{
    const QString path = Path("sealdesk.ini");
    WriteCaption(path, QStringLiteral("first"));
    // A second name for the old file: a write in place would change it too.
    const QString old = Path("old.ini");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(old).constData()), 0);
    const QByteArray before = ReadBytes(old);

    WriteCaption(path, QStringLiteral("second"));
    EXPECT_EQ(ReadBytes(old), before);
    EXPECT_TRUE(ReadBytes(path).contains("second"));
    // No temporary file is left behind.
    EXPECT_EQ(Entries(Dir()), (QStringList{"System", "old.ini", "sealdesk.ini"}));
}

TEST_F(SettingsStoreTest, FileThatCannotBeWrittenIsAnErrorNamingIt)
{
    // A folder in the file's place: no rename can replace it, not even for
    // root.
    const QString path = Path("sealdesk.ini");
    ASSERT_TRUE(QDir().mkpath(path));
    try {
        WriteCaption(path, QStringLiteral("lost"));
        FAIL() << "no error";
    } catch (const desk::DeskError& error) {
        EXPECT_TRUE(
            error.Message().startsWith(desk::kFileErrorText.arg(QStringLiteral("write"), path, QString())))
            << error.Message().toStdString();
    }
    EXPECT_EQ(Entries(Dir()), (QStringList{"System", "sealdesk.ini"}));
    EXPECT_TRUE(Entries(path).isEmpty());
}

// A file as another version or the user left it: keys the front end does
// not know, a list, a key outside any group, texts that need quoting.
const QByteArray kForeignFile = "[General]\nloose=outside\n\n"
                                "[Pauses]\nScale=0.2\n\n"
                                "[TForm1]\nGroupBox1.Caption=alice/bob\nMemo1.Color=#ffffff\n"
                                "Future.Setting=\"a, b; c\"\nSome.List=one, two, three\n";

TEST_F(SettingsStoreTest, RewriteKeepsEveryKeyOfTheFile)
{
    const QString path = Path("sealdesk.ini");
    WriteBytes(path, kForeignFile);
    WriteCaption(path, QStringLiteral("carol, \"dave\" ; x"));

    QSettings read(path, QSettings::IniFormat);
    EXPECT_EQ(read.value("Pauses/Scale").toString(), QStringLiteral("0.2"));
    EXPECT_EQ(read.value("loose").toString(), QStringLiteral("outside"));
    EXPECT_EQ(read.value("TForm1/Memo1.Color").toString(), QStringLiteral("#ffffff"));
    EXPECT_EQ(read.value("TForm1/Future.Setting").toString(), QStringLiteral("a, b; c"));
    EXPECT_EQ(read.value("TForm1/Some.List").toStringList(), (QStringList{"one", "two", "three"}));
    EXPECT_EQ(read.value("TForm1/GroupBox1.Caption").toString(), QStringLiteral("carol, \"dave\" ; x"));
    // The store reads what it wrote, before and after the commit.
    double scale = 1.0;
    desk::SettingsStore(path).Read(QStringLiteral("Pauses/Scale"), scale);
    EXPECT_EQ(scale, 0.2);
    EXPECT_EQ(Entries(Dir()), (QStringList{"System", "sealdesk.ini"}));
}

TEST_F(SettingsStoreTest, WriteThatFailsAtAnyStepKeepsTheOldFileWhole)
{
    using desk::durable::Step;
    const QString path = Path("sealdesk.ini");
    for (const Step step : {Step::Create, Step::Write, Step::Flush, Step::Close, Step::Rename}) {
        WriteBytes(path, kForeignFile);
        ScopedFault fault(step, QStringLiteral("sealdesk.ini"));
        try {
            WriteCaption(path, QStringLiteral("lost"));
            ADD_FAILURE() << "no error at step " << int(step);
        } catch (const desk::DeskError& error) {
            EXPECT_EQ(error.Message(),
                      desk::kFileErrorText.arg(QStringLiteral("write"), path, qt_error_string(ENOSPC)))
                << int(step);
        }
        EXPECT_EQ(fault.Hits(), 1) << int(step);
        EXPECT_EQ(ReadBytes(path), kForeignFile) << int(step);
        EXPECT_EQ(Entries(Dir()), (QStringList{"System", "sealdesk.ini"})) << int(step);
    }
    // The folder's flush fails after the rename: the new file is whole in
    // place, and the failure is still told.
    ScopedFault fault(Step::FlushDirectory, Dir().chopped(1));
    EXPECT_THROW(WriteCaption(path, QStringLiteral("kept")), desk::DeskError);
    EXPECT_TRUE(ReadBytes(path).contains("kept"));
    EXPECT_TRUE(ReadBytes(path).contains("Scale=0.2"));
    EXPECT_EQ(Entries(Dir()), (QStringList{"System", "sealdesk.ini"}));
}

} // namespace
