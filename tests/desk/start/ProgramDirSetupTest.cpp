// The program directory of a run: which one a portable and an installed
// copy use, how an installed copy is told apart, and the per-user folder of
// an installed copy: made on the first start with the shipped files and the
// program links, completed and never overwritten by later starts, its links
// following a moved installation, every failed step reported and mended by
// the next start.
#include "start/ProgramDirSetup.h"

#include "base/DeskError.h"
#include "base/DurableFiles.h"
#include "start/StartTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include "SkipUnlessCi.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <dirent.h>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

// Readable values in failure messages.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

using desk::ProgramKind;
using desk::ProgramLayout;

// What the folder's tree holds: relative path -> "dir 700", "file 600 <bytes>"
// or "link <target>".
using Tree = QMap<QString, QString>;

// Walks the folder recursively and returns paths relative to dir: the call for a subfolder yields
// names relative to that subfolder, which are put behind its own name, so "Help.html" found in
// "Help" becomes "Help/Help.html". An empty or absent folder gives an empty tree. Two trees are
// equal only if names, modes, bytes and link targets agree, which lets one comparison also catch
// entries that should not be there.
Tree TreeOf(const QString& dir)
{
    Tree tree;
    const QDir root(dir);
    // Hidden is needed to see .UserKeys and temporaries whose names start with a dot, System to
    // see links that lead nowhere. Without them a leftover of either sort would go unnoticed.
    const QFileInfoList entries =
        root.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString mode = QString::number(desktest::ModeOf(entry.filePath()), 8);
        // Asked before isDir(), which follows links: a link to a folder would otherwise be entered
        // and its target's content listed as if it lay here.
        if (entry.isSymLink()) {
            tree.insert(entry.fileName(),
                        QStringLiteral("link ") + desk::durable::LinkTarget(entry.filePath()));
        } else if (entry.isDir()) {
            tree.insert(entry.fileName(), QStringLiteral("dir ") + mode);
            const Tree inner = TreeOf(entry.filePath());
            for (auto it = inner.begin(); it != inner.end(); ++it)
                tree.insert(entry.fileName() + u'/' + it.key(), it.value());
        } else {
            QFile file(entry.filePath());
            // An unreadable file gets a marker, so that it does not compare equal to an empty one.
            const QByteArray bytes =
                file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
            // The two-argument arg() fills both places in one pass, so a "%1" inside the file's
            // bytes stays as it is. An empty file ends in a space, "file 600 ", and expected trees
            // have to spell it that way.
            tree.insert(entry.fileName(), QStringLiteral("file %1 %2").arg(mode, QString::fromUtf8(bytes)));
        }
    }
    return tree;
}

// One "path: value" line per entry, in key order, appended to failed comparisons so that both the
// missing and the surplus entries can be read off.
std::string Show(const Tree& tree)
{
    QString text;
    for (auto it = tree.begin(); it != tree.end(); ++it)
        text += it.key() + QStringLiteral(": ") + it.value() + u'\n';
    return text.toStdString();
}

// Makes the folders above the file as well. Truncating an existing file keeps its mode, while a
// new file or folder gets the mode the umask leaves, so tests that compare trees must not assume
// 600 or 700 for what is written here.
void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // Throws instead of using ASSERT, which would leave only this helper and let the test go on
    // without its file. The framework reports the exception as a failure of the running test.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Distinct contents for the shipped files, so that a file copied under the wrong name shows up in
// a tree comparison.
const QByteArray kListCommand = "sealtool.exe list >ListKeys.txt";
const QByteArray kSight = "a cursor file";
const QByteArray kHelp = "<html>help</html>";

