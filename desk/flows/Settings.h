// The settings file: ProgramDir() + "sealdesk.ini", ini format, one group
// per window ([TForm1], [TForm5], [Pauses]). Written whole to a temporary
// file and renamed over the old one, so a crash never leaves half a file.
#pragma once

#include <QSettings>
#include <QString>
#include <memory>

namespace desk {

QString SettingsPath();
// A QSettings on SettingsPath() (IniFormat). Saving through it is atomic
// since QSettings writes a temporary file and renames it.
std::unique_ptr<QSettings> OpenSettings();

} // namespace desk
