// The layout of the key listing ("sealtool list"), shared with the front
// end, which reads the listing back into rows. A heading, then one row a
// key file, each a line of three fields set off by two spaces: the name
// padded to the widest name listed (the heading's "NAME" at least), the
// kind padded to the longest kind, the public key as hexadecimal digits
// (as many spaces for a file that holds none). A width counts characters:
// a UTF-8 sequence takes one column. Nothing but constants: the front end
// sees this header alone of the tool's sources, besides StreamFormat.h.
#pragma once

#include <cstddef>

namespace sealtool::listing {

// The heading's words, each at the start of its field.
inline constexpr char kNameHeading[] = "NAME";
inline constexpr char kKindHeading[] = "KIND";
inline constexpr char kKeyHeading[] = "PUBLIC KEY";

// Between two fields.
inline constexpr char kFieldGap[] = "  ";
inline constexpr std::size_t kFieldGapWidth = sizeof kFieldGap - 1;

// The kinds: a secret key (an own identity), a public key alone (a peer),
// neither.
inline constexpr char kIdentityKind[] = "identity";
inline constexpr char kPeerKind[] = "peer";
inline constexpr char kNoKeyKind[] = "none";
// The KIND field's width, that of its longest kind.
inline constexpr std::size_t kKindWidth = sizeof kIdentityKind - 1;
// The PUBLIC KEY field's width: 32 bytes in hexadecimal.
inline constexpr std::size_t kKeyWidth = 64;
// The NAME field is at least as wide as its heading.
inline constexpr std::size_t kMinNameWidth = sizeof kNameHeading - 1;

} // namespace sealtool::listing
