// "Write window to file.": the work area's lines, less the marker lines, to
// a file the user chooses, by the saving rule. The work area is not changed,
// so an armour leaves as bare base64 lines that the decrypt flow reads in
// file mode.
#pragma once

#include <QString>

namespace desk {

class FlowUi;

// The file is chosen as in file mode (ChooseOutputFile: none of the
// program's own files). Cancelled save dialog: the notice, nothing written.
// A file that cannot be written throws DeskError naming it (the status
// panel is hidden first).
void WriteWindowToFile(FlowUi& ui);

} // namespace desk
