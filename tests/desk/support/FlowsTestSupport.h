// Helpers of the core's tests: the program directory fixture, and small
// file tools that do not go through the code under test.
#pragma once

#include "ProgramDirTest.h"
#include "TestFiles.h"

#include "base/DurableFiles.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/types.h>

namespace flowstest {

using desktest::ProgramDirTest;

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);
using desktest::ModeOf;

// For the life of the object, the file layer's step fails with error on
// every path that contains part (a temporary's name holds the name of the
// file it replaces), or only the first times such steps; other steps and
// paths go through.
class ScopedFault {
public:
    ScopedFault(desk::durable::Step step, const QString& part, int error = ENOSPC, int times = -1);
    ~ScopedFault();
    ScopedFault(const ScopedFault&) = delete;
    ScopedFault& operator=(const ScopedFault&) = delete;
    // How often the step failed.
    int Hits() const { return hits_; }

private:
    int hits_ = 0;
};

using desktest::EntriesOf;

// Files, folders and links of a tree copied as they are (modes kept),
// without the code under test.
void CopyTree(const QString& from, const QString& to);

// Runs fn in a child process (a fork: the child's objects and files are
// those of the test) and returns the bytes fn returned there; the child's
// status must be a plain exit 0.
QByteArray InChild(const std::function<QByteArray()>& fn);

// Sets the umask for the life of the object and restores it after.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask);
    ~ScopedUmask();

private:
    mode_t old_;
};

} // namespace flowstest
