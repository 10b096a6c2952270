// The Help button: the launcher Quiet.exe opens the help page
// Help/Help.html with the desktop's viewer. When it finds no viewer, or the
// viewer fails to start, it ends with a non-zero status; then the page's
// path is shown, so the user can open it by hand.
#pragma once

#include <QString>

namespace desk {

class FlowUi;

// In the program directory: the page (opened by programfile::kHelpLauncher).
inline const QString kHelpPageFile = QStringLiteral("Help/Help.html");

// ProgramDir() + "Help/Help.html".
QString HelpPagePath();

// The notice shown when the launcher could not open the page.
QString HelpNotOpenedText(const QString& pagePath);

// Runs the launcher hidden and waits for it; throws DeskError when it
// cannot be started at all.
void OpenHelpPage(FlowUi& ui);

} // namespace desk
