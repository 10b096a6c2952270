#include "flows/KeyListCommands.h"

#include "base/DeskError.h"
#include "base/DurableFiles.h"
#include "base/FlowUi.h"
#include "flows/FlowTexts.h"
#include "keys/CommandLines.h"
#include "keys/DeleteKeyFile.h"
#include "keys/KeyListing.h"

namespace desk {

void KeyListCommands::SetListing(KeyListing listing)
{
    listing_ = std::move(listing);
    selected_ = kNoLine;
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
    const QString name = listing_.At(selected_).name;
    selected_ = kNoLine;
    return name;
}

std::optional<QString> KeyListCommands::CopyPublicKey()
{
    if (!LineSelected()) return std::nullopt;
    const QString key = listing_.At(selected_).publicKey;
    selected_ = kNoLine;
    return key;
}

std::optional<int> KeyListCommands::DeleteKey()
{
    if (!LineSelected()) return std::nullopt;
    const int line = selected_;
    // Only a whole key name reaches the key directory: an empty line, a name
    // outside the rule or the first word of a longer name are no selection.
    const QString name = listing_.At(line).wholeName;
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
        if (!durable::Exists(KeyFilePath(name))) listing_.RemoveAt(line);
        throw;
    }
    listing_.RemoveAt(line);
    return line;
}

} // namespace desk
