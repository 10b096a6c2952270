// Start-up's checks and its way out: one instance for each user, and ending
// the program at once.
#pragma once

#include <functional>
#include <memory>

namespace desk {

class SingleInstanceLock;

// Ends the program at once with exit status 0: no close query, nothing
// stored.
[[noreturn]] void EndAtOnce();

// Takes this user's instance lock, held while the returned object lives (in
// the program directory when the runtime folder is unset or not the
// user's alone).
// When another instance holds it, or the lock file cannot be opened (the
// user is told which file and why), endAtOnce runs, storing nothing.
std::unique_ptr<SingleInstanceLock> CheckSingleInstance(const std::function<void()>& endAtOnce);

} // namespace desk
