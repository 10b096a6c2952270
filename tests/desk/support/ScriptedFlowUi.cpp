/*
 * Plays the user for a flow under test: a prompt or file choice is logged first and then answered
 * from the front of a queue the test filled. The message boxes share one queue of answers and the
 * two choosers one queue of files. When either runs dry the test fails, but the flow carries on as
 * if cancelled. Status, work area and file mode are plain members that a test can set beforehand
 * and inspect afterwards.
 */
#include "ScriptedFlowUi.h"

#include "base/SecretBytes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace desktest {

QString ScriptedFlowUi::Showing(const QString& kind, const QString& text, const Buttons& buttons)
{
    const Buttons usual;
    if (buttons.first == usual.first && buttons.second == usual.second) return kind + u':' + text;
    return kind + u'[' + buttons.first + u'|' + buttons.second + QStringLiteral("]:") + text;
}

// With "ask[Yes|Cancel]:Go" the "]:" is found at 14, so the text "Go" is taken from 16.
QStringList ScriptedFlowUi::Shown() const
{
    QStringList shown;
    for (const QString& entry : log)
        for (const char* kind : {"notice", "ask", "password"}) {
            const QLatin1String name(kind);
            // An entry no longer than the kind has no character after it for at() to read.
            if (!entry.startsWith(name) || entry.size() == name.size()) continue;
            if (entry.at(name.size()) == u':') shown << entry.mid(name.size() + 1);
            // Captions never hold "]:", the text may.
            else if (entry.at(name.size()) == u'[')
                shown << entry.mid(entry.indexOf(QStringLiteral("]:")) + 2);
        }
    return shown;
}

ScriptedFlowUi::Answer ScriptedFlowUi::NextAnswer(const QString& what)
{
    if (answers.empty()) {
        // ADD_FAILURE does not end the test, so the flow still needs an answer to finish with.
        ADD_FAILURE() << "unscripted answer asked for: " << what.toStdString();
        return Answer::Other;
    }
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

ScriptedFlowUi::Answer ScriptedFlowUi::Notice(const QString& text, const Buttons& buttons)
{
    log << Showing(QStringLiteral("notice"), text, buttons);
    // Returning here leaves the answers queue untouched; with the flag off, a notice takes an
    // entry in turn with the questions.
    if (noticesNeedNoAnswer) return Answer::First;
    return NextAnswer(text);
}

ScriptedFlowUi::Answer ScriptedFlowUi::Ask(const QString& text, const Buttons& buttons)
{
    log << Showing(QStringLiteral("ask"), text, buttons);
    return NextAnswer(text);
}

ScriptedFlowUi::Answer ScriptedFlowUi::AskPassword(const QString& text, desk::SecretBytes& typed,
                                                   const Buttons& buttons)
{
    log << Showing(QStringLiteral("password"), text, buttons);
    // A missing password counts as empty text without a failure. One is used up even when the
    // answer cancels: with passwords a, b and answers Other, First, the second prompt gets b.
    QString entered = passwords.empty() ? QString() : passwords.front();
    if (!passwords.empty()) passwords.pop_front();
    typed = desk::SecretBytes::Take(entered);
    return NextAnswer(text);
}

void ScriptedFlowUi::MaskPasswordField()
{
    log << QStringLiteral("mask-password");
}

void ScriptedFlowUi::ReportError(const QString& text)
{
    log << QStringLiteral("error:") + text;
}

QString ScriptedFlowUi::ChooseFileToOpen()
{
    log << QStringLiteral("open-file");
    if (files.empty()) {
        ADD_FAILURE() << "unscripted open-file choice";
        return QString();
    }
    const QString file = files.front();
    files.pop_front();
    return file;
}

QString ScriptedFlowUi::ChooseFileToSave(const QString& suggestedName)
{
    log << QStringLiteral("save-file");
    // Recorded before the queue is checked, so an unscripted showing leaves its name too.
    suggestedNames << suggestedName;
    if (files.empty()) {
        ADD_FAILURE() << "unscripted save-file choice";
        return QString();
    }
    const QString file = files.front();
    files.pop_front();
    return file;
}

void ScriptedFlowUi::ShowStatus(const QString& caption)
{
    log << QStringLiteral("status:") + caption;
    statusVisible = true;
    statusCaption = caption;
}

void ScriptedFlowUi::ShowProgress(const QString& caption, int percent)
{
    log << QStringLiteral("progress:%1|%2").arg(caption).arg(percent);
    statusVisible = true;
    // The percentage goes only into the log.
    statusCaption = caption;
}

void ScriptedFlowUi::HideStatus()
{
    log << QStringLiteral("hide-status");
    // The caption stays, so a test can still read the last one.
    statusVisible = false;
}

void ScriptedFlowUi::ShowExitMessage()
{
    log << QStringLiteral("exit-message");
}

void ScriptedFlowUi::HideExitMessage()
{
    log << QStringLiteral("hide-exit-message");
}

void ScriptedFlowUi::ProcessPendingEvents()
{
    log << QStringLiteral("events");
}

QString ScriptedFlowUi::WorkAreaText() const
{
    return workArea;
}

void ScriptedFlowUi::SetWorkAreaText(const QString& text)
{
    workArea = text;
    // New text puts the caret at the start, and the change makes no log entry.
    caret = 0;
}

void ScriptedFlowUi::FocusWorkArea()
{
    log << QStringLiteral("focus");
}

void ScriptedFlowUi::SetWorkAreaCaret(int position)
{
    log << QStringLiteral("caret:%1").arg(position);
    // The log keeps the position asked for, the member a reachable one: 65000 in a text of 10
    // characters logs "caret:65000" and stores 10.
    caret = std::clamp(position, 0, static_cast<int>(workArea.size()));
}

bool ScriptedFlowUi::FileMode() const
{
    return fileMode;
}

void ScriptedFlowUi::SwitchFileModeOff()
{
    // Only a real change is logged, so a second call adds no entry.
    if (!fileMode) return;
    log << QStringLiteral("file-mode-off");
    fileMode = false;
}

bool ScriptedFlowUi::EncaseResult() const
{
    return encaseResult;
}

} // namespace desktest
