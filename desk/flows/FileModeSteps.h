// The steps the encrypt and decrypt flows share in file mode: taking the
// file to work on, and asking where the result goes.
#pragma once

#include "base/ByteProgress.h"

#include <QString>

namespace desk {

class FlowUi;
class StatusPanel;

// Asks the question ("Encrypt a file?"); on its first button the user
// picks a file, which is copied onto workFile, its share done shown when
// the copy is slow. Any other answer ends file mode; a cancelled chooser
// shows "C*Open canceled!" and ends file mode. A file that cannot be read
// or copied (a full disk) throws DeskError naming the file, after what the
// copy left of workFile is scrubbed.
// True when workFile holds the chosen file; chosen, when given, receives
// the chosen file's path. copied, when given, hears the copy's progress
// too (the bytes of workFile complete so far, and the whole), for a step
// that follows the copy.
bool TakeFileToWorkOn(FlowUi& ui, StatusPanel& status, const QString& question, const QString& workFile,
                      QString* chosen = nullptr, const ByteProgress& copied = {});

// The name the save chooser offers for the result of a file opened at
// path: its name with ".asc" added when it was encrypted, taken off when it
// was decrypted (none offered for a decrypted file without it, which would
// name the sealed file itself).
QString SuggestedSealedName(const QString& path);
QString SuggestedOpenedName(const QString& path);

// Where the result of a flow in file mode goes.
struct OutputChoice {
    enum class To { File, Window, Nowhere };
    To to = To::Nowhere;
    QString file; // the file chosen to save to, for File
};

// The save dialog until the user picks a file that is not one of the
// program's own (IsOwnFile: a flow or the close would overwrite it), each
// such pick refused with a notice; empty when the dialog was cancelled.
// The chooser offers suggestedName.
QString ChooseOutputFile(FlowUi& ui, const QString& suggestedName = QString());

// Asks the question with the buttons "File" and "Window"; for File the user
// picks the file to save to (ChooseOutputFile). A cancelled save dialog
// hides the panel, shows "C*Save canceled!" and ends file mode: Nowhere.
OutputChoice AskFileOrWindow(FlowUi& ui, StatusPanel& status, const QString& question,
                             const QString& suggestedName = QString());

} // namespace desk
