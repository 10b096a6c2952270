#include "flows/WindowToFile.h"

#include "armour/ArmourLines.h"
#include "base/FlowUi.h"
#include "base/Pauses.h"
#include "base/WorkFiles.h"
#include "flows/FlowTexts.h"

namespace desk {

void WriteWindowToFile(FlowUi& ui)
{
    const QString path = ui.ChooseFileToSave();
    if (path.isEmpty()) {
        ui.Notice(kSaveCanceledNotice);
        return;
    }
    ui.ShowStatus(kWritingFileStatus);

    QStringList lines = TextLines(ui.WorkAreaText());
    RemoveMarkerLines(lines);
    try {
        SaveLines(path, lines);
    } catch (...) {
        // The error ends the operation; it should not leave "Writing file..."
        // standing over the work area.
        ui.HideStatus();
        throw;
    }

    Pause(kPauseAfterRunMs);
    ui.HideStatus();
    ui.ProcessPendingEvents();
}

} // namespace desk
