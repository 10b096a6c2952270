#include "base/ScrubFile.h"

#include "base/DeskError.h"
#include "base/FileIo.h"
#include "base/FileSteps.h"
#include "base/WorkFiles.h"

#include <algorithm>
#include <cerrno>
#include <vector>

namespace desk {

using fileio::UniqueFd;

namespace {

// The overwrite goes out in blocks of this size; the bytes on disk are the
// same as with single-byte writes.
constexpr qint64 kBlockSize = 64 * 1024;
constexpr char kPattern = static_cast<char>(0xFF);

detail::ScrubPassHook& PassHook()
{
    static detail::ScrubPassHook hook;
    return hook;
}

// Re-creates the file from length 0 and writes size bytes of the pattern.
void OverwritePass(const QString& path, qint64 size, const std::vector<char>& block)
{
    WorkFileWriter file(path);
    for (qint64 left = size; left > 0;) {
        const auto chunk = static_cast<std::size_t>(std::min(left, kBlockSize));
        file.Write(block.data(), chunk);
        left -= static_cast<qint64>(chunk);
    }
    file.Commit();
}

} // namespace

void detail::SetScrubPassHook(ScrubPassHook hook)
{
    PassHook() = std::move(hook);
}

void ScrubFile(const QString& path, int passes)
{
    // The whole length as 64 bits: large files are overwritten too. A file
    // that cannot be opened counts as -1 and gets no bytes.
    const qint64 size = WorkFileSize(path);
    const std::vector<char> block(static_cast<std::size_t>(std::clamp<qint64>(size, 0, kBlockSize)),
                                  kPattern);
    for (int pass = 1; pass <= passes; ++pass) {
        OverwritePass(path, size, block);
        if (PassHook()) PassHook()(path, pass);
    }
    WorkFileWriter(path).Commit();
}

} // namespace desk
