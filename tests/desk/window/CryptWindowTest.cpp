// Encrypting and decrypting through the real main window (offscreen), as a
// user does it: clicks on key-box lines, the Decrypt, File and quote-prefix
// buttons, the message box and the file choosers answered by a scripted
// user. Each program directory holds the real sealtool of this build; A's
// user alice and B's user bob have exchanged public keys.
#include "DeskTestSupport.h"

#include "base/FlowUi.h"
#include "base/Pauses.h"
#include "base/ProgramDir.h"
#include "base/Runner.h"
#include "base/WorkFiles.h"
#include "dialogs/ParamsDialog.h"
#include "keys/CommandLines.h"
#include "keys/KeyListSnapshot.h"
#include "msgbox/MessageBox.h"
#include "window/KeyBox.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>

#include <deque>
#include <memory>

using desktest::Child;
using desktest::ProgramDirFixture;

namespace {

constexpr int kFirst = 1;
constexpr int kSecond = 2;

// Answers the message box and the file choosers from a script while it
// lives: notices are confirmed; questions get the next answer (1 the first
// button, 2 the right one); choosers the next file ("" cancels).
class ScriptedUser : public QObject {
public:
    std::deque<int> answers;
    std::deque<QString> files;
    // Each showing: the box's text, with "[first|second]" for a question;
    // "open" and "save" for the choosers.
    QStringList steps;

    ScriptedUser()
    {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, &ScriptedUser::Poll);
        timer_.start();
    }

private:
    void Poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible() || busy_ == modal) return;
        if (auto* box = qobject_cast<desk::MessageBox*>(modal)) {
            const QString text = Child<QLabel>(*box, "CentralMsgBxLabel")->text();
            if (Child<QFrame>(*box, "OkPanel")->isVisibleTo(box)) {
                steps << text;
                Child<QPushButton>(*box, "CentralMsgBxButtonOK2")->click();
                return;
            }
            auto* first = Child<QPushButton>(*box, "CentralMsgBxButtonOK");
            auto* second = Child<QPushButton>(*box, "CentralMsgBxButtonCancel");
            steps << QStringLiteral("%1 [%2|%3]").arg(text, first->text(), second->text());
            int answer = kSecond;
            if (answers.empty())
                QTest::qFail("unscripted question", __FILE__, __LINE__);
            else
                answer = answers.front(), answers.pop_front();
            (answer == kFirst ? first : second)->click();
            return;
        }
        auto* chooser = qobject_cast<QFileDialog*>(modal);
        if (chooser == nullptr) return;
        steps << (chooser->acceptMode() == QFileDialog::AcceptSave ? QStringLiteral("save")
                                                                   : QStringLiteral("open"));
        QString file;
        if (files.empty())
            QTest::qFail("unscripted file choice", __FILE__, __LINE__);
        else
            file = files.front(), files.pop_front();
        busy_ = chooser;
        // Answered from an event of its own, as a user's typing would be.
        QMetaObject::invokeMethod(
            this,
            [this, guarded = QPointer<QFileDialog>(chooser), file] {
                if (!guarded) return;
                if (file.isEmpty()) {
                    guarded->reject();
                } else {
                    guarded->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(file);
                    // QDialog's accept, which QFileDialog checks the name in.
                    static_cast<QDialog*>(guarded.data())->accept();
                }
                busy_ = nullptr;
            },
            Qt::QueuedConnection);
    }

    QTimer timer_;
    QWidget* busy_ = nullptr;
};

// A program directory with the real tool, its own user, its windows.
class ProgramDir {
public:
    ProgramDir()
    {
        Use();
        QVERIFY(QFile::link(QStringLiteral(SEALTOOL_PATH), Path("sealtool")));
        QVERIFY(QFile::link(QStringLiteral("sealtool"), Path("sealtool.exe")));
        fixture_.WriteFile(QStringLiteral("System/xlist.bat"), "sealtool.exe list >ListKeys.txt");
    }

