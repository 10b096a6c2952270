// The new identity dialog through its controls, opened by the main window's
// GEN button with a real sealtool: the fresh fields on every activation,
// Generate with its trim, refusal and silent stop, Enter generating, the
// key read back from the listing, and the copy button.
#include "KeyDialogsTestSupport.h"

#include "keys/CommandLines.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace desktest;

namespace {

// Opens the dialog with the GEN button and runs script in it.
void WithNewIdentity(ProgramDirFixture& fixture, ModalAnswerer& answerer,
                     const std::function<void(QDialog&)>& script)
{
    // Set from inside the dialog, so the check after the click fails when no dialog opened, or one
    // of another name, and the script's own checks were never reached.
    bool opened = false;
    answerer.onDialog = [&](QDialog* dialog) {
        QCOMPARE(dialog->objectName(), QStringLiteral("Form3"));
        opened = true;
        script(*dialog);
    };
    fixture.MainChild<QPushButton>(QStringLiteral("GenButton1"))->click();
    QVERIFY(opened);
}

QLineEdit* NameField(const QDialog& dialog)
{
    return Child<QLineEdit>(dialog, QStringLiteral("UsersKeysName1"));
}

QLineEdit* KeyField(const QDialog& dialog)
{
    return Child<QLineEdit>(dialog, QStringLiteral("UsersPublicKeys1"));
}

// Types name and presses Generate.
void Generate(const QDialog& dialog, const QString& name)
{
    // setText replaces what the field holds, so no name from an earlier call is left in front of
    // the new one.
    NameField(dialog)->setText(name);
    Child<QPushButton>(dialog, QStringLiteral("Generate1"))->click();
}

// The entries come sorted by name, whatever the order of creation, so the expected lists below are
// alphabetical.
QStringList StoreEntries(const ProgramDirFixture& fixture)
{
    return QDir(fixture.Path(QStringLiteral(".UserKeys")))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Each test installs the tool into a fresh fixture before Start, and so begins without keys, apart
// from the one that first makes bob. Results are checked against the tool's own listing or the
// files it leaves.
class NewIdentityDialogTest : public QObject {
    Q_OBJECT

private slots:
    void freshFieldsOnEveryActivation()
    {
        ProgramDirFixture fixture;
        InstallTool(fixture);
        fixture.Start();
        ModalAnswerer answerer;
        WithNewIdentity(fixture, answerer, [&](QDialog& dialog) {
            QCOMPARE(dialog.size(), QSize(550, 140));
            QCOMPARE(NameField(dialog)->text(), QStringLiteral("self"));
            QVERIFY(KeyField(dialog)->isReadOnly());
            // Both fields get stale text first, so the checks below can't pass on values left from
            // opening. Read-only stops typing, not setText, so the key field can be filled as
            // well.
            NameField(dialog)->setText(QStringLiteral("zed"));
            KeyField(dialog)->setText(QStringLiteral("old"));
            QEvent activate(QEvent::WindowActivate);
            QCoreApplication::sendEvent(&dialog, &activate);
            QCOMPARE(NameField(dialog)->text(), QStringLiteral("self"));
            QCOMPARE(KeyField(dialog)->text(), QString());
        });
    }

    void createsTheTrimmedNameAndShowsItsKey()
    {
        ProgramDirFixture fixture;
        InstallTool(fixture);
        fixture.Start();
        ModalAnswerer answerer;
        WithNewIdentity(fixture, answerer, [&](QDialog& dialog) {
            // Blanks and tabs alone trim to nothing and fall back to "self". Around a real name
            // they are cut off: "  alice\t" becomes "alice".
            const struct {
                const char* typed;
                const char* name;
            } cases[] = {{" \t ", "self"}, {"  alice\t", "alice"}};
            for (const auto& c : cases) {
                Generate(dialog, QString::fromLatin1(c.typed));
                const QString name = QString::fromLatin1(c.name);
                QCOMPARE(NameField(dialog)->text(), name);
                const QStringList listing = Listing(fixture);
                const int row = RowOf(listing, name);
                // RowOf gives -1 for a name not listed, and row 0 is the heading, so a created key
                // has a row above 0. The check also guards the listing.at(row) below.
                QVERIFY(row > 0);
                // Exactly the row's 64 digits.
                QCOMPARE(KeyField(dialog)->text(),
                         listing.at(row).mid(listing.at(0).indexOf("PUBLIC KEY"), 64));
                QVERIFY(desk::IsPublicKeyHex(KeyField(dialog)->text()));
            }
            // The batch file holds the last command alone, without a line break at its end: the
            // run for alice has replaced the one for self.
            QCOMPARE(fixture.ReadFile(QStringLiteral("System/xcreate.bat")),
                     QByteArray("sealtool.exe new-identity -name alice"));
        });
        QCOMPARE(answerer.shown, QStringList());
        QCOMPARE(StoreEntries(fixture), QStringList({QStringLiteral("alice"), QStringLiteral("self")}));
    }

    void enterInTheNameFieldGeneratesAndOnCloseCloses()
    {
        ProgramDirFixture fixture;
        InstallTool(fixture);
        fixture.Start();
        ModalAnswerer answerer;
        // Starts as true, so the test fails when the script stops before it has read the dialog's
        // state.
        bool openAfterClose = true;
        WithNewIdentity(fixture, answerer, [&](QDialog& dialog) {
            QCOMPARE(dialog.focusWidget(), NameField(dialog));
            // Typing replaces the selected "self". Without the selection the letters would be
            // added to the text already there.
            NameField(dialog)->selectAll();
            QTest::keyClicks(NameField(dialog), QStringLiteral("alice"));
            QTest::keyClick(NameField(dialog), Qt::Key_Return);
            QCOMPARE(NameField(dialog)->text(), QStringLiteral("alice"));
            QVERIFY(desk::IsPublicKeyHex(KeyField(dialog)->text()));

            // Enter on a button that has the focus clicks that button.
            NameField(dialog)->setText(QStringLiteral("bob"));
            // "bob" waits in the name field while Enter goes to the close button. If Enter still
            // reached Generate, bob would turn up in the key directory, which must hold alice
            // alone.
            auto* close = Child<QPushButton>(dialog, QStringLiteral("GenerateClose1"));
            close->setFocus(Qt::TabFocusReason);
            QTest::keyClick(close, Qt::Key_Return);
            // Read inside the script, right after the key press, to show that Enter itself closed
            // the dialog.
            openAfterClose = dialog.isVisible();
        });
        QVERIFY(!openAfterClose);
        QCOMPARE(answerer.shown, QStringList());
        QCOMPARE(StoreEntries(fixture), QStringList{QStringLiteral("alice")});
    }

    void refusesANameListedInAnyLetterCase()
    {
        ProgramDirFixture fixture;
        InstallTool(fixture);
        // Made with the tool before Start, so the name is already listed when the dialog opens.
        CreateIdentity(fixture, QStringLiteral("bob"));
        fixture.Start();
        ModalAnswerer answerer;
        WithNewIdentity(fixture, answerer, [&](QDialog& dialog) {
            Generate(dialog, QStringLiteral("Bob"));
            // The message quotes the name as typed, "Bob", although the listed key is "bob".
            QCOMPARE(answerer.shown, QStringList{QStringLiteral(
                                         "User Identity Key 'Bob' already exist!  Creation canceled.")});
            QCOMPARE(answerer.captions, QStringList{QStringLiteral("OK")});
            // Fresh again once the box has closed.
            QCOMPARE(NameField(dialog)->text(), QStringLiteral("self"));
            QCOMPARE(KeyField(dialog)->text(), QString());
            // "name" matches the listing's heading.
            Generate(dialog, QStringLiteral("Name"));
            QCOMPARE(answerer.shown.last(),
                     QStringLiteral("User Identity Key 'Name' already exist!  Creation canceled."));
        });
        // Neither refusal created anything: bob is still the one key, with no "Bob" or "Name"
        // beside it.
        QCOMPARE(StoreEntries(fixture), QStringList{QStringLiteral("bob")});
    }

    void aNameOutsideTheRuleCreatesAndShowsNothing()
    {
        ProgramDirFixture fixture;
        InstallTool(fixture);
        fixture.Start();
        ModalAnswerer answerer;
        WithNewIdentity(fixture, answerer, [&](QDialog& dialog) {
            // One name each with a space, a semicolon and a dot inside. Trimming can't mend them,
            // since it works on the ends.
            for (const QString& typed :
                 {QStringLiteral("al ice"), QStringLiteral("a;b"), QStringLiteral("x.y")}) {
                Generate(dialog, typed);
                // The typed text stays in the field, unlike after the refusal of a listed name,
                // which puts "self" back.
                QCOMPARE(NameField(dialog)->text(), typed);
                QCOMPARE(KeyField(dialog)->text(), QString());
            }
        });
        QCOMPARE(answerer.shown, QStringList());
        // Neither the key directory nor the batch file exists, so Generate stopped before it wrote
        // a command or ran the tool.
        QVERIFY(!QFile::exists(fixture.Path(QStringLiteral(".UserKeys"))));
        QVERIFY(!QFile::exists(fixture.Path(QStringLiteral("System/xcreate.bat"))));
    }

    void theCopyButtonCopiesTheName()
    {
        ProgramDirFixture fixture;
        InstallTool(fixture);
        fixture.Start();
        ModalAnswerer answerer;
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        WithNewIdentity(fixture, answerer, [&](QDialog& dialog) {
            NameField(dialog)->setText(QStringLiteral("carol"));
            // The cursor is put after the third letter so that the position 0 checked below must
            // come from the button. No text may stay selected after the copy.
            NameField(dialog)->setCursorPosition(3);
            Child<QPushButton>(dialog, QStringLiteral("CopyName1"))->click();
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("carol"));
            QCOMPARE(NameField(dialog)->selectedText(), QString());
            QCOMPARE(NameField(dialog)->cursorPosition(), 0);
        });
    }
};

QTEST_MAIN(NewIdentityDialogTest)
#include "NewIdentityDialogTest.moc"
