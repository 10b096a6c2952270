// A label that reports a click of the left mouse button, for the captions
// that flip the check box beside them ("Lock", "Encase result").
#pragma once

#include <QLabel>

namespace desk {

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace desk
