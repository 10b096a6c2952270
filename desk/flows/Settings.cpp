/*
 * Builds a new QSettings object on the ini file in the program directory for each call.
 */
#include "flows/Settings.h"

#include "flows/ProgramDir.h"

namespace desk {

QString SettingsPath()
{
    return ProgramPath(QStringLiteral("sealdesk.ini"));
}

std::unique_ptr<QSettings> OpenSettings()
{
    return std::make_unique<QSettings>(SettingsPath(), QSettings::IniFormat);
}

} // namespace desk
