#include "base/SettingsStore.h"

#include "base/DeskError.h"
#include "base/ErrorTexts.h"
#include "base/ProgramDir.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace desk {

namespace {

// Creates the file empty with mode 0600 when it does not exist. The store
// writes a temporary file and renames it over the old one, and the new file
// takes the old one's mode: so the settings, which name the user's peers in
// the key-box titles, are owner-only from their first write. True when this
// call created the file.
bool CreateOwnerOnly(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

} // namespace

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
    const QColor stored(settings_.value(key).toString());
    if (stored.isValid()) value = stored;
}

void SettingsStore::Read(const QString& key, double& value) const
{
    const QVariant stored = settings_.value(key);
    if (!stored.isValid()) return;
    bool ok = false;
    const double number = stored.toString().trimmed().toDouble(&ok);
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
    settings_.setValue(key, value.name(QColor::HexRgb));
}

void SettingsStore::Commit()
{
    const bool created = CreateOwnerOnly(settings_.fileName());
    settings_.sync();
    // A write that failed leaves no empty file behind that was not there.
    if (settings_.status() == QSettings::AccessError && created) QFile::remove(settings_.fileName());
    // A format error concerns reading an old file; the write itself worked.
    if (settings_.status() != QSettings::AccessError) return;
    // QSettings gives no reason; opening the file for writing the same way
    // (nothing is committed) yields the system's description.
    QString reason = kNotWrittenReason;
    QSaveFile probe(settings_.fileName());
    if (!probe.open(QIODevice::WriteOnly)) reason = probe.errorString();
    probe.cancelWriting();
    throw FileError("write", settings_.fileName(), reason);
}

} // namespace desk