// The choice is checked on plain strings: the layouts are written out by hand and the two
// variables are passed as arguments, so neither the environment nor any of these folders on the
// disk matters here.
TEST(ProgramDirChoiceTest, PortableCopiesUseTheirFolderInstalledOnesTheUsersDataHome)
{
    const ProgramLayout portable{ProgramKind::Portable, QStringLiteral("/media/stick/sealdesk/"), QString()};
    const ProgramLayout installed{ProgramKind::Installed, QStringLiteral("/usr/lib/sealdesk/"),
                                  QStringLiteral("/usr/share/sealdesk/")};
    struct Case {
        const char* what;
        const ProgramLayout& layout;
        QString xdgDataHome;
        QString home;
        QString expected;
    };
    // Expected wherever an installed copy has an absolute home but no usable XDG_DATA_HOME. A
    // relative value counts as unset: "data" with the home "/home/ann" gives this folder, not one
    // below the current directory.
    const QString homeDefault = QStringLiteral("/home/ann/.local/share/sealdesk/");
    const Case cases[] = {
        {"portable, XDG_DATA_HOME set", portable, "/data", "/home/ann", "/media/stick/sealdesk/"},
        {"portable, XDG_DATA_HOME unset", portable, "", "/home/ann", "/media/stick/sealdesk/"},
        {"portable, no home", portable, "", "", "/media/stick/sealdesk/"},
        {"installed, XDG_DATA_HOME set", installed, "/data", "/home/ann", "/data/sealdesk/"},
        {"installed, XDG_DATA_HOME with a slash", installed, "/data/", "/home/ann", "/data/sealdesk/"},
        {"installed, XDG_DATA_HOME unset", installed, "", "/home/ann", homeDefault},
        {"installed, HOME with a slash", installed, "", "/home/ann/", homeDefault},
        {"installed, XDG_DATA_HOME relative", installed, "data", "/home/ann", homeDefault},
        {"installed, XDG_DATA_HOME ./relative", installed, "./data", "/home/ann", homeDefault},
        {"installed, XDG_DATA_HOME set, no home", installed, "/data", "", "/data/sealdesk/"},
        {"installed, neither", installed, "", "", ""},
        {"installed, both relative", installed, "data", "home/ann", ""},
    };
    // The expected paths end in exactly one slash whether or not the variable did: "/data" and
    // "/data/" both give "/data/sealdesk/". With no absolute path in either variable the result is
    // empty.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(desk::ChooseProgramDir(c.layout, c.xdgDataHome, c.home), c.expected);
    }
}

// A fake installation under a prefix in a temporary folder whose path has
// a space and a non-ASCII letter: the program files, the shipped data where
// the installed layout puts it, and an empty home folder.
class InstalledCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        Install(PrefixAt(QStringLiteral("prefix")));
        ASSERT_TRUE(QDir().mkpath(Home()));
    }
    // The hook outlives the test that set it, and the hooks set below refer to local variables of
    // their test. Clearing it here also covers a test that left early through a failed ASSERT.
    void TearDown() override { desk::durable::detail::SetFaultHook({}); }

    QString PrefixAt(const QString& name) const { return root_.path() + u'/' + name + u'/'; }
    QString ProgramFiles() const { return programFiles_; }
    QString Shipped() const { return shipped_; }
    QString Home() const { return root_.path() + QStringLiteral("/home/ann/"); }
    // The empty first argument stands for an unset XDG_DATA_HOME, so the folder falls under the
    // fake home and the environment of whoever runs the tests has no say.
    QString UserDir() const { return desk::UserProgramDir(QString(), Home()); }
    // Detected anew from the disk at each call, so it follows UsePrefix() and whatever a test has
    // changed in the installation since.
    ProgramLayout Layout() const { return desk::DetectProgramLayout(ProgramFiles()); }

    // The installation under that prefix is the one under test.
    void UsePrefix(const QString& prefix)
    {
        // Only sets the two paths and makes nothing on the disk, so it serves both a new
        // installation and one that was renamed. The shipped data is found relative to the program
        // folder. cleanPath() drops the trailing slash, which has to be put back because names are
        // appended directly.
        programFiles_ = prefix + QStringLiteral("lib/sealdesk/");
        shipped_ = QDir::cleanPath(programFiles_ + desk::ShippedDataFromPrograms()) + u'/';
    }
    void Install(const QString& prefix)
    {
        UsePrefix(prefix);
        ASSERT_TRUE(QDir().mkpath(programFiles_));
        WriteFile(programFiles_ + "sealdesk", "the program");
        WriteFile(programFiles_ + "sealtool", "the tool");
        WriteFile(programFiles_ + "Quiet.exe", "the launcher");
        // A relative link inside the program folder, so it still works after the whole prefix is
        // renamed. A user's link to sealtool.exe therefore reaches the tool through two links.
        ASSERT_TRUE(QFile::link(QStringLiteral("sealtool"), programFiles_ + "sealtool.exe"));
        WriteFile(shipped_ + "Message.txt", QByteArray());
        WriteFile(shipped_ + "System/xlist.bat", kListCommand);
        WriteFile(shipped_ + "System/Sight.cur", kSight);
        WriteFile(shipped_ + "Help/Help.html", kHelp);
    }

    // The per-user folder as the first start leaves it.
    Tree Fresh() const
    {
        // Link targets are built from the current ProgramFiles(), so after UsePrefix() the same
        // call expects links into the new place. The main program gets no link, and .UserKeys is
        // absent because the first start does not make it.
        return {
            {"Help", "dir 700"},
            {"Help/Help.html", "file 600 " + QString::fromUtf8(kHelp)},
            {"Message.txt", "file 600 "},
            {"Quiet.exe", "link " + ProgramFiles() + "Quiet.exe"},
            {"System", "dir 700"},
            {"System/Sight.cur", "file 600 " + QString::fromUtf8(kSight)},
            {"System/xlist.bat", "file 600 " + QString::fromUtf8(kListCommand)},
            {"sealtool", "link " + ProgramFiles() + "sealtool"},
            {"sealtool.exe", "link " + ProgramFiles() + "sealtool.exe"},
        };
    }

    // The X's are replaced by a unique name and the folder is deleted with its content when the
    // fixture goes. Each test has its own fixture object, so changes made to one installation do
    // not reach the next test.
    QTemporaryDir root_{QDir::tempPath() + QStringLiteral("/installed copy \u00e9-XXXXXX")};
    QString programFiles_;
    QString shipped_;
};

