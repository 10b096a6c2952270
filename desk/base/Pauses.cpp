/*
 * Sleeps for the asked milliseconds times one process-wide factor, which SetPauseScale checks and
 * LoadPauseScale fills from the settings. The observer is called before the scaling, with the
 * unscaled number.
 */
#include "base/Pauses.h"

#include "base/SettingsStore.h"

#include <chrono>
#include <cmath>
#include <thread>
#include <utility>

namespace desk {

namespace {

double gScale = 1.0;

detail::PauseObserver& Observer()
{
    static detail::PauseObserver observer;
    return observer;
}

// Above this a pause would outlast any use (1500 ms x 1000 = 25 minutes).
constexpr double kMaxScale = 1000.0;

bool IsValidScale(double scale)
{
    return std::isfinite(scale) && scale >= 0.0 && scale <= kMaxScale;
}

} // namespace

double PauseScale()
{
    return gScale;
}

void SetPauseScale(double scale)
{
    gScale = IsValidScale(scale) ? scale : 1.0;
}

void LoadPauseScale()
{
    // Read leaves this 1.0 in place when the key is absent or no number.
    double scale = 1.0;
    SettingsStore().Read(QStringLiteral("Pauses/Scale"), scale);
    SetPauseScale(scale);
}

void detail::SetPauseObserver(PauseObserver observer)
{
    Observer() = std::move(observer);
}

void Pause(int ms)
{
    if (Observer()) Observer()(ms);
    const double scaled = std::round(static_cast<double>(ms) * gScale);
    // 500 ms at scale 0.0009 gives 0.45, which rounds to 0 and skips the sleep.
    if (!(scaled >= 1.0)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long long>(scaled)));
}

} // namespace desk
