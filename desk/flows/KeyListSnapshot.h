// The key list snapshot: System/xlist.bat is run, then ListKeys.txt is read
// as lines. Line 0 is the listing's heading. The lookups read the listing's
// fixed layout.
#pragma once

#include <QString>
#include <QStringList>

namespace desk {

// RunKeyList, then the lines of ProgramDir() + "ListKeys.txt". Throws
// DeskError when the file cannot be read.
QStringList TakeKeyListSnapshot();

// Text before the first space; empty when the line has none.
QString NameOfLine(const QString& line);
// The line contains "identity" / "peer" anywhere (case-sensitive).
bool IsIdentityLine(const QString& line);
bool IsPeerLine(const QString& line);
// The 64 characters from where line 0 holds "PUBLIC KEY" (empty when line 0
// has no such heading or the line is shorter).
QString PublicKeyOfLine(const QStringList& snapshot, int index);
// At most 100 characters after the first "identity" and two spaces.
QString IdentityPublicKeyOfLine(const QString& line);

} // namespace desk
