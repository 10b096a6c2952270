// Import of the add peer dialog, without its widgets: the checks in their
// order with a refusal box each (the fields filled, the key's length, the
// name's and the key's characters, the name and the key not listed yet), System/xaddpeer.bat, and a second
// listing that confirms the import. The dialog hands in its two fields and shows them again afterwards; they
// keep their text except after a confirmed import.
#pragma once

#include <QString>

namespace desk {

class FlowUi;

struct AddPeerFields {
    QString name;
    QString key;
};

class AddPeerFlow {
public:
    explicit AddPeerFlow(FlowUi& ui) : ui_(ui) {}

    // "C*Key added!" and empty fields only when the listing afterwards has a
    // row of that name with that key; otherwise a notice that the key was
    // not added. Throws DeskError when the listing cannot be read or the
    // command file cannot be written (then nothing runs).
    void Import(AddPeerFields& fields);

private:
    void Refuse(const QString& text);

    FlowUi& ui_;
};

} // namespace desk
