/*
 * Thins out the progress reports of a long step before they reach the status panel, and computes
 * stream sizes from the chunk layout. Update receives byte counts, directly or through Callback,
 * and drops those that come too early, too soon after the last or with an unchanged percentage.
 */
#include "flows/StepProgress.h"

#include "base/FlowUi.h"
#include "flows/StatusPanel.h"
#include "sealtool/StreamFormat.h"

#include <algorithm>

namespace desk {

namespace {

int gDelayMs = 400;
int gIntervalMs = 100;

// The sealed stream: the framed header chunk, then chunks of up to
// kMaxPiece message bytes, each with its frame header, nonce and tag.
constexpr qint64 kHeaderSize = sealtool::kFramedHeaderChunk;
constexpr qint64 kChunkMessage = sealtool::kMaxPiece;
constexpr qint64 kChunkOverhead = sealtool::kFrameHeader + sealtool::kNonceSize + sealtool::kTagSize;

} // namespace

StepProgress::StepProgress(StatusPanel& panel, const QString& caption, bool panelShown)
    : panel_(panel), caption_(caption), panelShown_(panelShown)
{
    started_.start();
}

StepProgress::~StepProgress()
{
    if (!shown_ || panelShown_) return;
    panel_.Hide();
    panel_.Ui().ProcessPendingEvents();
}

void StepProgress::Update(qint64 done, qint64 total)
{
    if (total < kSmallStep || started_.elapsed() < gDelayMs) return;
    if (shown_ && lastShown_.elapsed() < gIntervalMs) return;
    // The size test above has ruled out a zero total. Clamping covers a count that outgrows its
    // estimate: 3 MiB done of 2 MiB gives 150, shown as 100.
    const int percent = static_cast<int>(std::clamp<qint64>(done * 100 / total, 0, 100));
    if (shown_ && percent == lastPercent_) return;
    panel_.ShowProgress(caption_, percent);
    shown_ = true;
    lastPercent_ = percent;
    lastShown_.start();
}

ByteProgress StepProgress::Callback()
{
    // The callback holds this, so it must not be called after the StepProgress has been destroyed.
    return [this](qint64 done, qint64 total) { Update(done, total); };
}

qint64 SealedSize(qint64 messageSize)
{
    // Rounds up: kChunkMessage + 1 bytes count as two chunks, an empty message as none.
    const qint64 chunks = (messageSize + kChunkMessage - 1) / kChunkMessage;
    return kHeaderSize + messageSize + chunks * kChunkOverhead;
}

qint64 OpenedSize(qint64 sealedSize)
{
    if (sealedSize <= kHeaderSize) return 0;
    const qint64 body = sealedSize - kHeaderSize;
    const qint64 chunks = (body + kChunkMessage + kChunkOverhead - 1) / (kChunkMessage + kChunkOverhead);
    // A body shorter than one chunk's overhead would give a negative size, hence the floor at 0.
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
