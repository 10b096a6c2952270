// Helpers of the key archive tests: a program directory with a key
// directory, key files written and read
// without the code under test, an independent reading of archive.asc
// (Botan's Twofish and SHA-256) and of the ZIP (python3's zipfile), and a
// way to run a piece of a test as an ordinary user when the suite runs as
// root (where mode 0400 does not stop a write).
#pragma once

#include "TestFiles.h"

#include "base/SecretBytes.h"

#include "ProgramDirTest.h"

#include <QByteArray>
#include <QJsonArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <sys/types.h>

namespace archivetest {

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes, mode_t mode = 0600);
using desktest::ModeOf;           // permission bits, links not followed
bool Exists(const QString& path); // any kind of entry, links not followed
// The names in a folder, hidden ones included, sorted.
inline QStringList Names(const QString& dir)
{
    return desktest::EntriesOf(dir);
}
// Deterministic bytes of a given length from a seed.
QByteArray Pattern(int seed, int length);
// A password as the prompt hands it over.
desk::SecretBytes Secret(const QByteArray& utf8);
QStringList Sorted(QStringList names);

// Independent reading and writing of archive.asc: SHA-256 and Twofish from
// Botan, CBC and its partial-block rule written out here.
QByteArray OracleEncrypt(const QByteArray& password, const QByteArray& zip);
// The ZIP inside, or nothing when the verification block does not hold D
// followed by 32 bytes of the fill byte.
bool OracleDecrypt(const QByteArray& password, const QByteArray& asc, QByteArray& zip);

// python3's zipfile, driven by zip_oracle.py.
struct ZipEntry {
    QString name;
    QByteArray data;
    int method = 0;  // 0 stored, 8 deflated
    int system = 3;  // 3 Unix, 0 DOS/Windows
    int mode = -1;   // Unix mode of the entry (-1: none recorded)
    qint64 time = 0; // entry time, seconds since the epoch (local time)
};
// Reads every entry (checking each CRC). Fails the test on a read error.
QList<ZipEntry> PythonReadZip(const QByteArray& zip);
// Writes the entries in order (method and system as given).
QByteArray PythonWriteZip(const QList<ZipEntry>& entries);

// Runs body as the user "nobody" in a child process when the test runs as
// root (owner of dir made nobody first), else directly. Failures inside the
// child are reported by its exit status.
void RunAsOrdinaryUser(const QString& dir, const std::function<void()>& body);

// A program directory with an empty .UserKeys/ (mode 0700).
class KeyDirTest : public desktest::ProgramDirTest {
protected:
    void SetUp() override;

    QString KeyPath(const QString& name) const { return keyDir_ + name; }
    // A set of key files like sealtool's (0400) and key box files (0600).
    // Returns name -> content.
    QMap<QString, QByteArray> WriteKeySet(int count = 4);
    // Every key of the set is in the key directory, byte for byte.
    void ExpectKeys(const QMap<QString, QByteArray>& keys) const;

    QString keyDir_; // Dir() + ".UserKeys/"
};

} // namespace archivetest
