// The main window's side of the Send and Retrieve gesture: the sight
// pointer as the application's pointer, the program's own windows, and
// minimising and showing the main window.
#pragma once

#include "transfer/TransferWindow.h"

class QWidget;

namespace desk {

class WindowTransfer final : public TransferWindow {
public:
    explicit WindowTransfer(QWidget& window) : window_(window) {}

    void ShowDragPointer(const QCursor& pointer) override;
    void ShowDefaultPointer() override;
    bool OwnWindowAt(const QPoint& at) const override;
    void Minimise() override;
    void ShowAndActivate() override;

private:
    QWidget& window_;
};

} // namespace desk
