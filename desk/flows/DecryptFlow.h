// Decrypting from the window (the Decrypt button): the armour in the work
// area, or in file mode a file the user picks, is decoded and opened by
// sealtool with every pair of an own identity and a peer of the key list in
// turn until one opens it; the message goes into the work area or to a file
// under a line naming the pair, and its work file is scrubbed.
#pragma once

#include "armour/ArmourFiles.h"
#include "flows/WrittenWorkFiles.h"
#include "keys/KeyListing.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace desk {

class FlowUi;
class StatusPanel;

// Identity and peer names of one key list snapshot, in listing order: rows
// whose KIND field is "identity" / "peer" (KeyListing.h), names that pass
// the key-name rule.
struct DecryptTables {
    QStringList identities;
    QStringList peers;
};
DecryptTables DecryptTablesOf(const KeyListing& snapshot);

class DecryptFlow {
public:
    explicit DecryptFlow(FlowUi& ui) : ui_(ui) {}

    // Throws DeskError when a work file or the command file cannot be read
    // or written or the tool cannot be started (the status panel is hidden
    // first, file mode switched off, and the work files of the run, an opened message included, are
    // scrubbed from disk; the scrub's own failures follow the error). A
    // command file that cannot be written stops the flow before it runs.
    void Run();

private:
    void Steps(StatusPanel& status);
    // The armour: in file mode a file the user picks, copied onto
    // MessageIn.txt (one of more than one piece is decoded as it is
    // copied); otherwise the work area's lines less the marker lines
    // (the work area read once). False when the flow ended there.
    bool TakeArmour(bool fileMode, StatusPanel& status);
    void DecodeInput(StatusPanel& status);
    // Tries the pairs in order; true when one left an opened message.
    bool OpenWithSomePair(StatusPanel& status);
    // The opened message to the work area, or in file mode to a file the
    // user picks or the work area. Returns what the work area shows below
    // the note of the keys; nothing when the save dialog was cancelled.
    std::optional<QString> OutputMessage(bool fileMode, StatusPanel& status);
    void ScrubMessage();

    FlowUi& ui_;
    QString keysLine_;
    // In file mode, the file picked to open: its name is offered for the
    // result.
    QString chosenFile_;
    bool opened_ = false;
    bool partly_ = false;
    WrittenWorkFiles written_;
    // In file mode, a large armour's decoding while it is copied in.
    std::unique_ptr<ArmourDecoder> decoding_;
};

} // namespace desk
