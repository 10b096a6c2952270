/*
 * Passes status calls on to FlowUi and records in shown_ whether the panel is up, which tells the
 * destructor if hiding is still needed.
 */
#include "flows/StatusPanel.h"

#include "base/FlowUi.h"

namespace desk {

StatusPanel::~StatusPanel()
{
    if (shown_) ui_.HideStatus();
}

void StatusPanel::Show(const QString& caption)
{
    ui_.ShowStatus(caption);
    shown_ = true;
}

void StatusPanel::ShowProgress(const QString& caption, int percent)
{
    ui_.ShowProgress(caption, percent);
    shown_ = true;
}

void StatusPanel::Hide()
{
    ui_.HideStatus();
    shown_ = false;
}

} // namespace desk
