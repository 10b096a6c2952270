// Shared helpers of the tool tests: a scratch working directory, in-process
// runs with captured streams, runs of the real binary, and small file tools.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace testsupport {

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
std::string FromHex(const std::string& hex);
std::string DataFile(const std::string& name);
// Every entry of a directory, hidden ones too, sorted; empty if it cannot be read.
std::vector<std::string> DirectoryEntries(const std::string& dir);

// Parses "name = value" lines of a vector file (comments with #).
std::map<std::string, std::string> ReadVectors(const std::string& path);

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the tool in-process in the current directory with the given standard input.
RunResult RunTool(const std::vector<std::string>& args, const std::string& input = "");

// Runs the built sealtool binary in dir, standard input from a file holding input.
// childSetup, if given, runs in the child just before the exec (limits, signal
// dispositions); it must only make async-signal-safe calls.
RunResult RunBinary(const std::vector<std::string>& args, const std::string& input, const std::string& dir,
                    void (*childSetup)() = nullptr);

// The sealtool binary RunBinary runs: the build's, or a copy that another
// user can reach (the build's folder may be closed to them) while a test
// says so; empty restores the build's.
const char* ToolPath();
void UseToolCopy(const std::string& path);

// Gives each test a fresh working directory and returns to the old one after.
class ScratchDirTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string dir_;

private:
    std::string oldDir_;
};

// The seven-line usage text.
extern const std::string kUsage;

} // namespace testsupport
