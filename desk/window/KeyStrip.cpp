#include "window/KeyStrip.h"

#include "window/WindowTexts.h"

#include "base/DeskError.h"
#include "settings/MainSettings.h"
#include "widgets/Drawing.h"
#include "widgets/Looks.h"
#include "window/KeyBox.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>

namespace desk {

namespace {

// The tooltip of a key box held read-only because its file was not loaded.
QString NotLoadedTip(const QString& reason)
{
    return kNotLoadedTip.arg(reason);
}

// A key box is named by its group's caption without the blanks around it,
// by its number where the caption is blank.
QString KeyBoxName(int index, const QString& caption)
{
    const QString name = caption.trimmed();
    return name.isEmpty() ? kKeyBoxName.arg(index + 1) : name;
}

} // namespace

KeyStrip::KeyStrip(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel4"));
    setGeometry(11, 0, 926, 106);

    image1_ = new QLabel(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setGeometry(0, 17, 925, 79);
    image1_->setPixmap(StripTexture());
    image1_->setScaledContents(true);

    const MainSettings design = MainSettings::Design();
    for (int i = 0; i < kKeyBoxCount; ++i) {
        auto* group = new QGroupBox(design.captions[i], this);
        group->setObjectName(QStringLiteral("GroupBox%1").arg(i + 1));
        group->setFont(SansFont(12, true));
        SetTextColor(group, kCaptionColor);
        group->setFixedSize(kGroupBoxWidth, kGroupBoxHeight);
        group->setVisible(design.visible[i]);
        groupBoxes_[i] = group;

        auto* box = new KeyBox(group);
        box->setObjectName(QStringLiteral("MemoUserPeer%1").arg(i + 1));
        box->setAccessibleName(KeyBoxName(i, design.captions[i]));
        // The key box sits at 4,0 of the group box's client area, under the
        // caption.
        box->setGeometry(6, 20, 173, 78);
        box->setFont(SansFont(12, true));
        SetTextColor(box, kCaptionColor);
        box->SetReadOnlyAsked(design.readOnly[i]);
        // Boxes 1 to 4 show five lines and take no sixth; box 5 scrolls.
        box->SetSwallowEnterOnFifthLine(i < kKeyBoxCount - 1);
        if (i == kKeyBoxCount - 1) box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        connect(box, &KeyBox::pressed, this, [this, box](int line) { MemoUserPeer1MouseDown(box, line); });
        connect(box, &KeyBox::clicked, this, &KeyStrip::KeyBoxClicked);
        memoUserPeers_[i] = box;
    }
    Relayout();
}

void KeyStrip::CollectSettings(MainSettings& settings) const
{
    for (int i = 0; i < kKeyBoxCount; ++i) {
        settings.captions[i] = groupBoxes_[i]->title();
        settings.visible[i] = !groupBoxes_[i]->isHidden();
        settings.readOnly[i] = memoUserPeers_[i]->ReadOnlyAsked();
    }
}

void KeyStrip::ApplySettings(const MainSettings& settings)
{
    for (int i = 0; i < kKeyBoxCount; ++i) {
        SetGroupBoxCaption(i, settings.captions[i]);
        groupBoxes_[i]->setVisible(settings.visible[i]);
        memoUserPeers_[i]->SetReadOnlyAsked(settings.readOnly[i]);
    }
    Relayout();
}

void KeyStrip::SetGroupBoxCaption(int index, const QString& caption)
{
    groupBoxes_[index]->setTitle(caption);
    memoUserPeers_[index]->setAccessibleName(KeyBoxName(index, caption));
}

void KeyStrip::SetGroupBoxVisible(int index, bool visible)
{
    groupBoxes_[index]->setVisible(visible);
    Relayout();
}

void KeyStrip::Relayout()
{
    // Each shown box follows the previous shown one from the left edge; a
    // hidden box keeps the place it would take if it were shown.
    int x = 0;
    for (QGroupBox* group : groupBoxes_) {
        group->move(x, 0);
        if (!group->isHidden()) x += kGroupBoxWidth;
    }
}

void KeyStrip::LockKeyBoxes(bool locked)
{
    // The theme's field and light 3D colours, unless the boxes' fixed text
    // is unreadable on them (a dark theme): then the light palette's.
    const QColor background =
        locked ? ReadableBackground(kCaptionColor,
                                    QApplication::palette(memoUserPeers_[0]).color(QPalette::Base),
                                    kLightFieldBase)
               : ReadableBackground(kCaptionColor, QApplication::palette().color(QPalette::Midlight),
                                    kLightMidlight);
    for (KeyBox* box : memoUserPeers_) {
        SetFieldBackground(box, background);
        box->SetReadOnlyAsked(locked);
    }
    keyBoxClicksBound_ = locked;
}

void KeyStrip::LoadKeyBoxes()
{
    QStringList failures;
    for (int i = 0; i < kKeyBoxCount; ++i) {
        try {
            memoUserPeers_[i]->setPlainText(ReadKeyBoxFile(KeyBoxFilePath(i)).join(QLatin1Char('\n')));
            keyBoxLoaded_[i] = true;
        } catch (const DeskError& error) {
            memoUserPeers_[i]->HoldReadOnly(NotLoadedTip(error.Message()));
            failures << error.Message();
        }
    }
    if (!failures.isEmpty()) throw DeskError(failures.join(QLatin1Char('\n')));
}

void KeyStrip::HoldKeyBoxesUnloaded()
{
    for (int i = 0; i < kKeyBoxCount; ++i)
        memoUserPeers_[i]->HoldReadOnly(NotLoadedTip(kStartUpStepsFailedReason.arg(KeyBoxFilePath(i))));
}

void KeyStrip::WriteKeyBoxes()
{
    for (int i = 0; i < kKeyBoxCount; ++i) {
        // A box whose file could not be read holds nothing of it; writing it
        // would wipe that file.
        if (!keyBoxLoaded_[i]) continue;
        WriteKeyBoxFile(KeyBoxFilePath(i), KeyBoxLines(memoUserPeers_[i]->toPlainText()));
    }
}

void KeyStrip::MemoUserPeer1MouseDown(KeyBox* box, int line)
{
    lastPress_ = KeyBoxPress{box, line};
}

void KeyStrip::KeyBoxClicked()
{
    if (keyBoxClicksBound_) emit lineClicked(PressedKeyLine());
}

QString KeyStrip::PressedKeyLine() const
{
    return lastPress_.box != nullptr ? lastPress_.box->LineText(lastPress_.line) : QString();
}

} // namespace desk
