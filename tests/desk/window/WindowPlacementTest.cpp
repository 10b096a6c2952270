// Every window on the screen at any scale: the main window, the dialogs and
// the message box open inside the screen's available area at the scale
// factors 1, 1.5 and 2 and at a font DPI of 144, on a small (1280 x 1024)
// and a large (2560 x 1440) screen. A window that fits keeps its designed
// size and no scroll area; one that does not fit scrolls its designed
// layout, whole, inside the part that fits. Each row is a child process of
// this binary on the offscreen platform given that screen and scale.
#include "DeskTestSupport.h"

#include "dialogs/AddPeerDialog.h"
#include "dialogs/KeyListDialog.h"
#include "dialogs/NewIdentityDialog.h"
#include "dialogs/ParamsDialog.h"
#include "msgbox/MessageBox.h"
#include "widgets/ScreenCentre.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

using desktest::ModalAnswerer;
using desktest::ProgramDirFixture;

namespace {

const char kChild[] = "DESK_PLACEMENT_CHILD";

// The problems of one window as shown: outside the area, or a size that is
// neither its design nor a scrolled part of it.
QStringList Misplaced(QWidget& window, const QString& what, QSize design)
{
    QStringList problems;
    const QScreen* screen = window.screen();
    const QRect area = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    const auto* scroll = window.findChild<QScrollArea*>(QStringLiteral("ScreenFitScroll"));
    const auto name = [&](const QRect& r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    if (!area.contains(frame))
        problems << QStringLiteral("%1 at %2 outside %3").arg(what, name(frame), name(area));
    const bool fits = design.width() <= area.width() - (frame.width() - window.width()) &&
                      design.height() <= area.height() - (frame.height() - window.height());
    if (fits && window.size() != design)
        problems << QStringLiteral("%1 fits but is %2x%3").arg(what).arg(window.width()).arg(window.height());
    if (fits && scroll != nullptr && scroll->isVisible() &&
        (scroll->horizontalScrollBar()->isVisible() || scroll->verticalScrollBar()->isVisible()))
        problems << what + QStringLiteral(" fits but scrolls");
    if (!fits && (scroll == nullptr || scroll->widget()->size() != design))
        problems << what + QStringLiteral(" does not fit and does not scroll its whole layout");
    // Once it scrolls, no control is left behind, covered by the scroll area.
    if (scroll != nullptr) {
        for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child != scroll && !child->isWindow())
                problems << QStringLiteral("%1: %2 left outside the scrolled layout")
                                .arg(what, child->objectName());
        }
    }
    return problems;
}

QStringList PlaceEveryWindow()
{
    ProgramDirFixture fixture;
    fixture.Start();
    desk::DeskWindows& windows = fixture.Windows();
    QStringList problems;

    const QSize mainDesign = windows.Main().size();
    // As the program's start places it.
    desk::CentreOnScreen(windows.Main());
    fixture.ShowAndActivate();
    problems << Misplaced(windows.Main(), QStringLiteral("main window"), mainDesign);

    const QList<QDialog*> dialogs = {&windows.KeyList(), &windows.NewIdentity(), &windows.AddPeer(),
                                     &windows.Params()};
    for (QDialog* dialog : dialogs) {
        const QSize design = dialog->size();
        // Twice: the second showing finds the layout already scrolled.
        for (int showing = 0; showing < 2; ++showing) {
            dialog->show();
            QTest::qWait(20);
            problems << Misplaced(*dialog, dialog->objectName(), design);
            dialog->hide();
        }
    }

    desk::MessageBox& box = windows.Box();
    const struct {
        int kind;
        QString text;
    } messages[] = {
        {desk::MessageBox::kPassword, QStringLiteral("Password:")},
        // One line, never wrapped: the box widens past a small screen.
        {desk::MessageBox::kNotice, QStringLiteral("C*") + QString(160, u'W')},
        {desk::MessageBox::kNotice, QStringLiteral("Short again.")},
    };
    for (const auto& message : messages) {
        ModalAnswerer answerer;
        answerer.whileShown = [&] {
            const QSize design = desk::DesignSizeOf(box);
            problems << Misplaced(box, QStringLiteral("message box (%1)").arg(message.text.left(12)), design);
        };
        QString answer;
        box.CentralMessagesRtn(answer, message.kind, message.text);
        if (answerer.shown.isEmpty()) problems << QStringLiteral("message box not shown");
    }
    return problems;
}

// The offscreen platform with one screen of the given size.
QString ScreenConfig(const QTemporaryDir& dir, QSize size, int dpi)
{
    const QString path = dir.filePath(QStringLiteral("screen.json"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    file.write(
        QStringLiteral(R"({"screens":[{"name":"s","x":0,"y":0,"width":%1,"height":%2,"logicalDpi":%3}]})")
            .arg(size.width())
            .arg(size.height())
            .arg(dpi)
            .toUtf8());
    return path;
}

} // namespace

class WindowPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void everyWindowInsideTheScreen_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("scale");
        QTest::addColumn<int>("dpi");
        for (const QSize screen : {QSize(1280, 1024), QSize(2560, 1440)}) {
            const QString size = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
            for (const char* scale : {"1", "1.5", "2"})
                QTest::newRow(qPrintable(size + QStringLiteral(" scale ") + QLatin1String(scale)))
                    << screen << QString::fromLatin1(scale) << 96;
            QTest::newRow(qPrintable(size + QStringLiteral(" font dpi 144"))) << screen << QString() << 144;
        }
    }

    void everyWindowInsideTheScreen()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, scale);
        QFETCH(int, dpi);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChild), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"),
                   QStringLiteral("offscreen:configfile=") + ScreenConfig(dir, screen, dpi));
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        env.remove(QStringLiteral("QT_FONT_DPI"));
        if (!scale.isEmpty()) env.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childPlacesEveryWindow")});
        QVERIFY(child.waitForFinished(120000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }

    // The child's side of a row.
    void childPlacesEveryWindow()
    {
        if (qEnvironmentVariableIsEmpty(kChild))
            QSKIP("runs only as the child of everyWindowInsideTheScreen");
        const QScreen* screen = QGuiApplication::primaryScreen();
        qInfo("screen %dx%d, device pixel ratio %.2f", screen->geometry().width(),
              screen->geometry().height(), screen->devicePixelRatio());
        const QStringList problems = PlaceEveryWindow();
        for (const QString& problem : problems)
            qWarning("%s", qPrintable(problem));
        QVERIFY2(problems.isEmpty(), qPrintable(QStringLiteral("%1 windows misplaced").arg(problems.size())));
    }
};

QTEST_MAIN(WindowPlacementTest)
#include "WindowPlacementTest.moc"
