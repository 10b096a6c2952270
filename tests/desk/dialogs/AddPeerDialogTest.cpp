// The add peer dialog through its controls, opened by the main window's Add
// button with a real sealtool: the refusals with their texts and "Cancel",
// the silent stops, a confirmed import emptying the fields, Enter importing,
// an import the tool refused, and the fields kept between openings.
#include "KeyDialogsTestSupport.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace desktest;

namespace {

// 64 hexadecimal digits, 16 times 4, the exact length the dialog takes.
const QString kBobKey = QStringLiteral("0123456789abcdef").repeated(4);
// Also 64 digits, but half lower and half upper case, so the tests can tell the key as typed from
// the lower-case form in the listing.
const QString kNewKey = QStringLiteral("fedcba9876543210FEDCBA9876543210").repeated(2);

// The identity alice and the peer bob.
void MakeStore(const ProgramDirFixture& fixture)
{
    InstallTool(fixture);
    CreateIdentity(fixture, QStringLiteral("alice"));
    AddPeer(fixture, QStringLiteral("bob"), kBobKey);
}

// Opens the dialog with the Add button and runs script in it.
void WithAddPeer(ProgramDirFixture& fixture, ModalAnswerer& answerer,
                 const std::function<void(QDialog&)>& script)
{
    // Set from inside the dialog handler. Without it a click that opens nothing would leave the
    // script unrun and the test would still pass. A failed QCOMPARE in the handler leaves only the
    // handler, so a wrong dialog also ends with this still false.
    bool opened = false;
    // The handler holds references to this call's locals and stays set after the return, so every
    // opening has to install its own before the click.
    answerer.onDialog = [&](QDialog* dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("Form4"));
        opened = true;
        script(*dialog);
    };
    fixture.MainChild<QPushButton>(QStringLiteral("AddButton1"))->click();
    QVERIFY(opened);
}

QLineEdit* NameField(const QDialog& dialog)
{
    return Child<QLineEdit>(dialog, QStringLiteral("PeerKeyName1"));
}

QLineEdit* KeyField(const QDialog& dialog)
{
    return Child<QLineEdit>(dialog, QStringLiteral("PeerPublicKeys1"));
}

// Replaces whatever an earlier attempt left in both fields. The click returns once the attempt is
// over, so callers check messages and fields right after it.
void Import(const QDialog& dialog, const QString& name, const QString& key)
{
    NameField(dialog)->setText(name);
    KeyField(dialog)->setText(key);
    Child<QPushButton>(dialog, QStringLiteral("ImportButton1"))->click();
}

