#include "UniqueFd.h"

#include <cerrno>
#include <unistd.h>
#include <utility>

namespace sealtool {

UniqueFd::~UniqueFd()
{
    // A failure to close is not reported here; errno stays as the caller left it.
    const int saved = errno;
    (void)Close();
    errno = saved;
}

UniqueFd::UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept
{
    if (this != &other) {
        const int saved = errno;
        (void)Close();
        errno = saved;
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

int UniqueFd::Close()
{
    if (fd_ < 0) return 0;
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
}

} // namespace sealtool
