// The tool's commands. Each runs with its parsed options and the remaining
// arguments, and returns success or its failure message.
#pragma once

#include <string>
#include <vector>

#include "ChunkBox.h"
#include "FlagSet.h"
#include "Io.h"
#include "Status.h"

namespace sealtool {

Status NewIdentity(const Io& io, const FlagSet& flags);
Status AddPeer(const Io& io, const FlagSet& flags);
Status List(const Io& io, const FlagSet& flags);
Status Seal(const Io& io, const FlagSet& flags);
Status Open(const Io& io, const FlagSet& flags);

// The stream halves of seal and open, once the shared key is derived.
Status SealStream(const Io& io, const SharedKey& key);
Status OpenStream(const Io& io, const SharedKey& key);

} // namespace sealtool
