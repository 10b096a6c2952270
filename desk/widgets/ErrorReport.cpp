#include "widgets/ErrorReport.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace desk {

void ShowErrorReport(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, QCoreApplication::applicationName(), text);
}

} // namespace desk
