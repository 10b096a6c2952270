// tool_bench: throughput and peak memory of `sealtool seal` and `sealtool open`
// on a large file, on the machine's own thread plan and on one thread
// (SEALTOOL_THREADS=1), beside references measured in the same rounds: age
// encrypt/decrypt with an X25519 recipient, dd with the sealed format's
// 16344-byte blocks (the read/write pattern without crypto), and libsodium's
// secretbox over 16344-byte chunks in memory on one core (the crypto without
// I/O). Twice: file to file, and to /dev/null (the compute path alone; file
// to file swings with page-cache writeback). Then the cores: seal and open
// to /dev/null on 1, 2, 4, 8 and all cores (SEALTOOL_THREADS) and on the
// machine's own plan, beside cat of the same file, in the same rounds; each
// of those worker counts is checked once, untimed, writing to a file
// (sealed size, and the bytes it opens to; the bytes it opens).
//
// Every external program runs as a forked child with standard input and
// output redirected to files; wall time brackets fork to wait4, and peak
// resident memory is the child's ru_maxrss from wait4. The contenders take
// turns, one run each a round, a different one first each round, and the
// medians count. Outputs are checked
// (BLAKE2b of every opened or decrypted file against the input, exact size
// of the sealed file), so a broken tool cannot show a good figure.
//
//   tool_bench [--sealtool PATH] [--size-mib N] [--small-mib N] [--repeats N]
//              [--memory-mib N] [--dir DIR] [--cores-only]
// Exit status: 0 when every run worked and every output was right (goals met
// or not; the table says), 1 when a run failed or an output was wrong, 2 on
// bad arguments.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <sodium.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The sealed format as sealtool writes it: a 6-byte header chunk, then per
// 16344-byte piece of message a 4-byte frame prefix, 24-byte nonce, 16-byte tag
// and the ciphertext.
constexpr size_t kPiece = 16344;
constexpr size_t kNonce = crypto_box_NONCEBYTES;
constexpr size_t kTag = crypto_box_MACBYTES;
constexpr size_t kChunk = kNonce + kTag + kPiece; // 16384
constexpr uint64_t kHeaderBytes = 6;
constexpr uint64_t kFrameBytes = 4 + kNonce + kTag;

constexpr uint64_t kMiB = 1024 * 1024;

volatile std::sig_atomic_t g_stop = 0;

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

[[noreturn]] void Fail(const std::string& what)
{
    throw Failure(what);
}
[[noreturn]] void FailErrno(const std::string& what)
{
    Fail(what + ": " + std::strerror(errno));
}

void CheckStop()
{
    if (g_stop) Fail("interrupted");
}

double Now()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

std::string Format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* fmt, ...)
{
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    return buf;
}

// A buffer straight from mmap, returned with munmap: the bench keeps its own
// resident memory small, because a forked child starts out with a copy of it
// and that copy counts in the child's ru_maxrss.
class Mapped {
public:
    explicit Mapped(size_t size) : size_(size)
    {
        void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) FailErrno(Format("mmap %zu bytes", size_));
        data_ = static_cast<uint8_t*>(p);
    }
    // A private read-only view of the first size bytes of a file, read in now.
    Mapped(const std::string& path, size_t size) : size_(size)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) FailErrno("open " + path);
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        ::close(fd);
        if (p == MAP_FAILED) FailErrno("mmap " + path);
        data_ = static_cast<uint8_t*>(p);
    }
    ~Mapped() { ::munmap(data_, size_); }
    Mapped(const Mapped&) = delete;
    Mapped& operator=(const Mapped&) = delete;

    uint8_t* data() const { return data_; }
    size_t size() const { return size_; }

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

void WriteAll(int fd, const uint8_t* p, size_t n, const std::string& name)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            FailErrno("write " + name);
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
}

// BLAKE2b-256 of a whole file, and its size.
struct Digest {
    uint8_t hash[crypto_generichash_BYTES] = {};
    uint64_t size = 0;
    bool operator==(const Digest& o) const
    {
        return size == o.size && std::memcmp(hash, o.hash, sizeof hash) == 0;
    }
};

Digest HashFile(const std::string& path)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) FailErrno("open " + path);
    Mapped buf(kMiB);
    crypto_generichash_state st;
    crypto_generichash_init(&st, nullptr, 0, crypto_generichash_BYTES);
    Digest d;
    for (;;) {
        CheckStop();
        const ssize_t r = ::read(fd.get(), buf.data(), buf.size());
        if (r < 0) {
            if (errno == EINTR) continue;
            FailErrno("read " + path);
        }
        if (r == 0) break;
        crypto_generichash_update(&st, buf.data(), static_cast<size_t>(r));
        d.size += static_cast<uint64_t>(r);
    }
    crypto_generichash_final(&st, d.hash, sizeof d.hash);
    return d;
}

// Writes size bytes of random content (ChaCha20 keystream under a fresh
// seed; fast, and incompressible like real sealed payloads) and returns its
// digest.
Digest MakeRandomFile(const std::string& path, uint64_t size)
{
    Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0) FailErrno("create " + path);
    Mapped buf(kMiB);
    uint8_t seed[randombytes_SEEDBYTES];
    randombytes_buf(seed, sizeof seed);
    crypto_generichash_state st;
    crypto_generichash_init(&st, nullptr, 0, crypto_generichash_BYTES);
    Digest d;
    for (uint64_t block = 0; d.size < size; ++block) {
        CheckStop();
        std::memcpy(seed, &block, sizeof block); // a new keystream per block
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buf.size(), size - d.size));
        randombytes_buf_deterministic(buf.data(), n, seed);
        WriteAll(fd.get(), buf.data(), n, path);
        crypto_generichash_update(&st, buf.data(), n);
        d.size += n;
    }
    crypto_generichash_final(&st, d.hash, sizeof d.hash);
    return d;
}

