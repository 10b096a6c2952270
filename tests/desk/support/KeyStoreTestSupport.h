// Fixture of the key dialogs' tests: a program directory with the real
// sealtool and its listing command, a scripted UI, and small lookups that
// read the store without the code under test.
#pragma once

#include "FlowsTestSupport.h"
#include "ScriptedFlowUi.h"
#include "keys/KeyListing.h"

#include <QString>
#include <QStringList>

namespace flowstest {

// 64 hexadecimal digits, different for each seed, mixed letter case.
QString HexKey(int seed);

class KeyStoreTest : public ProgramDirTest {
protected:
    void SetUp() override;

    // The current listing, taken the way the dialogs take it.
    desk::KeyListing Listing();
    // Line number of the row of that name (exact), -1 when not listed.
    static int RowOf(const desk::KeyListing& listing, const QString& name);
    bool KeyFileExists(const QString& name) const;
    // Names of the files in .UserKeys, sorted.
    QStringList StoreEntries() const;

    desktest::ScriptedFlowUi ui_;
};

} // namespace flowstest
