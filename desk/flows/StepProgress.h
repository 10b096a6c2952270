// The share done of a long step (a tool run, encoding, decoding, copying)
// on the status panel. A step over less than a mebibyte never shows it, nor
// a step that has not yet run for a while, so small messages and short
// steps show exactly their fixed captions; otherwise the panel shows the
// step's caption with the share done, repainted now and then while the
// window stays closed to user input (FlowUi::ShowProgress). One object a
// step: it finishes when the step's scope ends, however it ends.
#pragma once

#include "base/ByteProgress.h"

#include <QElapsedTimer>
#include <QString>

namespace desk {

class StatusPanel;

class StepProgress {
public:
    static constexpr qint64 kSmallStep = 1024 * 1024;

    // panelShown: the flow has shown the status panel for this step and
    // hides it itself; otherwise the panel appears only if the step is slow,
    // and the end of the step hides it again.
    StepProgress(StatusPanel& panel, const QString& caption, bool panelShown);
    // Hides the panel if this step alone showed it, and lets the window
    // repaint.
    ~StepProgress();
    StepProgress(const StepProgress&) = delete;
    StepProgress& operator=(const StepProgress&) = delete;

    void Update(qint64 done, qint64 total);
    ByteProgress Callback();

private:
    StatusPanel& panel_;
    QString caption_;
    bool panelShown_;
    bool shown_ = false;
    int lastPercent_ = -1;
    QElapsedTimer started_;
    QElapsedTimer lastShown_;
};

// Sizes the flows compare a tool's growing output with.
// The sealed stream of an n-byte message read from a file.
qint64 SealedSize(qint64 messageSize);
// The message a sealed stream of this size holds at most.
qint64 OpenedSize(qint64 sealedSize);

namespace detail {
// How long a step runs before its share is shown, and how often it is
// repainted then (default 400 ms and 100 ms); tests use 0.
void SetProgressTiming(int delayMs, int intervalMs);
} // namespace detail

} // namespace desk
