/*
 * Watches a window through an event filter and clears its native title on a show or title change
 * while the Qt title is empty. The filter is the window's child, so it lives exactly as long as
 * needed.
 */
#include "widgets/EmptyTitle.h"

#include "platform/NativeTitle.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace desk {

namespace {

class EmptyTitleFilter : public QObject {
public:
    explicit EmptyTitleFilter(QWidget& window) : QObject(&window), window_(window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The native window is made anew for a show, and named at once.
        const bool named = event->type() == QEvent::Show || event->type() == QEvent::WindowTitleChange;
        // A title set before the native window exists finds no handle here; the later show event
        // catches up.
        if (watched == &window_ && named && window_.windowTitle().isEmpty() &&
            window_.windowHandle() != nullptr)
            ClearNativeTitle(*window_.windowHandle());
        // The event goes on to the window; the filter just looks on.
        return false;
    }

private:
    QWidget& window_;
};

} // namespace

void KeepEmptyTitleEmpty(QWidget& window)
{
    new EmptyTitleFilter(window);
}

} // namespace desk
