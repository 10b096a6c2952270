// Undo of the last encryption or clearing: the window keeps the work area as
// it was just before the last confirmed encryption or the last clearing of a
// non-empty work area (empty at start), and hands it in here.
#pragma once

#include <QString>

namespace desk {

class FlowUi;

// Replaces the whole work area by the undo copy. The copy stays as it is,
// so undoing twice gives the same text.
void RestoreUndoCopy(FlowUi& ui, const QString& undoCopy);

} // namespace desk
