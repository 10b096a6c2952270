// Outcome of a tool operation: success, or a one-line failure message.
// Causes are wrapped under fixed prefixes ("Loading peer: <cause>") on the way
// up; only the top level prints the message.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace sealtool {

class Status {
public:
    static Status Ok() { return Status(); }
    static Status Fail(std::string message) { return Status(std::move(message)); }

    bool IsOk() const { return !failed_; }
    explicit operator bool() const { return IsOk(); }
    const std::string& Message() const { return message_; }

    // "prefix: cause" when failed; unchanged when ok.
    Status Wrap(std::string_view prefix) const
    {
        if (IsOk()) return *this;
        return Fail(std::string(prefix) + ": " + message_);
    }

private:
    Status() = default;
    explicit Status(std::string message) : failed_(true), message_(std::move(message)) {}

    bool failed_ = false;
    std::string message_;
};

// A failed system call in the conventional form "<op> <path>: <description>",
// e.g. "open .UserKeys/bob: No such file or directory".
Status SysError(std::string_view op, std::string_view path, int err);

} // namespace sealtool