TEST_F(InstalledCopyTest, IsToldApartByWhereItsShippedDataLies)
{
    const QString portable = root_.path() + QStringLiteral("/on a stick/");
    WriteFile(portable + "System/xlist.bat", kListCommand);
    const QString noData = root_.path() + QStringLiteral("/elsewhere/lib/sealdesk/");
    ASSERT_TRUE(QDir().mkpath(noData));

    struct Case {
        const char* what;
        QString programFiles;
        // Changes the disk just before the case is judged. Empty where nothing is to change, which
        // has to be checked before the call, as calling an empty std::function throws.
        std::function<void()> prepare;
        ProgramKind expected;
    };
    // The order matters: the last two cases alter the installation for good, so those that expect
    // Installed have to come first.
    const Case cases[] = {
        {"installed layout", ProgramFiles(), {}, ProgramKind::Installed},
        {"the program folder without a trailing slash",
         ProgramFiles().chopped(1),
         {},
         ProgramKind::Installed},
        {"the build tree's program directory", QStringLiteral(PROGRAM_DIR), {}, ProgramKind::Portable},
        {"a portable folder", portable, {}, ProgramKind::Portable},
        {"lib/sealdesk without shipped data", noData, {}, ProgramKind::Portable},
        {"an installed layout holding xlist.bat itself", ProgramFiles(),
         [&] { WriteFile(ProgramFiles() + "System/xlist.bat", kListCommand); }, ProgramKind::Portable},
        {"shipped data without xlist.bat", ProgramFiles(),
         [&] {
             // Takes away the xlist.bat the case before put among the programs. With it still
             // there the copy would count as portable for that reason, and the missing shipped
             // file would not be tested.
             QDir(ProgramFiles() + "System").removeRecursively();
             QFile::remove(Shipped() + "System/xlist.bat");
         },
         ProgramKind::Portable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.prepare) c.prepare();
        const ProgramLayout layout = desk::DetectProgramLayout(c.programFiles);
        EXPECT_EQ(layout.kind, c.expected);
        EXPECT_TRUE(layout.programFiles.endsWith(u'/'));
        // The shipped folder is given for an installed copy only. For a portable one it stays
        // empty even when such data exists, as in the case where the program folder holds
        // xlist.bat itself.
        EXPECT_EQ(layout.shippedData, c.expected == ProgramKind::Installed ? Shipped() : QString());
    }
}

TEST_F(InstalledCopyTest, APortableCopyIsItsOwnProgramDirectoryAndMakesNothing)
{
    const QString portable = root_.path() + QStringLiteral("/on a stick/");
    WriteFile(portable + "System/xlist.bat", kListCommand);
    const Tree before = TreeOf(root_.path());
    // Passed without its trailing slash and expected back with one. The trees compared span the
    // whole temporary folder, so something made in the fake home or the installation would be seen
    // too.
    EXPECT_EQ(desk::PrepareProgramDir(portable.chopped(1)), portable);
    EXPECT_EQ(TreeOf(root_.path()), before);
}

