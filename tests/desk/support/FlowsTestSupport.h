// Helpers of the core's tests: the program directory fixture, and small
// file tools that do not go through the code under test.
#pragma once

#include "ProgramDirTest.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <sys/types.h>

namespace flowstest {

using desktest::ProgramDirTest;

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);
// Permission bits of the file (st_mode & 07777).
mode_t ModeOf(const QString& path);

// Sets the umask for the life of the object and restores it after.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask);
    ~ScopedUmask();

private:
    mode_t old_;
};

} // namespace flowstest
