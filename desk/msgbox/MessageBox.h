// The front end's own message box: notices (kind 1), questions (kind 2)
// and password prompts (kind 21), borderless, stay-on-top, centred over the
// main window. Callers use three steps on the one instance:
//   box.ButtonParams("Yes", "Cancel");
//   box.CentralMessagesRtn(answer, 2, "C*Really?");
//   if (box.MsgBxResult() == 1) ...
// Texts starting "C*" are centred, "C>" left-aligned on one line (kinds 1, 2).
#pragma once

#include <QColor>
#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QString>

class QCheckBox;
class QFrame;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace desk {

class MessageBox : public QDialog {
    Q_OBJECT
public:
    // center: the window the box is centred over (the main window). The box
    // has no parent: it lives for the whole run, independent of other windows.
    explicit MessageBox(QWidget* center = nullptr);
    ~MessageBox() override;

    // Captions of the next showings: the lone button and the first button of
    // the pair read okCaption, the right button cancelCaption ("Cancel" when
    // none is given). They stay until a button of the box is clicked.
    bool ButtonParams(const QString& okCaption, const QString& cancelCaption = QString());

    // Shows the box modally (kind 1 notice, 2 question, 21 password prompt)
    // and hands back what the password field held when it closed; the field
    // is emptied. Any other kind is shown as a notice with the lone button.
    void CentralMessagesRtn(QString& answer, int kind, const QString& text);

    // Answer of the last showing, then 0: 1 first button or Enter, 2 right
    // button or closed by the window system. Esc clicks the last button:
    // the right one of a pair, the lone one of a notice.
    int MsgBxResult();

    // Captions back to "OK" / "OK" / "Cancel", field colours to white on
    // navy, field masked again. Runs after every button click.
    bool ResetBxBtn();

    // Background and text colour of the password field until the next reset.
    void MsgBoxParams(const QColor& editColor, const QColor& editFontColor);

    // Checks and unchecks "Show", so the password field is masked for the
    // next prompt whatever it was left at.
    void MaskPasswordField();

    void SetCenterWidget(QWidget* center);

    static constexpr int kNotice = 1;
    static constexpr int kQuestion = 2;
    static constexpr int kPassword = 21;

public slots:
    void reject() override; // the window system's close: answer 2, captions kept
    void done(int r) override;

protected:
    // Enter clicks the first button, Esc the last, whatever has the focus.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Layout of one showing: texts, sizes, place, pointer.
    void FormShow();
    // Both first buttons (the lone one and the left of the pair) and Enter
    // in the password field: answer 1.
    void CentralMsgBxButtonOKClick();
    void CentralMsgBxButtonCancelClick();
    // Every change of "Show": reveal or mask the field.
    void Show1Click(bool revealed);
    void SetEditColours(const QColor& base, const QColor& text);
    bool DragEvent(QEvent* event);

    QPointer<QWidget> center_;
    int kind_ = kNotice;
    QString text_;
    int code_ = 0;

    QFrame* centralMsgBxLabelPanel1_ = nullptr; // outer frame
    QFrame* centralMsgBxLabelPanel2_ = nullptr; // inner face
    QLabel* image3_ = nullptr;
    QLabel* centralMsgBxLabelLabelWarning_ = nullptr;
    QLabel* centralMsgBxLabel_ = nullptr;
    QLineEdit* msgBxMaskEdit1_ = nullptr;
    QCheckBox* show1_ = nullptr;
    QLabel* showPanel1_ = nullptr;
    QFrame* okPanel_ = nullptr;
    QFrame* okCancelPanel_ = nullptr;
    QPushButton* centralMsgBxButtonOK2_ = nullptr;
    QPushButton* centralMsgBxButtonOK_ = nullptr;
    QPushButton* centralMsgBxButtonCancel_ = nullptr;

    // Manual drag where the window system cannot move the box itself.
    bool dragging_ = false;
    QPoint dragPressGlobal_;
    QPoint dragWindowStart_;
};

} // namespace desk
