// The fault harness's rows of the key archive: the key directory sealed at
// the close and unsealed at the start.
#include "FaultHarness.h"

#include "archive/KeyArchive.h"
#include "archive/KeyDirectorySeal.h"
#include "flows/KeyDirectorySteps.h"

#include <gtest/gtest.h>

namespace {

using namespace desk;
using namespace faultharness;

QString SealAtClose(HarnessUi& ui)
{
    KeyDirectorySteps steps(ui);
    return QStringLiteral("close %1").arg(int(steps.AtClose(true)));
}

QString UnsealAtStart(HarnessUi& ui)
{
    KeyDirectorySteps steps(ui);
    return QStringLiteral("start %1").arg(int(steps.AtStartUp(true)));
}

void SealNow(Context&)
{
    KeyArchive archive;
    ASSERT_TRUE(SealKeyDirectory(archive, Password()).isEmpty());
}

[[maybe_unused]] const bool kRegistered = AddCases({
    {"SealKeyDirectory",
     Kind::KeyDirectory,
     {},
     [](HarnessUi& ui, Context&) { return SealAtClose(ui); },
     CloseAndStart},
    {"UnsealKeyDirectory", Kind::KeyDirectory, SealNow,
     [](HarnessUi& ui, Context&) { return UnsealAtStart(ui); }, CloseAndStart},
});

} // namespace
