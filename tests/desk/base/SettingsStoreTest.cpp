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

} // namespace
