/*
 * Restoring is a single call that passes the stored text to FlowUi.
 */
#include "flows/UndoCopy.h"

#include "base/FlowUi.h"

namespace desk {

void UndoCopy::Restore(FlowUi& ui) const
{
    ui.SetWorkAreaText(text_);
}

} // namespace desk
