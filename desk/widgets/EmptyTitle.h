// Keeps an empty window title empty: whenever the window is shown or its
// title set, an empty title is written to the native window as it is,
// instead of the application's name the window system would show.
#pragma once

class QWidget;

namespace desk {

void KeepEmptyTitleEmpty(QWidget& window);

} // namespace desk
