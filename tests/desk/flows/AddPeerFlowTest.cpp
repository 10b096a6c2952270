#include "flows/AddPeerFlow.h"
#include "base/DeskError.h"
#include "base/ErrorTexts.h"
#include "base/WorkFileNames.h"
#include "flows/FlowTexts.h"

#include "keys/KeyListSnapshot.h"

#include "KeyStoreTestSupport.h"

#include <QDir>
#include <QFile>

namespace {

using namespace desk;
using namespace flowstest;

// A refusal: a one-button box reading "Cancel".
QString Refused(const QString& text)
{
    return desktest::ScriptedFlowUi::Showing(QStringLiteral("notice"), text,
                                             {kCancelCaption, kCancelCaption});
}

QString NameListed(const QString& name)
{
    return kPeerNameExistsNotice.arg(name);
}

QString KeyListed(const QString& key)
{
    return kPeerKeyExistsNotice.arg(key);
}

// The identity alice and the peer bob, whose key was given in upper case.
class AddPeerFlowTest : public KeyStoreTest {
protected:
    void SetUp() override
    {
        KeyStoreTest::SetUp();
        CreateIdentity(QStringLiteral("alice"));
        AddPeer(QStringLiteral("bob"), bobKey_.toUpper());
        const KeyListing lines = Listing();
        aliceKey_ = lines.At(RowOf(lines, QStringLiteral("alice"))).publicKey;
        ASSERT_EQ(aliceKey_.size(), 64);
    }

    // The flow changes the fields it is given, so the returned copy shows whether it emptied them
    // or kept them for another try.
    AddPeerFields Import(const QString& name, const QString& key)
    {
        AddPeerFields fields{name, key};
        AddPeerFlow(ui_).Import(fields);
        return fields;
    }

    QString CommandFile() const { return QString::fromUtf8(ReadBytes(Path(workfile::kAddPeerCommand))); }

