// The work files a flow has written in its run, so that a run that fails
// scrubs them at once: a full disk gets its space back before the close
// needs it, and no partial plain or sealed copy stays behind. A run that
// succeeds leaves them for the close, as always.
#pragma once

#include <QString>
#include <QStringList>

namespace desk {

class DeskError;

class WrittenWorkFiles {
public:
    // Noted before the step that writes it, so a step that fails half way
    // is scrubbed too. Each file is noted once.
    void Add(const QString& path);

    // Scrubs every file noted (ScrubFile, as the close does) and forgets
    // them. A file that cannot be scrubbed does not stop the others;
    // returns their errors, one a file.
    QStringList Scrub();

    // Scrubs, then the error to throw for a run that failed with error:
    // its text first, then the scrub's failures, one a line.
    DeskError ScrubAfter(const DeskError& error);

private:
    QStringList files_;
};

} // namespace desk
