// Owner of one open descriptor of the tool: closed when the owner goes away,
// or earlier by Close() where the caller wants to know whether closing worked.
#pragma once

namespace sealtool {

class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd();
    UniqueFd(UniqueFd&& other) noexcept;
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }

    // Closes now; returns what close(2) returned (-1 with errno set on
    // failure, 0 also when nothing was open).
    int Close();

private:
    int fd_ = -1;
};

} // namespace sealtool
