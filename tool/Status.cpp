/*
 * Turns an errno value into a failed Status, omitting the path and its space when empty.
 */
#include "Status.h"

#include <cstring>

namespace sealtool {

Status SysError(std::string_view op, std::string_view path, int err)
{
    std::string msg(op);
    if (!path.empty()) {
        msg += ' ';
        msg += path;
    }
    msg += ": ";
    msg += std::strerror(err);
    return Status::Fail(std::move(msg));
}

} // namespace sealtool