uint64_t FileSize(const std::string& path)
{
    struct stat sb {};
    if (::stat(path.c_str(), &sb) != 0) FailErrno("stat " + path);
    return static_cast<uint64_t>(sb.st_size);
}

std::string ReadText(const std::string& path)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return {};
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t r = ::read(fd.get(), buf, sizeof buf);
        if (r <= 0) break;
        out.append(buf, static_cast<size_t>(r));
    }
    return out;
}

std::string Trim(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' '))
        s.pop_back();
    return s;
}

// Finds a program on PATH; empty when absent.
std::string FindOnPath(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    size_t start = 0;
    while (start <= dirs.size()) {
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
        const std::string candidate = dir + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

struct Run {
    double wall = 0; // seconds, fork to wait4
    double user = 0; // child CPU seconds in user mode
    double sys = 0;  // child CPU seconds in the kernel
    long maxrssKiB = 0;
};

// The child's environment: this one's, less any SEALTOOL_THREADS, plus
// extra ("NAME=value").
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "SEALTOOL_THREADS=", 17) != 0) env.emplace_back(*e);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Runs argv[0] (a path) with stdin from in (or /dev/null when empty), stdout
// to out (created fresh, or /dev/null when empty) and stderr to errLog, in the
// current directory, with the environment of ChildEnvironment(extraEnv).
// Fails unless the child exits with status 0.
Run RunChild(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
             const std::string& errLog, const std::vector<std::string>& extraEnv = {})
{
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const std::vector<std::string> envText = ChildEnvironment(extraEnv);
    std::vector<char*> envp;
    for (const std::string& e : envText)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const char* inPath = in.empty() ? "/dev/null" : in.c_str();
    const char* outPath = out.empty() ? "/dev/null" : out.c_str();

    const double start = Now();
    const pid_t pid = ::fork();
    if (pid < 0) FailErrno("fork");
    if (pid == 0) {
        // Only async-signal-safe calls from here to exec; exec itself resets
        // the bench's signal handlers.
        const int i = ::open(inPath, O_RDONLY);
        const int o = ::open(outPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(errLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (i < 0 || o < 0 || e < 0) ::_exit(126);
        if (::dup2(i, 0) < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
        ::close(i);
        ::close(o);
        ::close(e);
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    int status = 0;
    rusage ru{};
    bool killed = false;
    while (::wait4(pid, &status, 0, &ru) < 0) {
        if (errno != EINTR) FailErrno("wait4");
        if (g_stop && !killed) {
            ::kill(pid, SIGTERM);
            killed = true;
        }
    }
    const double end = Now();
    CheckStop();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string cmd;
        for (const std::string& a : argv)
            cmd += (cmd.empty() ? "" : " ") + a;
        const std::string why = WIFEXITED(status) ? Format("exit status %d", WEXITSTATUS(status))
                                                  : Format("signal %d", WTERMSIG(status));
        Fail(cmd + " failed (" + why + "): " + Trim(ReadText(errLog)));
    }
    Run r;
    r.wall = end - start;
    r.user = static_cast<double>(ru.ru_utime.tv_sec) + static_cast<double>(ru.ru_utime.tv_usec) * 1e-6;
    r.sys = static_cast<double>(ru.ru_stime.tv_sec) + static_cast<double>(ru.ru_stime.tv_usec) * 1e-6;
    r.maxrssKiB = ru.ru_maxrss;
    return r;
}

// The runs of one contender. The median run counts; peak memory is the
// largest of all runs.
struct Series {
    std::string name;
    std::vector<Run> runs;
    bool inProcess = false; // no child, so no peak memory of its own

    bool empty() const { return runs.empty(); }
    const Run& best() const
    {
        return *std::min_element(runs.begin(), runs.end(),
                                 [](const Run& a, const Run& b) { return a.wall < b.wall; });
    }
    double medianWall() const
    {
        std::vector<double> w;
        for (const Run& r : runs)
            w.push_back(r.wall);
        std::sort(w.begin(), w.end());
        const size_t n = w.size();
        return n % 2 ? w[n / 2] : (w[n / 2 - 1] + w[n / 2]) / 2;
    }
    // The run in the middle by wall time (the lower middle one of an even count).
    const Run& medianRun() const
    {
        std::vector<const Run*> sorted;
        for (const Run& r : runs)
            sorted.push_back(&r);
        std::sort(sorted.begin(), sorted.end(), [](const Run* a, const Run* b) { return a->wall < b->wall; });
        return *sorted[(sorted.size() - 1) / 2];
    }
    long maxrssKiB() const
    {
        long m = 0;
        for (const Run& r : runs)
            m = std::max(m, r.maxrssKiB);
        return m;
    }
};

double MBps(uint64_t bytes, double seconds)
{
    return static_cast<double>(bytes) / 1e6 / seconds;
}

struct Options {
    std::string sealtool;
    uint64_t sizeMiB = 1024;
    uint64_t smallMiB = 1;
    uint64_t memoryMiB = 256; // capped at the message size
    int repeats = 5;
    std::string dir;
    bool coresOnly = false; // only the worker counts beside cat
};

void Usage(std::FILE* to)
{
    std::fputs("usage: tool_bench [--sealtool PATH] [--size-mib N] [--small-mib N] [--repeats N]\n"
               "                  [--memory-mib N] [--dir DIR] [--cores-only]\n"
               "  --sealtool PATH  the sealtool to measure (default: sealdesk/sealtool of the\n"
               "                   build directory this program was built in)\n"
               "  --size-mib N     size of the big message in MiB (default 1024)\n"
               "  --small-mib N    size of the small message for the memory goal (default 1)\n"
               "  --repeats N      rounds, one run of each contender a round (default 5;\n"
               "                   medians count)\n"
               "  --memory-mib N   MiB of the message sealed in memory by libsodium, scaled\n"
               "                   up to the message size (default 256)\n"
               "  --dir DIR        where the temporary directory goes (default $TMPDIR)\n"
               "  --cores-only     only seal/open to /dev/null over the worker counts, beside cat\n",
               to);
}

uint64_t ParseCount(const std::string& flag, const char* text)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v == 0 || v > (1ULL << 20)) {
        std::fprintf(stderr, "tool_bench: %s wants a positive whole number, got '%s'\n", flag.c_str(), text);
        std::exit(2);
    }
    return v;
}

Options ParseArgs(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            Usage(stdout);
            std::exit(0);
        }
        if (a == "--cores-only") {
            o.coresOnly = true;
            continue;
        }
        if (i + 1 >= argc) {
            Usage(stderr);
            std::exit(2);
        }
        const char* v = argv[++i];
        if (a == "--sealtool")
            o.sealtool = v;
        else if (a == "--size-mib")
            o.sizeMiB = ParseCount(a, v);
        else if (a == "--small-mib")
            o.smallMiB = ParseCount(a, v);
        else if (a == "--memory-mib")
            o.memoryMiB = ParseCount(a, v);
        else if (a == "--repeats")
            o.repeats = static_cast<int>(std::min<uint64_t>(ParseCount(a, v), 100));
        else if (a == "--dir")
            o.dir = v;
        else {
            Usage(stderr);
            std::exit(2);
        }
    }
    if (o.sealtool.empty()) {
        // bench/tool/tool_bench -> sealdesk/sealtool in the same build directory.
        std::error_code ec;
        const fs::path self = fs::read_symlink("/proc/self/exe", ec);
        if (!ec) o.sealtool = (self.parent_path() / "../../sealdesk/sealtool").lexically_normal();
    }
    if (o.dir.empty()) {
        const char* t = std::getenv("TMPDIR");
        o.dir = (t && *t) ? t : P_tmpdir;
    }
    return o;
}

