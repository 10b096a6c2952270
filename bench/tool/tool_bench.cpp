// tool_bench: throughput and peak memory of `sealtool seal` and `sealtool open`
// on a large file, file to file, beside references measured in the same run:
// age encrypt/decrypt with an X25519 recipient, dd with the sealed format's
// 16344-byte blocks (the read/write pattern without crypto), and libsodium's
// secretbox over 16344-byte chunks in memory (the crypto without I/O).
//
// Every external program runs as a forked child with standard input and
// output redirected to files; wall time brackets fork to wait4, and peak
// resident memory is the child's ru_maxrss from wait4. Outputs are checked
// (BLAKE2b of every opened or decrypted file against the input, exact size of
// the sealed file), so a broken tool cannot show a good figure.
//
//   tool_bench [--sealtool PATH] [--size-mib N] [--small-mib N] [--repeats N]
//              [--memory-mib N] [--dir DIR]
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

[[noreturn]] void Fail(const std::string& what) { throw Failure(what); }
[[noreturn]] void FailErrno(const std::string& what) { Fail(what + ": " + std::strerror(errno)); }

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
    struct stat sb{};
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
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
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
    double wall = 0;  // seconds, fork to wait4
    double user = 0;  // child CPU seconds in user mode
    double sys = 0;   // child CPU seconds in the kernel
    long maxrssKiB = 0;
};

// Runs argv[0] (a path) with stdin from in (or /dev/null when empty), stdout
// to out (created fresh, or /dev/null when empty) and stderr to errLog, in the
// current directory. Fails unless the child exits with status 0.
Run RunChild(const std::vector<std::string>& argv, const std::string& in, const std::string& out,
             const std::string& errLog)
{
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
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
        ::execv(args[0], args.data());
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
        for (const std::string& a : argv) cmd += (cmd.empty() ? "" : " ") + a;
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

// The runs of one contender. Throughput is from the fastest run; peak memory
// is the largest of all runs.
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
        for (const Run& r : runs) w.push_back(r.wall);
        std::sort(w.begin(), w.end());
        const size_t n = w.size();
        return n % 2 ? w[n / 2] : (w[n / 2 - 1] + w[n / 2]) / 2;
    }
    long maxrssKiB() const
    {
        long m = 0;
        for (const Run& r : runs) m = std::max(m, r.maxrssKiB);
        return m;
    }
};

double MBps(uint64_t bytes, double seconds) { return static_cast<double>(bytes) / 1e6 / seconds; }

struct Options {
    std::string sealtool;
    uint64_t sizeMiB = 1024;
    uint64_t smallMiB = 1;
    uint64_t memoryMiB = 256; // capped at the message size
    int repeats = 5;
    std::string dir;
};

