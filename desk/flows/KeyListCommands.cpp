#include "flows/KeyListCommands.h"

#include "base/DeskError.h"
#include "base/DurableFiles.h"
#include "base/FlowUi.h"
#include "flows/FlowTexts.h"
#include "keys/CommandLines.h"
#include "keys/DeleteKeyFile.h"
#include "keys/ListingLookups.h"

namespace desk {

void KeyListCommands::SetLines(QStringList lines)
{
    lines_ = std::move(lines);
    selected_ = kNoLine;
}

QString KeyListCommands::SelectedText() const
{
    return selected_ >= 0 && selected_ < lines_.size() ? lines_.at(selected_) : QString();
}

void KeyListCommands::RefuseSelection()
{
    ui_.Notice(kClickLineFirstNotice);
    // The dialog is active again once the box has closed.
    selected_ = kNoLine;
}

bool KeyListCommands::LineSelected()
{
    // Line 0 is the heading.
    if (selected_ > 0) return true;
    RefuseSelection();
    return false;
}

std::optional<QString> KeyListCommands::CopyName()
{
    if (!LineSelected()) return std::nullopt;
    const QString name = NameOfLine(SelectedText());
    selected_ = kNoLine;
    return name;
}

std::optional<QString> KeyListCommands::CopyPublicKey()
{
    if (!LineSelected()) return std::nullopt;
    const QString key = PublicKeyOfLine(lines_, selected_);
    selected_ = kNoLine;
    return key;
}

std::optional<int> KeyListCommands::DeleteKey()
{
    if (!LineSelected()) return std::nullopt;
    const int line = selected_;
    // Only a whole key name reaches the key directory: an empty line, a name
    // outside the rule or the first word of a longer name are no selection.
    const QString name = WholeNameOfLine(lines_, line);
    if (!IsKeyName(name)) {
        RefuseSelection();
        return std::nullopt;
    }
    const FlowUi::Answer answer = ui_.Ask(kDeleteKeyQuestion.arg(name));
    selected_ = kNoLine;
    if (answer != FlowUi::Answer::First) return std::nullopt;
    try {
        DeleteKeyFile(name);
    } catch (const DeskError&) {
        // A key file that went all the same leaves no line behind.
        if (!durable::Exists(KeyFilePath(name))) lines_.removeAt(line);
        throw;
    }
    lines_.removeAt(line);
    return line;
}

} // namespace desk
