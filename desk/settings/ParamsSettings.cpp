/*
 * Moves the parameters dialog's values between the struct and the settings store, with Load and
 * Save sharing the helpers that build the names.
 */
#include "settings/ParamsSettings.h"

#include "base/SettingsStore.h"
#include "settings/MainSettings.h"

namespace desk {

namespace {

const QString kEncaseKey = QStringLiteral("TForm5/EncaseCB1.Checked");

QString TitleKey(int index)
{
    return QStringLiteral("TForm5/GroupBoxTitle%1.Text").arg(index + 1);
}

QString VisibleKey(int index)
{
    return QStringLiteral("TForm5/GroupBoxTitleCB%1.Checked").arg(index + 1);
}

} // namespace

ParamsSettings ParamsSettings::Design()
{
    // Only the titles are set here; the visible flags and encaseResult keep their false
    // initialisers.
    ParamsSettings design;
    for (int i = 0; i < kKeyBoxCount; ++i)
        design.titles[i] = DesignCaption(i);
    return design;
}

void ParamsSettings::Load(const SettingsStore& store)
{
    store.Read(kEncaseKey, encaseResult);
    for (int i = 0; i < kKeyBoxCount; ++i) {
        store.Read(TitleKey(i), titles[i]);
        // Skipping box 1 leaves visible[0] as it was, false after Design(), so it does not tell
        // whether that box is shown.
        if (i > 0) store.Read(VisibleKey(i), visible[i]);
    }
}

void ParamsSettings::Save(SettingsStore& store) const
{
    store.Write(kEncaseKey, encaseResult);
    for (int i = 0; i < kKeyBoxCount; ++i) {
        store.Write(TitleKey(i), titles[i]);
        if (i > 0) store.Write(VisibleKey(i), visible[i]);
    }
}

} // namespace desk