void Usage(std::FILE* to)
{
    std::fputs("usage: tool_bench [--sealtool PATH] [--size-mib N] [--small-mib N] [--repeats N]\n"
               "                  [--memory-mib N] [--dir DIR]\n"
               "  --sealtool PATH  the sealtool to measure (default: sealdesk/sealtool of the\n"
               "                   build directory this program was built in)\n"
               "  --size-mib N     size of the big message in MiB (default 1024)\n"
               "  --small-mib N    size of the small message for the memory goal (default 1)\n"
               "  --repeats N      runs of each measurement (default 5; fastest counts)\n"
               "  --memory-mib N   MiB of the message sealed in memory by libsodium, scaled\n"
               "                   up to the message size (default 256)\n"
               "  --dir DIR        where the temporary directory goes (default $TMPDIR)\n",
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
        if (i + 1 >= argc) {
            Usage(stderr);
            std::exit(2);
        }
        const char* v = argv[++i];
        if (a == "--sealtool") o.sealtool = v;
        else if (a == "--size-mib") o.sizeMiB = ParseCount(a, v);
        else if (a == "--small-mib") o.smallMiB = ParseCount(a, v);
        else if (a == "--memory-mib") o.memoryMiB = ParseCount(a, v);
        else if (a == "--repeats") o.repeats = static_cast<int>(std::min<uint64_t>(ParseCount(a, v), 100));
        else if (a == "--dir") o.dir = v;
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

// One table line; the ratio is over the reference's MB/s, which ran over
// referenceBytes.
void PrintRow(const Series& s, uint64_t bytes, const Series* reference, uint64_t referenceBytes)
{
    if (s.empty()) {
        std::printf("%-38s %9s\n", s.name.c_str(), "not run");
        return;
    }
    const Run& b = s.best();
    const double mbps = MBps(bytes, b.wall);
    std::string ratio = "-";
    if (reference && !reference->empty()) ratio = Format("%.2f", mbps / MBps(referenceBytes, reference->best().wall));
    const std::string cpu = s.inProcess ? "-" : Format("%.2f", b.user);
    const std::string sys = s.inProcess ? "-" : Format("%.2f", b.sys);
    const std::string rss = s.inProcess ? "-" : MiBText(s.maxrssKiB());
    std::printf("%-38s %9.1f %9.1f %8.3f %7s %7s %10s %7s\n", s.name.c_str(), mbps,
                MBps(bytes, s.medianWall()), b.wall, cpu.c_str(), sys.c_str(), rss.c_str(),
                ratio.c_str());
}

int goalsMissed = 0;

void Goal(const std::string& text, std::optional<bool> met, const std::string& detail)
{
    const char* verdict = !met ? "n/a " : (*met ? "PASS" : "MISS");
    if (met && !*met) ++goalsMissed;
    std::printf("  %s  %-46s %s\n", verdict, text.c_str(), detail.c_str());
}

void OnSignal(int) { g_stop = 1; }

int Main(int argc, char** argv)
{
    const Options opt = ParseArgs(argc, argv);
    if (sodium_init() < 0) Fail("sodium_init failed");

    struct sigaction sa{};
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
    std::printf("sealtool benchmark: %llu MiB of random message, file to file, all files in one\n"
                "temporary directory on one disk; %d runs of each, in rounds.\n",
                static_cast<unsigned long long>(opt.sizeMiB), opt.repeats);
    std::printf("Page cache: cannot be dropped without privileges, so it is kept warm instead: the input\n"
                "is read once before timing, and every file written is synced to disk between runs,\n"
                "outside the timed span (the timed span includes no fsync). 1-minute load average at\n"
                "start: %.2f on %ld cores.\n",
                loadavg[0], ::sysconf(_SC_NPROCESSORS_ONLN));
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

    Series seal{"sealtool seal", {}};
    Series open{"sealtool open", {}};
    Series ageEnc{"age encrypt (X25519 recipient)", {}};
    Series ageDec{"age decrypt", {}};
    Series ddSeries{"dd bs=16344 (I/O pattern, no crypto)", {}};
    Series sealSmall{"sealtool seal, small message", {}};
    Series openSmall{"sealtool open, small message", {}};
    InMemory mem;
    mem.bytes = memoryBytes;

    const auto timed = [&](Series& s, const std::vector<std::string>& args, const std::string& in,
                           const std::string& out) {
        if (!out.empty()) Remove(out);
        SettleWrites();
        s.runs.push_back(RunChild(args, in, out, log));
        std::fprintf(stderr, "  %-38s run %zu: %.3f s\n", s.name.c_str(), s.runs.size(), s.runs.back().wall);
    };
    const auto expectSame = [&](const std::string& what, const std::string& path, const Digest& want) {
        if (!(HashFile(path) == want)) Fail(what + " did not give back the message");
    };

    for (int rep = 0; rep < opt.repeats; ++rep) {
        timed(seal, sealArgs, "message", "sealed");
        if (const uint64_t got = FileSize("sealed"); got != ExpectedSealedSize(bytes)) {
            Fail(Format("sealtool seal wrote %llu bytes; the format makes %llu",
                        static_cast<unsigned long long>(got),
                        static_cast<unsigned long long>(ExpectedSealedSize(bytes))));
        }
        timed(open, openArgs, "sealed", "opened");
        expectSame("sealtool open", "opened", input);
        Remove("opened");

        if (haveAge) {
            timed(ageEnc, {age, "-r", recipient}, "message", "age.sealed");
            timed(ageDec, {age, "-d", "-i", "age.key"}, "age.sealed", "age.opened");
            expectSame("age decrypt", "age.opened", input);
            Remove("age.opened");
        }

        Remove("dd.out");
        timed(ddSeries, {dd, "if=message", "of=dd.out", "bs=16344", "status=none"}, "", "");
        expectSame("dd", "dd.out", input);
        Remove("dd.out");

        timed(sealSmall, sealArgs, "small", "small.sealed");
        timed(openSmall, openArgs, "small.sealed", "small.opened");
        expectSame("sealtool open (small message)", "small.opened", small);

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

    std::printf("\nMB/s = 10^6 message bytes per second, from the fastest run (\"best\"), and from the median\n"
                "run; seconds, user and sys CPU are the fastest run's; peak RSS is the largest ru_maxrss of\n"
                "all runs (a child that does nothing shows %s). Ratio: MB/s over the age figure of\n"
                "the same direction. In-memory rows: %llu MiB of the message, no I/O, no child; their\n"
                "time is scaled to the message size where it is added up below.\n\n",
                nothing.empty() ? "?" : MiBText(nothing.maxrssKiB()).c_str(),
                static_cast<unsigned long long>(memoryBytes / kMiB));
    std::printf("%-38s %9s %9s %8s %7s %7s %10s %7s\n", "contender", "MB/s", "med MB/s", "best s", "user s",
                "sys s", "peak RSS", "vs age");
    std::printf("%s\n", std::string(101, '-').c_str());
    PrintRow(seal, bytes, &ageEnc, bytes);
    PrintRow(ageEnc, bytes, &ageEnc, bytes);
    PrintRow(mem.seal, mem.bytes, &ageEnc, bytes);
    PrintRow(mem.sealRandom, mem.bytes, &ageEnc, bytes);
    PrintRow(open, bytes, &ageDec, bytes);
    PrintRow(ageDec, bytes, &ageDec, bytes);
    PrintRow(mem.open, mem.bytes, &ageDec, bytes);
    PrintRow(ddSeries, bytes, nullptr, bytes);
    if (!haveAge) std::printf("(age is not installed: scripts/install-deps --bench installs it)\n");

    // Where sealtool's time goes: the I/O pattern (dd), the crypto (in
    // memory, scaled to the message size), and the rest is the tool's own.
    const double ddTime = ddSeries.best().wall;
    const double scale = static_cast<double>(bytes) / static_cast<double>(mem.bytes);
    const double sealCrypto = mem.seal.best().wall * scale;
    const double openCrypto = mem.open.best().wall * scale;
    const double nonceCost = (mem.sealRandom.best().wall - mem.seal.best().wall) * scale;
    const auto split = [&](const char* what, const Series& s, double crypto) {
        const double t = s.best().wall;
        const double own = t - ddTime - crypto;
        std::printf("  %-14s %6.3f s = dd pattern %6.3f s + crypto %6.3f s + rest %6.3f s (%4.1f%%)\n", what, t,
                    ddTime, crypto, own, 100.0 * own / t);
    };
    std::printf("\nWhere sealtool's time goes (fastest runs; crypto scaled from the in-memory rows):\n");
    split("seal", seal, sealCrypto);
    split("open", open, openCrypto);
    std::printf("  a getrandom per nonce would cost %.3f s per %llu MiB (%.1f%% of seal)\n", nonceCost,
                static_cast<unsigned long long>(opt.sizeMiB), 100.0 * nonceCost / seal.best().wall);

    std::printf("\nRatios:\n");
    const double sealMBps = MBps(bytes, seal.best().wall);
    const double openMBps = MBps(bytes, open.best().wall);
    std::printf("  seal / dd bs=16344                 %.2f\n", sealMBps / MBps(bytes, ddTime));
    std::printf("  open / dd bs=16344                 %.2f\n", openMBps / MBps(bytes, ddTime));
    std::printf("  seal / in-memory secretbox         %.2f\n", sealMBps / MBps(mem.bytes, mem.seal.best().wall));
    std::printf("  open / in-memory secretbox_open    %.2f\n", openMBps / MBps(mem.bytes, mem.open.best().wall));

    std::printf("\nGoals:\n");
    if (haveAge) {
        // Judged on the fastest runs; the median runs' ratio shows the spread.
        const double rOpen = openMBps / MBps(bytes, ageDec.best().wall);
        const double rSeal = sealMBps / MBps(bytes, ageEnc.best().wall);
        const double mOpen = ageDec.medianWall() / open.medianWall();
        const double mSeal = ageEnc.medianWall() / seal.medianWall();
        Goal("open at least as fast as age decrypt", rOpen >= 1.0,
             Format("ratio %.2f (needs >= 1.00; median runs %.2f)", rOpen, mOpen));
        Goal("seal at least 0.5 of age encrypt", rSeal >= 0.5,
             Format("ratio %.2f (needs >= 0.50; median runs %.2f)", rSeal, mSeal));
    } else {
        Goal("open at least as fast as age decrypt", std::nullopt, "age not installed");
        Goal("seal at least 0.5 of age encrypt", std::nullopt, "age not installed");
    }
    const auto memoryGoal = [&](const char* what, const Series& big, const Series& little) {
        const long diff = big.maxrssKiB() - little.maxrssKiB();
        Goal(Format("%s peak RSS: %llu vs %llu MiB within 1 MiB", what,
                    static_cast<unsigned long long>(opt.smallMiB), static_cast<unsigned long long>(opt.sizeMiB)),
             std::labs(diff) <= 1024,
             Format("%s vs %s, difference %+ld KiB", MiBText(little.maxrssKiB()).c_str(),
                    MiBText(big.maxrssKiB()).c_str(), diff));
    };
    memoryGoal("seal", seal, sealSmall);
    memoryGoal("open", open, openSmall);
    std::printf("%s\n", goalsMissed ? Format("%d goal(s) missed.", goalsMissed).c_str() : "All goals met.");
    ::getloadavg(loadavg, 1);
    std::printf("1-minute load average at the end: %.2f (other work on the machine skews the figures).\n",
                loadavg[0]);
    return 0;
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
