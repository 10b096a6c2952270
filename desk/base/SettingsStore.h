// The settings file: ProgramDir() + "sealdesk.ini", ini format, one group
// per window ([TForm1], [TForm5]) and [Pauses]. Every settings model reads
// and writes through this one store. A key that is absent or unreadable
// leaves the value it is read into unchanged, so a fresh or partial file
// keeps the design values. The file is read when the store is made; what is
// written stays in the store until Commit.
#pragma once

#include <QColor>
#include <QString>
#include <QVariantMap>

namespace desk {

QString SettingsPath();

// Keys name their group: "TForm1/Memo1.Color", "Pauses/Scale".
class SettingsStore {
public:
    // Opens SettingsPath().
    SettingsStore();
    explicit SettingsStore(const QString& path);

    void Read(const QString& key, bool& value) const;
    void Read(const QString& key, QString& value) const;
    // Colours are stored as #rrggbb.
    void Read(const QString& key, QColor& value) const;
    // A number; leaves value unchanged when the text is not one.
    void Read(const QString& key, double& value) const;

    void Write(const QString& key, bool value);
    void Write(const QString& key, const QString& value);
    void Write(const QString& key, const QColor& value);

    // Puts the keys written on disk, with every other key the file holds
    // then (those of other versions too): the ini text, formatted by
    // QSettings and checked by reading it back, goes through
    // durable::ReplaceFile, so a failure or a crash never leaves half a file
    // and the old file stays whole. A new file gets mode 0600, an existing
    // one keeps its mode. Throws DeskError ("Unable to write file ...")
    // naming the file and the reason.
    void Commit();

    QString FileName() const { return path_; }

private:
    QVariant Value(const QString& key) const;
    // The ini text of the file's keys now with the written ones over them.
    QByteArray FormattedText() const;

    QString path_;
    QVariantMap read_;    // the file's keys when the store was made
    QVariantMap written_; // the keys written since
};

} // namespace desk
