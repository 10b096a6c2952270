// Encrypting from the window (a click on a line of a locked key box): the
// work area, or in file mode a file the user picks, is sealed from the
// line's identity to its peer by sealtool, armoured, and shown in the work
// area or written to a file. Every question, notice, dialog and status
// caption goes through the window's FlowUi.
#pragma once

#include "flows/WrittenWorkFiles.h"
#include "keys/KeyLine.h"

#include <QString>

#include <optional>

namespace desk {

class FlowUi;
class StatusPanel;
class UndoCopy;

class EncryptFlow {
public:
    EncryptFlow(FlowUi& ui, UndoCopy& undo) : ui_(ui), undo_(undo) {}

    // keyLine: the line of the last pressed key box that held its caret at
    // the press (empty when no box was pressed yet). When the user confirms
    // the seal, the undo copy keeps the work area's text as it was then,
    // once the flow has ended; a flow that ends before the confirmation, or
    // with an error, leaves it as it was. Throws DeskError when a work file
    // or the command file cannot be read or written or the tool cannot be
    // started (the status panel is hidden first, file mode switched off);
    // a command file that cannot be written stops the flow before anything
    // runs. A run that
    // fails, with an error or because the tool could not seal, scrubs the
    // work files it wrote at once.
    void Run(const QString& keyLine);

private:
    void Steps(const QString& keyLine, StatusPanel& status);
    // The steps in their order. A step that ends the flow has told the
    // user why and returns false (or nothing).

    // The work area's text, read once, less the note of the last
    // decryption, which is never part of a message (the work area loses it
    // too).
    QString WorkAreaMessage();
    // The message to seal: in file mode a file the user picks, copied onto
    // MessageOut.txt; otherwise text, which must hold more than blanks.
    bool TakeMessage(bool fileMode, const QString& text, StatusPanel& status);
    // The key line's identity and peer, both given and both in the listing.
    std::optional<KeyLineNames> ListedNames(const QString& keyLine);
    // MessageOut.txt (outside file mode) and the seal's command file.
    // Throws DeskError when either cannot be written.
    void WriteSealFiles(bool fileMode, const QString& text, const KeyLineNames& names);
    bool ConfirmSeal(bool fileMode, const KeyLineNames& names);
    // Seals, armours and outputs; a failed seal outputs nothing.
    void SealAndOutput(bool fileMode, StatusPanel& status);
    // Runs the seal and writes the armour's work files; false when the
    // seal failed.
    bool SealAndEncode(StatusPanel& status);
    // Outside file mode: the armour into the work area, framed by the
    // marker lines when "Encase result" is on.
    void ShowArmour();
    // In file mode: the armour to a file the user picks, or bare to the
    // work area; false when the save dialog was cancelled.
    bool OutputArmour(StatusPanel& status);

    FlowUi& ui_;
    UndoCopy& undo_;
    // In file mode, the file picked to seal: its name is offered for the
    // result.
    QString chosenFile_;
    WrittenWorkFiles written_;
};

} // namespace desk
