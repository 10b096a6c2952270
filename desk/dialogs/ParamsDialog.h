// The parameters dialog: titles and visibility of the main window's key
// boxes, whether an encrypted result is enclosed in marker lines, and the
// work area's colour. Every change is signalled at once (the main window
// follows); the dialog's own values are kept in the settings file, group
// [TForm5].
#pragma once

#include "dialogs/CustomColours.h"
#include "flows/KeyBoxFiles.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QColorDialog;
class QLabel;
class QLineEdit;
class QPushButton;

namespace desk {

class ClickLabel;

class TForm5 : public QDialog {
    Q_OBJECT
public:
    static const QColor kDefaultWorkAreaColor;

    explicit TForm5(QWidget* parent = nullptr);

    // Restores the stored values; each one that differs from the design
    // fires its change handler. Runs once its signals are connected.
    void FormCreate();

    QLabel* Label13 = nullptr;
    std::array<QLabel*, kKeyBoxCount> TitleLabels{};         // Label3, Label9..Label12
    std::array<QLineEdit*, kKeyBoxCount> GroupBoxTitles{};   // GroupBoxTitle1..5
    std::array<QCheckBox*, kKeyBoxCount> GroupBoxTitleCBs{}; // [0] unused; GroupBoxTitleCB2..5
    std::array<QLabel*, kKeyBoxCount> VisibleLabels{};       // [0] unused; GroupBox2LBL1..
    QCheckBox* EncaseCB1 = nullptr;
    ClickLabel* EncaseResultLBL1 = nullptr;
    QPushButton* WindowColor1 = nullptr;
    QLabel* Label8 = nullptr;
    QPushButton* DefaltWindowColor1 = nullptr;
    QPushButton* ParamsClose1 = nullptr;
    QColorDialog* ColorDialog1 = nullptr; // created by ColorChooser()
    QColorDialog* ColorChooser();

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
    void EncaseResultLBL1Click();
    void WindowColor1Click();
    void DefaltWindowColor1Click();

    // Saves the values whenever the dialog closes, by any means.
    void done(int result) override;

private:
    void BuildControls();
    void GroupBoxTitleChange(int index);
    void GroupBoxTitleCBChange(int index);

    std::array<QColor, kCustomColourCount> customColours_;
};

extern TForm5* Form5;

} // namespace desk
