/*
 * Fetches clipboard data by the X selection protocol: ask for a conversion, wait for the
 * notification, then take the bytes from a property on its own window. Targets goes through Read
 * as well and turns the atoms it gets into names. Without a display both return an empty result.
 */
#include "ClipboardReader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace desktest {

namespace {

constexpr int kAnswerWaitMs = 5000;

Display* Dpy(void* display)
{
    return static_cast<Display*>(display);
}

} // namespace

ClipboardReader::ClipboardReader() : display_(XOpenDisplay(nullptr))
{
    if (display_ == nullptr) return;
    Display* display = Dpy(display_);
    // The window is never mapped; it is there to receive the notification and the property.
    window_ = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
}

ClipboardReader::~ClipboardReader()
{
    if (display_ == nullptr) return;
    XDestroyWindow(Dpy(display_), window_);
    XCloseDisplay(Dpy(display_));
}

std::optional<QByteArray> ClipboardReader::Read(const char* target)
{
    if (display_ == nullptr) return std::nullopt;
    Display* display = Dpy(display_);
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom property = XInternAtom(display, "DESK_TEST_CLIPBOARD", False);
    XConvertSelection(display, clipboard, XInternAtom(display, target, False), property, window_,
                      CurrentTime);
    XFlush(display);

    QElapsedTimer elapsed;
    elapsed.start();
    XEvent event;
    // This check does not block, which leaves room to serve this process's own events between
    // tries.
    while (!XCheckTypedWindowEvent(display, window_, SelectionNotify, &event)) {
        if (elapsed.elapsed() > kAnswerWaitMs) return std::nullopt;
        // The owner may be this process.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents returns early when nothing is pending, so the sleep keeps the loop from
        // spinning.
        QThread::msleep(5);
    }
    // The owner refuses a target by answering with no property.
    if (event.xselection.property == None) return std::nullopt;

    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts units of 32 bits, so up to 4 MiB are read. True deletes the property once
    // it has been read to its end.
    if (XGetWindowProperty(display, window_, property, 0, 1 << 20, True, AnyPropertyType, &type, &format,
                           &count, &after, &data) != Success)
        return std::nullopt;
    QByteArray bytes;
    if (data != nullptr) {
        // Items of 32 bits come as longs.
        const int itemSize = format == 32 ? int(sizeof(long)) : format / 8;
        // Where long has 8 bytes, three atoms take 24 bytes here, not 12.
        bytes = QByteArray(reinterpret_cast<const char*>(data), qsizetype(count) * itemSize);
        XFree(data);
    }
    return bytes;
}

QStringList ClipboardReader::Targets()
{
    QStringList names;
    const std::optional<QByteArray> atoms = Read("TARGETS");
    if (!atoms) return names;
    Display* display = Dpy(display_);
    // Atoms arrive as 32-bit items, which Read leaves as longs, hence the step of sizeof(long).
    const auto* list = reinterpret_cast<const long*>(atoms->constData());
    for (qsizetype i = 0; i < atoms->size() / qsizetype(sizeof(long)); ++i) {
        char* name = XGetAtomName(display, Atom(list[i]));
        if (name == nullptr) continue;
        names << QString::fromLatin1(name);
        XFree(name);
    }
    return names;
}

} // namespace desktest
