/*
 * Reads and writes typed values in one ini file through a QSettings member. A Read leaves the
 * caller's variable alone when the key is absent, so a default placed there beforehand survives.
 * Commit pushes pending writes to disk and turns an access failure into a thrown FileError.
 */
#include "flows/SettingsStore.h"

#include "flows/DeskError.h"
#include "flows/ProgramDir.h"

#include <QSaveFile>

namespace desk {

QString SettingsPath()
{
    return ProgramPath(QStringLiteral("sealdesk.ini"));
}

SettingsStore::SettingsStore() : SettingsStore(SettingsPath()) {}

SettingsStore::SettingsStore(const QString& path) : settings_(path, QSettings::IniFormat) {}

void SettingsStore::Read(const QString& key, bool& value) const
{
    const QVariant stored = settings_.value(key);
    if (stored.isValid()) value = stored.toBool();
}

void SettingsStore::Read(const QString& key, QString& value) const
{
    const QVariant stored = settings_.value(key);
    if (stored.isValid()) value = stored.toString();
}

void SettingsStore::Read(const QString& key, QColor& value) const
{
    // A missing key gives an empty string and so an invalid QColor; absent and unreadable colours
    // both keep the caller's value.
    const QColor stored(settings_.value(key).toString());
    if (stored.isValid()) value = stored;
}

void SettingsStore::Read(const QString& key, double& value) const
{
    const QVariant stored = settings_.value(key);
    if (!stored.isValid()) return;
    bool ok = false;
    const double number = stored.toString().trimmed().toDouble(&ok);
    // Stored text that is no number, such as "abc", also leaves value as it was.
    if (ok) value = number;
}

void SettingsStore::Write(const QString& key, bool value)
{
    settings_.setValue(key, value);
}

void SettingsStore::Write(const QString& key, const QString& value)
{
    settings_.setValue(key, value);
}

void SettingsStore::Write(const QString& key, const QColor& value)
{
    // Written as #rrggbb, which the colour Read parses back; the alpha part is not kept.
    settings_.setValue(key, value.name(QColor::HexRgb));
}

void SettingsStore::Commit()
{
    settings_.sync();
    // A format error concerns reading an old file; the write itself worked.
    if (settings_.status() != QSettings::AccessError) return;
    // QSettings gives no reason; opening the file for writing the same way
    // (nothing is committed) yields the system's description.
    QString reason = QStringLiteral("the file could not be written");
    QSaveFile probe(settings_.fileName());
    if (!probe.open(QIODevice::WriteOnly)) reason = probe.errorString();
    probe.cancelWriting();
    throw FileError("write", settings_.fileName(), reason);
}

} // namespace desk
