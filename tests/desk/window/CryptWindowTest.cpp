// Encrypting and decrypting through the real main window (offscreen), as a
// user does it, for what the window adds to the flows: a click on a key-box
// line turned into the flow's key line, the Decrypt, File, undo and
// quote-prefix buttons, "Encase result" of the parameters dialog, the real
// file choosers, and the round trip between two program directories. The
// flows' own tables (key lines, questions, notices, failures, the order of
// the attempts) are the flow tests'. Each program directory holds the real
// sealtool of this build; A's user alice and B's user bob have exchanged
// public keys.
#include "DeskTestSupport.h"

#include "base/FlowUi.h"
#include "base/ProgramDir.h"
#include "dialogs/ParamsDialog.h"
#include "window/KeyBox.h"

#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>

#include <memory>

using desktest::Child;
using desktest::ModalAnswerer;
using desktest::ProgramDirFixture;
using Press = desktest::ModalAnswerer::Press;

namespace {

// A program directory with the real tool, its own user, its windows.
class ProgramDir {
public:
    ProgramDir() { fixture_.Sandbox().InstallTool(); }

    QString Path(const QString& relative) const { return fixture_.Path(relative); }
    QByteArray Read(const QString& relative) const { return fixture_.ReadFile(relative); }
    void Write(const QString& relative, const QByteArray& bytes) const
    {
        fixture_.WriteFile(relative, bytes);
    }
    void Use() const { fixture_.Sandbox().Use(); }

    void CreateIdentity(const QString& name) { fixture_.Sandbox().CreateIdentity(name); }
    // Adds the identity of another directory as a peer here.
    void AddPeerFrom(ProgramDir& other, const QString& name)
    {
        fixture_.Sandbox().TakePublicKey(other.fixture_.Sandbox(), name);
    }
    // The windows of this directory, shown and activated, pauses at 0.
    void Start()
    {
        Use();
        fixture_.Start();
        fixture_.ShowAndActivate();
    }
    void Stop() { fixture_.Stop(); }
    desk::MainWindow& Main() const { return fixture_.Main(); }
    template <typename T = QWidget> T* Control(const QString& name) const
    {
        return fixture_.MainChild<T>(name);
    }
    QPlainTextEdit* WorkArea() const { return Control<QPlainTextEdit>(QStringLiteral("Memo1")); }
    QPushButton* File() const { return Control<QPushButton>(QStringLiteral("File1")); }
    void SetEncase(bool on) const { Child<QCheckBox>(fixture_.Params(), "EncaseCB1")->setChecked(on); }

    void SetKeyBox(int box, const QString& text) const
    {
        Control<desk::KeyBox>(QStringLiteral("MemoUserPeer%1").arg(box + 1))->setPlainText(text);
    }
    // A left click on a line of a (locked) key box.
    void ClickKeyLine(int box, int line) const
    {
        auto* keyBox = Control<desk::KeyBox>(QStringLiteral("MemoUserPeer%1").arg(box + 1));
        const QTextCursor at(keyBox->document()->findBlockByNumber(line));
        QTest::mouseClick(keyBox->viewport(), Qt::LeftButton, {},
                          keyBox->cursorRect(at).center() + QPoint(2, 0));
    }
    void Click(const char* button) const { QTest::mouseClick(Control<QPushButton>(button), Qt::LeftButton); }

private:
    ProgramDirFixture fixture_;
};

const QString kMessage = QStringLiteral("Hello Bob,\nsee you at noon.");
const QString kOpened = QStringLiteral("--- Decrypt keys: bob/alice ---\n") + kMessage;
const QString kConfirm = QStringLiteral("Do you want to encrypt the message from 'alice' to 'bob'?");

// The File button's caption is shown in this colour and weight.
bool ShowsCaption(QPushButton* button, const QColor& colour, bool bold)
{
    const QImage image = button->grab().toImage();
    bool found = false;
    for (int y = 0; y < image.height() && !found; ++y)
        for (int x = 0; x < image.width() && !found; ++x)
            found = image.pixelColor(x, y) == colour;
    return found && button->font().bold() == bold;
}

} // namespace

class CryptWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void encryptedInADecryptsInB_data();
    void encryptedInADecryptsInB();
    void pressedLineIsTheKeyLine_data();
    void pressedLineIsTheKeyLine();
    void undoCopyOnlyWhenConfirmed();
    void fileModeToFiles();
    void fileButtonTwice();
    void quotePrefixButton();
    void closeDuringADecryptRunsWhenItEnds_data();
    void closeDuringADecryptRunsWhenItEnds();

private:
    // alice in A and bob in B, each the other's peer.
    void MakeAandB();

    std::unique_ptr<ProgramDir> a_;
    std::unique_ptr<ProgramDir> b_;
};

void CryptWindowTest::init()
{
    MakeAandB();
}

void CryptWindowTest::cleanup()
{
    b_.reset();
    a_.reset();
    desk::SetProgramDir(QString());
}

void CryptWindowTest::MakeAandB()
{
    a_ = std::make_unique<ProgramDir>();
    b_ = std::make_unique<ProgramDir>();
    a_->CreateIdentity(QStringLiteral("alice"));
    b_->CreateIdentity(QStringLiteral("bob"));
    a_->AddPeerFrom(*b_, QStringLiteral("bob"));
    b_->AddPeerFrom(*a_, QStringLiteral("alice"));
}

void CryptWindowTest::encryptedInADecryptsInB_data()
{
    QTest::addColumn<bool>("encase");
    QTest::newRow("bare lines") << false;
    QTest::newRow("encased") << true;
}

void CryptWindowTest::encryptedInADecryptsInB()
{
    QFETCH(bool, encase);

    a_->Start();
    a_->SetEncase(encase);
    a_->SetKeyBox(0, QStringLiteral("alice / bob"));
    a_->WorkArea()->setPlainText(kMessage);
    {
        ModalAnswerer user;
        user.answers = {Press::First};
        a_->ClickKeyLine(0, 0);
        QCOMPARE(user.shown, QStringList{kConfirm});
        QCOMPARE(user.captions, QStringList{"Yes|Cancel"});
    }
    QCOMPARE(a_->Read("System/xseal.bat"),
             QByteArray("sealtool.exe seal -from alice -to bob <MessageOut.txt >sealout.txt"));
    QCOMPARE(a_->Read("MessageOut.txt"), QByteArray("Hello Bob,\r\nsee you at noon."));
    const QString armour = a_->WorkArea()->toPlainText();
    const QStringList lines = armour.split(u'\n');
    QCOMPARE(lines.first() == "=== BEGIN Vexa ENCRYPTION ===", encase);
    QCOMPARE(lines.last() == "=== END Vexa ENCRYPTION ===", encase);
    QCOMPARE(a_->Main().UndoCopy(), kMessage);
    QVERIFY(a_->Control<QLabel>("MessagePanal1")->isHidden());
    a_->Stop();

    b_->Start();
    b_->WorkArea()->setPlainText(armour);
    ModalAnswerer user;
    b_->Click("DecryptButton");
    QVERIFY(user.shown.isEmpty());
    QCOMPARE(b_->WorkArea()->toPlainText(), kOpened);
    QCOMPARE(b_->Read("System/xreceive.bat"),
             QByteArray("sealtool.exe open -from alice -to bob <SealIn.txt >Message.txt"));
    // The opened message does not stay on disk.
    QCOMPARE(b_->Read("Message.txt"), QByteArray());
    QVERIFY(b_->Control<QLabel>("MessagePanal1")->isHidden());
}

void CryptWindowTest::pressedLineIsTheKeyLine_data()
{
    QTest::addColumn<QString>("box1");
    QTest::addColumn<QString>("box2");
    QTest::addColumn<int>("box");
    QTest::addColumn<int>("line");
    // Beside a line that names no pair, the pressed line does.
    QTest::newRow("the second box's line") << "alice/nobody"
                                           << "alice / bob" << 1 << 0;
    QTest::newRow("a lower line") << "alice/nobody\n alice/bob "
                                  << "" << 0 << 1;
}

