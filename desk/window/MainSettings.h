// The main window's values kept in the settings file, group [TForm1], keys
// named after the window's properties ("GroupBox1.Caption", "Memo1.Color",
// ...). Colours are written as #rrggbb. A key that is absent or unreadable
// keeps the value it had, so a fresh or partial file leaves the design.
#pragma once

#include "window/KeyStripLayout.h"

#include <QColor>
#include <QString>
#include <array>

class QSettings;

namespace desk {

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
    void Load(QSettings& settings);
    // Writes group [TForm1]; call CommitSettings to put it on disk.
    void Save(QSettings& settings) const;
};

// Design caption of key box n (0-based): " User/Peer Keys I " to " ... V ".
QString DesignCaption(int index);

// Writes pending changes to disk (QSettings writes a temporary file and
// renames it). Throws DeskError naming the file and the reason on failure.
void CommitSettings(QSettings& settings);

} // namespace desk
