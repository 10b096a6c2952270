/*
 * Sleeps the calling thread for a requested time multiplied by one process-wide factor, which is
 * set directly or loaded from the settings file. Both ways pass the same range check, so Pause can
 * use the factor without testing it again.
 */
#include "flows/Pauses.h"

#include "flows/Settings.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace desk {

namespace {

double g_scale = 1.0;

// Above this a pause would outlast any use (1500 ms x 1000 = 25 minutes).
constexpr double kMaxScale = 1000.0;

bool IsValidScale(double scale)
{
    return std::isfinite(scale) && scale >= 0.0 && scale <= kMaxScale;
}

} // namespace

double PauseScale()
{
    return g_scale;
}

void SetPauseScale(double scale)
{
    g_scale = IsValidScale(scale) ? scale : 1.0;
}

void LoadPauseScale()
{
    const QVariant value = OpenSettings()->value(QStringLiteral("Pauses/Scale"));
    bool ok = false;
    const double scale = value.isValid() ? value.toString().trimmed().toDouble(&ok) : 1.0;
    SetPauseScale(ok ? scale : 1.0);
}

void Pause(int ms)
{
    const double scaled = std::round(static_cast<double>(ms) * g_scale);
    // With a scale of 0.001, 400 ms rounds to 0 and returns without sleeping, as do zero and
    // negative times.
    if (!(scaled >= 1.0)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<long long>(scaled)));
}

} // namespace desk
