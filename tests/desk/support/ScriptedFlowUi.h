// A FlowUi for tests: it records every showing and step in order and
// answers from queues set up by the test. An answer that was not scripted is
// a test failure (the flow asked something the test did not expect), and
// the prompt is then answered as cancelled (Answer::Other).
#pragma once

#include "base/FlowUi.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <deque>

namespace desktest {

class ScriptedFlowUi : public desk::FlowUi {
public:
    // ---- script
    // Next answers of Notice/Ask/AskPassword, in order.
    std::deque<Answer> answers;
    // Next texts typed at password prompts.
    std::deque<QString> passwords;
    // Next results of ChooseFileToOpen/ChooseFileToSave ("" = cancelled).
    std::deque<QString> files;
    // The names the save chooser was offered, one a showing.
    QStringList suggestedNames;
    // Notices are answered with the first button without a script entry.
    bool noticesNeedNoAnswer = true;

    // ---- state the flows read and change
    QString workArea;
    int caret = 0;
    bool fileMode = false;
    bool encaseResult = false;
    bool statusVisible = false;
    QString statusCaption;

    // ---- record, one entry a step, e.g. "notice:C*Open canceled!",
    // "ask:C*Encrypt a file?", "password:...", "mask-password", "error:...",
    // "open-file", "save-file", "status:Encrypting...",
    // "progress:Encrypting...|40", "hide-status", "exit-message",
    // "hide-exit-message", "events", "focus", "caret:65000",
    // "file-mode-off". A showing with other than the usual captions names
    // them: "ask[Yes|Cancel]:C*Do you want to encrypt ...?" (see Showing).
    QStringList log;
    // The texts of the message box showings only, in order.
    QStringList Shown() const;
    // The log entry of one showing: kind "notice", "ask" or "password".
    static QString Showing(const QString& kind, const QString& text, const Buttons& buttons = Buttons());

    Answer Notice(const QString& text, const Buttons& buttons) override;
    Answer Ask(const QString& text, const Buttons& buttons) override;
    Answer AskPassword(const QString& text, desk::SecretBytes& typed, const Buttons& buttons) override;
    void MaskPasswordField() override;
    void ReportError(const QString& text) override;
    QString ChooseFileToOpen() override;
    QString ChooseFileToSave(const QString& suggestedName) override;
    void ShowStatus(const QString& caption) override;
    void ShowProgress(const QString& caption, int percent) override;
    void HideStatus() override;
    void ShowExitMessage() override;
    void HideExitMessage() override;
    void ProcessPendingEvents() override;
    QString WorkAreaText() const override;
    void SetWorkAreaText(const QString& text) override;
    void FocusWorkArea() override;
    void SetWorkAreaCaret(int position) override;
    bool FileMode() const override;
    void SwitchFileModeOff() override;
    bool EncaseResult() const override;

private:
    Answer NextAnswer(const QString& what);
};

// A user who goes on: the first button, except for the questions given an
// answer of their own; the one password at every prompt; the file to open
// and the file to save that the operation at hand needs.
class AnsweringFlowUi : public ScriptedFlowUi {
public:
    QMap<QString, Answer> answerOf; // any other question: the first button
    QString password;
    QString toOpen;
    QString toSave;

    Answer Ask(const QString& text, const Buttons& buttons) override
    {
        answers.push_back(answerOf.value(text, Answer::First));
        return ScriptedFlowUi::Ask(text, buttons);
    }
    Answer AskPassword(const QString& text, desk::SecretBytes& typed, const Buttons& buttons) override
    {
        passwords.push_back(password);
        answers.push_back(Answer::First);
        return ScriptedFlowUi::AskPassword(text, typed, buttons);
    }
    QString ChooseFileToOpen() override
    {
        files.push_back(toOpen);
        return ScriptedFlowUi::ChooseFileToOpen();
    }
    QString ChooseFileToSave(const QString& suggestedName) override
    {
        files.push_back(toSave);
        return ScriptedFlowUi::ChooseFileToSave(suggestedName);
    }

    // The error reports shown, in order.
    QStringList Errors() const
    {
        QStringList errors;
        for (const QString& entry : log)
            if (entry.startsWith(QStringLiteral("error:"))) errors << entry.mid(6);
        return errors;
    }
};

} // namespace desktest
