#include "base/SettingsStore.h"

#include "base/DeskError.h"
#include "base/DurableFiles.h"
#include "base/ErrorTexts.h"
#include "base/FileIo.h"
#include "base/ProgramDir.h"
#include "base/WorkFileNames.h"
#include "base/WorkFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QStringList>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace desk {

namespace {

// Every key of an ini file. The reader is never written through: it is not
// the checked way to the disk.
QVariantMap KeysOf(const QString& path)
{
    const QSettings file(path, QSettings::IniFormat);
    QVariantMap keys;
    for (const QString& key : file.allKeys())
        keys.insert(key, file.value(key));
    return keys;
}

// A value as the ini text gives it back: a list of texts for a list, its
// text otherwise (a bool written comes back as "true").
QStringList Comparable(const QVariant& value)
{
    if (value.typeId() == QMetaType::QStringList) return value.toStringList() << QStringLiteral("(list)");
    return {value.toString()};
}

bool SameKeys(const QVariantMap& wanted, const QVariantMap& read)
{
    if (wanted.keys() != read.keys()) return false;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        if (Comparable(it.value()) != Comparable(read.value(it.key()))) return false;
    return true;
}

// Removes the temporary on every way out.
class RemovedAtEnd {
public:
    explicit RemovedAtEnd(const QString& path) : path_(path) {}
    ~RemovedAtEnd() { ::unlink(QFile::encodeName(path_).constData()); }
    RemovedAtEnd(const RemovedAtEnd&) = delete;
    RemovedAtEnd& operator=(const RemovedAtEnd&) = delete;

private:
    QString path_;
};

} // namespace

QString SettingsPath()
{
    return ProgramPath(workfile::kSettingsFile);
}

SettingsStore::SettingsStore() : SettingsStore(SettingsPath()) {}

SettingsStore::SettingsStore(const QString& path) : path_(path), read_(KeysOf(path)) {}

QVariant SettingsStore::Value(const QString& key) const
{
    const auto written = written_.constFind(key);
    return written != written_.cend() ? *written : read_.value(key);
}

void SettingsStore::Read(const QString& key, bool& value) const
{
    const QVariant stored = Value(key);
    if (stored.isValid()) value = stored.toBool();
}

void SettingsStore::Read(const QString& key, QString& value) const
{
    const QVariant stored = Value(key);
    if (stored.isValid()) value = stored.toString();
}

void SettingsStore::Read(const QString& key, QColor& value) const
{
    const QColor stored(Value(key).toString());
    if (stored.isValid()) value = stored;
}

void SettingsStore::Read(const QString& key, double& value) const
{
    const QVariant stored = Value(key);
    if (!stored.isValid()) return;
    bool ok = false;
    const double number = stored.toString().trimmed().toDouble(&ok);
    if (ok) value = number;
}

void SettingsStore::Write(const QString& key, bool value)
{
    written_.insert(key, value);
}

void SettingsStore::Write(const QString& key, const QString& value)
{
    written_.insert(key, value);
}

void SettingsStore::Write(const QString& key, const QColor& value)
{
    written_.insert(key, value.name(QColor::HexRgb));
}

QByteArray SettingsStore::FormattedText() const
{
    // The file's keys as they are now (another store may have committed
    // since this one read them), the written ones over them.
    QVariantMap keys = KeysOf(path_);
    for (auto it = written_.cbegin(); it != written_.cend(); ++it)
        keys.insert(it.key(), it.value());

    // QSettings formats the text into a temporary beside the file, made
    // owner-only first; its own writer's failures may pass unnoticed, so
    // the text is read back and must hold every key as it was set.
    const QFileInfo info(path_);
    const QString temporary = info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                              QStringLiteral(".format-") +
                              QString::number(QRandomGenerator::system()->generate64(), 36);
    const int created = durable::RunStep(durable::Step::Create, temporary, [&] {
        const fileio::UniqueFd fd(fileio::OpenFile(temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW));
        return fd.IsOpen() ? 0 : errno;
    });
    if (created) throw FileError("write", path_, created);
    const RemovedAtEnd removed(temporary);
    {
        QSettings writer(temporary, QSettings::IniFormat);
        for (auto it = keys.cbegin(); it != keys.cend(); ++it)
            writer.setValue(it.key(), it.value());
        writer.sync();
        if (writer.status() == QSettings::AccessError) throw FileError("write", path_, kNotWrittenReason);
    }
    QByteArray text;
    try {
        text = ReadWorkFile(temporary);
    } catch (const DeskError&) {
        throw FileError("write", path_, kNotWrittenReason);
    }
    if (!SameKeys(keys, KeysOf(temporary))) throw FileError("write", path_, kNotWrittenReason);
    return text;
}

void SettingsStore::Commit()
{
    durable::ReplaceFile(path_, FormattedText());
}

} // namespace desk
