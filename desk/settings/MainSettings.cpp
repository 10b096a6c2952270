/*
 * Carries the main window's values between the struct and the settings store. Design gives a
 * complete set, Load lays the stored values over whatever the struct holds, and Save writes them
 * out. Load and Save spell their names separately, so a name changed in one must change in the
 * other, or the saved value is not found again.
 */
#include "settings/MainSettings.h"

#include "base/SettingsStore.h"
#include "settings/SettingsTexts.h"

namespace desk {

namespace {

// Keys of group [TForm1].
QString Key(const char* property)
{
    return QStringLiteral("TForm1/") + QLatin1String(property);
}

QString Key(const char* control, int number, const char* property)
{
    // Key("GroupBox", 1, "Caption") gives "TForm1/GroupBox1.Caption".
    return QStringLiteral("TForm1/%1%2.%3")
        .arg(QLatin1String(control))
        .arg(number)
        .arg(QLatin1String(property));
}

} // namespace

QString DesignCaption(int index)
{
    // The index is not checked and must be 0 to 4; 3 gives "IV".
    static const char* const kNumerals[kKeyBoxCount] = {"I", "II", "III", "IV", "V"};
    return kDesignCaptionText.arg(QLatin1String(kNumerals[index]));
}

MainSettings MainSettings::Design()
{
    MainSettings design;
    for (int i = 0; i < kKeyBoxCount; ++i) {
        design.captions[i] = DesignCaption(i);
        design.readOnly[i] = true;
    }
    // Boxes 1, 2 and 5 are shown, 3 and 4 hidden.
    design.visible = {true, true, false, false, true};
    design.marginDown = true;
    design.memoColor = kWorkAreaColor;
    design.wordWrap = true;
    design.encryptKeys = false;
    return design;
}

void MainSettings::Load(const SettingsStore& store)
{
    // Index 0 is stored under number 1. Load over Design(): a default-built struct has empty
    // captions and an invalid colour, which absent keys would leave in place.
    for (int i = 0; i < kKeyBoxCount; ++i) {
        store.Read(Key("GroupBox", i + 1, "Caption"), captions[i]);
        store.Read(Key("GroupBox", i + 1, "Visible"), visible[i]);
        store.Read(Key("MemoUserPeer", i + 1, "ReadOnly"), readOnly[i]);
    }
    store.Read(Key("Margin1.Down"), marginDown);
    store.Read(Key("Memo1.Color"), memoColor);
    store.Read(Key("Memo1.WordWrap"), wordWrap);
    store.Read(Key("EncryptKeys1.Checked"), encryptKeys);
}

void MainSettings::Save(SettingsStore& store) const
{
    for (int i = 0; i < kKeyBoxCount; ++i) {
        store.Write(Key("GroupBox", i + 1, "Caption"), captions[i]);
        store.Write(Key("GroupBox", i + 1, "Visible"), visible[i]);
        store.Write(Key("MemoUserPeer", i + 1, "ReadOnly"), readOnly[i]);
    }
    store.Write(Key("Margin1.Down"), marginDown);
    store.Write(Key("Memo1.Color"), memoColor);
    store.Write(Key("Memo1.WordWrap"), wordWrap);
    store.Write(Key("EncryptKeys1.Checked"), encryptKeys);
}

} // namespace desk
