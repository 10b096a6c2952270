#include "widgets/ScreenCentre.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace desk {

namespace {

const QString kScrollName = QStringLiteral("ScreenFitScroll");
const QString kContentName = QStringLiteral("ScreenFitContent");

QScrollArea* ScrollOf(const QWidget& window)
{
    return window.findChild<QScrollArea*>(kScrollName, Qt::FindDirectChildrenOnly);
}

// Moves the window's controls, where they are and as shown or hidden, into
// the content of a new scroll area of the window; the windows it owns (its
// dialogs, menus) stay its own.
QScrollArea* WrapInScrollArea(QWidget& window, QSize design)
{
    QWidget* focus = window.focusWidget();
    auto* content = new QWidget;
    content->setObjectName(kContentName);
    content->setFixedSize(design);
    content->setAutoFillBackground(true);
    // A copy: each move takes the child out of the list.
    const QObjectList children = window.children();
    for (QObject* object : children) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child == nullptr || child->isWindow()) continue;
        const bool hidden = child->isHidden();
        const QRect geometry = child->geometry();
        child->setParent(content);
        child->setGeometry(geometry);
        child->setVisible(!hidden);
    }
    auto* scroll = new QScrollArea(&window);
    scroll->setObjectName(kScrollName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(content);
    scroll->show();
    if (focus != nullptr) focus->setFocus();
    return scroll;
}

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
        const QRect area = screen->availableGeometry();
        FitOnArea(window_, DesignSizeOf(window_), frame, area);
        const QPoint at =
            KeptOnArea(CentredClientPos(area, window_.size(), frame), window_.size(), frame, area);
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

QPoint KeptOnArea(QPoint clientPos, QSize client, const QMargins& frame, const QRect& area)
{
    const QRect outer = QRect(clientPos, client).marginsAdded(frame);
    const int left = std::max(area.left(), std::min(outer.left(), area.right() + 1 - outer.width()));
    const int top = std::max(area.top(), std::min(outer.top(), area.bottom() + 1 - outer.height()));
    return QPoint(left + frame.left(), top + frame.top());
}

QSize FittedClientSize(QSize design, const QMargins& frame, const QRect& area)
{
    const QSize room(area.width() - frame.left() - frame.right(),
                     area.height() - frame.top() - frame.bottom());
    return design.boundedTo(room).expandedTo(QSize(1, 1));
}

QSize DesignSizeOf(const QWidget& window)
{
    const QScrollArea* scroll = ScrollOf(window);
    return scroll != nullptr ? scroll->widget()->size() : window.size();
}

void FitOnArea(QWidget& window, QSize design, const QMargins& frame, const QRect& area)
{
    const QSize fitted = FittedClientSize(design, frame, area);
    QScrollArea* scroll = ScrollOf(window);
    if (scroll == nullptr && fitted == design) {
        window.setFixedSize(design);
        return;
    }
    if (scroll == nullptr) scroll = WrapInScrollArea(window, design);
    scroll->widget()->setFixedSize(design);
    // Room for the scroll bar across a side that is cut, where the area has
    // it, so the other side need not scroll for the bar's sake.
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    const QSize room = FittedClientSize(design + QSize(bar, bar), frame, area);
    QSize size = fitted;
    if (size.width() < design.width()) size.setHeight(std::min(design.height() + bar, room.height()));
    if (size.height() < design.height()) size.setWidth(std::min(design.width() + bar, room.width()));
    window.setFixedSize(size);
    scroll->setGeometry(QRect(QPoint(), size));
}

void CentreOnScreen(QWidget& window)
{
    new ScreenCentreFilter(window);
}

} // namespace desk
