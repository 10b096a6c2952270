// The fault harness: every operation of the front end against a file layer
// that fails at one of its write steps, for each step in turn, and against
// real write errors. The runner (FaultHarness.cpp) holds the starting
// state, the checks and the three kinds of rows; each area's tests hold
// their operations beside them (tests/desk/flows, keys, archive:
// FaultHarnessRows.cpp) and hand them in with AddCases. What every row
// must keep is said at the top of FaultHarness.cpp.
#pragma once

#include "base/FlowUi.h"
#include "base/SecretBytes.h"

#include "ProgramDirSandbox.h"
#include "ScriptedFlowUi.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>
#include <sys/types.h>
#include <vector>

namespace faultharness {

using Answer = desk::FlowUi::Answer;

// ---- the starting state --------------------------------------------------------

inline const QString kUserFolder = QStringLiteral("User Files/");
inline const QString kLetter = kUserFolder + QStringLiteral("letter.txt");       // a file to encrypt
inline const QString kArmourFile = kUserFolder + QStringLiteral("from bob.asc"); // a file to decrypt
inline const QString kExistingOut =
    kUserFolder + QStringLiteral("existing out.txt");                       // an output there already
inline const QString kNewOut = kUserFolder + QStringLiteral("new out.txt"); // an output not yet there
inline const QByteArray kExistingOutBytes = "the user's earlier file, kept whole\r\n";
inline constexpr mode_t kExistingOutMode = 0640;
inline const QString kPlainMessage = QStringLiteral("hello alice,\nmeet me at noon");
inline const QByteArray kPassword = "close pw";
// The name the stale command files use: nothing of it may ever run.
inline const QString kStaleName = QStringLiteral("mallory");

inline desk::SecretBytes Password()
{
    return desk::SecretBytes::FromUtf8(kPassword.constData(), static_cast<std::size_t>(kPassword.size()));
}

// ---- the UI: answers by the question, files by their role -------------------------

class HarnessUi : public desktest::AnsweringFlowUi {
public:
    HarnessUi() { password = QString::fromUtf8(kPassword); }
};

// ---- the cases

// What one operation needs of the test: its program directory, the armour a
// peer sent, a key to add.
struct Context {
    desktest::ProgramDirSandbox& dir;
    QString armour;
    QString newPeerKey;
};

enum class Kind {
    Flow,        // a flow of the window: panel and file mode checked
    KeyDirectory // the key directory's sealing and unsealing: the next start must find every key
};

struct Case {
    const char* name;
    Kind kind;
    // Brings the fresh program directory from the common start to the
    // operation's own (before the fault hook is set).
    std::function<void(Context&)> prepare;
    // Sets up the UI, runs the operation and returns what it came to beyond
    // the texts shown (which a fault absorbed must leave as they are).
    std::function<QString(HarnessUi&, Context&)> run;
    // The next operation after the run; checks that it works.
    std::function<void(Context&)> next;
};

// Test names and traces show the operation's name.
inline void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

// Hands an area's operations to the runner (before main runs); true.
bool AddCases(const std::vector<Case>& cases);

// The plain message encrypted for bob in the work area (a row of its own,
// and the next operation of most).
QString EncryptText(HarnessUi& ui, Context& c);

// ---- the next operations, shared by the areas' rows

// The most common operation: it needs the listing, the key files, the work
// files and the seal command.
void NextEncrypt(Context& c);
// The same operation once more must end as without a fault.
void Again(Context& c, const std::function<QString(HarnessUi&, Context&)>& run, const QStringList& shown);
// A close and the next start: the keys sealed, then all back.
void CloseAndStart(Context& c);

} // namespace faultharness
