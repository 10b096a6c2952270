// Failure of a file access, a child-process start or another system step of
// the front end. It ends the current user operation; the window's handler
// catches it at its edge and shows it (QMessageBox::critical).
#pragma once

#include <QString>
#include <stdexcept>

namespace desk {

class DeskError : public std::runtime_error {
public:
    explicit DeskError(const QString& message) : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// The one text of a failed file step: "Unable to <verb> file "<path>":
// <reason>", e.g. verb "open", "create", "write", "read".
DeskError FileError(const char* verb, const QString& path, const QString& reason);
// The same with the system's description of an errno value.
DeskError FileError(const char* verb, const QString& path, int error);

} // namespace desk
