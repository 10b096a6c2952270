/*
 * Opens the help page through a launcher; one computed path goes to both the launcher and the
 * failure notice, so the user reads exactly what was tried.
 */
#include "flows/HelpPage.h"

#include "base/FlowUi.h"
#include "base/ProgramDir.h"
#include "base/ProgramFiles.h"
#include "base/Runner.h"
#include "flows/FlowTexts.h"

namespace desk {

QString HelpPagePath()
{
    return ProgramPath(kHelpPageFile);
}

QString HelpNotOpenedText(const QString& pagePath)
{
    return kHelpNotOpenedNotice.arg(pagePath);
}

void OpenHelpPage(FlowUi& ui)
{
    const QString page = HelpPagePath();
    if (RunHidden(programfile::kHelpLauncher, page) != 0) ui.Notice(HelpNotOpenedText(page));
}

} // namespace desk
