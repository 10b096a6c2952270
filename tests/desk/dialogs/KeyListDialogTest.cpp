// The key list dialog through its controls, opened by the main window's
// Keys button over a real listing: the selected line, Copy Name, Copy Public
// Key, Delete Key with its question, and what happens when no whole key
// name is selected or the deletion fails.
#include "KeyDialogsTestSupport.h"
#include "dialogs/DialogTexts.h"

#include "keys/KeyListing.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace desktest;

namespace {

const QString kClickFirst = QStringLiteral("Click on a line first!");
const QString kSentinel = QStringLiteral("left on the clipboard");
// 32 hex digits repeated twice make the 64 digits of a whole key.
const QString kAliceKey = QStringLiteral("00112233445566778899aabbccddeeff").repeated(2);

// Five keys, the longest name five letters: the identities bob, carol and
// dave, the peers alice and eve.
void MakeFiveKeys(const ProgramDirFixture& fixture)
{
    InstallTool(fixture);
    for (const char* identity : {"bob", "carol", "dave"})
        CreateIdentity(fixture, QString::fromLatin1(identity));
    // The key is handed over in upper case, while the tests look for kAliceKey in lower case, so
    // they also check that the letter case is normalised on the way to the listing.
    AddPeer(fixture, QStringLiteral("alice"), kAliceKey.toUpper());
    AddPeer(fixture, QStringLiteral("eve"), QString(64, u'e'));
}

// Opens the dialog with the Keys button and runs script in it.
void WithKeyList(ProgramDirFixture& fixture, ModalAnswerer& answerer,
                 const std::function<void(QDialog&)>& script)
{
    // Checks inside a script that never ran can't fail, so a button that opened nothing would pass
    // unnoticed. The flag turns that into a failure, and it stays false too when a dialog of
    // another name appears.
    bool opened = false;
    answerer.onDialog = [&](QDialog* dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("Form2"));
        opened = true;
        script(*dialog);
    };
    // The script runs during this click, while the dialog is open, which is why the flag can be
    // checked on the next line.
    fixture.MainChild<QPushButton>(QStringLiteral("DsplyKeys1"))->click();
    QVERIFY(opened);
}

QPlainTextEdit* List(const QDialog& dialog)
{
    return Child<QPlainTextEdit>(dialog, QStringLiteral("Memo1"));
}

void Choose(const QDialog& dialog, const char* item)
{
    Child<QAction>(dialog, QLatin1String(item))->trigger();
}

QString Clipboard()
{
    return QGuiApplication::clipboard()->text();
}

