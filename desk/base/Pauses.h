// The fixed pauses of the flows (1500 ms after a seal run, the open run
// that opened the message, and each file output; 1000 and 500 ms in
// Send/Retrieve), all from here. The setting
// Pauses/Scale of sealdesk.ini (a factor, default 1.0) shortens or lengthens
// them for tests and impatient users.
#pragma once

#include <functional>

namespace desk {

constexpr int kPauseAfterRunMs = 1500;
constexpr int kPauseSendLongMs = 1000;
constexpr int kPauseSendShortMs = 500;

double PauseScale();
void SetPauseScale(double scale);
// Reads Pauses/Scale from the settings file; 1.0 when absent or invalid
// (not a number, negative, or above 1000). SetPauseScale checks the same way.
void LoadPauseScale();
// Blocks the calling (UI) thread for ms x scale; no events are processed.
void Pause(int ms);

namespace detail {
// Told of each Pause with the ms asked for, before the scale (also at
// scale 0), so tests count the pauses a flow takes without timing them.
// An empty observer ends the telling.
using PauseObserver = std::function<void(int ms)>;
void SetPauseObserver(PauseObserver observer);
} // namespace detail

} // namespace desk