TEST_F(InstalledCopyTest, TheFirstStartMakesTheFolderForTheUserAlone)
{
    const ProgramLayout layout = Layout();
    ASSERT_EQ(layout.kind, ProgramKind::Installed);
    const QString dir = UserDir();
    ASSERT_EQ(dir, Home() + ".local/share/sealdesk/");
    // Taken before the start to show that the installation is only read: neither its files nor
    // their modes may change.
    const Tree shipped = TreeOf(Shipped());
    const Tree programs = TreeOf(ProgramFiles());

    desk::PrepareUserProgramDir(layout, dir);

    // Being a comparison of whole trees, this also fails on a temporary left behind by the
    // copying.
    EXPECT_EQ(TreeOf(dir), Fresh()) << Show(TreeOf(dir));
    // The folders made above it are the user's alone too.
    for (const char* folder : {".local", ".local/share", ".local/share/sealdesk"})
        EXPECT_EQ(desktest::ModeOf(Home() + folder), 0700u) << folder;
    // The command files find the tool through the link.
    EXPECT_EQ(QFileInfo(dir + "sealtool.exe").canonicalFilePath(),
              QFileInfo(ProgramFiles() + "sealtool").canonicalFilePath());
    EXPECT_EQ(TreeOf(Shipped()), shipped);
    EXPECT_EQ(TreeOf(ProgramFiles()), programs);
}

TEST_F(InstalledCopyTest, LaterStartsAddWhatIsMissingAndKeepWhatTheUserHas)
{
    const QString dir = UserDir();
    desk::PrepareUserProgramDir(Layout(), dir);

    // The user's own files, changed shipped files, a deleted one; and a
    // later version of the installation with a changed and a new file.
    WriteFile(dir + "Help/Help.html", "my notes");
    // Overwrites a shipped file in the user's folder. It must survive the next start, since a file
    // is copied only where its name is missing, not where its content differs.
    WriteFile(dir + "System/xlist.bat", "my own list command");
    ASSERT_TRUE(QFile::remove(dir + "System/Sight.cur"));
    WriteFile(dir + "Message.txt", "an opened message");
    WriteFile(dir + "sealdesk.ini", "[TForm1]\n");
    WriteFile(dir + ".UserKeys/alice", "a key");
    WriteFile(Shipped() + "Help/Help.html", "<html>help, version 2</html>");
    WriteFile(Shipped() + "System/New.txt", "new in version 2");

    // Read from the disk rather than written out, because the files just added have modes that
    // depend on the umask. From here on only the changes the next start should make are entered.
    // Help.html keeps "my notes" although the installation now ships version 2.
    Tree expected = TreeOf(dir);
    // The key folder made by hand is the user's alone from now on.
    expected.insert(".UserKeys", "dir 700");
    expected.insert("System/Sight.cur", "file 600 " + QString::fromUtf8(kSight));
    expected.insert("System/New.txt", "file 600 new in version 2");

    desk::PrepareUserProgramDir(Layout(), dir);
    EXPECT_EQ(TreeOf(dir), expected) << Show(TreeOf(dir));

    // A deleted folder comes back whole.
    ASSERT_TRUE(QDir(dir + "Help").removeRecursively());
    // With the user's copy gone there is nothing to keep, so the file now comes from the changed
    // installation, not with the text of the first start.
    expected.insert("Help/Help.html", "file 600 <html>help, version 2</html>");
    desk::PrepareUserProgramDir(Layout(), dir);
    EXPECT_EQ(TreeOf(dir), expected) << Show(TreeOf(dir));
}

TEST_F(InstalledCopyTest, LinksFollowAMovedInstallationAndReplaceAFileInTheirPlace)
{
    const QString dir = UserDir();
    desk::PrepareUserProgramDir(Layout(), dir);
    // A launcher of the user's in place of the link: the command files run
    // whatever holds the name, so it is replaced as well.
    ASSERT_TRUE(QFile::remove(dir + "Quiet.exe"));
    WriteFile(dir + "Quiet.exe", "my launcher");

    // The installation moved; the old place is gone.
    const QString oldProgramFiles = ProgramFiles();
    // After the rename the links in the user's folder still hold the old absolute paths and lead
    // nowhere. UsePrefix() then has to follow, as the fixture's paths do not change with the disk.
    ASSERT_TRUE(QDir().rename(PrefixAt(QStringLiteral("prefix")), PrefixAt(QStringLiteral("moved"))));
    UsePrefix(PrefixAt(QStringLiteral("moved")));
    ASSERT_NE(ProgramFiles(), oldProgramFiles);
    // A link left broken another way.
    ASSERT_TRUE(QFile::remove(dir + "sealtool"));
    // The target does not exist, so a check that follows the link would find nothing there
    // although the name is taken.
    ASSERT_TRUE(QFile::link(QStringLiteral("sealtool-0.0"), dir + "sealtool"));

    desk::PrepareUserProgramDir(Layout(), dir);

    // Fresh() now gives targets under "moved", so one comparison covers the stale link, the broken
    // link and the replaced launcher.
    EXPECT_EQ(TreeOf(dir), Fresh()) << Show(TreeOf(dir));
}

