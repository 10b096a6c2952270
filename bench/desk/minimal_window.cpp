// The reference for the start-up benchmark: a Qt Widgets program that opens
// one window and, like sealdesk in startup_probe, ends right
// after its first paint.
#include <QApplication>
#include <QPaintEvent>
#include <QWidget>
#include <cstdlib>

namespace {

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override
    {
        QWidget::paintEvent(event);
        std::_Exit(0);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Window window;
    window.resize(947, 598);
    window.show();
    return app.exec();
}
