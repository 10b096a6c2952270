// The steps the encrypt and decrypt flows share in file mode: taking the
// file to work on, and asking where the result goes.
#pragma once

#include <QString>

namespace desk {

class FlowUi;
class StatusPanel;

// Asks the question ("Encrypt a file?"); on its first button the user
// picks a file, which is copied onto workFile, its share done shown when
// the copy is slow. Any other answer ends file mode; a cancelled chooser or
// a file that cannot be read shows "C*Open canceled!" and ends file mode.
// True when workFile holds the chosen file.
bool TakeFileToWorkOn(FlowUi& ui, StatusPanel& status, const QString& question, const QString& workFile);

// Where the result of a flow in file mode goes.
struct OutputChoice {
    enum class To { File, Window, Nowhere };
    To to = To::Nowhere;
    QString file; // the file chosen to save to, for File
};

// Asks the question with the buttons "File" and "Window"; for File the user
// picks the file to save to. A cancelled save dialog hides the panel, shows
// "C*Save canceled!" and ends file mode: Nowhere.
OutputChoice AskFileOrWindow(FlowUi& ui, StatusPanel& status, const QString& question);

} // namespace desk