// Removes the temporary directory and everything in it, whatever happens.
class TempDir {
public:
    explicit TempDir(const std::string& parent)
    {
        std::string tmpl = fs::absolute(parent).lexically_normal().string() + "/tool_bench.XXXXXX";
        if (::mkdtemp(tmpl.data()) == nullptr) FailErrno("mkdtemp in " + parent);
        path_ = tmpl;
    }
    ~TempDir()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Writes back everything written so far on the temporary directory's file
// system, so no writeback of an earlier run competes with the next timed run.
void SettleWrites()
{
    Fd dir(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::syncfs(dir.get()) != 0) FailErrno("syncfs");
}

// Removes an earlier output before a timed run, so truncating a large cached
// file is never part of the time.
void Remove(const std::string& path)
{
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) FailErrno("unlink " + path);
}

uint64_t ExpectedSealedSize(uint64_t message)
{
    const uint64_t chunks = (message + kPiece - 1) / kPiece;
    return kHeaderBytes + chunks * kFrameBytes + message;
}

// Seals or opens in memory with libsodium, the same construction as the tool
// (crypto_box_easy_afternm under a precomputed key, nonce in front of each
// chunk), with no I/O: the crypto's own ceiling on this machine. Measured in
// the same rounds as the children, so background load falls on all alike.
struct InMemory {
    Series seal{"libsodium secretbox, in memory", {}, true};
    Series sealRandom{"  same, getrandom per nonce", {}, true};
    Series open{"libsodium secretbox_open, in memory", {}, true};
    uint64_t bytes = 0;
};

// One round: one timed pass of each kind over the first m.bytes of input,
// then an untimed check that the passes really sealed and opened. Every
// mapping is gone on return, so the next forked child does not inherit it.
void InMemoryRound(InMemory& m, const std::string& input)
{
    const uint64_t bytes = m.bytes;
    const Mapped in(input, bytes);
    const size_t chunks = (bytes + kPiece - 1) / kPiece;
    Mapped sealed(chunks * kChunk);
    std::memset(sealed.data(), 0, sealed.size()); // fault the pages in before timing
    Mapped piece(kPiece);
    std::memset(piece.data(), 0, piece.size());

    uint8_t key[crypto_box_BEFORENMBYTES];
    {
        uint8_t pk[crypto_box_PUBLICKEYBYTES], sk[crypto_box_SECRETKEYBYTES];
        crypto_box_keypair(pk, sk);
        if (crypto_box_beforenm(key, pk, sk) != 0) Fail("crypto_box_beforenm");
        sodium_memzero(sk, sizeof sk);
    }
    const auto pieceSize = [&](size_t i) { return std::min<uint64_t>(kPiece, bytes - i * kPiece); };

    // Seals every chunk; the nonce is a counter (no system call in the loop)
    // or, with randomNonce, drawn by getrandom for each chunk.
    const auto sealAll = [&](bool randomNonce) {
        uint8_t nonce[kNonce];
        randombytes_buf(nonce, sizeof nonce);
        const double start = Now();
        for (size_t i = 0; i < chunks; ++i) {
            uint8_t* c = sealed.data() + i * kChunk;
            // Drawn into a small buffer, as a tool would: getrandom straight
            // into a fresh page of the big buffer costs far more on some VMs.
            if (randomNonce) {
                if (::getrandom(nonce, kNonce, 0) != static_cast<ssize_t>(kNonce)) FailErrno("getrandom");
            } else {
                sodium_increment(nonce, sizeof nonce);
            }
            std::memcpy(c, nonce, kNonce);
            crypto_box_easy_afternm(c + kNonce, in.data() + i * kPiece, pieceSize(i), c, key);
        }
        Run r;
        r.wall = Now() - start;
        return r;
    };
    const auto openAll = [&](bool verify) {
        const double start = Now();
        for (size_t i = 0; i < chunks; ++i) {
            const uint8_t* c = sealed.data() + i * kChunk;
            if (crypto_box_open_easy_afternm(piece.data(), c + kNonce, pieceSize(i) + kTag, c, key) != 0) {
                Fail(Format("in-memory secretbox_open failed on chunk %zu", i));
            }
            if (verify && std::memcmp(piece.data(), in.data() + i * kPiece, pieceSize(i)) != 0) {
                Fail(Format("in-memory secretbox_open gave wrong bytes in chunk %zu", i));
            }
        }
        Run r;
        r.wall = Now() - start;
        return r;
    };

    // Untimed warm-up: the first touch of freshly mapped pages is slow on
    // some virtual machines and would fall on whichever pass came first.
    sealAll(false);
    CheckStop();
    m.sealRandom.runs.push_back(sealAll(true));
    CheckStop();
    m.seal.runs.push_back(sealAll(false));
    CheckStop();
    m.open.runs.push_back(openAll(false));
    CheckStop();
    openAll(true);
    sodium_memzero(key, sizeof key);
}

