// The GoogleTest fixture of the core's tests that work in a program
// directory: each test is a ProgramDirSandbox of its own.
#pragma once

#include "ProgramDirSandbox.h"

#include <gtest/gtest.h>

namespace desktest {

class ProgramDirTest : public ::testing::Test, protected ProgramDirSandbox {};

} // namespace desktest
