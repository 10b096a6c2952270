#include "flows/HelpPage.h"

#include "base/FlowUi.h"
#include "base/ProgramDir.h"
#include "base/Runner.h"
#include "flows/FlowTexts.h"

namespace desk {

QString HelpPagePath()
{
    return ProgramPath(QStringLiteral("Help/Help.html"));
}

QString HelpNotOpenedText(const QString& pagePath)
{
    return kHelpNotOpenedNotice.arg(pagePath);
}

void OpenHelpPage(FlowUi& ui)
{
    const QString page = HelpPagePath();
    if (RunHidden(QStringLiteral("Quiet.exe"), page) != 0) ui.Notice(HelpNotOpenedText(page));
}

} // namespace desk
