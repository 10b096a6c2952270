// The armour's two steps written out plainly, apart from the product's
// codec: sealed bytes to one line of base64 (Qt's encoder), then that line
// cut into lines of 64 characters, each followed by CR LF, the rest
// without. The tests hold the product's one-pass encoder against it and the
// benchmark measures it beside that encoder. Both stream in pieces.
#pragma once

#include <QString>

namespace desktest {

void EncodeBase64File(const QString& from, const QString& to);
void BreakBase64Lines(const QString& from, const QString& to);

} // namespace desktest
