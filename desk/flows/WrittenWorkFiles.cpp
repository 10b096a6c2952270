/*
 * Collects paths and scrubs them in one pass, gathering the DeskError messages instead of
 * stopping; ScrubAfter appends them to the error that ended the run.
 */
#include "flows/WrittenWorkFiles.h"

#include "base/DeskError.h"
#include "base/ScrubFile.h"

#include <utility>

namespace desk {

void WrittenWorkFiles::Add(const QString& path)
{
    if (!files_.contains(path)) files_ << path;
}

QStringList WrittenWorkFiles::Scrub()
{
    QStringList failures;
    // The member is emptied before the first file is scrubbed, so a second Scrub does not repeat
    // the work.
    for (const QString& file : std::exchange(files_, {})) {
        try {
            ScrubFile(file);
        } catch (const DeskError& error) {
            failures << error.Message();
        }
    }
    return failures;
}

DeskError WrittenWorkFiles::ScrubAfter(const DeskError& error)
{
    const QStringList failures = Scrub();
    if (failures.isEmpty()) return error;
    QStringList texts{error.Message()};
    texts += failures;
    return DeskError(texts.join(QLatin1Char('\n')));
}

} // namespace desk
