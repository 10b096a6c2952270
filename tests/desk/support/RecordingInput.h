// Stand-ins for the simulated input and for the window side of the Send and
// Retrieve gesture. Both write each call as one entry into a log they share
// with the test (usually ScriptedFlowUi::log), so the order of the steps
// across seams can be checked.
#pragma once

#include "platform/SimulatedInput.h"
#include "transfer/TransferWindow.h"

#include <QCursor>
#include <QPoint>
#include <QStringList>

#include <functional>
#include <optional>

namespace desktest {

// Entries: "click", "ctrl+a", "ctrl+c", "ctrl+v", "ctrl+end". onKey lets a
// test act as the other program (put text on the clipboard at Ctrl+C).
class RecordingInput : public desk::SimulatedInput {
public:
    explicit RecordingInput(QStringList& log) : log_(log) {}

    bool available = true;
    // What WindowAtPointer answers.
    bool windowAtPointer = true;
    std::function<void(desk::Keysym)> onKey;

    bool Available() const override { return available; }
    void PressWithCtrl(desk::Keysym key) override;
    void ClickAtPointer() override;
    bool WindowAtPointer() const override { return available && windowAtPointer; }

    static QString KeyName(desk::Keysym key);

private:
    QStringList& log_;
};

// Entries: "pointer:drag", "pointer:default", "minimise", "show".
class RecordingTransferWindow : public desk::TransferWindow {
public:
    explicit RecordingTransferWindow(QStringList& log) : log_(log) {}

    // OwnWindowAt answers true for this position.
    std::optional<QPoint> ownWindowAt;
    // The pointer last shown by ShowDragPointer, while it is shown.
    std::optional<QCursor> dragPointer;
    bool minimised = false;

    void ShowDragPointer(const QCursor& pointer) override;
    void ShowDefaultPointer() override;
    bool OwnWindowAt(const QPoint& at) const override;
    void Minimise() override;
    void ShowAndActivate() override;

private:
    QStringList& log_;
};

} // namespace desktest
