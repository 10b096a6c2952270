#include "widgets/ScreenCentre.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace desk {

namespace {

QMargins FrameOf(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle != nullptr && handle->handle() != nullptr ? handle->frameMargins() : QMargins();
}

// The best guess before the window is framed: its own frame when it has
// one, else that of a window already framed (the window manager gives the
// product's windows the same frame), else none.
QMargins GuessFrame(const QWidget& window)
{
    const QMargins own = FrameOf(window);
    if (!own.isNull()) return own;
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other == &window || !other->isVisible()) continue;
        const QMargins frame = FrameOf(*other);
        if (!frame.isNull()) return frame;
    }
    return QMargins();
}

class ScreenCentreFilter : public QObject {
public:
    explicit ScreenCentreFilter(QWidget& window) : QObject(&window), window_(window)
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &window_) return false;
        switch (event->type()) {
        case QEvent::Show:
            // A restore from minimised is the window system's show: the
            // window stays where it was.
            if (event->spontaneous()) break;
            Place(GuessFrame(window_));
            framed_ = false;
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowActivate:
        case QEvent::Paint:
            if (!framed_) PlaceAgainWhenFramed();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Place(const QMargins& frame)
    {
        placedWith_ = frame;
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen == nullptr) return;
        const QPoint at = CentredClientPos(screen->availableGeometry(), window_.size(), frame);
        // The client area's position: the window manager draws the frame
        // around it.
        window_.setGeometry(QRect(at, window_.size()));
    }

    void PlaceAgainWhenFramed()
    {
        const QMargins frame = FrameOf(window_);
        if (frame.isNull()) return;
        framed_ = true;
        if (frame != placedWith_) Place(frame);
    }

    QWidget& window_;
    QMargins placedWith_;
    bool framed_ = true;
};

} // namespace

QPoint CentredClientPos(const QRect& area, QSize client, const QMargins& frame)
{
    const int frameWidth = client.width() + frame.left() + frame.right();
    const int frameHeight = client.height() + frame.top() + frame.bottom();
    return QPoint(area.x() + (area.width() - frameWidth) / 2 + frame.left(),
                  area.y() + (area.height() - frameHeight) / 2 + frame.top());
}

void CentreOnScreen(QWidget& window)
{
    new ScreenCentreFilter(window);
}

} // namespace desk
