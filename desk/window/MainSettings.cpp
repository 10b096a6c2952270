/*
 * Moves the main window's values to and from a QSettings group and forces them to disk. Load and
 * Save spell the same key names, so a name changed in one must change in the other or the stored
 * value is no longer found. Load overwrites only what it finds, so the struct needs sensible
 * values first, such as those of Design. Save hands the values to QSettings; CommitSettings then
 * syncs and turns an access error into a DeskError.
 */
#include "window/MainSettings.h"

#include "flows/DeskError.h"
#include "window/Looks.h"

#include <QSaveFile>
#include <QSettings>

namespace desk {

namespace {

const QString kGroup = QStringLiteral("TForm1");

// The number counts from 1, so callers pass i + 1: "GroupBox", 1 and "Caption" give
// "GroupBox1.Caption".
QString Key(const char* control, int number, const char* property)
{
    return QStringLiteral("%1%2.%3").arg(QLatin1String(control)).arg(number).arg(QLatin1String(property));
}

void ReadBool(QSettings& settings, const QString& key, bool& value)
{
    const QVariant stored = settings.value(key);
    // An absent key gives an invalid variant, while a stored false is valid and still replaces a
    // true.
    if (stored.isValid()) value = stored.toBool();
}

void ReadString(QSettings& settings, const QString& key, QString& value)
{
    const QVariant stored = settings.value(key);
    if (stored.isValid()) value = stored.toString();
}

void ReadColor(QSettings& settings, const QString& key, QColor& value)
{
    // An absent key yields an empty string and so an invalid colour, as malformed text does; both
    // leave value as it was.
    const QColor stored(settings.value(key).toString());
    if (stored.isValid()) value = stored;
}

} // namespace

QString DesignCaption(int index)
{
    // The index must be 0 to 4, as nothing checks it here; 3 gives " User/Peer Keys IV ", blanks
    // included.
    static const char* const numerals[kKeyBoxCount] = {"I", "II", "III", "IV", "V"};
    return QStringLiteral(" User/Peer Keys %1 ").arg(QLatin1String(numerals[index]));
}

MainSettings MainSettings::Design()
{
    MainSettings design;
    for (int i = 0; i < kKeyBoxCount; ++i) {
        design.captions[i] = DesignCaption(i);
        design.readOnly[i] = true;
    }
    design.visible = {true, true, false, false, true};
    design.marginDown = true;
    design.memoColor = kWorkAreaColor;
    design.wordWrap = true;
    design.encryptKeys = false;
    return design;
}

void MainSettings::Load(QSettings& settings)
{
    settings.beginGroup(kGroup);
    for (int i = 0; i < kKeyBoxCount; ++i) {
        ReadString(settings, Key("GroupBox", i + 1, "Caption"), captions[i]);
        ReadBool(settings, Key("GroupBox", i + 1, "Visible"), visible[i]);
        ReadBool(settings, Key("MemoUserPeer", i + 1, "ReadOnly"), readOnly[i]);
    }
    ReadBool(settings, QStringLiteral("Margin1.Down"), marginDown);
    ReadColor(settings, QStringLiteral("Memo1.Color"), memoColor);
    ReadBool(settings, QStringLiteral("Memo1.WordWrap"), wordWrap);
    ReadBool(settings, QStringLiteral("EncryptKeys1.Checked"), encryptKeys);
    settings.endGroup();
}

void MainSettings::Save(QSettings& settings) const
{
    settings.beginGroup(kGroup);
    for (int i = 0; i < kKeyBoxCount; ++i) {
        settings.setValue(Key("GroupBox", i + 1, "Caption"), captions[i]);
        settings.setValue(Key("GroupBox", i + 1, "Visible"), visible[i]);
        settings.setValue(Key("MemoUserPeer", i + 1, "ReadOnly"), readOnly[i]);
    }
    settings.setValue(QStringLiteral("Margin1.Down"), marginDown);
    // Stored as text that ReadColor can parse again; HexRgb leaves out the alpha channel.
    settings.setValue(QStringLiteral("Memo1.Color"), memoColor.name(QColor::HexRgb));
    settings.setValue(QStringLiteral("Memo1.WordWrap"), wordWrap);
    settings.setValue(QStringLiteral("EncryptKeys1.Checked"), encryptKeys);
    settings.endGroup();
}

void CommitSettings(QSettings& settings)
{
    settings.sync();
    // A format error concerns reading an old file; the write itself worked.
    if (settings.status() != QSettings::AccessError) return;
    // QSettings gives no reason; opening the file for writing the same way
    // (nothing is committed) yields the system's description.
    QString reason = QStringLiteral("the file could not be written");
    QSaveFile probe(settings.fileName());
    // If the probe does open, the general reason above stays in the message.
    if (!probe.open(QIODevice::WriteOnly)) reason = probe.errorString();
    probe.cancelWriting();
    throw DeskError(QStringLiteral("Unable to write file \"%1\": %2").arg(settings.fileName(), reason));
}

} // namespace desk
