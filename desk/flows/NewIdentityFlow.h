// Generate of the new identity dialog, without its widgets: checks the
// typed name, refuses a name the listing holds already (any letter case,
// the heading's "NAME" included), runs System/xcreate.bat and reads the new
// public key back from a second listing. The dialog hands in its two fields
// and shows them again afterwards.
#pragma once

#include "flows/FlowTexts.h"

#include <QString>

namespace desk {

class FlowUi;

struct NewIdentityFields {
    QString name = kDefaultIdentityName;
    QString publicKey;
};

class NewIdentityFlow {
public:
    explicit NewIdentityFlow(FlowUi& ui) : ui_(ui) {}

    // The name is trimmed (an empty one becomes kDefaultIdentityName); a name outside the
    // key-name rule ends silently. After the refusal box the fields are
    // fresh again, as on every activation of the dialog. Success shows only
    // as the key in publicKey: that of the listed identity row of the name;
    // without that row after the run a notice says it was not created.
    // Throws DeskError when the listing cannot be read or the command file
    // cannot be written (then nothing runs).
    void Generate(NewIdentityFields& fields);

private:
    FlowUi& ui_;
};

} // namespace desk
