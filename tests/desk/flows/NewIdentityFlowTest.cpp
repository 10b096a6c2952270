#include "flows/NewIdentityFlow.h"
#include "base/DeskError.h"
#include "base/ErrorTexts.h"
#include "base/WorkFileNames.h"
#include "flows/FlowTexts.h"

#include "keys/CommandLines.h"
#include "keys/KeyListSnapshot.h"

#include "KeyStoreTestSupport.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace desk;
using namespace flowstest;

class NewIdentityFlowTest : public KeyStoreTest {
protected:
    // Returns the fields as the flow left them. If the flow throws, they are lost, so a test that
    // needs them after an error calls the flow itself.
    NewIdentityFields Generate(const QString& typed)
    {
        NewIdentityFields fields;
        fields.name = typed;
        NewIdentityFlow(ui_).Generate(fields);
        return fields;
    }

    QString CommandFile() const { return QString::fromUtf8(ReadBytes(Path(workfile::kCreateCommand))); }
};

TEST_F(NewIdentityFlowTest, CreatesTheTrimmedNameAndShowsItsListedKey)
{
    const struct {
        const char* typed;
        QString name;
    } cases[] = {
        {"", kDefaultIdentityName},
        {" \t ", kDefaultIdentityName},
        {"  alice\t ", QStringLiteral("alice")},
        {"\x01"
         "Bob-2_x\r\n",
         QStringLiteral("Bob-2_x")},
    };
    for (const auto& c : cases) {
        const QString& name = c.name;
        QFile::remove(Path(".UserKeys/") + name); // self from the case before
        const NewIdentityFields fields = Generate(QString::fromLatin1(c.typed));
        EXPECT_EQ(fields.name, name);
        EXPECT_EQ(CommandFile(), QStringLiteral("sealtool.exe new-identity -name ") + name);
        const KeyListing lines = Listing();
        const int row = RowOf(lines, name);
        ASSERT_GT(row, 0) << name.toStdString();
        EXPECT_TRUE(lines.At(row).IsIdentity());
        // Exactly the row's 64 digits.
        EXPECT_EQ(fields.publicKey, lines.At(row).publicKey);
        EXPECT_TRUE(IsPublicKeyHex(fields.publicKey)) << fields.publicKey.toStdString();
    }
    EXPECT_EQ(ui_.log, QStringList());
}

TEST_F(NewIdentityFlowTest, ANameListedInAnyLetterCaseIsRefused)
{
    CreateIdentity(QStringLiteral("bob"));
    const QStringList entries = StoreEntries();
    // "name" matches the listing's heading.
    for (const char* typed : {"Bob", " BOB ", "bob", "name", "NAME", "nAmE"}) {
        ui_.log.clear();
        const NewIdentityFields fields = Generate(QString::fromLatin1(typed));
        const QString name = TrimValue(QString::fromLatin1(typed));
        EXPECT_EQ(ui_.log, QStringList({QStringLiteral("notice:") + kIdentityExistsNotice.arg(name)}));
        // Fresh again once the box has closed.
        EXPECT_EQ(fields.name, kDefaultIdentityName);
        EXPECT_EQ(fields.publicKey, QString());
    }
    EXPECT_EQ(StoreEntries(), entries);
    EXPECT_EQ(CommandFile(), QStringLiteral("sealtool.exe new-identity -name bob"));
}

TEST_F(NewIdentityFlowTest, ANameOutsideTheRuleEndsSilently)
{
    for (const char* typed : {"al ice", "a;b", "../x", "a.b", "\xc3\xa9t\xc3\xa9", "$(touch x)"}) {
        const NewIdentityFields fields = Generate(QString::fromUtf8(typed));
        // Unlike a refused duplicate, the typed text stays in the field and is not replaced by the
        // default name.
        EXPECT_EQ(fields.name, QString::fromUtf8(typed));
        EXPECT_EQ(fields.publicKey, QString());
    }
    EXPECT_EQ(ui_.log, QStringList());
    EXPECT_FALSE(QFile::exists(Path(workfile::kCreateCommand)));
    // Neither a listing nor a key directory exists, so the rule is applied before any command is
    // run with the name.
    EXPECT_FALSE(QFile::exists(Path(workfile::kListKeys)));
    EXPECT_FALSE(QFile::exists(Path(".UserKeys")));
}

