// The parameters dialog's values kept in the settings file, group [TForm5]:
// the key-box titles, which key boxes are shown (box 1 always is), and
// whether an encrypted result is enclosed in marker lines.
#pragma once

#include "settings/KeyBoxFiles.h"

#include <QString>
#include <array>

namespace desk {

class SettingsStore;

struct ParamsSettings {
    std::array<QString, kKeyBoxCount> titles;
    // visible[0] is not stored: key box 1 is always shown.
    std::array<bool, kKeyBoxCount> visible{};
    bool encaseResult = false;

    // The dialog's design values.
    static ParamsSettings Design();

    // Reads group [TForm5] over the current values.
    void Load(const SettingsStore& store);
    // Writes group [TForm5]; the caller commits the store.
    void Save(SettingsStore& store) const;
};

} // namespace desk
