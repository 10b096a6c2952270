// Text fields stay readable in any theme: under a dark palette of the
// application (as a dark desktop theme gives it) and under the default light
// one, every text field of every window, the key boxes locked and unlocked
// among them, shows its text in a colour that differs from its background by
// a contrast ratio of at least 4.5 (WCAG AA), as the field paints it.
#include "DeskTestSupport.h"

#include "dialogs/AddPeerDialog.h"
#include "dialogs/KeyListDialog.h"
#include "dialogs/NewIdentityDialog.h"
#include "dialogs/ParamsDialog.h"
#include "msgbox/MessageBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

using desktest::ProgramDirFixture;

namespace {

// WCAG 2 relative luminance of an sRGB colour.
double Luminance(const QColor& color)
{
    const auto channel = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = color.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A dark desktop theme: near-black faces and fields, near-white texts.
QPalette DarkPalette()
{
    QPalette dark;
    const QColor text(0xF0, 0xF0, 0xF0);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        dark.setColor(group, QPalette::Window, QColor(0x24, 0x24, 0x24));
        dark.setColor(group, QPalette::WindowText, text);
        dark.setColor(group, QPalette::Base, QColor(0x12, 0x12, 0x12));
        dark.setColor(group, QPalette::AlternateBase, QColor(0x2A, 0x2A, 0x2A));
        dark.setColor(group, QPalette::Text, text);
        dark.setColor(group, QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
        dark.setColor(group, QPalette::Button, QColor(0x30, 0x30, 0x30));
        dark.setColor(group, QPalette::ButtonText, text);
        dark.setColor(group, QPalette::BrightText, Qt::white);
        dark.setColor(group, QPalette::Light, QColor(0x48, 0x48, 0x48));
        dark.setColor(group, QPalette::Midlight, QColor(0x3A, 0x3A, 0x3A));
        dark.setColor(group, QPalette::Mid, QColor(0x2C, 0x2C, 0x2C));
        dark.setColor(group, QPalette::Dark, QColor(0x1A, 0x1A, 0x1A));
        dark.setColor(group, QPalette::Shadow, Qt::black);
        dark.setColor(group, QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
        dark.setColor(group, QPalette::HighlightedText, Qt::white);
        dark.setColor(group, QPalette::ToolTipBase, QColor(0x30, 0x30, 0x30));
        dark.setColor(group, QPalette::ToolTipText, text);
    }
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(0x80, 0x80, 0x80));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x80, 0x80, 0x80));
    return dark;
}

bool IsTextField(const QWidget* widget)
{
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
        qobject_cast<const QTextEdit*>(widget))
        return true;
    const auto* combo = qobject_cast<const QComboBox*>(widget);
    return combo != nullptr && combo->isEditable();
}

// The background as the field paints it, a style sheet's included: a
// pixel of its empty right end (the text starts at the left).
QColor PaintedBackground(QWidget* field)
{
    auto* area = qobject_cast<QAbstractScrollArea*>(field);
    QWidget* surface = area != nullptr ? area->viewport() : field;
    const QImage image = surface->grab().toImage();
    const QPoint at = area != nullptr ? QPoint(image.width() - 3, image.height() - 3)
                                      : QPoint(image.width() - 5, image.height() / 2);
    return image.pixelColor(at);
}

// The contrast failures of the text fields of window, named.
QStringList Unreadable(QWidget& window, const QString& state)
{
    QStringList failures;
    int fields = 0;
    for (QWidget* field : window.findChildren<QWidget*>()) {
        if (!IsTextField(field)) continue;
        // An editable combo box's text is its line edit's, found on its own.
        if (qobject_cast<QComboBox*>(field)) continue;
        ++fields;
        // The palette the field paints with, its style sheet applied.
        field->ensurePolished();
        const QPalette palette = field->palette();
        const QList<QPalette::ColorGroup> groups =
            field->isEnabled() ? QList<QPalette::ColorGroup>{QPalette::Active, QPalette::Inactive}
                               : QList<QPalette::ColorGroup>{QPalette::Disabled};
        const QColor painted = PaintedBackground(field);
        const QColor shownText =
            palette.color(field->isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
        if (Contrast(shownText, painted) < 4.5)
            failures << QStringLiteral("%1 %2.%3: text %4 painted on %5")
                            .arg(state, window.objectName(), field->objectName(), shownText.name(),
                                 painted.name());
        for (QPalette::ColorGroup group : groups) {
            const QColor text = palette.color(group, QPalette::Text);
            const QColor base = palette.color(group, QPalette::Base);
            const double ratio = Contrast(text, base);
            if (ratio < 4.5)
                failures << QStringLiteral("%1 %2.%3 (group %4): text %5 on %6, ratio %7")
                                .arg(state, window.objectName(), field->objectName())
                                .arg(int(group))
                                .arg(text.name(), base.name())
                                .arg(ratio, 0, 'f', 2);
        }
    }
    if (fields == 0) failures << window.objectName() + QStringLiteral(": no text field found");
    return failures;
}

} // namespace

class FieldContrastTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { light_ = QApplication::palette(); }
    void cleanup() { QApplication::setPalette(light_); }

    void everyFieldIsReadable_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light palette") << false;
        QTest::newRow("dark palette") << true;
    }

    void everyFieldIsReadable()
    {
        QFETCH(bool, dark);
        // The theme is there before the windows, as a desktop theme is.
        QApplication::setPalette(dark ? DarkPalette() : light_);
        ProgramDirFixture fixture;
        fixture.Start();
        fixture.ShowAndActivate();
        desk::DeskWindows& windows = fixture.Windows();
        const QList<QWidget*> all = {&windows.Main(),    &windows.KeyList(), &windows.NewIdentity(),
                                     &windows.AddPeer(), &windows.Params(),  &windows.Box()};

        QStringList failures;
        for (QWidget* window : all)
            failures << Unreadable(*window, QStringLiteral("at start"));

        // The key boxes unlocked for editing, then locked again.
        auto* lock = fixture.MainChild<QCheckBox>("LockCkB1");
        for (const char* state : {"toggled once", "toggled twice"}) {
            lock->toggle();
            failures << Unreadable(windows.Main(), QLatin1String(state));
        }
        for (const QString& failure : failures)
            qWarning("%s", qPrintable(failure));
        QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("%1 unreadable fields").arg(failures.size())));
    }

private:
    QPalette light_;
};

QTEST_MAIN(FieldContrastTest)
#include "FieldContrastTest.moc"
