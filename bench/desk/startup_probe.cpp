// sealdesk as the start-up benchmark runs it: the same run, ended at once
// (nothing stored) after the main window's first paint.
#include "start/DeskMain.h"
#include "window/MainWindow.h"

#include <QEvent>
#include <QObject>
#include <QTimer>

#include <cstdlib>

namespace {

class ExitAfterFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) QTimer::singleShot(0, [] { std::_Exit(0); });
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char* argv[])
{
    return desk::RunDesk(argc, argv, [](desk::MainWindow& window) {
        window.installEventFilter(new ExitAfterFirstPaint(&window));
    });
}
