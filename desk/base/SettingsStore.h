// The settings file: ProgramDir() + "sealdesk.ini", ini format, one group
// per window ([TForm1], [TForm5]) and [Pauses]. Every settings model reads
// and writes through this one store. A key that is absent or unreadable
// leaves the value it is read into unchanged, so a fresh or partial file
// keeps the design values.
#pragma once

#include <QColor>
#include <QSettings>
#include <QString>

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

    // Puts pending changes on disk: a temporary file renamed over the old
    // one, so a crash never leaves half a file. A new file gets mode 0600,
    // an existing one keeps its mode. Throws DeskError ("Unable to write
    // file ...") naming the file and the reason.
    void Commit();

    QString FileName() const { return settings_.fileName(); }

private:
    QSettings settings_;
};

} // namespace desk
