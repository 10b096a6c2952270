#include "TestSupport.h"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "App.h"

#ifdef SEALTOOL_PATH
#define SEALTOOL_PATH_OR_EMPTY SEALTOOL_PATH
#else
// Keeps this file compiling in builds that define no binary path; only RunBinary uses the value.
#define SEALTOOL_PATH_OR_EMPTY ""
#endif

namespace testsupport {

const std::string kUsage = "box help\n"
                           "box new-identity [-name NAME]\n"
                           "box add-peer -name NAME -key PUBLICKEY\n"
                           "box list [NAME ...]\n"
                           "box seal [-from IDENTITY] -to PEER <MESSAGE >SEALED\n"
                           "box open -from PEER [-to IDENTITY] <SEALED >MESSAGE\n"
                           "\n";

std::string ReadFile(const std::string& path)
{
    // A file that cannot be opened gives an empty string, not an error, so a missing file and an
    // empty one look alike to the caller.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string FromHex(const std::string& hex)
{
    std::string out;
    // Takes two digits a byte: "0aff" gives the bytes 10 and 255. A last digit without a partner
    // is dropped, so "abc" gives one byte, 171.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return out;
}

std::string DataFile(const std::string& name)
{
    return std::string(TOOL_TEST_DATA) + "/" + name;
}

std::vector<std::string> DirectoryEntries(const std::string& dir)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::string> ReadVectors(const std::string& path)
{
    std::map<std::string, std::string> values;
    std::istringstream in(ReadFile(path));
    std::string line;
    // Splits at the first " = " only: "a = b = c" stores "b = c" under "a". Lines without the
    // separator are skipped, and a repeated name keeps its last value.
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t eq = line.find(" = ");
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 3);
    }
    return values;
}

namespace {

// The descriptor comes back positioned at the start, and the caller must close it, directly or
// through Drain.
int MemFile(const std::string& content)
{
    const int fd = ::memfd_create("test", MFD_CLOEXEC);
    if (!content.empty()) {
        EXPECT_EQ(::write(fd, content.data(), content.size()), ssize_t(content.size()));
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

// Rewinds first, since the run's writes have left the offset at the end. It also closes fd, so
// each descriptor can be drained only once.
std::string Drain(int fd)
{
    ::lseek(fd, 0, SEEK_SET);
    std::string out;
    char buf[65536];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        out.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return out;
}

} // namespace

RunResult RunTool(const std::vector<std::string>& args, const std::string& input)
{
    // The program name takes the first place, as in the argument list of a real start.
    std::vector<std::string> argv{"sealtool"};
    argv.insert(argv.end(), args.begin(), args.end());
    const int in = MemFile(input), out = MemFile(""), err = MemFile("");
    RunResult r;
    r.status = sealtool::Run(argv, sealtool::Io{in, out, err});
    ::close(in);
    r.out = Drain(out);
    r.err = Drain(err);
    return r;
}

RunResult RunBinary(const std::vector<std::string>& args, const std::string& input, const std::string& dir,
                    void (*childSetup)())
{
    const int in = MemFile(input), out = MemFile(""), err = MemFile("");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in, 0), ::dup2(out, 1), ::dup2(err, 2);
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        if (childSetup != nullptr) childSetup();
        std::vector<char*> argv{const_cast<char*>(ToolPath())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int wstatus = 0;
    ::waitpid(pid, &wstatus, 0);
    RunResult r;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    ::close(in);
    r.out = Drain(out);
    r.err = Drain(err);
    return r;
}

namespace {
std::string gToolCopy;
}

const char* ToolPath()
{
    return gToolCopy.empty() ? SEALTOOL_PATH_OR_EMPTY : gToolCopy.c_str();
}

void UseToolCopy(const std::string& path)
{
    gToolCopy = path;
}

void ScratchDirTest::SetUp()
{
    oldDir_ = std::filesystem::current_path();
    // mkdtemp replaces the X's in place, so it needs a modifiable string of its own.
    std::string tmpl = (std::filesystem::temp_directory_path() / "sealtool-test-XXXXXX").string();
    dir_ = ::mkdtemp(tmpl.data());
    std::filesystem::current_path(dir_);
}

void ScratchDirTest::TearDown()
{
    UseToolCopy({});
    std::filesystem::current_path(oldDir_);
    // Key files are read-only; the directory is ours to remove.
    std::error_code ec;
    for (auto& entry : std::filesystem::recursive_directory_iterator(dir_, ec)) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(dir_, ec);
}

} // namespace testsupport
