// new-identity as real processes killed at any instant: no file in the key
// directory but a whole key file ever holds a secret seed. Killed at random
// instants and exactly at the link, with unnamed files and through the
// named fallback (a file system without O_TMPFILE, emulated by a seccomp
// filter), as root and as an ordinary user (whose process cannot use
// linkat's AT_EMPTY_PATH). And the scrub of temporaries that older
// versions or killed fallback runs left: overwritten, then removed, by the
// next new-identity, add-peer or list.
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <ostream>
#include <random>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <tuple>
#include <unistd.h>

#include "KeyStore.h"
#include "SkipUnlessCi.h"
#include "TestSupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

#if defined(__x86_64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kAuditArch = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned kAuditArch = 0;
#endif

constexpr uid_t kNobody = 65534;
// The bit of O_TMPFILE that O_DIRECTORY lacks (O_TMPFILE includes O_DIRECTORY).
constexpr unsigned kUnnamedFileBit = O_TMPFILE & ~O_DIRECTORY;
constexpr char kSeedMark[] = "BOX SECRET SEED";
const std::string kPeerKey = "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f";

// What the child does before the exec; set by the parent before the fork,
// read by the child (async-signal-safe calls only there).
struct ChildPlan {
    bool asNobody = false;
    bool noUnnamedFiles = false; // openat with O_TMPFILE answers EOPNOTSUPP
    bool killAtLink = false;     // the process dies at its first link or rename
};
ChildPlan g_plan;
std::vector<sock_filter> g_filter;

// The seccomp program of g_plan, built in the parent.
void BuildFilter()
{
    g_filter.clear();
    auto add = [](sock_filter f) { g_filter.push_back(f); };
    add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
    add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0));
    add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
    add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    if (g_plan.noUnnamedFiles) {
        // openat(dir, path, flags): the flags' low word (little-endian).
        add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 4));
        add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[2])));
        add(BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, kUnnamedFileBit, 0, 1));
        add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EOPNOTSUPP));
        add(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    }
    if (g_plan.killAtLink) {
        std::vector<long> calls = {SYS_linkat, SYS_renameat2};
#ifdef SYS_link
        calls.push_back(SYS_link);
#endif
#ifdef SYS_renameat
        calls.push_back(SYS_renameat);
#endif
        for (const long nr : calls) {
            add(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(nr), 0, 1));
            add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS));
        }
    }
    add(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
}

void ApplyPlan()
{
    if (g_plan.asNobody) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(125);
    }
    if (g_plan.noUnnamedFiles || g_plan.killAtLink) {
        sock_fprog program{static_cast<unsigned short>(g_filter.size()), g_filter.data()};
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0) {
            ::_exit(126);
        }
    }
}

// The tool copied where nobody reaches it (the build's folder, a clone's
// say, may be closed to other users): dir/bin/sealtool, for the rest of the
// test.
void CopyToolForNobody(const std::string& dir)
{
    const fs::path bin = fs::path(dir) / "bin";
    fs::create_directory(bin);
    fs::permissions(bin, fs::perms(0755));
    fs::copy_file(SEALTOOL_PATH, bin / "sealtool", fs::copy_options::overwrite_existing);
    fs::permissions(bin / "sealtool", fs::perms(0755));
    UseToolCopy((bin / "sealtool").string());
}

