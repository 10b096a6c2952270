/*
 * Shows errors in modal message boxes; both functions return once the box is closed, by the user
 * or, in the unattended case, by a timer.
 */
#include "widgets/ErrorReport.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace desk {

void ShowErrorReport(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, QCoreApplication::applicationName(), text);
}

void ShowUnattendedErrorReport(QWidget* parent, const QString& text, int closeAfterMs)
{
    const QByteArray program = QCoreApplication::applicationName().toLocal8Bit();
    // Written and flushed before the box blocks, so the text is out even if the program is ended
    // meanwhile.
    for (const QString& line : text.split(QLatin1Char('\n')))
        std::fprintf(stderr, "%s: %s\n", program.constData(), line.toLocal8Bit().constData());
    std::fflush(stderr);

    QMessageBox box(QMessageBox::Critical, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                    parent);
    // The box is the timer's context object: if the user closes it first, its destruction cancels
    // the call, and the captured reference is never used after that.
    QTimer::singleShot(closeAfterMs, &box, [&box] { box.done(QMessageBox::Ok); });
    box.exec();
}

} // namespace desk