std::string MiBText(long kib)
{
    return Format("%.1f MiB", static_cast<double>(kib) / 1024.0);
}

// One contender's table line: median and best MB/s, the median run's
// seconds and CPU, peak memory, and speed over the reference's (median
// runs).
void PrintRow(const Series& s, uint64_t bytes, const Series* reference)
{
    if (s.empty()) {
        std::printf("%-34s %9s\n", s.name.c_str(), "not run");
        return;
    }
    const Run& m = s.medianRun();
    std::string ratio = "-";
    if (reference && !reference->empty()) ratio = Format("%.2f", reference->medianWall() / s.medianWall());
    std::printf("%-34s %9.1f %9.1f %7.3f %7.2f %7.2f %10s %7s\n", s.name.c_str(), MBps(bytes, s.medianWall()),
                MBps(bytes, s.best().wall), m.wall, m.user, m.sys, MiBText(s.maxrssKiB()).c_str(),
                ratio.c_str());
}

int goalsMissed = 0;
int goalsNotJudged = 0;

void Goal(const std::string& text, std::optional<bool> met, const std::string& detail)
{
    const char* verdict = !met ? "n/a " : (*met ? "PASS" : "MISS");
    if (met && !*met) ++goalsMissed;
    if (!met) ++goalsNotJudged;
    std::printf("  %s  %-42s %s\n", verdict, text.c_str(), detail.c_str());
}

void OnSignal(int)
{
    g_stop = 1;
}

// One way of measuring the big message: file to file, or to /dev/null.
struct Mode {
    std::string name;
    bool toFile = true;
    Series sealMt{"sealtool seal", {}};
    Series sealSt{"sealtool seal, 1 thread", {}};
    Series ageEnc{"age encrypt (X25519 recipient)", {}};
    Series openMt{"sealtool open", {}};
    Series openSt{"sealtool open, 1 thread", {}};
    Series ageDec{"age decrypt", {}};
    Series dd{"dd bs=16344 (no crypto)", {}};
};

// The goals, which the goal lines print from here: seal and open at least
// these times age's speed, or within kDdSlack times dd's time where that is
// the lower bar; the peak RSS of the small and the big message within
// kRssSpreadKiB of each other, both under kRssCapKiB.
constexpr double kSealSpeedup = 1.0;
constexpr double kOpenSpeedup = 1.8;
constexpr double kDdSlack = 1.10;
constexpr long kRssSpreadKiB = 1024;
constexpr long kRssCapKiB = 8 * 1024;

// The goal of one direction: at least speedup times age's speed, or within
// kDdSlack of dd's time where that is the lower bar (the longer time allowed).
void SpeedGoal(const char* what, const Series& tool, const Series& age, double speedup, const Series& dd)
{
    const double ddBar = dd.medianWall() * kDdSlack;
    const std::string text = Format("%s: %.1fx age or %.1fx dd", what, speedup, kDdSlack);
    if (age.empty()) {
        Goal(text, std::nullopt,
             Format("age not installed, skipped (median %.3f s; %.2fx dd's time)", tool.medianWall(),
                    tool.medianWall() / dd.medianWall()));
        return;
    }
    const double ageBar = age.medianWall() / speedup;
    const double bar = std::max(ageBar, ddBar);
    Goal(text, tool.medianWall() <= bar,
         Format("median %.3f s: %.2fx age's speed, %.2fx dd's time; allowed %.3f s", tool.medianWall(),
                age.medianWall() / tool.medianWall(), tool.medianWall() / dd.medianWall(), bar));
}

// The cores: sealtool to /dev/null on each worker count and on its own
// plan, beside cat of the same file.
struct CoresRow {
    unsigned cores = 1;
    std::vector<unsigned> counts; // 1, 2, 4, 8, all cores; those the tool can be given, once each
    std::vector<Series> seal;     // by count
    std::vector<Series> open;
    Series sealOwn{"sealtool seal, own plan", {}};
    Series openOwn{"sealtool open, own plan", {}};
    Series cat{"cat (to /dev/null)", {}};
};

