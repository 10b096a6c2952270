// The status panel for the length of a flow: captions and the share done of
// long steps go through it, and when the flow ends on any path, an error
// included, it hides the panel if the panel still shows. Steps hide it
// themselves wherever the panel must be gone before what comes next (a
// notice, a question, the window's events).
#pragma once

#include <QString>

namespace desk {

class FlowUi;

class StatusPanel {
public:
    explicit StatusPanel(FlowUi& ui) : ui_(ui) {}
    ~StatusPanel();
    StatusPanel(const StatusPanel&) = delete;
    StatusPanel& operator=(const StatusPanel&) = delete;

    void Show(const QString& caption);
    // The caption with the share done (0 to 100) of a long step.
    void ShowProgress(const QString& caption, int percent);
    // Hides the panel, shown or not.
    void Hide();
    bool Shown() const { return shown_; }

    FlowUi& Ui() const { return ui_; }

private:
    FlowUi& ui_;
    bool shown_ = false;
};

} // namespace desk
