// The main window's key strip (Panel4): the woven picture Image1 behind the
// five group boxes GroupBox1..5, each holding its key box MemoUserPeer1..5.
// The strip places the shown group boxes side by side, loads the key boxes
// from their files and stores them back, locks them, and follows the mouse
// presses in them: a left click in a locked key box reports the line that
// held the caret at the last press.
#pragma once

#include "flows/CloseSequence.h"
#include "settings/KeyBoxFiles.h"

#include <QWidget>
#include <array>

class QGroupBox;
class QLabel;

namespace desk {

class KeyBox;
struct MainSettings;

// The key box in which a mouse button last went down and the line (from 0)
// that held its caret then.
struct KeyBoxPress {
    KeyBox* box = nullptr;
    int line = -1;
};

// The close stores the key boxes through KeyBoxStore.
class KeyStrip : public QWidget, public KeyBoxStore {
    Q_OBJECT
public:
    static constexpr int kGroupBoxWidth = 185;
    static constexpr int kGroupBoxHeight = 104;

    // In the design state: design captions and visibility, locked.
    explicit KeyStrip(QWidget* parent = nullptr);

    // The strip's part of the stored values: the captions, which boxes are
    // shown and the read-only state asked of each box.
    void CollectSettings(MainSettings& settings) const;
    void ApplySettings(const MainSettings& settings);

    void SetGroupBoxCaption(int index, const QString& caption);
    // A hidden group box leaves no gap: the shown ones close up.
    void SetGroupBoxVisible(int index, bool visible);

    // Locked: default background, read-only, a click reports its line.
    // Unlocked: light 3D background, editable, clicks report nothing.
    void LockKeyBoxes(bool locked);
    bool KeyBoxClicksBound() const { return keyBoxClicksBound_; }

    // Fills each box from its file. A box whose file cannot be read is held
    // read-only, the reason as its tooltip, and WriteKeyBoxes leaves its
    // file alone. Throws DeskError naming the files that could not be read,
    // once the others are loaded.
    void LoadKeyBoxes();
    // Holds every box read-only, none loaded: the key directory steps at
    // start-up failed, so the files may not be there as they should.
    void HoldKeyBoxesUnloaded();
    // Writes each loaded box to its file. Throws DeskError.
    void WriteKeyBoxes() override;

    const KeyBoxPress& LastKeyBoxPress() const { return lastPress_; }

signals:
    // A left click in a locked key box: the line of the last pressed box
    // that held its caret at the press.
    void lineClicked(const QString& keyLine);

private:
    void Relayout();
    void MemoUserPeer1MouseDown(KeyBox* box, int line);
    void KeyBoxClicked();
    // The line of the last pressed key box that held its caret at the press.
    QString PressedKeyLine() const;

    QLabel* image1_ = nullptr;
    std::array<QGroupBox*, kKeyBoxCount> groupBoxes_{}; // GroupBox1..5
    std::array<KeyBox*, kKeyBoxCount> memoUserPeers_{}; // MemoUserPeer1..5
    KeyBoxPress lastPress_;
    bool keyBoxClicksBound_ = true;
    std::array<bool, kKeyBoxCount> keyBoxLoaded_{};
};

} // namespace desk
