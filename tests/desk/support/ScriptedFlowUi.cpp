/*
 * Plays the user's part in a flow from queues and keeps a trace the test can compare. Each prompt
 * writes its log entry before it takes anything from a queue, so the entry is there even when the
 * script has run out. Message prompts get their answer through NextAnswer, while both file
 * choosers draw on one shared queue. The status, work area and file mode are plain members that
 * the flow changes through the overrides and the test reads directly.
 */
#include "ScriptedFlowUi.h"

#include "base/SecretBytes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace desktest {

QStringList ScriptedFlowUi::Shown() const
{
    QStringList shown;
    // The prefixes exclude each other, so an entry is added once at most. The cut is at the first
    // colon, so "ask:Save: now?" gives "Save: now?".
    for (const QString& entry : log)
        for (const char* kind : {"notice:", "ask:", "password:"})
            if (entry.startsWith(QLatin1String(kind))) shown << entry.mid(entry.indexOf(u':') + 1);
    return shown;
}

ScriptedFlowUi::Answer ScriptedFlowUi::NextAnswer(const QString& what)
{
    if (answers.empty()) {
        // ADD_FAILURE does not leave the function, so the flow still needs a value to go on with.
        ADD_FAILURE() << "unscripted answer asked for: " << what.toStdString();
        return Answer::Other;
    }
    const Answer answer = answers.front();
    answers.pop_front();
    return answer;
}

void ScriptedFlowUi::SetButtons(const QString& first, const QString& second)
{
    log << QStringLiteral("buttons:") + first + u'|' + second;
}

ScriptedFlowUi::Answer ScriptedFlowUi::Notice(const QString& text)
{
    log << QStringLiteral("notice:") + text;
    // An answer already queued is left for the next question.
    if (noticesNeedNoAnswer) return Answer::First;
    return NextAnswer(text);
}

ScriptedFlowUi::Answer ScriptedFlowUi::Ask(const QString& text)
{
    log << QStringLiteral("ask:") + text;
    return NextAnswer(text);
}

ScriptedFlowUi::Answer ScriptedFlowUi::AskPassword(const QString& text, desk::SecretBytes& typed)
{
    log << QStringLiteral("password:") + text;
    // A missing password counts as an empty one and is no failure. One is used up even when the
    // prompt is then cancelled.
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
    // Opening and saving share the queue, so the test lists files in the order the flow asks for
    // them, whichever kind comes first.
    if (files.empty()) {
        ADD_FAILURE() << "unscripted open-file choice";
        return QString();
    }
    const QString file = files.front();
    files.pop_front();
    return file;
}

QString ScriptedFlowUi::ChooseFileToSave()
{
    log << QStringLiteral("save-file");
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
    statusCaption = caption;
}

void ScriptedFlowUi::HideStatus()
{
    log << QStringLiteral("hide-status");
    statusVisible = false;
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
    caret = 0;
}

void ScriptedFlowUi::FocusWorkArea()
{
    log << QStringLiteral("focus");
}

void ScriptedFlowUi::SetWorkAreaCaret(int position)
{
    log << QStringLiteral("caret:%1").arg(position);
    // The log keeps the position asked for, the member the one reached: 65000 in a text of 10
    // characters leaves the caret at 10.
    caret = std::clamp(position, 0, static_cast<int>(workArea.size()));
}

bool ScriptedFlowUi::FileMode() const
{
    return fileMode;
}

void ScriptedFlowUi::SwitchFileModeOff()
{
    // The entry stands for a real change; with the mode already off nothing is logged.
    if (!fileMode) return;
    log << QStringLiteral("file-mode-off");
    fileMode = false;
}

bool ScriptedFlowUi::EncaseResult() const
{
    return encaseResult;
}

} // namespace desktest
