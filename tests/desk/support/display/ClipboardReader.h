// The clipboard as another X11 program (a clipboard manager) reads it: on a
// connection of its own, the CLIPBOARD selection converted to a target and
// read from a window property. This process may own the selection itself,
// so its events keep running while the answer is awaited.
#pragma once

#include <QByteArray>
#include <QStringList>

#include <optional>

namespace desktest {

class ClipboardReader {
public:
    // Connects to $DISPLAY.
    ClipboardReader();
    ~ClipboardReader();
    ClipboardReader(const ClipboardReader&) = delete;
    ClipboardReader& operator=(const ClipboardReader&) = delete;

    bool Connected() const { return display_ != nullptr; }
    // The names of the targets the owner offers (TARGETS).
    QStringList Targets();
    // The bytes of one target; nothing when the owner refuses it or does
    // not answer within a few seconds.
    std::optional<QByteArray> Read(const char* target);

private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
};

} // namespace desktest
