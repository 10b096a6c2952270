// The Help button's flow: the launcher gets the help page's path; a
// launcher that ends with a non-zero status (no viewer, or the viewer did
// not start) leads to a notice with the page's path; one that cannot be
// started at all is an error.
#include "flows/HelpPage.h"
#include "base/DeskError.h"
#include "base/ProgramFiles.h"

#include "FlowsTestSupport.h"
#include "ScriptedFlowUi.h"

#include <QFile>

namespace {

using namespace flowstest;
using desktest::ScriptedFlowUi;

class HelpPageTest : public ProgramDirTest {
protected:
    void WriteLauncher(const QByteArray& body)
    {
        const QString launcher = Path(desk::programfile::kHelpLauncher);
        WriteBytes(launcher, "#!/bin/sh\nprintf '%s' \"$1\" >launched.txt\n" + body);
        QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

TEST_F(HelpPageTest, LauncherGetsThePageAndSaysNothingWhenItWorks)
{
    WriteLauncher("exit 0\n");
    ScriptedFlowUi ui;
    desk::OpenHelpPage(ui);
    EXPECT_EQ(ReadBytes(Path("launched.txt")), QFile::encodeName(Path("Help/Help.html")));
    EXPECT_TRUE(ui.log.isEmpty());
}

TEST_F(HelpPageTest, LauncherThatFailsLeadsToTheNoticeWithThePath)
{
    for (const QByteArray status : {"3", "4", "127"}) {
        WriteLauncher("exit " + status + "\n");
        ScriptedFlowUi ui;
        desk::OpenHelpPage(ui);
        EXPECT_EQ(ui.log, QStringList{"notice:" + desk::HelpNotOpenedText(Path("Help/Help.html"))})
            << status.data();
    }
    EXPECT_TRUE(desk::HelpNotOpenedText(QStringLiteral("/p/Help/Help.html")).startsWith(QLatin1String("C*")));
    EXPECT_TRUE(desk::HelpNotOpenedText(QStringLiteral("/p/Help/Help.html"))
                    .endsWith(QLatin1String("\r/p/Help/Help.html")));
}

TEST_F(HelpPageTest, LauncherThatCannotStartIsAnError)
{
    // No Quiet.exe in the program directory, none on PATH.
    ScriptedFlowUi ui;
    EXPECT_THROW(desk::OpenHelpPage(ui), desk::DeskError);
    EXPECT_TRUE(ui.log.isEmpty());
}

} // namespace
