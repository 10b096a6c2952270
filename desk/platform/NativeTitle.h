// The title the window system shows for a window. On X11 the toolkit names
// a window whose title is empty after the application ("sealdesk") instead;
// the product's dialogs with an empty title must show none.
#pragma once

class QWindow;

namespace desk {

// Writes an empty name (_NET_WM_NAME and WM_NAME) on the window's native
// X11 window, which must exist. Does nothing on other platforms.
void ClearNativeTitle(QWindow& window);

} // namespace desk
