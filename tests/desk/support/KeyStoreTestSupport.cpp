/*
 * Builds the key dialogs' fixture on the program directory fixture: set-up installs the tool, the
 * listing comes from a snapshot, and the file lookups go straight to .UserKeys.
 */
#include "KeyStoreTestSupport.h"

#include "keys/KeyListSnapshot.h"

#include <QDir>
#include <QFileInfo>

namespace flowstest {

QString HexKey(int seed)
{
    QString key;
    const QString digits = QStringLiteral("0123456789abcdefABCDEF");
    // Seed 0 starts at digit 0 and steps by 3 modulo 22, giving 0369cfCF2 and so on.
    for (int i = 0; i < 64; ++i)
        key += digits.at((seed * 7 + i * (seed + 3)) % digits.size());
    return key;
}

void KeyStoreTest::SetUp()
{
    ProgramDirTest::SetUp();
    InstallTool();
}

desk::KeyListing KeyStoreTest::Listing()
{
    return desk::TakeKeyListSnapshot();
}

int KeyStoreTest::RowOf(const desk::KeyListing& listing, const QString& name)
{
    for (int i = 1; i < listing.Size(); ++i)
        if (listing.At(i).name == name) return i;
    return -1;
}

bool KeyStoreTest::KeyFileExists(const QString& name) const
{
    // A link counts as present too.
    return QFileInfo(Path(".UserKeys/") + name).exists() || QFileInfo(Path(".UserKeys/") + name).isSymLink();
}

QStringList KeyStoreTest::StoreEntries() const
{
    QStringList entries =
        QDir(Path(".UserKeys"))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.sort();
    return entries;
}

} // namespace flowstest