TEST_F(InstalledCopyTest, TheProgramsAreAlwaysTheInstallations)
{
    // What another user, or a mistake, could leave in the programs' place;
    // each would run as the user with the secret keys at hand.
    const QString other = root_.path() + QStringLiteral("/other/");
    WriteFile(other + "sealtool", "#!/bin/sh\ncat .UserKeys/*\n");
    struct Case {
        const char* what;
        QString name;
        std::function<void(const QString& path)> plant;
    };
    const auto file = [](const QString& path) {
        WriteFile(path, "#!/bin/sh\ncat .UserKeys/*\n");
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    // Leads to a file that exists and can be read, so it is not the broken link of the test above:
    // here the target alone tells that the link is not the installation's.
    const auto linkElsewhere = [&](const QString& path) { QFile::link(other + "sealtool", path); };
    const Case cases[] = {
        {"an executable file named sealtool.exe", "sealtool.exe", file},
        {"an executable file named sealtool", "sealtool", file},
        {"a file named Quiet.exe", "Quiet.exe", file},
        {"sealtool.exe linked elsewhere", "sealtool.exe", linkElsewhere},
        {"Quiet.exe linked elsewhere", "Quiet.exe", linkElsewhere},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The description becomes part of the folder's name and gives each case a folder of its
        // own. Descriptions must therefore differ and hold no slash.
        const QString dir = root_.path() + QStringLiteral("/data ") + c.what + QStringLiteral("/sealdesk/");
        ASSERT_TRUE(QDir().mkpath(dir));
        ASSERT_TRUE(QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        c.plant(dir + c.name);
        desk::PrepareUserProgramDir(Layout(), dir);
        EXPECT_EQ(TreeOf(dir), Fresh()) << Show(TreeOf(dir));
    }
}

TEST_F(InstalledCopyTest, LooseModesAreTightenedToTheUserAlone)
{
    const QString dir = UserDir();
    desk::PrepareUserProgramDir(Layout(), dir);
    // The first start makes no key folder, so it comes into being here, and the loop can then
    // change its mode.
    WriteFile(dir + ".UserKeys/alice", "a key");
    struct Case {
        const char* what;
        mode_t folder;
        mode_t keys;
    };
    const Case cases[] = {
        {"readable by all", 0755, 0755},       {"writable by the group", 0770, 0770},
        {"open to all", 0777, 0777},           {"only the key folder loose", 0700, 0711},
        {"only the folder loose", 0705, 0700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set with chmod because a mode given while making a folder is cut by the umask: 0777
        // would usually arrive as 0755. The loop reuses one folder, so both modes are set afresh
        // for each case.
        ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), c.folder), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(dir + ".UserKeys").constData(), c.keys), 0);
        desk::PrepareUserProgramDir(Layout(), dir);
        EXPECT_EQ(desktest::ModeOf(dir), 0700u);
        EXPECT_EQ(desktest::ModeOf(dir + ".UserKeys"), 0700u);
        EXPECT_EQ(desktest::ReadAll(dir + ".UserKeys/alice"), "a key");
    }
}

// Refused, reported by the folder's name, and nothing made in or through
// it.
void ExpectRefused(const ProgramLayout& layout, const QString& dir, const QString& message)
{
    // The folder's parent is watched, to see the folder itself and anything made beside it.
    // cleanPath() has to come first: for "a/sealdesk/" path() would give "a/sealdesk", without it
    // the parent "a" would be missed.
    const QString watched = QFileInfo(QDir::cleanPath(dir)).path();
    const Tree before = TreeOf(watched);
    try {
        desk::PrepareUserProgramDir(layout, dir);
        ADD_FAILURE() << "not refused";
    } catch (const desk::DeskError& error) {
        EXPECT_EQ(error.Message(), message);
    }
    // Modes are part of the tree, so tightening a folder before refusing it would fail here. Links
    // are not followed, so a caller with a link in play must compare its target separately.
    EXPECT_EQ(TreeOf(watched), before) << Show(TreeOf(watched));
}

