// The reference for the start-up benchmark: a Qt Widgets program that opens
// one window and, like sealdesk in startup_probe, ends right
// after its first paint. With --text the window holds one line of text, so
// the toolkit also loads the system's fonts, as any window with text must.
#include <QApplication>
#include <QLabel>
#include <QPaintEvent>
#include <QWidget>
#include <cstdlib>
#include <cstring>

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
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0)
        (new QLabel(QStringLiteral("Encrypt"), &window))->move(8, 8);
    window.show();
    return app.exec();
}
