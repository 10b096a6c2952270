/*
 * Runs the peer as a child process and turns the lines on its standard output into a current
 * state. ReadReports is the one place that parses; State and WaitFor call it, and Start and
 * TextStays are built on WaitFor. Nothing is read between calls, so a state is as fresh as the
 * last of them.
 */
#include "TextPeerProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace desktest {

TextPeerProcess::~TextPeerProcess()
{
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    // A peer that does not end within five seconds is killed, and the last wait collects it.
    if (!process_.waitForFinished(5000)) process_.kill();
    process_.waitForFinished(5000);
}

bool TextPeerProcess::Start(const QRect& geometry, const QString& text, bool ignoreKeys)
{
    // Base64 carries line breaks and any other characters through the argument unchanged.
    QStringList arguments{QStringLiteral("--place"),
                          QStringLiteral("%1,%2,%3,%4")
                              .arg(geometry.x())
                              .arg(geometry.y())
                              .arg(geometry.width())
                              .arg(geometry.height()),
                          QStringLiteral("--text"), QString::fromLatin1(text.toUtf8().toBase64())};
    if (ignoreKeys) arguments << QStringLiteral("--ignore-keys");
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(TEXT_PEER_PATH), arguments);
    if (!process_.waitForStarted(10000)) return false;
    // The first state comes right after "ready"; until then the text is unknown.
    return WaitFor([this](const PeerState&) { return ready_ && stateKnown_; }, 30000);
}

const PeerState& TextPeerProcess::State()
{
    ReadReports();
    return state_;
}

bool TextPeerProcess::WaitFor(const std::function<bool(const PeerState&)>& condition, int timeoutMs)
{
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        ReadReports();
        // The condition is tested before the time, so even a timeout of 0 gives one check of what
        // has come.
        if (condition(state_)) return true;
        if (elapsed.elapsed() >= timeoutMs || process_.state() == QProcess::NotRunning) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        process_.waitForReadyRead(10);
    }
}

bool TextPeerProcess::TextStays(int forMs)
{
    const QString before = State().text;
    // The wait is for a change, so its failure is the good result, and a change ends it early.
    return !WaitFor([&](const PeerState& state) { return state.text != before; }, forMs);
}

void TextPeerProcess::ReadReports()
{
    pending_ += process_.readAllStandardOutput();
    qsizetype end;
    // Output may arrive cut anywhere; an unfinished line stays in pending_ until its end comes.
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        const QList<QByteArray> words = line.split(' ');
        if (words.value(0) == "line" && words.size() == 4) {
            // The reported number is not used: the list index is the line number because the peer
            // reports lines in order from 0.
            lineStarts_ << QPoint(words[2].toInt(), words[3].toInt());
        } else if (words.value(0) == "ready") {
            ready_ = true;
        } else if (words.value(0) == "state" && words.size() >= 4) {
            // "state 1 2 0 SGk=" means active, caret at 2, nothing selected, text "Hi". An empty
            // text leaves the last word empty.
            stateKnown_ = true;
            state_.active = words[1] == "1";
            state_.caret = words[2].toInt();
            state_.selection = words[3].toInt();
            state_.text = QString::fromUtf8(QByteArray::fromBase64(words.value(4)));
        }
    }
}

} // namespace desktest
