#include "dialogs/ParamsDialog.h"

#include "flows/MainSettings.h"
#include "flows/ParamsSettings.h"
#include "flows/SettingsStore.h"
#include "widgets/ClickLabel.h"
#include "widgets/ErrorReport.h"
#include "widgets/Looks.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace desk {

TForm5* Form5 = nullptr;

const QColor TForm5::kDefaultWorkAreaColor{0xF4, 0xF2, 0xE3};

namespace {

constexpr int kRowTops[kKeyBoxCount] = {23, 50, 77, 104, 131};
const char* const kTitleLabelNames[kKeyBoxCount] = {"Label3", "Label9", "Label10", "Label11", "Label12"};

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, const QFont& font,
                  const QColor& color)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(font);
    SetTextColor(label, color);
    label->adjustSize();
    label->move(x, y);
    return label;
}

QPushButton* MakeSmallButton(QWidget* parent, const char* name, int x, int y)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setGeometry(x, y, 11, 11);
    StyleGradientButton(button);
    return button;
}

} // namespace

TForm5::TForm5(QWidget* parent) : QDialog(parent), customColours_(DesignCustomColours())
{
    setObjectName(QStringLiteral("Form5"));
    SetUpFixedDialog(this, QString(), 430, 205);
    BuildControls();
}

void TForm5::BuildControls()
{
    Label13 = MakeLabel(this, QStringLiteral("Label13"), QStringLiteral("Parameters"), 13, 6,
                        SansFont(12, true), kCaptionColor);

    for (int i = 0; i < kKeyBoxCount; ++i) {
        const int top = kRowTops[i];
        TitleLabels[i] = MakeLabel(this, QLatin1String(kTitleLabelNames[i]),
                                   QStringLiteral("User/Peer Box %1:  Title:").arg(i + 1), i == 0 ? 13 : 14,
                                   top + 5, SansFont(12), kCaptionColor);

        auto* title = new QLineEdit(DesignCaption(i), this);
        title->setObjectName(QStringLiteral("GroupBoxTitle%1").arg(i + 1));
        title->setGeometry(163, top, 186, 23);
        title->setFont(SansFont(12));
        SetTextColor(title, kFieldTextColor);
        title->setFocusPolicy(Qt::ClickFocus);
        connect(title, &QLineEdit::textChanged, this, [this, i] { GroupBoxTitleChange(i); });
        GroupBoxTitles[i] = title;

        if (i == 0) continue; // key box 1 is always shown
        auto* visible = new QCheckBox(this);
        visible->setObjectName(QStringLiteral("GroupBoxTitleCB%1").arg(i + 1));
        visible->setGeometry(359, top + 3, 16, 17);
        connect(visible, &QCheckBox::toggled, this, [this, i] { GroupBoxTitleCBChange(i); });
        GroupBoxTitleCBs[i] = visible;
        VisibleLabels[i] = MakeLabel(this, QStringLiteral("GroupBox%1LBL1").arg(i + 1),
                                     QStringLiteral("Visible"), 377, top + 4, SansFont(12), kCaptionColor);
    }

    EncaseCB1 = new QCheckBox(this);
    EncaseCB1->setObjectName(QStringLiteral("EncaseCB1"));
    EncaseCB1->setGeometry(13, 160, 16, 17);
    EncaseResultLBL1 = new ClickLabel(QStringLiteral("Encase result"), this);
    EncaseResultLBL1->setObjectName(QStringLiteral("EncaseResultLBL1"));
    EncaseResultLBL1->setFont(SansFont(12));
    SetTextColor(EncaseResultLBL1, kCaptionColor);
    EncaseResultLBL1->adjustSize();
    EncaseResultLBL1->move(31, 162);
    connect(EncaseResultLBL1, &ClickLabel::clicked, this, &TForm5::EncaseResultLBL1Click);

    WindowColor1 = MakeSmallButton(this, "WindowColor1", 359, 164);
    Label8 = MakeLabel(this, QStringLiteral("Label8"), QStringLiteral("Color"), 374, 162, SansFont(12),
                       kFieldTextColor);
    DefaltWindowColor1 = MakeSmallButton(this, "DefaltWindowColor1", 411, 164);
    connect(WindowColor1, &QPushButton::clicked, this, &TForm5::WindowColor1Click);
    connect(DefaltWindowColor1, &QPushButton::clicked, this, &TForm5::DefaltWindowColor1Click);

    ParamsClose1 = new QPushButton(QStringLiteral("Close"), this);
    ParamsClose1->setObjectName(QStringLiteral("ParamsClose1"));
    ParamsClose1->setGeometry(179, 182, 72, 20);
    StyleGradientButton(ParamsClose1, kCaptionColor, 11);
    connect(ParamsClose1, &QPushButton::clicked, this, &QDialog::close);
}

QColorDialog* TForm5::ColorChooser()
{
    // Built on first use: the chooser is the costliest widget of the start.
    if (ColorDialog1 == nullptr) {
        ColorDialog1 = new QColorDialog(Qt::black, this);
        ColorDialog1->setObjectName(QStringLiteral("ColorDialog1"));
        ColorDialog1->setOption(QColorDialog::DontUseNativeDialog);
    }
    return ColorDialog1;
}

void TForm5::FormCreate()
{
    // The setters fire the change handlers only for values that differ from
    // the design, so a stored design value leaves the main window's own
    // restored state alone.
    ParamsSettings stored = ParamsSettings::Design();
    stored.Load(SettingsStore());
    EncaseCB1->setChecked(stored.encaseResult);
    for (int i = 0; i < kKeyBoxCount; ++i) {
        GroupBoxTitles[i]->setText(stored.titles[i]);
        if (i > 0) GroupBoxTitleCBs[i]->setChecked(stored.visible[i]);
    }
}

void TForm5::SaveSettings()
{
    ParamsSettings current;
    current.encaseResult = EncaseCB1->isChecked();
    for (int i = 0; i < kKeyBoxCount; ++i) {
        current.titles[i] = GroupBoxTitles[i]->text();
        if (i > 0) current.visible[i] = GroupBoxTitleCBs[i]->isChecked();
    }
    SettingsStore store;
    current.Save(store);
    store.Commit();
}

bool TForm5::EncaseResult() const
{
    return EncaseCB1->isChecked();
}

void TForm5::GroupBoxTitleChange(int index)
{
    emit groupBoxCaptionChanged(index, GroupBoxTitles[index]->text());
}

void TForm5::GroupBoxTitleCBChange(int index)
{
    emit groupBoxVisibleChanged(index, GroupBoxTitleCBs[index]->isChecked());
}

void TForm5::EncaseResultLBL1Click()
{
    EncaseCB1->toggle();
}

void TForm5::WindowColor1Click()
{
    const int slotCount = std::min(QColorDialog::customCount(), kCustomColourCount);
    for (int i = 0; i < slotCount; ++i)
        QColorDialog::setCustomColor(i, customColours_[i]);
    if (ColorChooser()->exec() != QDialog::Accepted) return;
    // The chooser's slots, possibly edited, replace the first entries for the
    // rest of the run.
    for (int i = 0; i < slotCount; ++i)
        customColours_[i] = QColorDialog::customColor(i);
    emit workAreaColorChanged(ColorDialog1->selectedColor());
}

void TForm5::DefaltWindowColor1Click()
{
    emit workAreaColorChanged(kDefaultWorkAreaColor);
}

void TForm5::done(int result)
{
    RunGuarded(this, [this] { SaveSettings(); });
    QDialog::done(result);
}

} // namespace desk
