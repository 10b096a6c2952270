// The tool's commands. Each runs with its parsed options and the remaining
// arguments, and returns success or its failure message.
#pragma once

#include <string>
#include <vector>

#include "ChunkBox.h"
#include "FlagSet.h"
#include "Io.h"
#include "NoncePool.h"
#include "Status.h"
#include "ThreadPlan.h"

namespace sealtool {

Status NewIdentity(const Io& io, const FlagSet& flags);
Status AddPeer(const Io& io, const FlagSet& flags);
Status List(const Io& io, const FlagSet& flags);
Status Seal(const Io& io, const FlagSet& flags);
Status Open(const Io& io, const FlagSet& flags);

// The stream halves of seal and open, once the shared key is derived:
// fresh random nonces and the threads the environment plans.
Status SealStream(const Io& io, const SharedKey& key);
Status OpenStream(const Io& io, const SharedKey& key);

// The same with the nonces and threads given; the bytes written do not
// depend on the plan.
Status SealStream(const Io& io, const SharedKey& key, NonceSource& nonces, const ThreadPlan& plan);
Status OpenStream(const Io& io, const SharedKey& key, const ThreadPlan& plan);

} // namespace sealtool