void CryptWindowTest::pressedLineIsTheKeyLine()
{
    QFETCH(QString, box1);
    QFETCH(QString, box2);
    QFETCH(int, box);
    QFETCH(int, line);

    a_->Start();
    a_->SetKeyBox(0, box1);
    a_->SetKeyBox(1, box2);
    a_->WorkArea()->setPlainText(kMessage);
    ModalAnswerer user;
    user.answers = {Press::First};
    a_->ClickKeyLine(box, line);
    QCOMPARE(user.shown, QStringList{kConfirm});
    QVERIFY(a_->WorkArea()->toPlainText() != kMessage);
}

void CryptWindowTest::undoCopyOnlyWhenConfirmed()
{
    a_->Start();
    a_->SetKeyBox(0, QStringLiteral("alice / bob"));
    a_->WorkArea()->setPlainText(QStringLiteral("first text"));
    a_->Click("Clear1"); // the undo copy now holds "first text"
    QCOMPARE(a_->Main().UndoCopy(), QStringLiteral("first text"));

    a_->WorkArea()->setPlainText(kMessage);
    {
        ModalAnswerer user;
        user.answers = {Press::Second};
        a_->ClickKeyLine(0, 0);
        QCOMPARE(user.shown.last(), QStringLiteral("Message canceled"));
    }
    QCOMPARE(a_->Main().UndoCopy(), QStringLiteral("first text"));
    QCOMPARE(a_->WorkArea()->toPlainText(), kMessage);
    // The work area is the window's focus widget (focused once the window
    // is active again after the box).
    QTRY_COMPARE(a_->Main().focusWidget(), a_->WorkArea());

    ModalAnswerer user;
    user.answers = {Press::First};
    a_->ClickKeyLine(0, 0);
    QCOMPARE(a_->Main().UndoCopy(), kMessage);
    QVERIFY(a_->WorkArea()->toPlainText() != kMessage);
    // The undo button brings the message back in place of its armour.
    a_->Click("RtnData1");
    QCOMPARE(a_->WorkArea()->toPlainText(), kMessage);
}

void CryptWindowTest::fileModeToFiles()
{
    QByteArray content("binary\r\n\0\xff data\n", 16);
    content += QByteArray(70000, 'z');
    a_->Write(QStringLiteral("letter.bin"), content);
    a_->Start();
    a_->SetKeyBox(0, QStringLiteral("alice / bob"));
    a_->WorkArea()->setPlainText(QStringLiteral("A's text"));
    a_->Click("File1");
    {
        ModalAnswerer user;
        user.answers = {Press::First, Press::First, Press::First};
        user.files = {a_->Path("letter.bin"), a_->Path("letter.asc")};
        a_->ClickKeyLine(0, 0);
        QCOMPARE(user.shown.size(), 3);
        QCOMPARE(user.dialogs, (QStringList{"OpenDialog1", "SaveDialog1"}));
    }
    QCOMPARE(a_->Read("letter.asc"), a_->Read("EncodeMessageOut64.txt"));
    QCOMPARE(a_->WorkArea()->toPlainText(), QStringLiteral("A's text"));
    // The flow switched file mode off through the button, which looks so.
    QVERIFY(!a_->File()->isChecked());
    QVERIFY(ShowsCaption(a_->File(), QColor(0x00, 0x00, 0x80), false));
    a_->Stop();

    b_->Write(QStringLiteral("letter.asc"), a_->Read("letter.asc"));
    b_->Start();
    b_->WorkArea()->setPlainText(QStringLiteral("B's text"));
    b_->Click("File1");
    ModalAnswerer user;
    user.answers = {Press::First, Press::First};
    user.files = {b_->Path("letter.asc"), b_->Path("letter.out")};
    b_->Click("DecryptButton");
    QCOMPARE(user.dialogs, (QStringList{"OpenDialog1", "SaveDialog1"}));
    QCOMPARE(b_->Read("letter.out"), content);
    // The note of the keys goes above the text the work area held.
    QCOMPARE(b_->WorkArea()->toPlainText(), QStringLiteral("--- Decrypt keys: bob/alice ---\nB's text"));
    QVERIFY(!b_->File()->isChecked());
    QCOMPARE(b_->Read("Message.txt"), QByteArray());
}

