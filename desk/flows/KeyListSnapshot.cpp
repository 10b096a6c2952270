#include "flows/KeyListSnapshot.h"

#include "flows/ProgramDir.h"
#include "flows/Runner.h"
#include "flows/WorkFiles.h"

namespace desk {

namespace {

constexpr qsizetype kPublicKeyChars = 64;
constexpr qsizetype kIdentityKeyMaxChars = 100;
// "identity" and the two spaces that follow it in the listing.
constexpr qsizetype kIdentitySkip = 8 + 2;

} // namespace

QStringList TakeKeyListSnapshot()
{
    RunKeyList();
    return ReadLines(ProgramPath(QStringLiteral("ListKeys.txt")));
}

QString NameOfLine(const QString& line)
{
    const qsizetype space = line.indexOf(u' ');
    return space < 0 ? QString() : line.left(space);
}

bool IsIdentityLine(const QString& line)
{
    return line.contains(QStringLiteral("identity"), Qt::CaseSensitive);
}

bool IsPeerLine(const QString& line)
{
    return line.contains(QStringLiteral("peer"), Qt::CaseSensitive);
}

QString PublicKeyOfLine(const QStringList& snapshot, int index)
{
    if (snapshot.isEmpty() || index < 0 || index >= snapshot.size()) return QString();
    const qsizetype column = snapshot.first().indexOf(QStringLiteral("PUBLIC KEY"));
    if (column < 0) return QString();
    const QString& line = snapshot.at(index);
    if (line.size() < column + kPublicKeyChars) return QString();
    return line.mid(column, kPublicKeyChars);
}

QString IdentityPublicKeyOfLine(const QString& line)
{
    const qsizetype at = line.indexOf(QStringLiteral("identity"));
    if (at < 0) return QString();
    return line.mid(at + kIdentitySkip, kIdentityKeyMaxChars);
}

} // namespace desk
