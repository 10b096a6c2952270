// Overwrites a work file with 0xFF over its whole length, passes times, each
// pass re-creating the file from length 0, and leaves it empty. The file is
// not deleted. A missing file is created empty (mode 0600); an existing file
// keeps its mode.
#pragma once

#include <QString>

#include <functional>

namespace desk {

// Three passes, wherever a file is scrubbed: work files, opened messages,
// key files.
constexpr int kScrubPasses = 3;

// Throws DeskError when the file cannot be created or written.
void ScrubFile(const QString& path, int passes = kScrubPasses);

namespace detail {
// Test hook: called after each overwrite pass has been closed, with the pass
// number (1-based). Empty by default.
using ScrubPassHook = std::function<void(const QString& path, int pass)>;
void SetScrubPassHook(ScrubPassHook hook);
} // namespace detail

} // namespace desk
