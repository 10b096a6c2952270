// The clipboard as a clipboard manager on the same X display sees it: the
// work area's text, put there by Copy or by Send, carries the hint that keeps
// it out of clipboard histories (x-kde-passwordManagerHint: secret) beside
// the plain text; key names and public keys from the key dialogs carry none.
#include "ClipboardReader.h"
#include "DeskTestSupport.h"
#include "KeyDialogsTestSupport.h"
#include "RecordingInput.h"
#include "ScriptedFlowUi.h"

#include "platform/SecretClipboard.h"
#include "transfer/TextTransfer.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>

// Readable values in failure messages.
static void PrintTo(const QByteArray& bytes, std::ostream* out)
{
    *out << '"' << bytes.toStdString() << '"';
}

namespace {

using desktest::Child;
using desktest::ModalAnswerer;

const QByteArray kHintTarget = desk::kPasswordManagerHintFormat.toLatin1();

class ClipboardX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(reader_.Connected());
        fixture_.Sandbox().InstallTool();
        fixture_.Sandbox().CreateIdentity(QStringLiteral("alice"));
        fixture_.Start();
        fixture_.ShowAndActivate();
        QGuiApplication::clipboard()->setText(QStringLiteral("on the clipboard before"));
    }
    void TearDown() override { QGuiApplication::clipboard()->clear(); }

    // What another program reads: the plain text (as UTF8_STRING and as
    // text/plain), whether the hint is offered, and its value.
    void ExpectClipboard(const QString& text, bool secret)
    {
        EXPECT_EQ(reader_.Read("UTF8_STRING"), std::optional<QByteArray>(text.toUtf8()));
        EXPECT_EQ(reader_.Read("text/plain"), std::optional<QByteArray>(text.toUtf8()));
        const QStringList targets = reader_.Targets();
        EXPECT_TRUE(targets.contains(QStringLiteral("text/plain"))) << targets.join(u' ').toStdString();
        EXPECT_EQ(targets.contains(desk::kPasswordManagerHintFormat), secret)
            << targets.join(u' ').toStdString();
        // A target not offered may still be answered, empty.
        if (secret) {
            EXPECT_EQ(reader_.Read(kHintTarget), std::optional(desk::kPasswordManagerHintSecret));
        }
    }

    // Opens a dialog with a main window button and runs script in it.
    void InDialog(const char* button, const std::function<void(QDialog&)>& script)
    {
        ModalAnswerer answerer;
        bool opened = false;
        answerer.onDialog = [&](QDialog* dialog) {
            opened = true;
            script(*dialog);
        };
        fixture_.MainChild<QPushButton>(QLatin1String(button))->click();
        EXPECT_TRUE(opened) << button;
    }

    desktest::ClipboardReader reader_;
    desktest::ProgramDirFixture fixture_;
};

TEST_F(ClipboardX11Test, CopyAndSendMarkTheWorkAreasTextSecret)
{
    const QString message = QStringLiteral("Dear Ann,\nthe opened message.\n");
    fixture_.MainChild<QPlainTextEdit>("Memo1")->setPlainText(message);
    fixture_.MainChild<QPushButton>("Copy1")->click();
    {
        SCOPED_TRACE("Copy");
        ExpectClipboard(message, true);
    }

    // Send's step of the gesture, the other program played by the recorder.
    desktest::ScriptedFlowUi ui;
    desktest::RecordingInput input(ui.log);
    ui.workArea = QStringLiteral("=== BEGIN Vexa ENCRYPTION ===\nQUJD\n=== END Vexa ENCRYPTION ===\n");
    QGuiApplication::clipboard()->setText(QStringLiteral("on the clipboard before"));
    desk::SendText(ui, input);
    {
        SCOPED_TRACE("Send");
        ExpectClipboard(ui.workArea, true);
    }
}

TEST_F(ClipboardX11Test, KeyNamesAndPublicKeysCarryNoHint)
{
    const QString key = fixture_.Sandbox().PublicKey(QStringLiteral("alice"));
    InDialog("DsplyKeys1", [&](QDialog& dialog) {
        auto* list = Child<QPlainTextEdit>(dialog, QStringLiteral("Memo1"));
        // Each command takes the line clicked before it.
        const int row = desktest::RowOf(desktest::ListLines(list), QStringLiteral("alice"));
        desktest::ClickLine(list, row);
        Child<QAction>(dialog, QStringLiteral("CopyName1"))->trigger();
        {
            SCOPED_TRACE("key list: Copy Name");
            ExpectClipboard(QStringLiteral("alice"), false);
        }
        desktest::ClickLine(list, row);
        Child<QAction>(dialog, QStringLiteral("CopyPublicKey1"))->trigger();
        {
            SCOPED_TRACE("key list: Copy Public Key");
            ExpectClipboard(key, false);
        }
        dialog.reject();
    });
    InDialog("GenButton1", [&](QDialog& dialog) {
        Child<QLineEdit>(dialog, QStringLiteral("UsersKeysName1"))->setText(QStringLiteral("bob"));
        Child<QPushButton>(dialog, QStringLiteral("CopyName1"))->click();
        {
            SCOPED_TRACE("new identity: Copy");
            ExpectClipboard(QStringLiteral("bob"), false);
        }
        dialog.reject();
    });
}

} // namespace
