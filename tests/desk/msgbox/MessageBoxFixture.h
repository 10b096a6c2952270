// What the message box's tests share: a box centred over a stand-in main
// window, made afresh for each test, its controls by name, and showings
// answered by the tests' modal answerer or by steps run inside them.
#pragma once

#include "DeskTestSupport.h"
#include "msgbox/MessageBox.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QStringList>
#include <functional>

class MessageBoxFixture : public QObject {
protected:
    using Press = desktest::ModalAnswerer::Press;

    QWidget* main_ = nullptr;
    desk::MessageBox* box_ = nullptr;

    // From each test's init and cleanup.
    void MakeBox()
    {
        main_ = new QWidget;
        main_->setGeometry(40, 30, 700, 500);
        box_ = new desk::MessageBox(main_);
    }
    void DropBox()
    {
        delete box_;
        delete main_;
        box_ = nullptr;
        main_ = nullptr;
    }

    template <class T> T* Part(const char* name) const
    {
        T* w = box_->findChild<T*>(QString::fromLatin1(name));
        if (!w) qFatal("control %s missing", name);
        return w;
    }
    QLabel* Label() const { return Part<QLabel>("CentralMsgBxLabel"); }
    QFrame* Inner() const { return Part<QFrame>("CentralMsgBxLabelPanel2"); }
    QLineEdit* Field() const { return Part<QLineEdit>("MsgBxMaskEdit1"); }
    QPushButton* Lone() const { return Part<QPushButton>("CentralMsgBxButtonOK2"); }
    QPushButton* First() const { return Part<QPushButton>("CentralMsgBxButtonOK"); }
    QPushButton* Right() const { return Part<QPushButton>("CentralMsgBxButtonCancel"); }
    QCheckBox* Show1() const { return Part<QCheckBox>("Show1"); }
    QLabel* ShowCaption() const { return Part<QLabel>("ShowPanel1"); }

    // A showing answered with press, typed into a password prompt's field
    // first; the layout stays for inspection.
    QString ShowAnswered(int kind, const QString& text, Press press = Press::First,
                         const QString& typed = QString())
    {
        desktest::ModalAnswerer answerer;
        answerer.answers = {press};
        answerer.typed = {typed};
        QString answer = QStringLiteral("stale");
        box_->CentralMessagesRtn(answer, kind, text);
        return answer;
    }

    // A showing in which whileOpen runs. If whileOpen leaves the box open (a
    // failed step), the window system's close ends it so the run never hangs.
    QString ShowModal(int kind, const QString& text, const std::function<void()>& whileOpen)
    {
        bool ran = false;
        desktest::ModalAnswerer answerer;
        answerer.whileShown = [&] {
            ran = true;
            whileOpen();
        };
        answerer.answers = {Press::Escape};
        QString answer;
        box_->CentralMessagesRtn(answer, kind, text);
        if (!ran) qWarning("the showing did not run its event loop");
        return answer;
    }

    QStringList Captions() const { return {Lone()->text(), First()->text(), Right()->text()}; }
};
