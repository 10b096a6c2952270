// What the key list dialog does, without its widgets: the selected line,
// Copy Name, Copy Public Key and Delete Key over the rows of the listing.
// The dialog shows the lines, reports clicks and activations, puts copied
// text on the clipboard and removes a deleted line from its list.
#pragma once

#include "keys/KeyListing.h"

#include <QString>

#include <optional>

namespace desk {

class FlowUi;

class KeyListCommands {
public:
    explicit KeyListCommands(FlowUi& ui) : ui_(ui) {}

    // The listing, line 0 its heading. A line number past its rows (the
    // empty line the list shows below the last row) reads as an empty line.
    void SetListing(KeyListing listing);
    const KeyListing& Listing() const { return listing_; }

    // The dialog became the active window: no line selected.
    void Activate() { selected_ = kNoLine; }
    // A left click in the list: the number of the line holding the caret.
    void ClickLine(int line) { selected_ = line; }
    int SelectedLine() const { return selected_; }

    // The text for the clipboard (empty when the line has none), or nothing
    // when no line is selected or the heading is (the notice has been
    // shown). Afterwards no line is selected.
    std::optional<QString> CopyName();
    // The 64 characters at the heading's "PUBLIC KEY" column.
    std::optional<QString> CopyPublicKey();

    // Asks, deletes the selected line's key file and removes the line;
    // returns the number of the removed line, or nothing when nothing was
    // deleted. A line whose name is not a whole key name counts as no
    // selection. Throws DeskError naming the file when the deletion fails;
    // the line then stays while the key file does (a failed scrub removes
    // it all the same). Afterwards no line is selected.
    std::optional<int> DeleteKey();

    static constexpr int kNoLine = -1;

private:
    // Shows "Click on a line first!" unless a line below the heading is
    // selected.
    bool LineSelected();
    void RefuseSelection();

    FlowUi& ui_;
    KeyListing listing_;
    int selected_ = kNoLine;
};

} // namespace desk
