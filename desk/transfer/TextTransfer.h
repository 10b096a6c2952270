// The steps that Send and Retrieve carry out in the other program, through
// simulated keys and the clipboard, once the other program's window has the
// input. The pauses between the steps give the other program time to react;
// they come from Pauses.h and follow Pauses/Scale.
#pragma once

namespace desk {

class FlowUi;
class SimulatedInput;

// Retrieve tries to paste the clipboard this often, kRetrieveRetryMs apart,
// and stops trying after kRetrieveWindowMs, so a program that yields no
// text cannot hold the window.
constexpr int kRetrieveTries = 5;
constexpr int kRetrieveRetryMs = 250;
constexpr int kRetrieveWindowMs = 1000;

// With text on the clipboard: the work area's text to the clipboard (as
// secret text, see platform/SecretClipboard.h), the work area's caret to
// its start (nothing stays selected), Ctrl+V to the other program. Without
// text on the clipboard nothing happens.
void SendText(FlowUi& ui, SimulatedInput& input);

// With text on the clipboard: the work area emptied; Ctrl+A, Ctrl+C and
// Ctrl+End to the other program; then the clipboard's text pasted into the
// work area, tried again while it yields none. Returns false when no try
// yielded text (the work area gets its earlier text back), true otherwise,
// also when the clipboard held no text to begin with and nothing happened.
bool RetrieveText(FlowUi& ui, SimulatedInput& input);

} // namespace desk
