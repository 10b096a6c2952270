// A private X server for the tests that need a real display: Xvfb on the
// first free display number, ended with the object.
#pragma once

#include <QByteArray>

#include <sys/types.h>

namespace desktest {

class XvfbServer {
public:
    enum class Outcome { Started, Missing, Failed };

    XvfbServer() = default;
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts Xvfb (1280x1024, 24 bits, XTest on, no TCP) and waits until it
    // takes connections. Missing when there is no Xvfb on the PATH.
    Outcome Start();
    // ":<n>" once started.
    QByteArray DisplayName() const { return display_; }

private:
    pid_t pid_ = -1;
    QByteArray display_;
};

} // namespace desktest
