// The parameters dialog: titles and visibility of the main window's key
// boxes, whether an encrypted result is enclosed in marker lines, and the
// work area's colour. Every change is signalled at once (the main window
// follows); the dialog's own values are kept in the settings file, group
// [TForm5].
#pragma once

#include "dialogs/CustomColours.h"
#include "settings/KeyBoxFiles.h"
#include "settings/ParamsSettings.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QColorDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace desk {

class ClickLabel;

class ParamsDialog : public QDialog {
    Q_OBJECT
public:
    static const QColor kDefaultWorkAreaColor;

    explicit ParamsDialog(QWidget* parent = nullptr);

    // The values the creation step restores: the stored ones over the
    // design's. Throws DeskError.
    static ParamsSettings Stored();
    // What the creation step's change handlers pass on: each of stored's
    // titles and shown states that differs from the design, in the order
    // the creation step fires them. Lets a caller show them before the
    // dialog exists.
    static void EachChangeFromDesign(const ParamsSettings& stored,
                                     const std::function<void(int, const QString&)>& caption,
                                     const std::function<void(int, bool)>& visible);

    // Restores stored (read by Stored()); each value that differs from the
    // design fires its change handler.
    void FormCreate(const ParamsSettings& stored);

    // Read by the encrypt flow: enclose the armoured result in marker lines.
    bool EncaseResult() const;
    // The custom colour list as the chooser last left it.
    const std::array<QColor, kCustomColourCount>& CustomColours() const { return customColours_; }

    // Writes the stored values to the settings file. Throws DeskError.
    void SaveSettings();

signals:
    void groupBoxCaptionChanged(int index, const QString& caption);
    void groupBoxVisibleChanged(int index, bool visible);
    void workAreaColorChanged(const QColor& color);

public slots:
    // Saves the values whenever the dialog closes, by any means.
    void done(int result) override;

private:
    void BuildControls();
    QColorDialog* ColorChooser();

    void GroupBoxTitleChange(int index);
    void GroupBoxTitleCBChange(int index);
    void EncaseResultLBL1Click();
    void WindowColor1Click();
    void DefaltWindowColor1Click();

    QLabel* label13_ = nullptr;
    std::array<QLabel*, kKeyBoxCount> titleLabels_{};         // Label3, Label9..Label12
    std::array<QLineEdit*, kKeyBoxCount> groupBoxTitles_{};   // GroupBoxTitle1..5
    std::array<QCheckBox*, kKeyBoxCount> groupBoxTitleCBs_{}; // [0] unused; GroupBoxTitleCB2..5
    std::array<QLabel*, kKeyBoxCount> visibleLabels_{};       // [0] unused; GroupBox2LBL1..
    QCheckBox* encaseCB1_ = nullptr;
    ClickLabel* encaseResultLBL1_ = nullptr;
    QPushButton* windowColor1_ = nullptr;
    QLabel* label8_ = nullptr;
    QPushButton* defaltWindowColor1_ = nullptr;
    QPushButton* paramsClose1_ = nullptr;
    QColorDialog* colorDialog1_ = nullptr; // built on first use by ColorChooser()

    std::array<QColor, kCustomColourCount> customColours_;
};

} // namespace desk
