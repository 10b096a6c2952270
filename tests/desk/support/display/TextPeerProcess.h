// The test's side of the peer program: starts it at a known place with a
// known text and follows what it reports.
#pragma once

#include <QList>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>

#include <functional>

namespace desktest {

struct PeerState {
    bool active = false;
    int caret = 0;
    int selection = 0;
    QString text;
};

class TextPeerProcess {
public:
    TextPeerProcess() = default;
    ~TextPeerProcess();

    // Starts the peer and waits until its window is on the screen and its
    // first state has come.
    bool Start(const QRect& geometry, const QString& text, bool ignoreKeys = false);
    // A point just inside the start of the line (from 0), global.
    QPoint LineStart(int line) const { return lineStarts_.value(line); }
    // The last reported state, after reading what has come.
    const PeerState& State();
    // Reads reports (and lets this process's events run) until the state
    // satisfies the condition; false when it did not within the time.
    bool WaitFor(const std::function<bool(const PeerState&)>& condition, int timeoutMs);
    // Waits the whole time and says whether the text stayed as it was.
    bool TextStays(int forMs);

private:
    void ReadReports();

    QProcess process_;
    QByteArray pending_;
    QList<QPoint> lineStarts_;
    bool ready_ = false;
    bool stateKnown_ = false;
    PeerState state_;
};

} // namespace desktest
