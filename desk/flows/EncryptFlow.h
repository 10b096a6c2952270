// Encrypting from the window (a click on a line of a locked key box): the
// work area, or in file mode a file the user picks, is sealed from the
// line's identity to its peer by sealtool, armoured, and shown in the work
// area or written to a file. Every question, notice, dialog and status
// caption goes through the window's FlowUi.
#pragma once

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
    // cannot be read or written or the tool cannot be started (the status
    // panel is hidden first).
    void Run(const QString& keyLine);

private:
    std::optional<QString> Steps(const QString& keyLine, StatusPanel& status);
    // Runs the seal and writes the armour's work files; false when the
    // seal failed.
    bool SealAndEncode(StatusPanel& status);

    FlowUi& ui_;
    UndoCopy& undo_;
};

} // namespace desk
