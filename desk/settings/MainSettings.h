// The main window's values kept in the settings file, group [TForm1], keys
// named after the window's properties ("GroupBox1.Caption", "Memo1.Color",
// ...). A key that is absent or unreadable keeps the value it had, so a
// fresh or partial file leaves the design.
#pragma once

#include "settings/KeyBoxFiles.h"

#include <QColor>
#include <QString>
#include <array>

namespace desk {

class SettingsStore;

// The work area's design background.
inline const QColor kWorkAreaColor{0xFF, 0xFF, 0xCE};

struct MainSettings {
    std::array<QString, kKeyBoxCount> captions;
    std::array<bool, kKeyBoxCount> visible{};
    bool marginDown = true;
    QColor memoColor;
    bool wordWrap = true;
    std::array<bool, kKeyBoxCount> readOnly{};
    bool encryptKeys = false;

    // The window's design values.
    static MainSettings Design();

    // Reads group [TForm1] over the current values.
    void Load(const SettingsStore& store);
    // Writes group [TForm1]; the caller commits the store.
    void Save(SettingsStore& store) const;
};

// Design caption of key box n (0-based): " User/Peer Keys I " to " ... V ".
QString DesignCaption(int index);

} // namespace desk
