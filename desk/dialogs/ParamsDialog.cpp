#include "dialogs/ParamsDialog.h"

#include "base/CaptionTexts.h"
#include "base/SettingsStore.h"
#include "dialogs/DialogTexts.h"
#include "settings/MainSettings.h"
#include "widgets/ClickLabel.h"
#include "widgets/Controls.h"
#include "widgets/ErrorReport.h"
#include "widgets/Looks.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace desk {

const QColor ParamsDialog::kDefaultWorkAreaColor{0xF4, 0xF2, 0xE3};

namespace {

// The rows are 27 pixels apart, and each of the two tables needs one entry for each key box.
constexpr int kRowTops[kKeyBoxCount] = {23, 50, 77, 104, 131};
const char* const kTitleLabelNames[kKeyBoxCount] = {"Label3", "Label9", "Label10", "Label11", "Label12"};

} // namespace

ParamsDialog::ParamsDialog(QWidget* parent) : QDialog(parent), customColours_(DesignCustomColours())
{
    setObjectName(QStringLiteral("Form5"));
    SetUpFixedDialog(this, QString(), 430, 205);
    BuildControls();
}

void ParamsDialog::BuildControls()
{
    label13_ = MakeLabel(this, QStringLiteral("Label13"), kParametersLabel, 13, 6, SansFont(12, true),
                         kCaptionColor);

    for (int i = 0; i < kKeyBoxCount; ++i) {
        const int top = kRowTops[i];
        titleLabels_[i] = MakeLabel(this, QLatin1String(kTitleLabelNames[i]), kBoxTitleLabel.arg(i + 1),
                                    i == 0 ? 13 : 14, top + 5, SansFont(12), kCaptionColor);

        auto* title = new QLineEdit(DesignCaption(i), this);
        title->setObjectName(QStringLiteral("GroupBoxTitle%1").arg(i + 1));
        title->setAccessibleName(kBoxTitleName.arg(i + 1));
        title->setGeometry(163, top, 186, 23);
        title->setFont(SansFont(12));
        SetTextColor(title, kFieldTextColor);
        title->setFocusPolicy(Qt::ClickFocus);
        connect(title, &QLineEdit::textChanged, this, [this, i] { GroupBoxTitleChange(i); });
        groupBoxTitles_[i] = title;

        if (i == 0) continue; // key box 1 is always shown
        auto* visible = new QCheckBox(this);
        visible->setObjectName(QStringLiteral("GroupBoxTitleCB%1").arg(i + 1));
        visible->setAccessibleName(kBoxVisibleName.arg(i + 1));
        visible->setGeometry(359, top + 3, 16, 17);
        connect(visible, &QCheckBox::toggled, this, [this, i] { GroupBoxTitleCBChange(i); });
        groupBoxTitleCBs_[i] = visible;
        visibleLabels_[i] = MakeLabel(this, QStringLiteral("GroupBox%1LBL1").arg(i + 1), kVisibleLabel, 377,
                                      top + 4, SansFont(12), kCaptionColor);
    }

    encaseCB1_ = new QCheckBox(this);
    encaseCB1_->setObjectName(QStringLiteral("EncaseCB1"));
    encaseCB1_->setAccessibleName(kEncaseResultLabel);
    encaseCB1_->setGeometry(13, 160, 16, 17);
    encaseResultLBL1_ = new ClickLabel(kEncaseResultLabel, this);
    encaseResultLBL1_->setObjectName(QStringLiteral("EncaseResultLBL1"));
    encaseResultLBL1_->setFont(SansFont(12));
    SetTextColor(encaseResultLBL1_, kCaptionColor);
    encaseResultLBL1_->adjustSize();
    encaseResultLBL1_->move(31, 162);
    connect(encaseResultLBL1_, &ClickLabel::clicked, this, &ParamsDialog::EncaseResultLBL1Click);

    windowColor1_ = MakeButton(this, QStringLiteral("WindowColor1"), QString(), QRect(359, 164, 11, 11));
    windowColor1_->setAccessibleName(kWorkAreaColorName);
    label8_ = MakeLabel(this, QStringLiteral("Label8"), kColorLabel, 374, 162, SansFont(12), kFieldTextColor);
    defaltWindowColor1_ =
        MakeButton(this, QStringLiteral("DefaltWindowColor1"), QString(), QRect(411, 164, 11, 11));
    defaltWindowColor1_->setAccessibleName(kDefaultColorName);
    connect(windowColor1_, &QPushButton::clicked, this, &ParamsDialog::WindowColor1Click);
    connect(defaltWindowColor1_, &QPushButton::clicked, this, &ParamsDialog::DefaltWindowColor1Click);

    paramsClose1_ = MakeButton(this, QStringLiteral("ParamsClose1"), kCloseCaption, QRect(179, 182, 72, 20));
    StyleGradientButton(paramsClose1_, kCaptionColor, 11);
    connect(paramsClose1_, &QPushButton::clicked, this, &QDialog::close);
    // Enter in a title field closes (the changes are applied as typed).
    paramsClose1_->setDefault(true);
    FocusFirstOnShow(this, groupBoxTitles_[0]);
}

