// A line of a key box: an own identity's name, "/", a peer's name, with any
// blanks around them ("alice / bob").
#pragma once

#include <QString>

namespace desk {

struct KeyLineNames {
    QString identity;
    QString peer;
};

// Split at the first "/": the identity is what comes before it, the peer at
// most 100 characters after it, both trimmed. A line without "/" has no
// identity; its first 100 characters, trimmed, are the peer. Trimmed means
// TrimValue (CommandLines.h): codes below 33 removed at both ends.
KeyLineNames SplitKeyLine(const QString& line);

} // namespace desk