    QString Path(const QString& relative) const { return fixture_.Path(relative); }
    QByteArray Read(const QString& relative) const { return fixture_.ReadFile(relative); }
    void Write(const QString& relative, const QByteArray& bytes) const
    {
        fixture_.WriteFile(relative, bytes);
    }
    void Use() const { desk::SetProgramDir(QFileInfo(fixture_.Path(QStringLiteral("System"))).path()); }

    void CreateIdentity(const QString& name) const
    {
        Run(QStringLiteral("System/xcreate.bat"), desk::CreateCommandLine(name).value());
    }
    QString PublicKey(const QString& name) const
    {
        Use();
        const QStringList snapshot = desk::TakeKeyListSnapshot();
        for (int i = 1; i < snapshot.size(); ++i)
            if (desk::NameOfLine(snapshot[i]) == name) return desk::PublicKeyOfLine(snapshot, i);
        return QString();
    }
    // Adds the identity of another directory as a peer here.
    void AddPeerFrom(const ProgramDir& other, const QString& name) const
    {
        Run(QStringLiteral("System/xaddpeer.bat"),
            desk::AddPeerCommandLine(name, other.PublicKey(name)).value());
    }
    // sealtool.exe becomes a script that notes each call in calls.log.
    void RecordToolCalls() const
    {
        QFile::remove(Path("sealtool.exe"));
        Write(QStringLiteral("sealtool.exe"),
              "#!/bin/sh\nprintf '%s\\n' \"$*\" >>calls.log\nexec sealtool \"$@\"\n");
        QFile::setPermissions(Path("sealtool.exe"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList ToolCalls() const
    {
        return QString::fromUtf8(Read(QStringLiteral("calls.log"))).split(u'\n', Qt::SkipEmptyParts);
    }

    // The windows of this directory, shown and activated, pauses at 0.
    void Start()
    {
        Use();
        desk::SetPauseScale(0.0);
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
    void Run(const QString& commandFile, const QString& line) const
    {
        Use();
        QVERIFY(desk::WriteCommandFile(Path(commandFile), line));
        QCOMPARE(desk::RunHidden(Path(commandFile)), 0);
    }

    ProgramDirFixture fixture_;
};

const QString kMessage = QStringLiteral("Hello Bob,\nsee you at noon.");
const QString kOpened = QStringLiteral("--- Decrypt keys: bob/alice ---\n") + kMessage;
const QString kNotFound = QStringLiteral("Unable to decrypt message!  A valid decrypt key was not found.");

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
    void keyLines_data();
    void keyLines();
    void undoCopyOnlyWhenConfirmed();
    void cancelAtEachQuestionAndChooser_data();
    void cancelAtEachQuestionAndChooser();
    void fileModeToFiles();
    void fileModeToWindows();
    void fileModeStaysOnAfterNotFound();
    void fileButtonTwice();
    void quotePrefixButton();
    void attemptsInListOrder();
    void noPeerMeansNoAttempt();
    void greetingAboveArmourFailsAfterEveryPair();

private:
    // alice in A and bob in B, each the other's peer.
    void MakeAandB();
    // Encrypts the message in A from the first key box's "alice / bob".
    QString EncryptInA(const QString& message, bool encase);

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

QString CryptWindowTest::EncryptInA(const QString& message, bool encase)
{
    a_->Start();
    a_->SetEncase(encase);
    a_->SetKeyBox(0, QStringLiteral("alice / bob"));
    a_->WorkArea()->setPlainText(message);
    ScriptedUser user;
    user.answers = {kFirst};
    a_->ClickKeyLine(0, 0);
    const QString armour = a_->WorkArea()->toPlainText();
    a_->Stop();
    return armour;
}

void CryptWindowTest::encryptedInADecryptsInB_data()
{
    QTest::addColumn<bool>("encase");
    QTest::addColumn<bool>("variant"); // the recognised, never written markers
    QTest::addColumn<int>("quotes");   // presses of the quote-prefix button in B
    QTest::newRow("bare lines") << false << false << 0;
    QTest::newRow("encased") << true << false << 0;
    QTest::newRow("variant markers") << true << true << 0;
    QTest::newRow("quoted with > ") << true << false << 1;
    QTest::newRow("quoted with >> ") << false << false << 2;
}

void CryptWindowTest::encryptedInADecryptsInB()
{
    QFETCH(bool, encase);
    QFETCH(bool, variant);
    QFETCH(int, quotes);

    a_->Start();
    a_->SetEncase(encase);
    a_->SetKeyBox(0, QStringLiteral("alice / bob"));
    a_->WorkArea()->setPlainText(kMessage);
    {
        ScriptedUser user;
        user.answers = {kFirst};
        a_->ClickKeyLine(0, 0);
        QCOMPARE(user.steps,
                 QStringList{"Do you want to encrypt the message from 'alice' to 'bob'? [Yes|Cancel]"});
    }
    QCOMPARE(a_->Read("System/xseal.bat"),
             QByteArray("sealtool.exe seal -from alice -to bob <MessageOut.txt >sealout.txt"));
    QCOMPARE(a_->Read("MessageOut.txt"), QByteArray("Hello Bob,\r\nsee you at noon."));
    QString armour = a_->WorkArea()->toPlainText();
    const QStringList lines = armour.split(u'\n');
    QCOMPARE(lines.first() == "=== BEGIN Vexa ENCRYPTION ===", encase);
    QCOMPARE(lines.last() == "=== END Vexa ENCRYPTION ===", encase);
    QCOMPARE(a_->Main().UndoCopy(), kMessage);
    QVERIFY(a_->Control<QLabel>("MessagePanal1")->isHidden());
    a_->Stop();

    if (variant) armour.replace(QStringLiteral("Vexa"), QStringLiteral("VexA"));
    b_->Start();
    b_->WorkArea()->setPlainText(armour);
    for (int i = 0; i < quotes; ++i)
        b_->Click("AddQuotePrefix1");
    if (quotes > 0) QVERIFY(b_->WorkArea()->toPlainText().startsWith(QString(quotes, u'>') + u' '));
    ScriptedUser user;
    b_->Click("DecryptButton");
    QVERIFY(user.steps.isEmpty());
    QCOMPARE(b_->WorkArea()->toPlainText(), kOpened);
    QCOMPARE(b_->Read("System/xreceive.bat"),
             QByteArray("sealtool.exe open -from alice -to bob <SealIn.txt >Message.txt"));
    // The opened message does not stay on disk.
    QCOMPARE(b_->Read("Message.txt"), QByteArray());
    QVERIFY(b_->Control<QLabel>("MessagePanal1")->isHidden());
}

void CryptWindowTest::keyLines_data()
{
    QTest::addColumn<QString>("box1");
    QTest::addColumn<QString>("box2");
    QTest::addColumn<int>("box");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("sealed");

    const QString confirm =
        QStringLiteral("Do you want to encrypt the message from 'alice' to 'bob'? [Yes|Cancel]");
    const QString missing = QStringLiteral("UserName or PeerName missing!");
    const QString noKey = QStringLiteral("No key found for one or both selected key names!");
    QTest::newRow("alice / bob") << "alice / bob"
                                 << "" << 0 << 0 << confirm << true;
    QTest::newRow("alice/") << "alice/"
                            << "" << 0 << 0 << missing << false;
    QTest::newRow("a lone name") << "alice"
                                 << "" << 0 << 0 << missing << false;
    QTest::newRow("two words") << "alice bob"
                               << "" << 0 << 0 << noKey << false;
    QTest::newRow("alice/nobody") << "alice/nobody"
                                  << "" << 0 << 0 << noKey << false;
    QTest::newRow("the second box's line") << "alice/nobody"
                                           << "alice / bob" << 1 << 0 << confirm << true;
    QTest::newRow("a lower line") << "alice/nobody\n alice/bob "
                                  << "" << 0 << 1 << confirm << true;
    // A peer in the identity's place passes the names, but cannot seal.
    QTest::newRow("a failed seal")
        << "bob / alice"
        << "" << 0 << 0
        << "Do you want to encrypt the message from 'bob' to 'alice'? [Yes|Cancel]\n"
           "Unable to encrypt!  The selected keys could not seal the message."
        << false;
}

void CryptWindowTest::keyLines()
{
    QFETCH(QString, box1);
    QFETCH(QString, box2);
    QFETCH(int, box);
    QFETCH(int, line);
    QFETCH(QString, shown);
    QFETCH(bool, sealed);

    a_->Start();
    a_->SetKeyBox(0, box1);
    a_->SetKeyBox(1, box2);
    a_->WorkArea()->setPlainText(kMessage);
    ScriptedUser user;
    user.answers = {kFirst};
    a_->ClickKeyLine(box, line);
    QCOMPARE(user.steps, shown.split(u'\n'));
    QCOMPARE(a_->WorkArea()->toPlainText() != kMessage, sealed);
    if (sealed) QVERIFY(a_->WorkArea()->toPlainText().size() > 60);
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
        ScriptedUser user;
        user.answers = {kSecond};
        a_->ClickKeyLine(0, 0);
        QCOMPARE(user.steps.last(), QStringLiteral("Message canceled"));
    }
    QCOMPARE(a_->Main().UndoCopy(), QStringLiteral("first text"));
    QCOMPARE(a_->WorkArea()->toPlainText(), kMessage);
    // The work area is the window's focus widget (focused once the window
    // is active again after the box).
    QTRY_COMPARE(a_->Main().focusWidget(), a_->WorkArea());

    ScriptedUser user;
    user.answers = {kFirst};
    a_->ClickKeyLine(0, 0);
    QCOMPARE(a_->Main().UndoCopy(), kMessage);
    QVERIFY(a_->WorkArea()->toPlainText() != kMessage);
    // The undo button brings the message back in place of its armour.
    a_->Click("RtnData1");
    QCOMPARE(a_->WorkArea()->toPlainText(), kMessage);
}

void CryptWindowTest::cancelAtEachQuestionAndChooser_data()
{
    QTest::addColumn<bool>("decrypt");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("files"); // "in" for the prepared input
    QTest::addColumn<QStringList>("steps");

    const QString encrypt = QStringLiteral("Encrypt a file? [OK|Cancel]");
    const QString confirm =
        QStringLiteral("Do you want to encrypt the selected file from 'alice' to 'bob'? [Yes|Cancel]");
    const QString encrypted = QStringLiteral(
        "A file was encrypted. Do you want to output to a file or to the main window? [File|Window]");
    const QString decryptQ = QStringLiteral("Decrypt a file? [OK|Cancel]");
    const QString decrypted = QStringLiteral(
        "A file was decrypted. Do you want to output to a file or to the main window? [File|Window]");
    QTest::newRow("Encrypt a file? cancelled")
        << false << QList<int>{kSecond} << QStringList() << QStringList{encrypt};
    QTest::newRow("encrypt: open cancelled")
        << false << QList<int>{kFirst} << QStringList{""} << QStringList{encrypt, "open", "Open canceled!"};
    QTest::newRow("encrypt: confirmation cancelled")
        << false << QList<int>{kFirst, kSecond} << QStringList{"in"}
        << QStringList{encrypt, "open", confirm, "Message canceled"};
    QTest::newRow("encrypt: save cancelled")
        << false << QList<int>{kFirst, kFirst, kFirst} << QStringList{"in", ""}
        << QStringList{encrypt, "open", confirm, encrypted, "save", "Save canceled!"};
    QTest::newRow("Decrypt a file? cancelled")
        << true << QList<int>{kSecond} << QStringList() << QStringList{decryptQ};
    QTest::newRow("decrypt: open cancelled")
        << true << QList<int>{kFirst} << QStringList{""} << QStringList{decryptQ, "open", "Open canceled!"};
    QTest::newRow("decrypt: save cancelled")
        << true << QList<int>{kFirst, kFirst} << QStringList{"in", ""}
        << QStringList{decryptQ, "open", decrypted, "save", "Save canceled!"};
}

void CryptWindowTest::cancelAtEachQuestionAndChooser()
{
    QFETCH(bool, decrypt);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, files);
    QFETCH(QStringList, steps);

    ProgramDir& dir = decrypt ? *b_ : *a_;
    if (decrypt) {
        const QString armour = EncryptInA(kMessage, false);
        b_->Write(QStringLiteral("in.txt"), armour.toLatin1());
    } else {
        a_->Write(QStringLiteral("in.txt"), "a file");
    }
    dir.Start();
    dir.SetKeyBox(0, QStringLiteral("alice / bob"));
    dir.WorkArea()->setPlainText(QStringLiteral("earlier"));
    dir.Click("File1");
    QVERIFY(dir.File()->isChecked());

    ScriptedUser user;
    user.answers.assign(answers.begin(), answers.end());
    for (const QString& file : files)
        user.files.push_back(file.isEmpty() ? QString() : dir.Path("in.txt"));
    if (decrypt)
        dir.Click("DecryptButton");
    else
        dir.ClickKeyLine(0, 0);
    QCOMPARE(user.steps, steps);
    QVERIFY(user.answers.empty() && user.files.empty());
    QVERIFY(!dir.File()->isChecked());
    QVERIFY(ShowsCaption(dir.File(), QColor(0x00, 0x00, 0x80), false));
    QCOMPARE(dir.WorkArea()->toPlainText(), QStringLiteral("earlier"));
    QCOMPARE(dir.Read("Message.txt"), QByteArray());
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
        ScriptedUser user;
        user.answers = {kFirst, kFirst, kFirst};
        user.files = {a_->Path("letter.bin"), a_->Path("letter.asc")};
        a_->ClickKeyLine(0, 0);
        QCOMPARE(user.steps.size(), 5);
    }
    QCOMPARE(a_->Read("letter.asc"), a_->Read("EncodeMessageOut64.txt"));
    QCOMPARE(a_->WorkArea()->toPlainText(), QStringLiteral("A's text"));
    QVERIFY(!a_->File()->isChecked());
    a_->Stop();

    b_->Write(QStringLiteral("letter.asc"), a_->Read("letter.asc"));
    b_->Start();
    b_->WorkArea()->setPlainText(QStringLiteral("B's text"));
    b_->Click("File1");
    ScriptedUser user;
    user.answers = {kFirst, kFirst};
    user.files = {b_->Path("letter.asc"), b_->Path("letter.out")};
    b_->Click("DecryptButton");
    QCOMPARE(b_->Read("letter.out"), content);
    // The note of the keys goes above the text the work area held.
    QCOMPARE(b_->WorkArea()->toPlainText(), QStringLiteral("--- Decrypt keys: bob/alice ---\nB's text"));
    QVERIFY(!b_->File()->isChecked());
    QCOMPARE(b_->Read("Message.txt"), QByteArray());
}

void CryptWindowTest::fileModeToWindows()
{
    a_->Write(QStringLiteral("letter.txt"), kMessage.toUtf8());
    a_->Start();
    a_->SetEncase(true);
    a_->SetKeyBox(0, QStringLiteral("alice / bob"));
    a_->Click("File1");
    {
        ScriptedUser user;
        user.answers = {kFirst, kFirst, kSecond};
        user.files = {a_->Path("letter.txt")};
        a_->ClickKeyLine(0, 0);
    }
    // "Window": the bare armour, whatever "Encase result" says.
    const QString armour = a_->WorkArea()->toPlainText();
    QCOMPARE(armour, QString::fromLatin1(a_->Read("EncodeMessageOut64.txt")).split("\r\n").join(u'\n'));
    QVERIFY(!armour.contains(QStringLiteral("===")));
    a_->Stop();

    b_->Write(QStringLiteral("letter.asc"), armour.toLatin1());
    b_->Start();
    b_->Click("File1");
    ScriptedUser user;
    user.answers = {kFirst, kSecond};
    user.files = {b_->Path("letter.asc")};
    b_->Click("DecryptButton");
    QCOMPARE(b_->WorkArea()->toPlainText(), kOpened);
    QVERIFY(!b_->File()->isChecked());
}

void CryptWindowTest::fileModeStaysOnAfterNotFound()
{
    b_->Write(QStringLiteral("wrong.asc"), "bm90IGEgc2VhbGVkIHN0cmVhbQ==");
    b_->Start();
    b_->WorkArea()->setPlainText(QStringLiteral("untouched"));
    b_->Click("File1");
    {
        ScriptedUser user;
        user.answers = {kFirst};
        user.files = {b_->Path("wrong.asc")};
        b_->Click("DecryptButton");
        QCOMPARE(user.steps, (QStringList{"Decrypt a file? [OK|Cancel]", "open", kNotFound}));
    }
    QVERIFY(b_->File()->isChecked());
    QVERIFY(ShowsCaption(b_->File(), QColor(0xFF, 0x00, 0x00), true));
    QCOMPARE(b_->WorkArea()->toPlainText(), QStringLiteral("untouched"));

    // The next Decrypt asks again.
    ScriptedUser user;
    user.answers = {kSecond};
    b_->Click("DecryptButton");
    QCOMPARE(user.steps, QStringList{"Decrypt a file? [OK|Cancel]"});
    QVERIFY(!b_->File()->isChecked());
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

void CryptWindowTest::attemptsInListOrder()
{
    // D: identities alice and carol, peers bob and dave; E: dave, who seals
    // for carol. The fourth attempt opens it.
    ProgramDir d;
    ProgramDir e;
    d.CreateIdentity(QStringLiteral("alice"));
    d.CreateIdentity(QStringLiteral("carol"));
    e.CreateIdentity(QStringLiteral("dave"));
    d.AddPeerFrom(*b_, QStringLiteral("bob"));
    d.AddPeerFrom(e, QStringLiteral("dave"));
    e.AddPeerFrom(d, QStringLiteral("carol"));

    e.Start();
    e.SetKeyBox(0, QStringLiteral("dave/carol"));
    e.WorkArea()->setPlainText(QStringLiteral("for carol"));
    {
        ScriptedUser user;
        user.answers = {kFirst};
        e.ClickKeyLine(0, 0);
    }
    const QString armour = e.WorkArea()->toPlainText();
    e.Stop();

    d.RecordToolCalls();
    // The listing's rows come in the key directory's order; sorted here so
    // that the order is the example's.
    d.Write(QStringLiteral("System/xlist.bat"),
            "sealtool.exe list >rows.txt; { head -n 1 rows.txt; tail -n +2 rows.txt | sort; } >ListKeys.txt");
    d.Start();
    d.WorkArea()->setPlainText(armour);
    ScriptedUser user;
    d.Click("DecryptButton");
    QCOMPARE(d.ToolCalls(), (QStringList{"list", "open -from bob -to alice", "open -from dave -to alice",
                                         "open -from bob -to carol", "open -from dave -to carol"}));
    QCOMPARE(d.WorkArea()->toPlainText(), QStringLiteral("--- Decrypt keys: carol/dave ---\nfor carol"));
    d.Stop();
}

void CryptWindowTest::noPeerMeansNoAttempt()
{
    const QString armour = EncryptInA(kMessage, true);
    ProgramDir c;
    c.CreateIdentity(QStringLiteral("bob"));
    c.RecordToolCalls();
    c.Start();
    c.WorkArea()->setPlainText(armour);
    ScriptedUser user;
    c.Click("DecryptButton");
    QCOMPARE(user.steps, QStringList{kNotFound});
    QCOMPARE(c.ToolCalls(), QStringList{"list"});
    QCOMPARE(c.WorkArea()->toPlainText(), armour);
    c.Stop();
}

void CryptWindowTest::greetingAboveArmourFailsAfterEveryPair()
{
    const QString armour = EncryptInA(kMessage, false);
    b_->CreateIdentity(QStringLiteral("bob2"));
    b_->RecordToolCalls();
    b_->Start();
    const QString text = QStringLiteral("Hi Bob, here it is:\n") + armour;
    b_->WorkArea()->setPlainText(text);
    ScriptedUser user;
    b_->Click("DecryptButton");
    QCOMPARE(user.steps, QStringList{kNotFound});
    QCOMPARE(b_->ToolCalls().size(), 3); // the listing, bob/alice, bob2/alice
    QCOMPARE(b_->WorkArea()->toPlainText(), text);
}

QTEST_MAIN(CryptWindowTest)
#include "CryptWindowTest.moc"
