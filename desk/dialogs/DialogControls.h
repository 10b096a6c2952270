// Controls of the key dialogs as the design places them: labels, single-
// line fields and gradient push buttons at fixed positions, each named by
// its objectName.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace desk {

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, const QFont& font,
                  const QColor& color);

// A field in the monospaced face, text #000080; reached by clicking only
// (not with the Tab key).
QLineEdit* MakeField(QWidget* parent, const QString& name, int x, int y, int width, int height);

QPushButton* MakeButton(QWidget* parent, const QString& name, const QString& caption, int x, int y, int width,
                        int height);

} // namespace desk
