// Two program directories, A and B, each holding the real sealtool of this
// build as the assembled program directory does, whose users exchange
// public keys: the flows are run in one and their output taken to the
// other. Pauses are scaled to 0; a ScriptedFlowUi answers the flows.
#pragma once

#include "ScriptedFlowUi.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace flowstest {

class TwoProgramDirs : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes dir the program directory of the flows from now on.
    static void Use(const QString& dir);
    // A new program directory (name with spaces) with the tool installed.
    QString MakeProgramDir(const QString& name);
    static void CreateIdentity(const QString& dir, const QString& name);
    static void AddPeer(const QString& dir, const QString& name, const QString& publicKey);
    static QString PublicKey(const QString& dir, const QString& name);
    // The identity of "from" becomes a peer in "to", under the same name.
    static void GivePublicKey(const QString& from, const QString& name, const QString& to);
    // Replaces sealtool.exe by a script that appends its arguments to
    // calls.log and then runs the real tool.
    static void RecordToolCalls(const QString& dir);
    static QStringList ToolCalls(const QString& dir);

    // Runs the encrypt flow in dir for the key line with answers "Yes"; the
    // work area then holds the armour (encased when asked).
    QString Encrypt(const QString& dir, const QString& keyLine, const QString& message, bool encase = false);

    QTemporaryDir tmp_;
    QString a_; // identity alice, peer bob
    QString b_; // identity bob, peer alice
    desktest::ScriptedFlowUi ui_;
};

} // namespace flowstest