void CryptWindowTest::fileButtonTwice()
{
    a_->Start();
    QPushButton* file = a_->File();
    QVERIFY(ShowsCaption(file, QColor(0x00, 0x00, 0x80), false));
    a_->WorkArea()->setPlainText(QStringLiteral("some text"));
    a_->WorkArea()->moveCursor(QTextCursor::Start);

    a_->Click("File1");
    QVERIFY(file->isChecked());
    QVERIFY(a_->Main().Ui().FileMode());
    QVERIFY(ShowsCaption(file, QColor(0xFF, 0x00, 0x00), true));
    // Every look keeps the caption's colour: no state rule sets another.
    QCOMPARE(file->styleSheet().count(QStringLiteral(" color:")), 1);
    QVERIFY(file->styleSheet().contains(QStringLiteral("color: #ff0000")));
    // The caret is parked at position 65000, the end of a shorter text.
    QCOMPARE(a_->WorkArea()->textCursor().position(), 9);

    a_->WorkArea()->moveCursor(QTextCursor::Start);
    a_->Click("File1");
    QVERIFY(!file->isChecked());
    QVERIFY(!a_->Main().Ui().FileMode());
    QVERIFY(ShowsCaption(file, QColor(0x00, 0x00, 0x80), false));
    QVERIFY(!ShowsCaption(file, QColor(0xFF, 0x00, 0x00), false));
    QCOMPARE(a_->WorkArea()->textCursor().position(), 9);
}

void CryptWindowTest::quotePrefixButton()
{
    a_->Start();
    a_->WorkArea()->setPlainText(QStringLiteral("abc\n\n> quoted\n=== BEGIN Vexa ENCRYPTION ==="));
    a_->Click("AddQuotePrefix1");
    a_->Click("AddQuotePrefix1");
    QCOMPARE(a_->WorkArea()->toPlainText(),
             QStringLiteral(">> abc\n\n>>> quoted\n>> === BEGIN Vexa ENCRYPTION ==="));
}

void CryptWindowTest::closeDuringADecryptRunsWhenItEnds_data()
{
    QTest::addColumn<bool>("opens");
    QTest::newRow("opened") << true;
    // Every pair tried, then the notice: a box that ends the run.
    QTest::newRow("no pair opens it") << false;
}

void CryptWindowTest::closeDuringADecryptRunsWhenItEnds()
{
    QFETCH(bool, opens);
    QString armour = QStringLiteral("QUJDREVGR0hJSktMTU5PUFFSU1RVVldYWVo=");
    if (opens) {
        a_->Start();
        a_->SetKeyBox(0, QStringLiteral("alice / bob"));
        a_->WorkArea()->setPlainText(kMessage);
        ModalAnswerer user;
        user.answers = {Press::First};
        a_->ClickKeyLine(0, 0);
        armour = a_->WorkArea()->toPlainText();
        a_->Stop();
    }

    b_->Start();
    b_->WorkArea()->setPlainText(armour);
    ModalAnswerer user;
    // The window's close asked while the decrypt's steps run (the first
    // events they let through).
    bool closedAtOnce = true;
    desk::RunStage stageAfterTheAsking = desk::RunStage::Running;
    QTimer::singleShot(0, &b_->Main(), [&] {
        closedAtOnce = b_->Main().close();
        stageAfterTheAsking = b_->Main().Stage();
    });
    b_->Click("DecryptButton");

    // Held while the steps ran: the decrypt ended as it would have.
    QVERIFY(!closedAtOnce);
    QCOMPARE(stageAfterTheAsking, desk::RunStage::OperatingCloseWaiting);
    QCOMPARE(b_->WorkArea()->toPlainText(), opens ? kOpened : armour);
    QCOMPARE(user.shown, opens ? QStringList()
                               : QStringList{QStringLiteral(
                                     "Unable to decrypt message!  A valid decrypt key was not found.")});
    // Then the close ran, as for a close asked now.
    QTRY_COMPARE(b_->Main().Stage(), desk::RunStage::Closed);
    QVERIFY(!b_->Main().isVisible());
    QCOMPARE(b_->Read("Message.txt"), QByteArray());
    QVERIFY(QFile::exists(b_->Path(QStringLiteral("sealdesk.ini"))));
}

QTEST_MAIN(CryptWindowTest)
#include "CryptWindowTest.moc"