// Sorted by name, so two snapshots compare equal whatever order the folder gives. Hidden entries
// are not listed.
QStringList StoreEntries(const ProgramDirFixture& fixture)
{
    return QDir(fixture.Path(QStringLiteral(".UserKeys")))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Each test builds its own program folder and fills the key store before Start, so no test sees
// keys or field texts of another. Checks inside a script end only that script on failure; the test
// function goes on after it.
class AddPeerDialogTest : public QObject {
    Q_OBJECT

private slots:
    void refusesWithCancelAndKeepsTheFields()
    {
        ProgramDirFixture fixture;
        MakeStore(fixture);
        fixture.Start();
        ModalAnswerer answerer;
        const QStringList entries = StoreEntries(fixture);
        // Each row passes the checks before the one it aims at. The keys of 63 and 65 digits lie
        // on either side of 64; 63 digits plus 'x' has the right length and so reaches the digit
        // check. 'NAME' is refused although the store was given only alice and bob. 'Alice' and
        // bob's key in capitals show that names and keys are compared without regard to case,
        // while the message repeats them as typed.
        const struct {
            QString name;
            QString key;
            QString shown; // empty: ends without a message
        } cases[] = {
            {QStringLiteral(" "), kNewKey, QStringLiteral("Required input missing!  Import canceled.")},
            {QStringLiteral("carol"), kNewKey.left(63),
             QStringLiteral("Invalid key - length not equal 64!  Import canceled.")},
            {QStringLiteral("carol"), kNewKey + u'0',
             QStringLiteral("Invalid key - length not equal 64!  Import canceled.")},
            {QStringLiteral("carol"), kNewKey.left(63) + u'x',
             QStringLiteral("Invalid key - only hexadecimal digits (0-9, a-f) allowed!  Import canceled.")},
            {QStringLiteral("car ol"), kNewKey,
             QStringLiteral("Invalid name - only letters, digits, '-' and '_' allowed!  Import canceled.")},
            {QStringLiteral("NAME"), kNewKey,
             QStringLiteral("Peer Identity Key Name 'NAME' already exist!  Import canceled.")},
            {QStringLiteral("Alice"), kNewKey,
             QStringLiteral("Peer Identity Key Name 'Alice' already exist!  Import canceled.")},
            {QStringLiteral("carol"), kBobKey.toUpper(),
             QStringLiteral("Peer Key '") + kBobKey.toUpper() +
                 QStringLiteral("' already exist!  Import canceled.")},
        };
        WithAddPeer(fixture, answerer, [&](QDialog& dialog) {
            QCOMPARE(dialog.size(), QSize(549, 140));
            QCOMPARE(NameField(dialog)->text(), QString());
            for (const auto& c : cases) {
                // Counted per case, since all cases share one dialog and the list of messages
                // keeps growing: each refusal must add exactly one.
                const qsizetype before = answerer.shown.size();
                Import(dialog, c.name, c.key);
                QCOMPARE(NameField(dialog)->text(), c.name);
                QCOMPARE(KeyField(dialog)->text(), c.key);
                if (c.shown.isEmpty()) {
                    QCOMPARE(answerer.shown.size(), before);
                } else {
                    QCOMPARE(answerer.shown.size(), before + 1);
                    QCOMPARE(answerer.shown.last(), c.shown);
                    QCOMPARE(answerer.captions.last(), QStringLiteral("Cancel"));
                }
            }
        });
        // The refusals come before the tool is run: the store is unchanged and no command file was
        // written.
        QCOMPARE(StoreEntries(fixture), entries);
        QVERIFY(!QFile::exists(fixture.Path(QStringLiteral("System/xaddpeer.bat"))));
    }

    void aConfirmedImportEmptiesTheFields()
    {
        ProgramDirFixture fixture;
        MakeStore(fixture);
        fixture.Start();
        ModalAnswerer answerer;
        WithAddPeer(fixture, answerer, [&](QDialog& dialog) {
            // Blanks around the name and the key pass; the tool gets them
            // trimmed.
            Import(dialog, QStringLiteral(" carol"), kNewKey + u' ');
            QCOMPARE(answerer.shown, QStringList{QStringLiteral("Key added!")});
            QCOMPARE(answerer.captions, QStringList{QStringLiteral("OK")});
            QCOMPARE(NameField(dialog)->text(), QString());
            QCOMPARE(KeyField(dialog)->text(), QString());
        });
        // The raw key was 65 characters with its blank, so trimming comes before the length check.
        // The command keeps the case as typed; only the listing below shows the key in lower case.
        QCOMPARE(fixture.ReadFile(QStringLiteral("System/xaddpeer.bat")),
                 QStringLiteral("sealtool.exe add-peer -name carol -key %1").arg(kNewKey).toUtf8());
        const QStringList listing = Listing(fixture);
        const int carol = RowOf(listing, QStringLiteral("carol"));
        // Row 0 does not count as found.
        QVERIFY(carol > 0);
        QVERIFY(listing.at(carol).endsWith(kNewKey.toLower()));
    }

    void enterInAFieldImports()
    {
        ProgramDirFixture fixture;
        MakeStore(fixture);
        fixture.Start();
        ModalAnswerer answerer;
        WithAddPeer(fixture, answerer, [&](QDialog& dialog) {
            QCOMPARE(dialog.focusWidget(), NameField(dialog));
            // setText does not move the focus, so Return goes to the name field while it is still
            // empty. The refusal proves that the key started an import.
            KeyField(dialog)->setText(kNewKey);
            QTest::keyClick(NameField(dialog), Qt::Key_Return);
            QCOMPARE(answerer.shown,
                     QStringList{QStringLiteral("Required input missing!  Import canceled.")});

            // The refusal kept the key, so only the name has to be typed for the second try.
            QTest::keyClicks(NameField(dialog), QStringLiteral("carol"));
            KeyField(dialog)->setFocus();
            // The keypad's Enter is a different key code from Return, and is tried from the other
            // field.
            QTest::keyClick(KeyField(dialog), Qt::Key_Enter, Qt::KeypadModifier);
            QCOMPARE(answerer.shown.last(), QStringLiteral("Key added!"));
            QCOMPARE(NameField(dialog)->text(), QString());
        });
        QVERIFY(RowOf(Listing(fixture), QStringLiteral("carol")) > 0);
    }

    void anImportTheToolRefusedKeepsTheFields()
    {
        ProgramDirFixture fixture;
        MakeStore(fixture);
        fixture.Start();
        ModalAnswerer answerer;
        // A key name too long for a file name.
        const QString longName(300, u'n');
        WithAddPeer(fixture, answerer, [&](QDialog& dialog) {
            Import(dialog, longName, kNewKey);
            QCOMPARE(answerer.shown, QStringList{QStringLiteral("Key not added!")});
            QCOMPARE(NameField(dialog)->text(), longName);
            QCOMPARE(KeyField(dialog)->text(), kNewKey);
        });
    }

    void fieldsAreKeptBetweenOpenings()
    {
        ProgramDirFixture fixture;
        MakeStore(fixture);
        fixture.Start();
        ModalAnswerer answerer;
        WithAddPeer(fixture, answerer, [&](QDialog& dialog) {
            NameField(dialog)->setText(QStringLiteral("dave"));
            KeyField(dialog)->setText(kNewKey.left(10));
            // Moves the focus off the first field before closing, so the check after reopening
            // shows that the focus is reset and not merely left where it was.
            KeyField(dialog)->setFocus();
            Child<QPushButton>(dialog, QStringLiteral("ImportCloseButton1"))->click();
        });
        // The second opening uses the same running main window; the texts are kept within one run
        // of the program.
        WithAddPeer(fixture, answerer, [&](QDialog& dialog) {
            QCOMPARE(NameField(dialog)->text(), QStringLiteral("dave"));
            QCOMPARE(KeyField(dialog)->text(), kNewKey.left(10));
            // Every opening starts in the first field.
            QCOMPARE(dialog.focusWidget(), NameField(dialog));
        });
    }
};

QTEST_MAIN(AddPeerDialogTest)
#include "AddPeerDialogTest.moc"