QColorDialog* ParamsDialog::ColorChooser()
{
    // Built on first use: the chooser is the costliest widget of the start.
    if (colorDialog1_ == nullptr) {
        colorDialog1_ = new QColorDialog(Qt::black, this);
        colorDialog1_->setObjectName(QStringLiteral("ColorDialog1"));
        // Keeps to Qt's own chooser, because a platform's native dialog need not show or return
        // the custom colour slots that WindowColor1Click fills and reads.
        colorDialog1_->setOption(QColorDialog::DontUseNativeDialog);
    }
    return colorDialog1_;
}

ParamsSettings ParamsDialog::Stored()
{
    ParamsSettings stored = ParamsSettings::Design();
    stored.Load(SettingsStore());
    return stored;
}

void ParamsDialog::EachChangeFromDesign(const ParamsSettings& stored,
                                        const std::function<void(int, const QString&)>& caption,
                                        const std::function<void(int, bool)>& visible)
{
    const ParamsSettings design = ParamsSettings::Design();
    for (int i = 0; i < kKeyBoxCount; ++i) {
        if (stored.titles[i] != design.titles[i]) caption(i, stored.titles[i]);
        if (i > 0 && stored.visible[i] != design.visible[i]) visible(i, stored.visible[i]);
    }
}

void ParamsDialog::FormCreate(const ParamsSettings& stored)
{
    // The setters fire the change handlers only for values that differ from
    // the design, so a stored design value leaves the main window's own
    // restored state alone.
    encaseCB1_->setChecked(stored.encaseResult);
    for (int i = 0; i < kKeyBoxCount; ++i) {
        groupBoxTitles_[i]->setText(stored.titles[i]);
        if (i > 0) groupBoxTitleCBs_[i]->setChecked(stored.visible[i]);
    }
}

void ParamsDialog::SaveSettings()
{
    ParamsSettings current;
    current.encaseResult = encaseCB1_->isChecked();
    for (int i = 0; i < kKeyBoxCount; ++i) {
        current.titles[i] = groupBoxTitles_[i]->text();
        // Box 1 has no check box, so visible[0] keeps the value a new ParamsSettings gives it.
        if (i > 0) current.visible[i] = groupBoxTitleCBs_[i]->isChecked();
    }
    SettingsStore store;
    current.Save(store);
    store.Commit();
}

bool ParamsDialog::EncaseResult() const
{
    return encaseCB1_->isChecked();
}

void ParamsDialog::GroupBoxTitleChange(int index)
{
    emit groupBoxCaptionChanged(index, groupBoxTitles_[index]->text());
}

void ParamsDialog::GroupBoxTitleCBChange(int index)
{
    emit groupBoxVisibleChanged(index, groupBoxTitleCBs_[index]->isChecked());
}

void ParamsDialog::EncaseResultLBL1Click()
{
    // Goes through the check box, so its state stays the one source that EncaseResult and
    // SaveSettings read.
    encaseCB1_->toggle();
}

void ParamsDialog::WindowColor1Click()
{
    // The smaller count keeps both the chooser's slots and the array in range: with 16 slots and
    // 20 entries, indexes 0 to 15 are exchanged and 16 to 19 stay as they are.
    const int slotCount = std::min(QColorDialog::customCount(), kCustomColourCount);
    for (int i = 0; i < slotCount; ++i)
        QColorDialog::setCustomColor(i, customColours_[i]);
    // On cancel customColours_ is left alone, so slots edited in the chooser are overwritten by
    // the loop above at the next opening.
    if (ColorChooser()->exec() != QDialog::Accepted) return;
    // The chooser's slots, possibly edited, replace the first entries for the
    // rest of the run.
    for (int i = 0; i < slotCount; ++i)
        customColours_[i] = QColorDialog::customColor(i);
    // colorDialog1_ is set by now, since ColorChooser() created it at the latest for the exec
    // above. The same object serves later openings, so black is only its first starting colour.
    emit workAreaColorChanged(colorDialog1_->selectedColor());
}

void ParamsDialog::DefaltWindowColor1Click()
{
    emit workAreaColorChanged(kDefaultWorkAreaColor);
}

void ParamsDialog::done(int result)
{
    // The Close button, the window's close box and Escape all reach done() through reject(), so
    // saving here covers each of them. It runs before QDialog::done, which hides the dialog and
    // ends a modal exec().
    RunGuarded(this, [this] { SaveSettings(); });
    QDialog::done(result);
}

} // namespace desk
