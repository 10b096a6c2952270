#include "flows/WindowToFile.h"

#include "armour/ArmourLines.h"
#include "base/FlowUi.h"
#include "base/Pauses.h"
#include "base/WorkFiles.h"
#include "flows/FileModeSteps.h"
#include "flows/FlowTexts.h"
#include "flows/StatusPanel.h"

namespace desk {

void WriteWindowToFile(FlowUi& ui)
{
    const QString path = ChooseOutputFile(ui);
    if (path.isEmpty()) {
        ui.Notice(kSaveCanceledNotice);
        return;
    }
    // An error ends the operation; it does not leave "Writing file..."
    // standing over the work area.
    StatusPanel status(ui);
    status.Show(kWritingFileStatus);

    QStringList lines = TextLines(ui.WorkAreaText());
    RemoveMarkerLines(lines);
    SaveLinesToChosenFile(path, lines);

    Pause(kPauseAfterRunMs);
    status.Hide();
    ui.ProcessPendingEvents();
}

} // namespace desk