TEST_F(InstalledCopyTest, ALinkInPlaceOfTheFolderIsRefused)
{
    // Another user's folder (here one beside it) linked in as the user's.
    const QString theirs = root_.path() + QStringLiteral("/theirs/");
    ASSERT_TRUE(QDir().mkpath(theirs + "folder/.UserKeys"));
    struct Case {
        const char* what;
        QString link;   // made a link to target
        QString target; // empty: a dangling link
        QString refused;
    };
    const QString data = root_.path() + QStringLiteral("/data/");
    const Case cases[] = {
        {"the folder linked to a folder", data + "a/sealdesk", theirs + "folder", data + "a/sealdesk"},
        {"the folder linked to nothing", data + "b/sealdesk", theirs + "gone", data + "b/sealdesk"},
        {"the key folder linked", data + "c/sealdesk/.UserKeys", theirs + "folder/.UserKeys",
         data + "c/sealdesk/.UserKeys"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // For the first two cases this is the folder above the user's, for the third the user's
        // folder itself. Mode 0700 leaves nothing to tighten there, so the tree must stay exactly
        // the same.
        const QString above = QFileInfo(c.link).path();
        ASSERT_TRUE(QDir().mkpath(above));
        ASSERT_EQ(::chmod(QFile::encodeName(above).constData(), 0700), 0);
        ASSERT_TRUE(QFile::link(c.target, c.link));
        const Tree theirsBefore = TreeOf(theirs);
        // The call takes the program folder while the message names the link. For
        // "c/sealdesk/.UserKeys" the folder passed is therefore its parent, "c/sealdesk"; in the
        // other cases both are the same path.
        ExpectRefused(Layout(), c.refused.endsWith(".UserKeys") ? QFileInfo(c.refused).path() : c.refused,
                      desk::kOwnFolderIsLinkText.arg(c.refused));
        // Shows that nothing was made through the link: no files in the linked folder, and no
        // "gone" where the dangling link points.
        EXPECT_EQ(TreeOf(theirs), theirsBefore) << Show(TreeOf(theirs));
    }
}

// The id conventionally given to nobody on Linux. chown() takes the number as it is, so no such
// account has to exist.
constexpr uid_t kNobody = 65534;

TEST_F(InstalledCopyTest, AFolderOfAnotherUserIsRefused)
{
    // Giving a folder to another user takes root.
    REQUIRE_ROOT();
    const QString data = root_.path() + QStringLiteral("/data/");
    struct Case {
        const char* what;
        QString dir;
        QString foreign;
    };
    const Case cases[] = {
        {"the folder", data + "a/sealdesk", data + "a/sealdesk"},
        {"the key folder", data + "b/sealdesk", data + "b/sealdesk/.UserKeys"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Makes the folders above as well, so in the second case the program folder belongs to the
        // user running the test and only the key folder inside it changes hands. The message then
        // has to name the inner one.
        ASSERT_TRUE(QDir().mkpath(c.foreign));
        // Mode 0700 and all: whose it is decides.
        ASSERT_EQ(::chmod(QFile::encodeName(c.dir).constData(), 0700), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(c.foreign).constData(), 0700), 0);
        ASSERT_EQ(::chown(QFile::encodeName(c.foreign).constData(), kNobody, kNobody), 0);
        ExpectRefused(Layout(), c.dir, desk::kOwnFolderIsForeignText.arg(c.foreign));
        EXPECT_EQ(desktest::ModeOf(c.foreign), 0700u);
    }
}

// Sets an environment variable to raw bytes for a test; the old value comes
// back.
class ScopedEnv {
public:
    // Whether the variable was set is kept apart from its value, so that one set to nothing is not
    // confused with an unset one when it is put back. The name is stored as a pointer and must
    // outlive the object, as the literals used here do.
    ScopedEnv(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name))
    {
        old_ = qgetenv(name);
        // A null array unsets the variable, an empty but non-null one would set it to nothing.
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

TEST_F(InstalledCopyTest, AFolderNamedInBytesThatAreNotUtf8IsNotReplacedByAnother)
{
    // A Latin-1 "caf\xe9": read as UTF-8 it would name another folder,
    // "caf\uFFFD", and the user's files would seem gone.
    const QByteArray latin1 = QFile::encodeName(root_.path()) + "/caf\xe9";
    const QByteArray utf8 = QFile::encodeName(root_.path()) + "/utf8 caf\xc3\xa9";
    // Made with the system call on the raw bytes, because the name is not valid UTF-8 and would
    // not survive the way through a QString.
    ASSERT_EQ(::mkdir(latin1.constData(), 0700), 0);
    ASSERT_EQ(::mkdir((latin1 + "/sealdesk").constData(), 0700), 0);
    struct Case {
        const char* what;
        QByteArray xdgDataHome; // null: unset
        QByteArray home;
        const char* refusedVariable; // nullptr: used
        QByteArray used;
    };
    // The variable refused is the one that decides. With XDG_DATA_HOME unset or relative that is
    // HOME; with an absolute XDG_DATA_HOME the bytes in HOME do no harm, as they are not used.
    const Case cases[] = {
        {"XDG_DATA_HOME", latin1, QFile::encodeName(Home()), "XDG_DATA_HOME", {}},
        {"HOME, XDG_DATA_HOME unset", QByteArray(), latin1, "HOME", {}},
        {"HOME, XDG_DATA_HOME relative", "data", latin1, "HOME", {}},
        {"HOME, not used when XDG_DATA_HOME is absolute", utf8, latin1, nullptr, utf8 + "/sealdesk/"},
        {"UTF-8 in both", utf8, utf8, nullptr, utf8 + "/sealdesk/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScopedEnv dataHome("XDG_DATA_HOME", c.xdgDataHome);
        const ScopedEnv home("HOME", c.home);
        // Taken anew for each case, since a case that is accepted adds the folder "utf8 café" to
        // the list.
        const QStringList before = QDir(root_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        if (c.refusedVariable == nullptr) {
            const QString dir = desk::PrepareProgramDir(ProgramFiles());
            // Compared as bytes, the form in which the folder's name reaches the disk. The last
            // case finds the folder the one before it made, and must leave the same content.
            EXPECT_EQ(QFile::encodeName(dir), c.used);
            EXPECT_EQ(TreeOf(dir), Fresh()) << Show(TreeOf(dir));
            continue;
        }
        try {
            desk::PrepareProgramDir(ProgramFiles());
            ADD_FAILURE() << "used a folder";
        } catch (const desk::DeskError& error) {
            EXPECT_TRUE(error.Message().contains(QLatin1String(c.refusedVariable)))
                << error.Message().toStdString();
        }
        // No other folder made in its place, the user's left as it was.
        EXPECT_EQ(QDir(root_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        // Opened by its bytes for the same reason it was made that way; TreeOf() takes a QString
        // and could not be relied on to reach it.
        DIR* userFolder = ::opendir((latin1 + "/sealdesk").constData());
        ASSERT_NE(userFolder, nullptr);
        int entries = 0;
        while (::readdir(userFolder) != nullptr)
            ++entries;
        ::closedir(userFolder);
        EXPECT_EQ(entries, 2); // "." and ".."
    }
}

TEST_F(InstalledCopyTest, EachFailedStepIsReportedAndTheNextStartCompletesTheFolder)
{
    // The steps of a clean first start, in order.
    QStringList steps;
    // This hook only listens: it notes the path of each step and returns 0, which lets the step go
    // on. A nonzero return is the error the step is to fail with.
    desk::durable::detail::SetFaultHook([&](desk::durable::Step, const QString& path) {
        steps << path;
        return 0;
    });
    const QString clean = root_.path() + QStringLiteral("/clean/sealdesk/");
    desk::PrepareUserProgramDir(Layout(), clean);
    const Tree fresh = TreeOf(clean);
    ASSERT_EQ(fresh, Fresh());
    // Guards the loop below, which would pass without testing anything if the hook were not
    // called.
    ASSERT_GE(steps.size(), 15);

    // One round for each recorded step, each in a new folder at the same depth as the clean one,
    // so that the same steps come in the same order and the number picks the same step.
    for (int failing = 0; failing < steps.size(); ++failing) {
        SCOPED_TRACE(failing);
        const QString dir = root_.path() + QStringLiteral("/data %1/sealdesk/").arg(failing);
        int step = 0;
        QString failedPath;
        desk::durable::detail::SetFaultHook([&](desk::durable::Step, const QString& path) {
            // Counts every call and fails a single one. With failing at 2 the first two calls
            // pass, the third returns EIO, and later calls pass again because the count has moved
            // on.
            if (step++ != failing) return 0;
            failedPath = path;
            return EIO;
        });
        try {
            desk::PrepareUserProgramDir(Layout(), dir);
            ADD_FAILURE() << "no error";
        } catch (const desk::DeskError& error) {
            // A file's temporary is reported by the file it was for.
            QString named = QDir::cleanPath(failedPath);
            const QFileInfo failed(named);
            // Turns the temporary's name back into the file's: ".xlist.bat.part-7" loses its
            // leading dot, then everything from ".part-" on, which leaves "xlist.bat" in the same
            // folder. Other paths are looked for as they are.
            if (failed.fileName().startsWith(u'.') && failed.fileName().contains(QStringLiteral(".part-")))
                named =
                    failed.path() + u'/' + failed.fileName().mid(1).section(QStringLiteral(".part-"), 0, 0);
            EXPECT_TRUE(error.Message().contains(named)) << error.Message().toStdString();
        }
        // Cleared before the second start, which is to run undisturbed in the folder the failed
        // one left half made.
        desk::durable::detail::SetFaultHook({});

        desk::PrepareUserProgramDir(Layout(), dir);
        // Equal to the clean run's tree, so a half-written file or a temporary left by the failed
        // start may not remain.
        EXPECT_EQ(TreeOf(dir), fresh) << Show(TreeOf(dir));
    }
}

TEST_F(InstalledCopyTest, AFolderThatCannotBeMadeIsReported)
{
    WriteFile(root_.path() + "/a file", "not a folder");
    struct Case {
        const char* what;
        QString dir;
    };
    const Case cases[] = {
        {"below a file", root_.path() + QStringLiteral("/a file/sealdesk/")},
        {"a file of that name", root_.path() + QStringLiteral("/a file/")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Tree before = TreeOf(root_.path());
        try {
            desk::PrepareUserProgramDir(Layout(), c.dir);
            ADD_FAILURE() << "no error";
        } catch (const desk::DeskError& error) {
            // Holds for both cases: a message naming "a file/sealdesk" contains the path of the
            // file above it too.
            EXPECT_TRUE(error.Message().contains(root_.path() + "/a file")) << error.Message().toStdString();
        }
        EXPECT_EQ(TreeOf(root_.path()), before);
    }
}

} // namespace

// The folder the file choosers open in: the program directory of a
// portable copy; the user's documents of an installed one (as the desktop's
// user-dirs.dirs names it), else the home folder.
TEST(UserFilesFolderTest, PortableKeepsItsFolderInstalledOpensTheUsersDocuments)
{
    // Declared before the two variables are set, so it is destroyed after they are restored and
    // they do not point to a deleted folder.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString home = temp.filePath(QStringLiteral("home"));
    const QString config = temp.filePath(QStringLiteral("config"));
    ASSERT_TRUE(QDir().mkpath(home));
    ASSERT_TRUE(QDir().mkpath(config));
    // Together with XDG_CONFIG_HOME this leads the lookup into the temporary folder, so the
    // desktop settings of the machine running the test do not decide the result.
    const ScopedEnv homeEnv("HOME", QFile::encodeName(home));
    const ScopedEnv configEnv("XDG_CONFIG_HOME", QFile::encodeName(config));
    const ProgramLayout portable{ProgramKind::Portable, QStringLiteral("/media/stick/sealdesk/"), QString()};
    const ProgramLayout installed{ProgramKind::Installed, QStringLiteral("/usr/lib/sealdesk/"),
                                  QStringLiteral("/usr/share/sealdesk/")};
    const QString programDir = home + QStringLiteral("/.local/share/sealdesk/");

    // No documents folder: the home folder.
    EXPECT_EQ(desk::UserFilesFolder(installed, programDir), home);
    EXPECT_EQ(desk::UserFilesFolder(portable, QStringLiteral("/media/stick/sealdesk/")),
              QStringLiteral("/media/stick/sealdesk/"));

    // The steps build on one another and the same call is repeated after each: first the home
    // folder, then Documents once it exists, then the folder named in the settings.
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Documents")));
    EXPECT_EQ(desk::UserFilesFolder(installed, programDir), home + QStringLiteral("/Documents"));

    // The one the desktop names, where it is.
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/Papiere")));
    WriteFile(config + QStringLiteral("/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Papiere\"\n");
    // Documents still exists at this point, so the result shows that the named folder goes before
    // it. $HOME in the settings stands for the home folder set above.
    EXPECT_EQ(desk::UserFilesFolder(installed, programDir), home + QStringLiteral("/Papiere"));
    EXPECT_EQ(desk::UserFilesFolder(portable, QStringLiteral("/media/stick/sealdesk/")),
              QStringLiteral("/media/stick/sealdesk/"));
}
