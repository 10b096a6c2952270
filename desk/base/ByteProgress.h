// Progress of a step over bytes: called now and then with the bytes done and
// the bytes in all (total 0 when unknown). An empty function is allowed.
#pragma once

#include <QtGlobal>

#include <functional>

namespace desk {

using ByteProgress = std::function<void(qint64 done, qint64 total)>;

} // namespace desk
