// What a process holding secrets (the password, keys, plain messages) turns
// off before anything else: core dumps, which would write its memory to
// disk, and other processes of the user reading it (ptrace, /proc/<pid>/mem).
#pragma once

namespace desk {

// Sets the core file size limit to 0, soft and hard, so neither this
// process nor a child it starts can dump core, and marks the process not
// dumpable. Returns 0, or the errno of the step that failed (the other step
// is still made).
int TurnOffCoreDumps() noexcept;

} // namespace desk
