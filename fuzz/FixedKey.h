// The shared key every open-fuzzing run uses, and its seed streams are sealed under.
#pragma once

#include "ChunkBox.h"

inline const sealtool::SharedKey& FixedKey()
{
    static const sealtool::SharedKey kKey = [] {
        sealtool::SharedKey k;
        for (size_t i = 0; i < k.size(); ++i)
            k.data()[i] = static_cast<uint8_t>(i * 7 + 1);
        return k;
    }();
    return kKey;
}
