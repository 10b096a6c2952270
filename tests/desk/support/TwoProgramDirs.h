// Two program directories, A and B, each holding the real sealtool of this
// build as the assembled program directory does, whose users exchange
// public keys: the flows are run in one and their output taken to the
// other. A ScriptedFlowUi answers the flows.
#pragma once

#include "ProgramDirSandbox.h"
#include "ScriptedFlowUi.h"

#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace flowstest {

using desktest::ProgramDirSandbox;

class TwoProgramDirs : public ::testing::Test {
protected:
    // The program directories made by the test go first, newest first.
    ~TwoProgramDirs() override;
    void SetUp() override;

    // A further program directory with the tool installed; it lives as long
    // as the test.
    ProgramDirSandbox& MakeProgramDir();

    // Runs the encrypt flow in dir for the key line with answers "Yes"; the
    // work area then holds the armour (encased when asked).
    QString Encrypt(ProgramDirSandbox& dir, const QString& keyLine, const QString& message,
                    bool encase = false);

    ProgramDirSandbox a_; // identity alice, peer bob
    ProgramDirSandbox b_; // identity bob, peer alice
    std::vector<std::unique_ptr<ProgramDirSandbox>> more_;
    desktest::ScriptedFlowUi ui_;
};

} // namespace flowstest