TEST_F(NewIdentityFlowTest, ANameThatIsAKindShowsItsKeyAlone)
{
    // Names that are, or hold, the words of the listing's KIND field.
    for (const char* name : {"identity", "peer", "none", "identityx", "mypeer"}) {
        SCOPED_TRACE(name);
        const NewIdentityFields fields = Generate(QString::fromLatin1(name));
        const KeyListing lines = Listing();
        const int row = RowOf(lines, QString::fromLatin1(name));
        ASSERT_GT(row, 0);
        EXPECT_TRUE(lines.At(row).IsIdentity());
        EXPECT_EQ(fields.publicKey, lines.At(row).publicKey);
        EXPECT_TRUE(IsPublicKeyHex(fields.publicKey)) << fields.publicKey.toStdString();
    }
}

TEST_F(NewIdentityFlowTest, AnIdentityTheToolCouldNotWriteIsReported)
{
    // The tool's message is not read: whatever it says, the listing decides.
    const QString failingTool = QStringLiteral(
        "#!/bin/sh\n"
        "if [ \"$1\" = new-identity ]; then echo 'sealtool: No space left on device' >&2; exit 1; fi\n"
        "exec sealtool \"$@\"\n");
    const struct {
        const char* how;
        bool fullDisk; // else a tool that fails
    } cases[] = {{"a full disk", true}, {"a tool that fails", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        ui_.log.clear();
        QFile::remove(Path(QStringLiteral("sealtool.exe")));
        if (c.fullDisk) {
            ASSERT_TRUE(QFile::link(QStringLiteral("sealtool"), Path(QStringLiteral("sealtool.exe"))));
        } else {
            WriteFile(QStringLiteral("sealtool.exe"), failingTool.toUtf8());
            ASSERT_TRUE(QFile::setPermissions(Path(QStringLiteral("sealtool.exe")),
                                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        const QByteArray outcome = flowstest::InChild([&] {
            if (c.fullDisk) {
                // Room for the command file and the listing's heading, not
                // for a key file (some 300 bytes); the tool's writes fail
                // with EFBIG, as on a full disk.
                std::signal(SIGXFSZ, SIG_IGN);
                const struct rlimit limit = {200, 200};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            NewIdentityFields fields;
            fields.name = QStringLiteral("carol");
            try {
                NewIdentityFlow(ui_).Generate(fields);
            } catch (const DeskError& error) {
                return (QStringLiteral("DeskError: ") + error.Message()).toUtf8();
            }
            return (QStringLiteral("key '") + fields.publicKey + QStringLiteral("'\n") + ui_.log.join(u'\n'))
                .toUtf8();
        });
        EXPECT_EQ(outcome.toStdString(),
                  (QStringLiteral("key ''\nnotice:") + kIdentityNotCreatedNotice.arg(QStringLiteral("carol")))
                      .toStdString());
        EXPECT_EQ(CommandFile(), QStringLiteral("sealtool.exe new-identity -name carol"));
        EXPECT_EQ(RowOf(Listing(), QStringLiteral("carol")), -1);
    }
}

TEST_F(NewIdentityFlowTest, ACommandFileThatCannotBeWrittenIsAnErrorAndNotRun)
{
    // A folder with the command file's name makes opening it for writing fail with EISDIR, whose
    // system text the expected message carries.
    ASSERT_TRUE(QDir().mkpath(Path(workfile::kCreateCommand)));
    NewIdentityFields fields;
    fields.name = QStringLiteral("carol");
    try {
        NewIdentityFlow(ui_).Generate(fields);
        ADD_FAILURE() << "no error";
    } catch (const DeskError& error) {
        EXPECT_EQ(error.Message(), kFileErrorText.arg(QStringLiteral("write"), Path(workfile::kCreateCommand),
                                                      qt_error_string(EISDIR)));
    }
    EXPECT_EQ(fields.publicKey, QString());
    // A fresh listing has no carol, so the creation was not run after the failed write.
    EXPECT_EQ(RowOf(Listing(), QStringLiteral("carol")), -1);
}

TEST_F(NewIdentityFlowTest, AListingThatFailsStopsTheFlowNamingItsFile)
{
    // A key directory that is a plain file: the listing fails, so whether
    // the name is taken is unknown, and nothing is created.
    WriteBytes(Path(".UserKeys"), "not a folder");
    try {
        Generate(QStringLiteral("carol"));
        ADD_FAILURE() << "no DeskError";
    } catch (const DeskError& error) {
        EXPECT_TRUE(error.Message().contains(Path("ListKeys.txt"))) << error.Message().toStdString();
    }
    EXPECT_EQ(ui_.log, QStringList());
    // The listing comes before the creation, so its failure must leave no command file behind.
    EXPECT_FALSE(QFile::exists(Path(workfile::kCreateCommand)));
}

} // namespace