// The goals of the cores: the own plan at least kCoreShare x min(cores,
// kCoreCap) times as fast as one thread, or within kCatSlack of cat's time
// where that is the lower bar; no worker count slower than a smaller one
// by more than kNoise (the spread of medians on a machine others share);
// peak RSS under kRssCapKiB on every count.
constexpr double kCoreShare = 0.6;
constexpr unsigned kCoreCap = 8;
constexpr double kCatSlack = 1.5;
constexpr double kNoise = 1.10;
// The most threads SEALTOOL_THREADS can ask for.
constexpr unsigned kMaxForcedThreads = 16;

std::vector<unsigned> WorkerCounts(unsigned cores)
{
    std::vector<unsigned> counts;
    for (const unsigned c : {1u, 2u, 4u, 8u, cores}) {
        const unsigned n = std::min(c, kMaxForcedThreads);
        if (n <= cores && std::find(counts.begin(), counts.end(), n) == counts.end()) counts.push_back(n);
    }
    std::sort(counts.begin(), counts.end());
    return counts;
}

void ScalingGoal(const char* what, const Series& own, const Series& one, const Series& cat, unsigned cores)
{
    const double share = kCoreShare * std::min(cores, kCoreCap);
    const std::string text =
        Format("%s: %.1fx 1 thread or %.1fx cat, %u cores", what, share, kCatSlack, cores);
    if (own.empty() || one.empty() || cat.empty()) {
        Goal(text, std::nullopt, "not judged: a contender did not run");
        return;
    }
    const double threadBar = one.medianWall() / share;
    const double catBar = cat.medianWall() * kCatSlack;
    const double bar = std::max(threadBar, catBar);
    Goal(text, own.medianWall() <= bar,
         Format("median %.3f s: %.2fx 1 thread's speed, %.2fx cat's time; allowed %.3f s", own.medianWall(),
                one.medianWall() / own.medianWall(), own.medianWall() / cat.medianWall(), bar));
}

void MoreWorkersGoal(const char* what, const CoresRow& row, const std::vector<Series>& byCount)
{
    const std::string text = Format("%s: never slower with more workers", what);
    if (byCount.size() < 2) {
        Goal(text, std::nullopt, Format("not judged: one worker count on %u core(s)", row.cores));
        return;
    }
    bool met = true;
    std::string detail;
    for (size_t i = 0; i < byCount.size(); ++i) {
        detail += Format("%s%u: %.3f s", i ? ", " : "", row.counts[i], byCount[i].medianWall());
        if (i > 0 && byCount[i].medianWall() > byCount[i - 1].medianWall() * kNoise) met = false;
    }
    Goal(text, met,
         detail +
             Format(" (each within %.0f %% of the one before, %u cores)", (kNoise - 1) * 100, row.cores));
}

void CoresMemoryGoal(const char* what, const CoresRow& row, const std::vector<Series>& byCount,
                     const Series& own, uint64_t sizeMiB)
{
    long most = own.maxrssKiB();
    std::string at = "own plan";
    for (size_t i = 0; i < byCount.size(); ++i) {
        if (byCount[i].maxrssKiB() > most) {
            most = byCount[i].maxrssKiB();
            at = Format("%u workers", row.counts[i]);
        }
    }
    Goal(Format("%s peak RSS under %s, %llu MiB, every count", what, MiBText(kRssCapKiB).c_str(),
                static_cast<unsigned long long>(sizeMiB)),
         most < kRssCapKiB,
         Format("largest %s (%s, %u cores)", MiBText(most).c_str(), at.c_str(), row.cores));
}

// The tally of the goal lines and the load at the end; the exit status.
int FinalVerdict()
{
    // "All goals met" only when every goal was judged.
    if (goalsMissed == 0 && goalsNotJudged == 0)
        std::printf("All goals met.\n");
    else
        std::printf("%d goal(s) missed, %d not judged.\n", goalsMissed, goalsNotJudged);
    double loadavg[1] = {0};
    ::getloadavg(loadavg, 1);
    std::printf("1-minute load average at the end: %.2f on %ld cores (other work on the machine skews the\n"
                "figures).\n",
                loadavg[0], ::sysconf(_SC_NPROCESSORS_ONLN));
    return 0;
}

