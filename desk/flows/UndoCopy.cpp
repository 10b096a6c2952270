#include "flows/UndoCopy.h"

#include "base/FlowUi.h"

namespace desk {

void RestoreUndoCopy(FlowUi& ui, const QString& undoCopy)
{
    ui.SetWorkAreaText(undoCopy);
}

} // namespace desk
