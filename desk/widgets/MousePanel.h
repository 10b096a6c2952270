// A toolbar panel that reports its mouse buttons going down and up: the
// Send and Retrieve panels. Qt keeps sending the mouse to the panel from
// the press to the release, also while the pointer is over another
// program's window, so the release comes here wherever it happens.
#pragma once

#include <QLabel>
#include <QPoint>

namespace desk {

class MousePanel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void mouseDown(Qt::MouseButton button);
    // at: the pointer's global position at the release.
    void mouseUp(Qt::MouseButton button, const QPoint& at);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace desk