int Main(int argc, char** argv)
{
    const Options opt = ParseArgs(argc, argv);
    if (sodium_init() < 0) Fail("sodium_init failed");

    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);

    std::error_code ec;
    const std::string sealtool = fs::absolute(opt.sealtool, ec).lexically_normal();
    if (opt.sealtool.empty() || ::access(sealtool.c_str(), X_OK) != 0) {
        Fail("no sealtool to run at '" + opt.sealtool + "' (build it, or give --sealtool PATH)");
    }
    const std::string age = FindOnPath("age");
    const std::string ageKeygen = FindOnPath("age-keygen");
    const bool haveAge = !age.empty() && !ageKeygen.empty();
    const std::string dd = FindOnPath("dd");
    if (dd.empty()) Fail("no dd on PATH");
    const std::string trueProgram = FindOnPath("true");

    const uint64_t bytes = opt.sizeMiB * kMiB;
    const uint64_t smallBytes = opt.smallMiB * kMiB;
    const uint64_t memoryBytes = std::min(bytes, opt.memoryMiB * kMiB);

    TempDir tmp(opt.dir);
    if (::chdir(tmp.path().c_str()) != 0) FailErrno("chdir " + tmp.path());
    const std::string log = "child.err";

    double loadavg[1] = {0};
    ::getloadavg(loadavg, 1);
    std::printf("sealtool benchmark: %llu MiB of random message, file to file and to /dev/null, all files\n"
                "in one temporary directory on one disk; %d rounds, each contender once a round.\n",
                static_cast<unsigned long long>(opt.sizeMiB), opt.repeats);
    std::printf("sealtool runs on the machine's own thread plan, and on one thread (SEALTOOL_THREADS=1).\n"
                "Page cache: cannot be dropped without privileges, so it is kept warm instead: the input\n"
                "is read once before timing, and every file written is synced to disk between runs,\n"
                "outside the timed span (the timed span includes no fsync). 1-minute load average at\n"
                "start: %.2f on %ld cores.\n",
                loadavg[0], ::sysconf(_SC_NPROCESSORS_ONLN));
    if (!haveAge) std::printf("age: not installed, skipped (scripts/install-deps --bench installs it).\n");
    std::fflush(stdout);

    // Keys: two identities in the tool's store (an identity serves as a peer
    // too), and an age X25519 identity.
    RunChild({sealtool, "new-identity", "-name", "alice"}, "", "", log);
    RunChild({sealtool, "new-identity", "-name", "bob"}, "", "", log);
    std::string recipient;
    if (haveAge) {
        RunChild({ageKeygen, "-o", "age.key"}, "", "", log);
        RunChild({ageKeygen, "-y", "age.key"}, "", "age.recipient", log);
        recipient = Trim(ReadText("age.recipient"));
        if (recipient.empty()) Fail("age-keygen -y printed no recipient");
    }

    const Digest input = MakeRandomFile("message", bytes);
    const Digest small = MakeRandomFile("small", smallBytes);
    SettleWrites();
    // The warm-up read, which also checks the file.
    if (!(HashFile("message") == input)) Fail("the message file does not read back as written");

    const std::vector<std::string> sealArgs = {sealtool, "seal", "-from", "alice", "-to", "bob"};
    const std::vector<std::string> openArgs = {sealtool, "open", "-from", "alice", "-to", "bob"};
    const std::vector<std::string> oneThread = {"SEALTOOL_THREADS=1"};

    Mode modes[2];
    modes[0].name = "file to file";
    modes[1].name = "to /dev/null";
    modes[1].toFile = false;
    Series sealSmall{"sealtool seal, small message", {}};
    Series sealSmallSt{"sealtool seal, small, 1 thread", {}};
    Series openSmall{"sealtool open, small message", {}};
    Series openSmallSt{"sealtool open, small, 1 thread", {}};
    InMemory mem;
    mem.bytes = memoryBytes;

    const auto timed = [&](Series& s, const std::vector<std::string>& args,
                           const std::vector<std::string>& env, const std::string& in,
                           const std::string& out) {
        if (!out.empty()) Remove(out);
        SettleWrites();
        s.runs.push_back(RunChild(args, in, out, log, env));
        std::fprintf(stderr, "  %-34s run %zu: %.3f s\n", s.name.c_str(), s.runs.size(), s.runs.back().wall);
    };
    const auto expectSame = [&](const std::string& what, const std::string& path, const Digest& want) {
        if (!(HashFile(path) == want)) Fail(what + " did not give back the message");
    };
    const auto expectSealedSize = [&](const std::string& what, const std::string& path) {
        if (const uint64_t got = FileSize(path); got != ExpectedSealedSize(bytes)) {
            Fail(Format("%s wrote %llu bytes; the format makes %llu", what.c_str(),
                        static_cast<unsigned long long>(got),
                        static_cast<unsigned long long>(ExpectedSealedSize(bytes))));
        }
    };

    CoresRow cores;
    cores.cores = static_cast<unsigned>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
    cores.counts = WorkerCounts(cores.cores);
    for (const unsigned n : cores.counts) {
        cores.seal.push_back(Series{Format("sealtool seal, %u of %u cores", n, cores.cores), {}});
        cores.open.push_back(Series{Format("sealtool open, %u of %u cores", n, cores.cores), {}});
    }
    const std::string cat = FindOnPath("cat");
    const auto threads = [](unsigned n) {
        return std::vector<std::string>{Format("SEALTOOL_THREADS=%u", n)};
    };

    // The sealed inputs of the open runs, made and checked before timing.
    RunChild(sealArgs, "message", "sealed", log);
    expectSealedSize("sealtool seal", "sealed");
    if (haveAge && !opt.coresOnly) RunChild({age, "-r", recipient}, "message", "age.sealed", log);
    // Each worker count and the own plan once, untimed, into files: what
    // the timed runs to /dev/null write is right.
    {
        std::vector<std::vector<std::string>> envs;
        for (const unsigned n : cores.counts)
            envs.push_back(threads(n));
        envs.push_back({});
        for (const std::vector<std::string>& env : envs) {
            const std::string plan = env.empty() ? std::string("the own plan") : env[0];
            RunChild(sealArgs, "message", "check.sealed", log, env);
            expectSealedSize("sealtool seal on " + plan, "check.sealed");
            RunChild(openArgs, "check.sealed", "check.opened", log, oneThread);
            expectSame("what sealtool sealed on " + plan, "check.opened", input);
            RunChild(openArgs, "sealed", "check.opened", log, env);
            expectSame("sealtool open on " + plan, "check.opened", input);
            Remove("check.sealed");
            Remove("check.opened");
            std::fprintf(stderr, "  checked %s\n", plan.c_str());
        }
    }

    for (int rep = 0; rep < opt.repeats; ++rep) {
        // The cores: every worker count, the own plan and cat, to /dev/null,
        // a different one first each round.
        {
            std::fprintf(stderr, "round %d, cores:\n", rep + 1);
            std::vector<std::function<void()>> steps;
            for (size_t i = 0; i < cores.counts.size(); ++i) {
                steps.push_back(
                    [&, i] { timed(cores.seal[i], sealArgs, threads(cores.counts[i]), "message", ""); });
                steps.push_back(
                    [&, i] { timed(cores.open[i], openArgs, threads(cores.counts[i]), "sealed", ""); });
            }
            steps.push_back([&] { timed(cores.sealOwn, sealArgs, {}, "message", ""); });
            steps.push_back([&] { timed(cores.openOwn, openArgs, {}, "sealed", ""); });
            if (!cat.empty()) steps.push_back([&] { timed(cores.cat, {cat, "message"}, {}, "", ""); });
            for (size_t i = 0; i < steps.size(); ++i)
                steps[(i + static_cast<size_t>(rep)) % steps.size()]();
        }
        if (opt.coresOnly) continue;
        for (Mode& m : modes) {
            std::fprintf(stderr, "round %d, %s:\n", rep + 1, m.name.c_str());
            const auto out = [&](const char* name) { return m.toFile ? std::string(name) : std::string(); };
            // Each contender's run, its check, and its output gone again.
            std::vector<std::function<void()>> steps = {
                [&] {
                    timed(m.sealMt, sealArgs, {}, "message", out("sealed.out"));
                    if (m.toFile) expectSealedSize("sealtool seal", "sealed.out");
                    Remove("sealed.out");
                },
                [&] {
                    timed(m.sealSt, sealArgs, oneThread, "message", out("sealed.out"));
                    if (m.toFile) expectSealedSize("sealtool seal on one thread", "sealed.out");
                    Remove("sealed.out");
                },
                [&] {
                    timed(m.openMt, openArgs, {}, "sealed", out("opened"));
                    if (m.toFile) expectSame("sealtool open", "opened", input);
                    Remove("opened");
                },
                [&] {
                    timed(m.openSt, openArgs, oneThread, "sealed", out("opened"));
                    if (m.toFile) expectSame("sealtool open on one thread", "opened", input);
                    Remove("opened");
                },
                [&] {
                    timed(m.dd,
                          {dd, "if=message", m.toFile ? "of=dd.out" : "of=/dev/null", "bs=16344",
                           "status=none"},
                          {}, "", "");
                    if (m.toFile) expectSame("dd", "dd.out", input);
                    Remove("dd.out");
                },
            };
            if (haveAge) {
                steps.push_back([&] {
                    timed(m.ageEnc, {age, "-r", recipient}, {}, "message", out("age.out"));
                    Remove("age.out");
                });
                steps.push_back([&] {
                    timed(m.ageDec, {age, "-d", "-i", "age.key"}, {}, "age.sealed", out("age.opened"));
                    if (m.toFile) expectSame("age decrypt", "age.opened", input);
                    Remove("age.opened");
                });
            }
            // A different contender goes first each round, so whatever the
            // first run after the last round's files went away pays falls on
            // each in turn.
            for (size_t i = 0; i < steps.size(); ++i)
                steps[(i + static_cast<size_t>(rep)) % steps.size()]();
        }

        const auto expectSmallSealed = [&](const std::string& what) {
            if (FileSize("small.sealed") != ExpectedSealedSize(smallBytes))
                Fail(what + " wrote a sealed small message of the wrong size");
        };
        timed(sealSmall, sealArgs, {}, "small", "small.sealed");
        expectSmallSealed("sealtool seal");
        timed(sealSmallSt, sealArgs, oneThread, "small", "small.sealed");
        expectSmallSealed("sealtool seal on one thread");
        timed(openSmall, openArgs, {}, "small.sealed", "small.opened");
        expectSame("sealtool open (small message)", "small.opened", small);
        timed(openSmallSt, openArgs, oneThread, "small.sealed", "small.opened");
        expectSame("sealtool open on one thread (small message)", "small.opened", small);

        InMemoryRound(mem, "message");
        std::fprintf(stderr, "  in-memory secretbox over %llu MiB       run %zu: %.3f s\n",
                     static_cast<unsigned long long>(memoryBytes / kMiB), mem.seal.runs.size(),
                     mem.seal.runs.back().wall);
    }
    Remove("sealed");
    Remove("age.sealed");
    SettleWrites();

    // For scale: what a child that does nothing shows as peak memory here.
    Series nothing{"true", {}};
    if (!trueProgram.empty()) nothing.runs.push_back(RunChild({trueProgram}, "", "", log));

    std::printf("\nThe cores, to /dev/null, %llu MiB, %u cores (cat: the same file read to /dev/null)\n",
                static_cast<unsigned long long>(opt.sizeMiB), cores.cores);
    std::printf("%-34s %9s %9s %7s %7s %7s %10s %7s\n", "contender", "med MB/s", "best MB/s", "med s",
                "user s", "sys s", "peak RSS", "vs 1 th");
    std::printf("%s\n", std::string(97, '-').c_str());
    for (size_t i = 0; i < cores.counts.size(); ++i)
        PrintRow(cores.seal[i], bytes, &cores.seal[0]);
    PrintRow(cores.sealOwn, bytes, &cores.seal[0]);
    for (size_t i = 0; i < cores.counts.size(); ++i)
        PrintRow(cores.open[i], bytes, &cores.open[0]);
    PrintRow(cores.openOwn, bytes, &cores.open[0]);
    PrintRow(cores.cat, bytes, nullptr);
    if (cat.empty()) std::printf("cat: not on PATH, not run\n");
    std::printf(
        "\nGoals of the cores (median runs): the own plan at least %.1f x min(cores, %u) times as fast\n"
        "as one thread, or within %.1fx cat's time where that is the lower bar; no worker count more\n"
        "than %.0f %% slower than a smaller one; peak RSS under %s on every count.\n",
        kCoreShare, kCoreCap, kCatSlack, (kNoise - 1) * 100, MiBText(kRssCapKiB).c_str());
    ScalingGoal("seal to /dev/null, own plan", cores.sealOwn, cores.seal[0], cores.cat, cores.cores);
    ScalingGoal("open to /dev/null, own plan", cores.openOwn, cores.open[0], cores.cat, cores.cores);
    {
        // All cores forced, judged the same way: the plan may stop short of them.
        const Series& sealAll = cores.seal.back();
        const Series& openAll = cores.open.back();
        ScalingGoal(Format("seal to /dev/null, %u workers", cores.counts.back()).c_str(), sealAll,
                    cores.seal[0], cores.cat, cores.cores);
        ScalingGoal(Format("open to /dev/null, %u workers", cores.counts.back()).c_str(), openAll,
                    cores.open[0], cores.cat, cores.cores);
    }
    MoreWorkersGoal("seal", cores, cores.seal);
    MoreWorkersGoal("open", cores, cores.open);
    CoresMemoryGoal("seal", cores, cores.seal, cores.sealOwn, opt.sizeMiB);
    CoresMemoryGoal("open", cores, cores.open, cores.openOwn, opt.sizeMiB);
    if (opt.coresOnly) {
        std::printf("The other rows were not run (--cores-only).\n");
        return FinalVerdict();
    }

    std::printf("\nMB/s = 10^6 message bytes per second of the median run (\"med\") and of the fastest\n"
                "(\"best\"); seconds, user and sys CPU are the median run's; peak RSS is the largest\n"
                "ru_maxrss of all runs (a child that does nothing shows %s). vs age: age's median time\n"
                "over the row's, in the same direction (above 1: faster than age).\n",
                nothing.empty() ? "?" : MiBText(nothing.maxrssKiB()).c_str());
    for (const Mode& m : modes) {
        std::printf("\n%s, %llu MiB\n", m.name.c_str(), static_cast<unsigned long long>(opt.sizeMiB));
        std::printf("%-34s %9s %9s %7s %7s %7s %10s %7s\n", "contender", "med MB/s", "best MB/s", "med s",
                    "user s", "sys s", "peak RSS", "vs age");
        std::printf("%s\n", std::string(97, '-').c_str());
        PrintRow(m.sealMt, bytes, &m.ageEnc);
        PrintRow(m.sealSt, bytes, &m.ageEnc);
        PrintRow(m.ageEnc, bytes, &m.ageEnc);
        PrintRow(m.openMt, bytes, &m.ageDec);
        PrintRow(m.openSt, bytes, &m.ageDec);
        PrintRow(m.ageDec, bytes, &m.ageDec);
        PrintRow(m.dd, bytes, nullptr);
    }
    std::printf("\nsmall message, %llu MiB (for peak memory)\n",
                static_cast<unsigned long long>(opt.smallMiB));
    PrintRow(sealSmall, smallBytes, nullptr);
    PrintRow(sealSmallSt, smallBytes, nullptr);
    PrintRow(openSmall, smallBytes, nullptr);
    PrintRow(openSmallSt, smallBytes, nullptr);

    std::printf(
        "\nlibsodium in memory, one core, %llu MiB, no I/O: seal %.1f MB/s (%.1f with a getrandom per\n"
        "nonce), open %.1f MB/s (medians).\n",
        static_cast<unsigned long long>(memoryBytes / kMiB), MBps(mem.bytes, mem.seal.medianWall()),
        MBps(mem.bytes, mem.sealRandom.medianWall()), MBps(mem.bytes, mem.open.medianWall()));

    std::printf(
        "\nGoals (median runs): seal at least %.1f times as fast as age encrypt, open at least %.1f\n"
        "times as fast as age decrypt, or either within %.0f %% of dd's time where that is the lower\n"
        "bar; peak RSS of the small and the big message within %s of each other, both under %s.\n",
        kSealSpeedup, kOpenSpeedup, (kDdSlack - 1) * 100, MiBText(kRssSpreadKiB).c_str(),
        MiBText(kRssCapKiB).c_str());
    for (const Mode& m : modes) {
        SpeedGoal(Format("%s: seal", m.name.c_str()).c_str(), m.sealMt, m.ageEnc, kSealSpeedup, m.dd);
        SpeedGoal(Format("%s: open", m.name.c_str()).c_str(), m.openMt, m.ageDec, kOpenSpeedup, m.dd);
    }
    const auto memoryGoal = [&](const char* what, const Series& bigFile, const Series& bigNull,
                                const Series& little) {
        const long big = std::max(bigFile.maxrssKiB(), bigNull.maxrssKiB());
        const long diff = big - little.maxrssKiB();
        Goal(Format("%s peak RSS, %llu vs %llu MiB", what, static_cast<unsigned long long>(opt.smallMiB),
                    static_cast<unsigned long long>(opt.sizeMiB)),
             std::labs(diff) <= kRssSpreadKiB && big < kRssCapKiB && little.maxrssKiB() < kRssCapKiB,
             Format("%s vs %s, difference %+ld KiB", MiBText(little.maxrssKiB()).c_str(),
                    MiBText(big).c_str(), diff));
    };
    memoryGoal("seal", modes[0].sealMt, modes[1].sealMt, sealSmall);
    memoryGoal("open", modes[0].openMt, modes[1].openMt, openSmall);
    return FinalVerdict();
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Main(argc, argv);
    } catch (const Failure& f) {
        std::fflush(stdout);
        std::fprintf(stderr, "tool_bench: %s\n", f.what());
        return 1;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "tool_bench: %s\n", e.what());
        return 1;
    }
}
