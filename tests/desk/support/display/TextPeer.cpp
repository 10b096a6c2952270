// The other program of the Send and Retrieve tests: one editable text window
// at a known place. It reports on standard output, one line each:
//   "line <n> <x> <y>"  a point (global) just inside the start of line n,
//                       where a click puts the caret before its first letter
//   "ready"             once the window is on the screen
//   "state <active> <caret> <selection length> <text as base64>"
//                       after every change of text, caret, selection or focus
// Options: --place x,y,w,h  --text <base64>  --ignore-keys
//
// No window manager runs on the tests' Xvfb, so nobody gives a window the
// keyboard focus when it is clicked. The peer takes it itself on a button
// press, as a click-to-focus window manager would; without that, the keys
// of the gesture would go to whichever window last took the focus.
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QWindow>

#include <cstdio>

namespace {

class PeerFilter : public QObject {
public:
    PeerFilter(QPlainTextEdit& edit, bool ignoreKeys) : edit_(edit), ignoreKeys_(ignoreKeys) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (watched == edit_.viewport()) edit_.activateWindow();
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            if (ignoreKeys_ && watched == &edit_) return true;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPlainTextEdit& edit_;
    bool ignoreKeys_;
};

void Say(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Report(const QPlainTextEdit& edit)
{
    const QTextCursor cursor = edit.textCursor();
    Say("state " + QByteArray::number(edit.isActiveWindow() ? 1 : 0) + ' ' +
        QByteArray::number(cursor.position()) + ' ' +
        QByteArray::number(cursor.selectionEnd() - cursor.selectionStart()) + ' ' +
        edit.toPlainText().toUtf8().toBase64());
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption placeOption(QStringLiteral("place"), QStringLiteral("x,y,w,h"),
                                         QStringLiteral("place"));
    const QCommandLineOption textOption(QStringLiteral("text"), QStringLiteral("text, base64"),
                                        QStringLiteral("text"));
    const QCommandLineOption ignoreOption(QStringLiteral("ignore-keys"), QStringLiteral("ignore all keys"));
    parser.addOptions({placeOption, textOption, ignoreOption});
    parser.process(app);

    const QStringList parts = parser.value(placeOption).split(u',');
    if (parts.size() != 4) {
        std::fprintf(stderr, "--place x,y,w,h is needed\n");
        return 2;
    }
    const QRect geometry(parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt());

    QPlainTextEdit edit;
    edit.setObjectName(QStringLiteral("PeerText"));
    edit.setWindowTitle(QStringLiteral("Peer"));
    edit.setPlainText(QString::fromUtf8(QByteArray::fromBase64(parser.value(textOption).toLatin1())));
    edit.setGeometry(geometry);
    PeerFilter filter(edit, parser.isSet(ignoreOption));
    edit.installEventFilter(&filter);
    edit.viewport()->installEventFilter(&filter);

    edit.show();
    QElapsedTimer shown;
    shown.start();
    while (!(edit.windowHandle() && edit.windowHandle()->isExposed()) && shown.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    const QTextDocument* document = edit.document();
    for (int n = 0; n < document->blockCount(); ++n) {
        QTextCursor start(document->findBlockByNumber(n));
        const QRect at = edit.cursorRect(start);
        const QPoint global = edit.viewport()->mapToGlobal(QPoint(at.left() + 1, at.center().y()));
        Say("line " + QByteArray::number(n) + ' ' + QByteArray::number(global.x()) + ' ' +
            QByteArray::number(global.y()));
    }
    Say("ready");
    Report(edit);

    QObject::connect(&edit, &QPlainTextEdit::textChanged, [&] { Report(edit); });
    QObject::connect(&edit, &QPlainTextEdit::cursorPositionChanged, [&] { Report(edit); });
    QObject::connect(&edit, &QPlainTextEdit::selectionChanged, [&] { Report(edit); });
    QObject::connect(&app, &QGuiApplication::focusWindowChanged, [&] { Report(edit); });
    return app.exec();
}
