#include "flows/StepProgress.h"

#include "base/FlowUi.h"

#include <algorithm>

namespace desk {

namespace {

int gDelayMs = 400;
int gIntervalMs = 100;

// The sealed stream: a 6-byte header, then chunks of up to 16344 message
// bytes, each with 4 bytes of frame, a 24-byte nonce and a 16-byte tag.
constexpr qint64 kHeaderSize = 6;
constexpr qint64 kChunkMessage = 16344;
constexpr qint64 kChunkOverhead = 4 + 24 + 16;

} // namespace

StepProgress::StepProgress(FlowUi& ui, const QString& caption, bool panelShown)
    : ui_(ui), caption_(caption), panelShown_(panelShown)
{
    started_.start();
}

void StepProgress::Update(qint64 done, qint64 total)
{
    if (total < kSmallStep || started_.elapsed() < gDelayMs) return;
    if (shown_ && lastShown_.elapsed() < gIntervalMs) return;
    const int percent = static_cast<int>(std::clamp<qint64>(done * 100 / total, 0, 100));
    if (shown_ && percent == lastPercent_) return;
    ui_.ShowProgress(caption_, percent);
    shown_ = true;
    lastPercent_ = percent;
    lastShown_.start();
}

ByteProgress StepProgress::Callback()
{
    return [this](qint64 done, qint64 total) { Update(done, total); };
}

void StepProgress::Finish()
{
    if (!shown_ || panelShown_) return;
    ui_.HideStatus();
    ui_.ProcessPendingEvents();
    shown_ = false;
}

qint64 SealedSize(qint64 messageSize)
{
    const qint64 chunks = (messageSize + kChunkMessage - 1) / kChunkMessage;
    return kHeaderSize + messageSize + chunks * kChunkOverhead;
}

qint64 OpenedSize(qint64 sealedSize)
{
    if (sealedSize <= kHeaderSize) return 0;
    const qint64 body = sealedSize - kHeaderSize;
    const qint64 chunks = (body + kChunkMessage + kChunkOverhead - 1) / (kChunkMessage + kChunkOverhead);
    return std::max<qint64>(0, body - chunks * kChunkOverhead);
}

namespace detail {

void SetProgressTiming(int delayMs, int intervalMs)
{
    gDelayMs = std::max(0, delayMs);
    gIntervalMs = std::max(0, intervalMs);
}

} // namespace detail

} // namespace desk