    // Lower case is how the listing shows a key, even one added in upper case, so this can be
    // compared with a listed key directly.
    const QString bobKey_ = HexKey(4).toLower();
    const QString newKey_ = HexKey(5);
    QString aliceKey_;
};

TEST_F(AddPeerFlowTest, RefusalsComeInTheirOrderAndKeepTheFields)
{
    const QString mixedAlice = aliceKey_.left(32).toUpper() + aliceKey_.mid(32);
    const struct {
        QString name;
        QString key;
        QString shown; // empty: ends without a message
    } cases[] = {
        {QString(), newKey_, kInputMissingNotice},
        {QStringLiteral("carol"), QStringLiteral(" \t "), kInputMissingNotice},
        {QStringLiteral("  "), newKey_.left(63), kInputMissingNotice},
        {QStringLiteral("carol"), newKey_.left(63), kKeyLengthNotice},
        {QStringLiteral("carol"), newKey_ + u'a', kKeyLengthNotice},
        {QStringLiteral("ca rol"), newKey_.left(63), kKeyLengthNotice},
        // Characters the tool does not take: the name first.
        {QStringLiteral("carol"), newKey_.left(63) + u'g', kKeyNotHexNotice},
        {QStringLiteral("carol"), newKey_.left(62) + QStringLiteral("0x"), kKeyNotHexNotice},
        {QStringLiteral("carol"), newKey_.left(63) + QChar(0x0660), kKeyNotHexNotice}, // an Arabic-Indic zero
        {QStringLiteral("ca rol"), newKey_, kPeerNameInvalidNotice},
        {QStringLiteral("carol;x"), newKey_, kPeerNameInvalidNotice},
        {QStringLiteral("car\u00f6l"), newKey_, kPeerNameInvalidNotice},
        {QStringLiteral("ca rol"), newKey_.left(63) + u'g', kPeerNameInvalidNotice},
        // The checks against the listing, heading included.
        {QStringLiteral("name"), newKey_, NameListed(QStringLiteral("name"))},
        {QStringLiteral("NaMe"), bobKey_, NameListed(QStringLiteral("NaMe"))},
        {QStringLiteral("ALICE"), newKey_, NameListed(QStringLiteral("ALICE"))},
        {QStringLiteral("Bob"), newKey_, NameListed(QStringLiteral("Bob"))},
        {QStringLiteral("carol"), bobKey_.toUpper(), KeyListed(bobKey_.toUpper())},
        {QStringLiteral("carol"), mixedAlice, KeyListed(mixedAlice)},
    };
    const QStringList entries = StoreEntries();
    const QString commandFile = CommandFile();
    for (const auto& c : cases) {
        ui_.log.clear();
        const AddPeerFields fields = Import(c.name, c.key);
        EXPECT_EQ(fields.name, c.name);
        EXPECT_EQ(fields.key, c.key);
        const QStringList expected = c.shown.isEmpty() ? QStringList() : QStringList({Refused(c.shown)});
        EXPECT_EQ(ui_.log, expected) << c.name.toStdString() << " / " << c.key.toStdString();
    }
    EXPECT_EQ(StoreEntries(), entries);
    EXPECT_EQ(CommandFile(), commandFile);
}

TEST_F(AddPeerFlowTest, AConfirmedImportEmptiesTheFields)
{
    // Blanks around a key of 64 digits pass; the tool gets the trimmed values.
    const AddPeerFields fields = Import(QStringLiteral(" carol\t"), QStringLiteral("  ") + newKey_ + u' ');
    EXPECT_EQ(fields.name, QString());
    EXPECT_EQ(fields.key, QString());
    EXPECT_EQ(ui_.log, QStringList({QStringLiteral("notice:") + kKeyAddedNotice}));
    EXPECT_EQ(CommandFile(), QStringLiteral("sealtool.exe add-peer -name carol -key ") + newKey_);
    const KeyListing lines = Listing();
    const int carol = RowOf(lines, QStringLiteral("carol"));
    ASSERT_GT(carol, 0);
    EXPECT_TRUE(lines.At(carol).IsPeer());
    EXPECT_EQ(lines.At(carol).publicKey, newKey_.toLower());
}

TEST_F(AddPeerFlowTest, AListedKeyPastedWithBlanksIsRefused)
{
    // The key is compared as the tool would store it, trimmed: the same key
    // is never stored again under a second name.
    const QStringList entries = StoreEntries();
    for (const QString& typed :
         {bobKey_ + u' ', QStringLiteral("\t") + bobKey_.toUpper() + QStringLiteral(" \r\n"),
          u' ' + aliceKey_}) {
        ui_.log.clear();
        const AddPeerFields fields = Import(QStringLiteral("dave"), typed);
        EXPECT_EQ(ui_.log, QStringList({Refused(KeyListed(typed))})) << typed.toStdString();
        EXPECT_EQ(fields.key, typed);
    }
    EXPECT_EQ(StoreEntries(), entries);
}

TEST_F(AddPeerFlowTest, AnImportTheToolRefusedIsReportedAndKeepsTheFields)
{
    // A key name too long for a file name: the tool cannot create the file.
    const QString longName(300, u'n');
    const AddPeerFields fields = Import(longName, newKey_);
    EXPECT_EQ(ui_.log, QStringList({QStringLiteral("notice:") + kKeyNotAddedNotice}));
    EXPECT_EQ(fields.name, longName);
    EXPECT_EQ(fields.key, newKey_);
    EXPECT_EQ(CommandFile(),
              QStringLiteral("sealtool.exe add-peer -name ") + longName + QStringLiteral(" -key ") + newKey_);

    // The name typed with a blank before it is not recognised as listed; the
    // tool then refuses the existing name, and that is reported too.
    ui_.log.clear();
    const AddPeerFields kept = Import(QStringLiteral(" bob"), newKey_);
    EXPECT_EQ(ui_.Shown(), QStringList{kKeyNotAddedNotice});
    EXPECT_EQ(kept.name, QStringLiteral(" bob"));
    const KeyListing lines = Listing();
    EXPECT_EQ(lines.At(RowOf(lines, QStringLiteral("bob"))).publicKey, bobKey_);
}

TEST_F(AddPeerFlowTest, ACommandFileThatCannotBeWrittenIsAnErrorAndNotRun)
{
    // The file SetUp left has to go first, since a folder cannot be made where a file has its
    // name. The folder then makes the write fail with EISDIR.
    ASSERT_TRUE(QFile::remove(Path(workfile::kAddPeerCommand)));
    ASSERT_TRUE(QDir().mkpath(Path(workfile::kAddPeerCommand)));
    AddPeerFields fields{QStringLiteral("carol"), newKey_};
    try {
        AddPeerFlow(ui_).Import(fields);
        ADD_FAILURE() << "no error";
    } catch (const DeskError& error) {
        EXPECT_EQ(error.Message(),
                  kFileErrorText.arg(QStringLiteral("write"), Path(workfile::kAddPeerCommand),
                                     qt_error_string(EISDIR)));
    }
    // Reported by the error alone: no notice that would claim anything.
    EXPECT_EQ(ui_.Shown(), QStringList());
    EXPECT_EQ(fields.name, QStringLiteral("carol"));
    EXPECT_EQ(RowOf(Listing(), QStringLiteral("carol")), -1);
}

} // namespace
