// new-identity and add-peer as real processes whose key file write fails:
// the run fails as before, and no key file and no temporary stay behind, so
// the name is still free once there is room again. One fault for every user
// (a file size limit: EFBIG), one for root (a full tmpfs: ENOSPC). And the
// same commands where the file system refuses hard links, as FAT does.
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <ostream>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <tuple>
#include <unistd.h>

#include "SkipUnlessCi.h"
#include "TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

struct KeyCommand {
    const char* label;
    std::vector<std::string> args;
    std::string name;
    size_t fileSize;
};

const KeyCommand kKeyCommands[] = {
    {"NewIdentity", {"new-identity", "-name", "b"}, "b", 317},
    {"AddPeer",
     {"add-peer", "-name", "p", "-key", "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f"},
     "p",
     105},
};

enum class Fault { FileSizeLimit, FullDisk };

void PrintTo(Fault fault, std::ostream* os)
{
    *os << (fault == Fault::FileSizeLimit ? "FileSizeLimit" : "FullDisk");
}

const std::string kHeading = "NAME  KIND      PUBLIC KEY" + std::string(54, ' ') + "\n";

// Runs in the forked child before the exec: writes past 100 bytes fail with
// EFBIG instead of killing the process. Key files are longer than that; the
// error line is shorter.
void LimitFileSize()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 100;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, nullptr);
}

class KeyFileFaults : public ScratchDirTest, public ::testing::WithParamInterface<std::tuple<int, Fault>> {
protected:
    const KeyCommand& Command() const { return kKeyCommands[std::get<0>(GetParam())]; }
    Fault Kind() const { return std::get<1>(GetParam()); }

    void SetUp() override
    {
        ScratchDirTest::SetUp();
        work_ = dir_;
        if (Kind() != Fault::FullDisk) return;
        work_ = dir_ + "/disk";
        fs::create_directory(work_);
        if (::mount("tmpfs", work_.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
            SKIP_UNLESS_CI("a full disk needs a tmpfs, and mounting one was refused ("
                           << std::strerror(errno) << "); this row runs as root");
        }
        mounted_ = true;
        FillDisk();
    }

    void TearDown() override
    {
        if (mounted_) ::umount2(work_.c_str(), MNT_DETACH);
        ScratchDirTest::TearDown();
    }

    // Writes a filler file until the tmpfs refuses more.
    void FillDisk()
    {
        const int fd = ::open((work_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        const std::string block(4096, 'x');
        int err = 0;
        while (err == 0) {
            if (::write(fd, block.data(), block.size()) < 0) err = errno;
        }
        ::close(fd);
        ASSERT_EQ(err, ENOSPC) << std::strerror(err);
    }

    RunResult RunFaulty() const
    {
        return RunBinary(Command().args, "", work_, Kind() == Fault::FileSizeLimit ? LimitFileSize : nullptr);
    }

    int ExpectedError() const { return Kind() == Fault::FileSizeLimit ? EFBIG : ENOSPC; }

    void FreeSpace()
    {
        if (Kind() == Fault::FullDisk) fs::remove(work_ + "/filler");
    }

    std::string work_;
    bool mounted_ = false;
};

TEST_P(KeyFileFaults, FailedWriteLeavesTheNameFree)
{
    const KeyCommand& command = Command();
    const std::string keys = work_ + "/.UserKeys";

    RunResult r = RunFaulty();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: write .UserKeys/" + command.name + ": " + std::strerror(ExpectedError()) + "\n");
    // Neither the key file nor a temporary.
    EXPECT_EQ(DirectoryEntries(keys), std::vector<std::string>{});
    r = RunBinary({"list"}, "", work_);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kHeading);

    FreeSpace();
    r = RunBinary(command.args, "", work_);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(DirectoryEntries(keys), std::vector<std::string>{command.name});
    struct stat st {};
    ASSERT_EQ(::stat((keys + "/" + command.name).c_str(), &st), 0);
    EXPECT_EQ(static_cast<size_t>(st.st_size), command.fileSize);
    EXPECT_EQ(st.st_mode & 07777, 0400u);
    r = RunBinary({"list"}, "", work_);
    EXPECT_EQ(r.out.substr(0, kHeading.size() + command.name.size() + 1), kHeading + command.name + " ");
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int, Fault>>& info)
{
    return kKeyCommands[std::get<0>(info.param)].label + ::testing::PrintToString(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(CommandsAndFaults, KeyFileFaults,
                         ::testing::Combine(::testing::Values(0, 1),
                                            ::testing::Values(Fault::FileSizeLimit, Fault::FullDisk)),
                         CaseName);

#if defined(__x86_64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned kAuditArch = 0;
#endif

// Runs in the forked child before the exec: link(2) and linkat(2) answer
// EPERM, as they do on a file system without hard links.
void RefuseHardLinks()
{
    constexpr unsigned kEperm = SECCOMP_RET_ERRNO | EPERM;
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_linkat, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, kEperm),
#ifdef SYS_link
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_link, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, kEperm),
#endif
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(sizeof program / sizeof program[0]), program};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &filter) != 0) {
        ::_exit(126);
    }
}

class KeyCommandsWithoutHardLinks : public ScratchDirTest {};

TEST_F(KeyCommandsWithoutHardLinks, CreateWholeAndNeverReplace)
{
    if (kAuditArch == 0) GTEST_SKIP() << "no link(2) filter for this architecture";
    for (const KeyCommand& command : kKeyCommands) {
        SCOPED_TRACE(command.label);
        RunResult r = RunBinary(command.args, "", dir_, RefuseHardLinks);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out + r.err, "");
        const std::string path = ".UserKeys/" + command.name;
        const std::string content = ReadFile(path);
        EXPECT_EQ(content.size(), command.fileSize);

        r = RunBinary(command.args, "", dir_, RefuseHardLinks);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Error: open " + path + ": File exists\n");
        EXPECT_EQ(ReadFile(path), content);
    }
    EXPECT_EQ(DirectoryEntries(".UserKeys"), (std::vector<std::string>{"b", "p"}));
}

} // namespace
