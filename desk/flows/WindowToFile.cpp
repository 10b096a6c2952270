#include "flows/WindowToFile.h"

#include "flows/ArmourLines.h"
#include "flows/FlowUi.h"
#include "flows/Pauses.h"
#include "flows/WorkFiles.h"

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
