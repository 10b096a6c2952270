// The error report of the windows: a failure that ends a user operation
// (a file that cannot be read or written, a program that cannot start) is
// shown in a critical message box naming the file and the system's reason.
// Handlers run their work through RunGuarded so no exception crosses the
// event loop.
#pragma once

#include "base/DeskError.h"

#include <QString>
#include <exception>

class QWidget;

namespace desk {

void ShowErrorReport(QWidget* parent, const QString& text);
// The same report where nobody may be there to answer it (a session's end):
// each line is also written to standard error, and the box closes by itself
// after closeAfterMs.
void ShowUnattendedErrorReport(QWidget* parent, const QString& text, int closeAfterMs);

// Runs work; a DeskError or other std::exception is reported and false is
// returned. True when the work ended normally.
template <typename Work> bool RunGuarded(QWidget* parent, Work&& work)
{
    try {
        work();
        return true;
    } catch (const DeskError& error) {
        ShowErrorReport(parent, error.Message());
    } catch (const std::exception& error) {
        ShowErrorReport(parent, QString::fromLocal8Bit(error.what()));
    }
    return false;
}

} // namespace desk
