// A program directory of its own for a test: a fresh temporary folder whose
// path has spaces and a non-ASCII letter, holding System/, made the program
// directory of the code under test, with the fixed pauses scaled to 0 and
// XDG_RUNTIME_DIR (where the instance lock goes) pointing to a folder
// beside it. The real sealtool of this build can be installed as the
// assembled program directory holds it, and identities and peers created
// through it. Everything the sandbox changed comes back when it ends, and
// the folder goes.
//
// A plain class for GoogleTest fixtures and QtTest tests alike: a step that
// fails throws std::runtime_error, which either framework reports as a
// failure of the test. Several may live at once (the last one made, or
// the last one Use()d, is the program directory); they end in the reverse
// order of their making.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace desktest {

class ProgramDirSandbox {
public:
    ProgramDirSandbox();
    ~ProgramDirSandbox();
    ProgramDirSandbox(const ProgramDirSandbox&) = delete;
    ProgramDirSandbox& operator=(const ProgramDirSandbox&) = delete;

    // The program directory, ending in "/".
    const QString& Dir() const { return dir_; }
    // The temporary folder that holds the program directory and the
    // runtime folder.
    QString Root() const { return root_.path(); }
    QString RuntimeDir() const;
    QString Path(const QString& relative) const { return dir_ + relative; }

    // Makes this the program directory again after another sandbox was made
    // or used.
    void Use() const;

    // Files written and read without the code under test. WriteFile creates
    // missing folders and replaces the file's content.
    void WriteFile(const QString& relative, const QByteArray& bytes) const;
    QByteArray ReadFile(const QString& relative) const;

    // sealtool (a link to the tool of this build), sealtool.exe -> sealtool,
    // and System/xlist.bat as shipped.
    void InstallTool() const;
    // These run the tool through their command files, with this the program
    // directory (they Use() it).
    void CreateIdentity(const QString& name);
    void AddPeer(const QString& name, const QString& publicKey);
    // The listed public key of a name.
    QString PublicKey(const QString& name);
    // The identity name of another program directory becomes a peer here,
    // under the same name.
    void TakePublicKey(ProgramDirSandbox& from, const QString& name);

    // Replaces sealtool.exe by a script that appends its arguments, one run
    // a line, to calls.log and then runs the real tool.
    void RecordToolCalls();
    QStringList ToolCalls() const;

private:
    QTemporaryDir root_;
    QString dir_;
    double oldPauseScale_ = 1.0;
    bool hadRuntimeDir_ = false;
    QByteArray oldRuntimeDir_;
};

} // namespace desktest