// Sorted by name, so that two snapshots taken at different moments can be compared as whole lists.
QStringList StoreEntries(const ProgramDirFixture& fixture)
{
    return QDir(fixture.Path(QStringLiteral(".UserKeys")))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Each test builds its own fixture and makes its keys before Start. Row numbers come from a
// listing taken outside the dialog, and the outcome is checked in the dialog, on the clipboard or
// in the key directory.
class KeyListDialogTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function. The known text makes a copy visible and keeps
    // one test's clipboard from satisfying the next.
    void init() { QGuiApplication::clipboard()->setText(kSentinel); }

    void showsTheListingUnderItsMenu()
    {
        ProgramDirFixture fixture;
        MakeFiveKeys(fixture);
        fixture.Start();
        ModalAnswerer answerer;
        const QStringList listing = Listing(fixture);
        WithKeyList(fixture, answerer, [&](QDialog& dialog) {
            QCOMPARE(dialog.windowTitle(), desk::kKeyListTitle);
            QCOMPARE(dialog.size(), QSize(800, 295));
            // The listing, and an empty line below its last row.
            QCOMPARE(ListLines(List(dialog)), listing + QStringList{QString()});
            QVERIFY(List(dialog)->isReadOnly());
            const QList<QAction*> items = Child<QMenu>(dialog, QStringLiteral("PopupMenu1"))->actions();
            QStringList seen;
            // Joining object name and text checks the order of the items and the pairing of name
            // and label in one comparison.
            for (const QAction* item : items)
                seen << item->objectName() + u'=' + item->text();
            QCOMPARE(seen, QStringList({QStringLiteral("CopyName1=Copy Name"),
                                        QStringLiteral("CopyPublicKey1=Copy Public Key"),
                                        QStringLiteral("DeleteKey1=Delete Key")}));
        });
    }

    void everyCommandNeedsALineBelowTheHeading()
    {
        ProgramDirFixture fixture;
        MakeFiveKeys(fixture);
        fixture.Start();
        ModalAnswerer answerer;
        // The snapshot is compared again at the end: the refused Delete Key commands must leave
        // the key directory as it was.
        const QStringList entries = StoreEntries(fixture);
        const int alice = RowOf(Listing(fixture), QStringLiteral("alice"));
        WithKeyList(fixture, answerer, [&](QDialog& dialog) {
            // Right after opening.
            for (const char* item : {"CopyName1", "CopyPublicKey1", "DeleteKey1"})
                Choose(dialog, item);
            // The heading.
            for (const char* item : {"CopyName1", "CopyPublicKey1", "DeleteKey1"}) {
                // The click is repeated for every command, so each refusal is about the heading
                // itself and not about a selection lost to the command before it.
                ClickLine(List(dialog), 0);
                Choose(dialog, item);
            }
            // A line clicked before the dialog was activated again.
            ClickLine(List(dialog), alice);
            // The event is sent by hand, so the test doesn't depend on a window manager to
            // activate the dialog. It must drop the line clicked just before.
            QEvent activate(QEvent::WindowActivate);
            QCoreApplication::sendEvent(&dialog, &activate);
            Choose(dialog, "CopyName1");
            // Three commands after opening, three on the heading and one after the activation make
            // seven boxes, each with a single OK button.
            QCOMPARE(answerer.shown, QStringList(7, kClickFirst));
            QCOMPARE(answerer.captions, QStringList(7, QStringLiteral("OK")));

            // A right click opens the menu and leaves the clicked line.
            ClickLine(List(dialog), alice);
            // This picks a different key row for any position of alice among rows 1 to 5: row 2
            // gives 1 + 2 = 3, row 5 gives 1 + 0 = 1. It never lands on the heading or on alice,
            // so the name copied next shows which click counted.
            ClickLine(List(dialog), 1 + alice % 5, Qt::RightButton);
            Choose(dialog, "CopyName1");
            QCOMPARE(Clipboard(), QStringLiteral("alice"));
        });
        QCOMPARE(StoreEntries(fixture), entries);
    }

    void copiesNameAndKeyOfAPeerRowOnce()
    {
        ProgramDirFixture fixture;
        MakeFiveKeys(fixture);
        fixture.Start();
        ModalAnswerer answerer;
        const QStringList listing = Listing(fixture);
        const int alice = RowOf(listing, QStringLiteral("alice"));
        // The longest name has five letters: the keys start at column 18.
        QCOMPARE(listing.at(0).indexOf(QStringLiteral("PUBLIC KEY")) + 1, 18);
        // indexOf counts from zero, so column 18 is index 17. The heading and the row must agree,
        // since the key is found in a row by its place under the heading.
        QCOMPARE(listing.at(alice).indexOf(kAliceKey) + 1, 18);
        WithKeyList(fixture, answerer, [&](QDialog& dialog) {
            ClickLine(List(dialog), alice);
            Choose(dialog, "CopyName1");
            QCOMPARE(Clipboard(), QStringLiteral("alice"));
            // A copy also moves the keyboard focus away from the list, to the panel.
            QCOMPARE(dialog.focusWidget(), Child<QFrame>(dialog, QStringLiteral("Panel1")));
            // A second copy needs a new click.
            Choose(dialog, "CopyPublicKey1");
            // Had the refused command run, the clipboard would now hold the key in place of the
            // name.
            QCOMPARE(Clipboard(), QStringLiteral("alice"));
            QCOMPARE(answerer.shown, QStringList{kClickFirst});

            ClickLine(List(dialog), alice);
            Choose(dialog, "CopyPublicKey1");
            QCOMPARE(Clipboard(), kAliceKey);
            // Copying the key uses up the click just as copying the name does, so this is the
            // second refusal.
            Choose(dialog, "CopyName1");
            QCOMPARE(answerer.shown, QStringList(2, kClickFirst));

            // The empty line below the last row has no name: nothing is put
            // on the clipboard.
            QGuiApplication::clipboard()->setText(kSentinel);
            // The heading and five rows make a listing of six lines, numbered 0 to 5, so its size,
            // 6, is the number of the empty line below them.
            ClickLine(List(dialog), static_cast<int>(listing.size()));
            Choose(dialog, "CopyName1");
            QCOMPARE(Clipboard(), kSentinel);
            // Still two boxes: on the empty line Copy Name does nothing and shows no message,
            // unlike a command given with no line selected.
            QCOMPARE(answerer.shown.size(), 2);
        });
    }

    void deletesTheThirdOfFiveRows()
    {
        ProgramDirFixture fixture;
        MakeFiveKeys(fixture);
        fixture.Start();
        ModalAnswerer answerer;
        // One answer is queued, for the deletion question. The first button is OK, as the captions
        // checked below show.
        answerer.answers = {ModalAnswerer::Press::First};
        // The name is read from row 3 and not written out, so the test doesn't depend on how the
        // tool orders the keys.
        const QString name = desk::KeyListing(Listing(fixture)).At(3).name;
        const QString file = fixture.Path(QStringLiteral(".UserKeys/") + name);
        QVERIFY(QFile::exists(file));
        WithKeyList(fixture, answerer, [&](QDialog& dialog) {
            QStringList expected = ListLines(List(dialog));
            // The shown lines start with the heading at index 0, so index 3 is the third key. The
            // rest, the empty last line included, must stay in order.
            expected.removeAt(3);
            ClickLine(List(dialog), 3);
            Choose(dialog, "DeleteKey1");
            QCOMPARE(answerer.shown, QStringList{QStringLiteral("Delete this key: ") + name});
            QCOMPARE(answerer.captions, QStringList{QStringLiteral("OK|Cancel")});
            QVERIFY(!QFile::exists(file));
            QCOMPARE(ListLines(List(dialog)), expected);
            // No line is selected afterwards.
            Choose(dialog, "DeleteKey1");
            // The row that moved up into the gap must not count as selected, or a second Delete
            // Key would ask about a key nobody clicked.
            QCOMPARE(answerer.shown.last(), kClickFirst);
        });
        // Four of the five keys are left: the deletion took one file and no other.
        QCOMPARE(StoreEntries(fixture).size(), 4);
        QCOMPARE(RowOf(Listing(fixture), name), -1);
    }

    void cancelKeepsFileAndList()
    {
        ProgramDirFixture fixture;
        MakeFiveKeys(fixture);
        fixture.Start();
        ModalAnswerer answerer;
        answerer.answers = {ModalAnswerer::Press::Second};
        const int carol = RowOf(Listing(fixture), QStringLiteral("carol"));
        // The contents are kept, so the last check proves that the key is unchanged and not merely
        // that a file of that name exists.
        const QByteArray key = fixture.ReadFile(QStringLiteral(".UserKeys/carol"));
        WithKeyList(fixture, answerer, [&](QDialog& dialog) {
            const QStringList before = ListLines(List(dialog));
            ClickLine(List(dialog), carol);
            Choose(dialog, "DeleteKey1");
            QCOMPARE(answerer.shown, QStringList{QStringLiteral("Delete this key: carol")});
            QCOMPARE(ListLines(List(dialog)), before);
            Choose(dialog, "DeleteKey1");
            // Cancel drops the selection too: a second Delete Key needs a new click and doesn't
            // repeat the question.
            QCOMPARE(answerer.shown.last(), kClickFirst);
        });
        QCOMPARE(fixture.ReadFile(QStringLiteral(".UserKeys/carol")), key);
    }

    void onlyAWholeKeyNameIsDeleted()
    {
        ProgramDirFixture fixture;
        MakeFiveKeys(fixture);
        // Lines whose name is outside the rule, or is the first word of a
        // longer name beside a real key of that word.
        fixture.WriteFile(QStringLiteral(".UserKeys/UserPeer1.txt"), "alice/bob");
        fixture.WriteFile(QStringLiteral(".UserKeys/my key"), "x");
        // With a real key "my" in place, a dialog that cut "my key" at the space would delete the
        // wrong file, and the comparison of the directory at the end would show it.
        AddPeer(fixture, QStringLiteral("my"), QString(64, u'f'));
        fixture.Start();
        ModalAnswerer answerer;
        const QStringList listing = Listing(fixture);
        const QStringList entries = StoreEntries(fixture);
        // Five keys, the two files written by hand and the peer "my" make eight entries.
        QCOMPARE(entries.size(), 8);
        int myKey = -1;
        // The row is found by its text, because its name holds a space. The space after "key" in
        // the pattern marks the end of the name, and the row of the plain "my" doesn't match.
        for (int i = 1; i < listing.size(); ++i)
            if (listing.at(i).startsWith(QStringLiteral("my key "))) myKey = i;
        QVERIFY(myKey > 0);
        WithKeyList(fixture, answerer, [&](QDialog& dialog) {
            // The three lines are a name with a dot, a name with a space and the empty line below
            // the listing.
            for (const int line :
                 {RowOf(listing, QStringLiteral("UserPeer1.txt")), myKey, static_cast<int>(listing.size())}) {
                ClickLine(List(dialog), line);
                Choose(dialog, "DeleteKey1");
            }
            // Each line gets the same refusal as no selection at all. The deletion question is
            // never asked, so no answers are queued for this test.
            QCOMPARE(answerer.shown, QStringList(3, kClickFirst));
            QCOMPARE(ListLines(List(dialog)), listing + QStringList{QString()});
        });
        QCOMPARE(StoreEntries(fixture), entries);
    }

    void aFailedDeletionIsReportedAndTheLineStays()
    {
        ProgramDirFixture fixture;
        MakeFiveKeys(fixture);
        fixture.Start();
        ModalAnswerer answerer;
        answerer.answers = {ModalAnswerer::Press::First};
        const int eve = RowOf(Listing(fixture), QStringLiteral("eve"));
        WithKeyList(fixture, answerer, [&](QDialog& dialog) {
            const QStringList before = ListLines(List(dialog));
            // The key went away behind the dialog's back.
            QVERIFY(QFile::remove(fixture.Path(QStringLiteral(".UserKeys/eve"))));
            ClickLine(List(dialog), eve);
            Choose(dialog, "DeleteKey1");
            QCOMPARE(answerer.shown, QStringList{QStringLiteral("Delete this key: eve")});
            // The failure arrives in messages, apart from the question in shown, and must name the
            // full path of the key file.
            QCOMPARE(answerer.messages.size(), 1);
            QVERIFY2(answerer.messages.first().contains(fixture.Path(QStringLiteral(".UserKeys/eve"))),
                     qPrintable(answerer.messages.first()));
            // The line goes away after a successful deletion and not merely after OK, so here the
            // list stays as it was.
            QCOMPARE(ListLines(List(dialog)), before);
        });
    }
};

QTEST_MAIN(KeyListDialogTest)
#include "KeyListDialogTest.moc"