pid_t Spawn(const std::vector<std::string>& args, const std::string& dir)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0), ::dup2(null, 1), ::dup2(null, 2);
        if (::chdir(dir.c_str()) != 0) ::_exit(127);
        ApplyPlan();
        std::vector<char*> argv{const_cast<char*>(ToolPath())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

// Entries of the key directory that hold the seed's marker without being a
// whole identity's key file under a key name: each is a finding.
std::vector<std::string> SeedOutsideKeyFiles(const std::string& keys)
{
    std::vector<std::string> findings;
    for (const std::string& name : DirectoryEntries(keys)) {
        const std::string text = ReadFile(keys + "/" + name);
        if (text.find(kSeedMark) == std::string::npos) continue;
        sealtool::Entity entity;
        sealtool::ParseEntity(text, entity);
        if (!sealtool::kKeyNameRule.Matches(name) || text.size() != 317 || !entity.IsIdentity())
            findings.push_back(name + " (" + std::to_string(text.size()) + " bytes)");
    }
    return findings;
}

enum class Way { Unnamed, NamedFallback };
enum class User { Root, Nobody };

void PrintTo(Way way, std::ostream* os)
{
    *os << (way == Way::Unnamed ? "Unnamed" : "NamedFallback");
}
void PrintTo(User user, std::ostream* os)
{
    *os << (user == User::Root ? "Root" : "Nobody");
}

class KeyCreationKills : public ScratchDirTest, public ::testing::WithParamInterface<std::tuple<Way, User>> {
protected:
    void SetUp() override
    {
        ScratchDirTest::SetUp();
        if (kAuditArch == 0) GTEST_SKIP() << "no seccomp filter for this architecture";
        g_plan = ChildPlan{};
        g_plan.noUnnamedFiles = std::get<0>(GetParam()) == Way::NamedFallback;
        g_plan.asNobody = std::get<1>(GetParam()) == User::Nobody;
        if (g_plan.asNobody) {
            if (::geteuid() != 0) SKIP_UNLESS_CI("running as another user needs root");
            ASSERT_EQ(::chown(dir_.c_str(), kNobody, kNobody), 0) << std::strerror(errno);
            CopyToolForNobody(dir_);
        }
        BuildFilter();
        keys_ = dir_ + "/.UserKeys";
    }

    // Runs the tool to its end under the plan; its exit status.
    int RunToEnd(const std::vector<std::string>& args)
    {
        int status = 0;
        ::waitpid(Spawn(args, dir_), &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    bool Fallback() const { return g_plan.noUnnamedFiles; }

    std::string keys_;
};

TEST_P(KeyCreationKills, AKillAtTheLinkLeavesNoSeed)
{
    g_plan.killAtLink = true;
    BuildFilter();
    ASSERT_EQ(RunToEnd({"new-identity", "-name", "k"}), 128 + SIGSYS);
    const std::vector<std::string> left = DirectoryEntries(keys_);
    if (!Fallback()) {
        // The whole content was written and synced, and nothing of it stays.
        EXPECT_EQ(left, std::vector<std::string>{});
    } else {
        // What the fallback leaves after a kill: its named temporary, whole,
        // until the next key operation.
        ASSERT_EQ(left.size(), 1u);
        EXPECT_TRUE(sealtool::IsKeyFileTemporary(left[0])) << left[0];
        EXPECT_EQ(SeedOutsideKeyFiles(keys_).size(), 1u);
    }
    g_plan.killAtLink = false;
    BuildFilter();
    EXPECT_EQ(RunToEnd({"list"}), 0);
    EXPECT_EQ(DirectoryEntries(keys_), std::vector<std::string>{});
    // The name is free and the creation works as this user.
    ASSERT_EQ(RunToEnd({"new-identity", "-name", "k"}), 0);
    EXPECT_EQ(DirectoryEntries(keys_), std::vector<std::string>{"k"});
    EXPECT_EQ(SeedOutsideKeyFiles(keys_), std::vector<std::string>{});
    struct stat st {};
    ASSERT_EQ(::stat((keys_ + "/k").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, g_plan.asNobody ? kNobody : 0u);
    EXPECT_EQ(st.st_mode & 07777, 0400u);
}

TEST_P(KeyCreationKills, KillsAtRandomInstantsLeaveNoSeed)
{
    // How long an undisturbed creation takes here, so the kills spread over it.
    const auto now = [] {
        timespec t{};
        ::clock_gettime(CLOCK_MONOTONIC, &t);
        return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
    };
    // The quickest of three: a run slowed by the machine's load would aim
    // the kills past the ends of the quicker ones.
    double quickest = 0;
    for (int i = 0; i < 3; ++i) {
        const double start = now();
        ASSERT_EQ(RunToEnd({"new-identity", "-name", "probe" + std::to_string(i)}), 0);
        const double took = now() - start;
        quickest = i == 0 ? took : std::min(quickest, took);
    }

    constexpr int kTrials = 40;
    std::mt19937 random(2200 + static_cast<unsigned>(Fallback()));
    std::uniform_real_distribution<double> fraction(0, 1);
    double span = 1.2 * quickest;
    int finished = 0, killed = 0;
    for (int trial = 0; trial < kTrials; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const std::string name = "t" + std::to_string(trial);
        const pid_t pid = Spawn({"new-identity", "-name", name}, dir_);
        const auto wait = static_cast<long>(fraction(random) * span);
        timespec pause{wait / 1000000, (wait % 1000000) * 1000};
        ::nanosleep(&pause, nullptr);
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (WIFSIGNALED(status))
            ++killed;
        else
            span = std::max(1.0, double(wait)); // quicker than measured: aim within what it took
        if (fs::exists(keys_ + "/" + name)) ++finished;
        if (!Fallback()) {
            ASSERT_EQ(SeedOutsideKeyFiles(keys_), std::vector<std::string>{});
        } else {
            // A kill may leave the fallback's temporary; the next key
            // operation takes it away before it does anything else.
            ASSERT_EQ(RunToEnd({"list"}), 0);
            ASSERT_EQ(SeedOutsideKeyFiles(keys_), std::vector<std::string>{});
        }
    }
    // The kills fell before and after the link, not all on one side.
    EXPECT_GT(killed, kTrials / 4) << finished << " finished";
    EXPECT_GT(kTrials - finished, 0);
    EXPECT_EQ(RunToEnd({"list"}), 0);
    EXPECT_EQ(SeedOutsideKeyFiles(keys_), std::vector<std::string>{});
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Way, User>>& info)
{
    return ::testing::PrintToString(std::get<0>(info.param)) +
           ::testing::PrintToString(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(WaysAndUsers, KeyCreationKills,
                         ::testing::Combine(::testing::Values(Way::Unnamed, Way::NamedFallback),
                                            ::testing::Values(User::Root, User::Nobody)),
                         CaseName);

// A seed-holding temporary as an older version left it: read-only, owned
// by the user.
void PlantLeftover(const std::string& path, uid_t owner)
{
    WriteFile(path, "-----BEGIN BOX SECRET SEED-----\nAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\n"
                    "-----END BOX SECRET SEED-----\n");
    ASSERT_EQ(::chmod(path.c_str(), 0400), 0);
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
}

class LeftoverScrub : public ScratchDirTest, public ::testing::WithParamInterface<User> {};

TEST_P(LeftoverScrub, TheNextKeyOperationOverwritesAndRemovesLeftovers)
{
    const bool nobody = GetParam() == User::Nobody;
    g_plan = ChildPlan{};
    g_plan.asNobody = nobody;
    BuildFilter();
    if (nobody && ::geteuid() != 0) SKIP_UNLESS_CI("running as another user needs root");
    if (nobody) CopyToolForNobody(dir_);
    const uid_t owner = nobody ? kNobody : ::geteuid();
    const std::string keys = dir_ + "/.UserKeys";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
    };
    const Case cases[] = {
        {"new-identity", {"new-identity", "-name", "n"}, 0},
        {"add-peer", {"add-peer", "-name", "p", "-key", kPeerKey}, 0},
        {"list", {"list"}, 0},
        {"list of names", {"list", "k"}, 0},
        {"new-identity of a taken name", {"new-identity", "-name", "k"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(keys);
        fs::create_directory(keys);
        ASSERT_EQ(::chown(dir_.c_str(), owner, owner), 0);
        ASSERT_EQ(::chown(keys.c_str(), owner, owner), 0);
        ASSERT_EQ(::chmod(keys.c_str(), 0700), 0);
        const std::string key = keys + "/k";
        WriteFile(key, "a key file");
        ASSERT_EQ(::chown(key.c_str(), owner, owner), 0);
        // A leftover alone, one that is also the key file's name (an older
        // version killed between link and removal), one a live run holds.
        const std::string alone = keys + "/.new-key-x";
        const std::string linked = keys + "/.new-key-linked";
        const std::string held = keys + "/.new-key-held";
        PlantLeftover(alone, owner);
        ASSERT_EQ(::link(key.c_str(), linked.c_str()), 0);
        PlantLeftover(held, owner);
        const int aloneFd = ::open(alone.c_str(), O_RDONLY | O_CLOEXEC);
        const int heldFd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(heldFd, LOCK_EX | LOCK_NB), 0);
        const std::string seedText = ReadFile(alone);

        const RunResult r = RunBinary(c.args, "", dir_, ApplyPlan);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_FALSE(fs::exists(alone));
        EXPECT_FALSE(fs::exists(linked));
        EXPECT_EQ(ReadFile(key), "a key file");
        EXPECT_EQ(ReadFile(held), seedText);
        // The removed leftover's bytes were overwritten before it went.
        std::string after(seedText.size() + 1, 'x');
        const ssize_t n = ::pread(aloneFd, after.data(), after.size(), 0);
        EXPECT_EQ(n, static_cast<ssize_t>(seedText.size()));
        EXPECT_EQ(after.substr(0, seedText.size()), std::string(seedText.size(), '\0'));
        ::close(aloneFd);
        ::close(heldFd); // the holder ends: the next operation takes it
        ASSERT_EQ(RunBinary({"list", "k"}, "", dir_, ApplyPlan).status, 0);
        EXPECT_FALSE(fs::exists(held));
        EXPECT_EQ(SeedOutsideKeyFiles(keys), std::vector<std::string>{});
    }
}

std::string UserName(const ::testing::TestParamInfo<User>& param)
{
    return ::testing::PrintToString(param.param);
}

INSTANTIATE_TEST_SUITE_P(Users, LeftoverScrub, ::testing::Values(User::Root, User::Nobody), UserName);

} // namespace
