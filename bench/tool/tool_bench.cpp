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
#include "BenchFiles.h"
#include "BenchOptions.h"
#include "BenchSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <sodium.h>
#include <string>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bench::Broken;
using bench::CheckStop;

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

[[noreturn]] void BrokenErrno(const std::string& what)
{
    Broken(what + ": " + std::strerror(errno));
}

// A buffer straight from mmap, returned with munmap: the bench keeps its own
// resident memory small, because a forked child starts out with a copy of it
// and that copy counts in the child's ru_maxrss.
class Mapped {
public:
    explicit Mapped(size_t size) : size_(size)
    {
        void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) BrokenErrno(Format("mmap %zu bytes", size_));
        data_ = static_cast<uint8_t*>(p);
    }
    // A private read-only view of the first size bytes of a file, read in now.
    Mapped(const std::string& path, size_t size) : size_(size)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) BrokenErrno("open " + path);
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        ::close(fd);
        if (p == MAP_FAILED) BrokenErrno("mmap " + path);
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
    Mapped buf(kMiB);
    crypto_generichash_state st;
    crypto_generichash_init(&st, nullptr, 0, crypto_generichash_BYTES);
    Digest d;
    bench::ReadPieces(path, buf.data(), buf.size(), [&](const uint8_t* p, size_t n) {
        crypto_generichash_update(&st, p, n);
        d.size += n;
    });
    crypto_generichash_final(&st, d.hash, sizeof d.hash);
    return d;
}

// Writes size bytes of random content (ChaCha20 keystream under a fresh
// seed; fast, and incompressible like real sealed payloads) and returns its
// digest.
Digest MakeRandomFile(const std::string& path, uint64_t size)
{
    bench::Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0) BrokenErrno("create " + path);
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
        bench::WriteAll(fd.get(), buf.data(), n, path);
        crypto_generichash_update(&st, buf.data(), n);
        d.size += n;
    }
    crypto_generichash_final(&st, d.hash, sizeof d.hash);
    return d;
}

// The runs of one contender. The median run counts; peak memory is the
// largest of all runs.
struct Series {
    std::string name;
    std::vector<bench::Finished> runs;
    bool inProcess = false; // no child, so no peak memory of its own

    bool Empty() const { return runs.empty(); }
    double BestS() const
    {
        double best = runs.front().ms;
        for (const bench::Finished& r : runs)
            best = std::min(best, r.ms);
        return best / 1000;
    }
    // The run in the middle by wall time (the upper middle one of an even
    // count, as bench::Median takes).
    const bench::Finished& MedianRun() const
    {
        std::vector<const bench::Finished*> sorted;
        for (const bench::Finished& r : runs)
            sorted.push_back(&r);
        std::sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->ms < b->ms; });
        return *sorted[sorted.size() / 2];
    }
    double MedianS() const { return MedianRun().ms / 1000; }
    long MaxrssKiB() const
    {
        long m = 0;
        for (const bench::Finished& r : runs)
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

constexpr char kUsage[] =
    "usage: tool_bench [--sealtool PATH] [--size-mib N] [--small-mib N] [--repeats N]\n"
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
    "  --cores-only     only seal/open to /dev/null over the worker counts, beside cat\n";

Options ParseArgs(int argc, char** argv)
{
    Options o;
    bench::Options(kUsage)
        .Text("--sealtool", o.sealtool)
        .Count("--size-mib", o.sizeMiB)
        .Count("--small-mib", o.smallMiB)
        .Count("--memory-mib", o.memoryMiB)
        .Count("--repeats", o.repeats)
        .Text("--dir", o.dir)
        .Flag("--cores-only", o.coresOnly)
        .Parse(argc, argv);
    o.repeats = std::min(o.repeats, 100);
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

// Writes back everything written so far on the temporary directory's file
// system, so no writeback of an earlier run competes with the next timed run.
void SettleWrites()
{
    bench::Fd dir(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0 || ::syncfs(dir.get()) != 0) BrokenErrno("syncfs");
}

uint64_t ExpectedSealedSize(uint64_t message)
{
    const uint64_t chunks = (message + kPiece - 1) / kPiece;
    return kHeaderBytes + chunks * kFrameBytes + message;
}

double SecondsSince(const timespec& start)
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec - start.tv_sec) +
           static_cast<double>(now.tv_nsec - start.tv_nsec) * 1e-9;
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

// One round's buffers over the first bytes of the input: every mapping is
// gone when it goes, so the next forked child does not inherit it.
class InMemoryPass {
public:
    InMemoryPass(const std::string& input, uint64_t bytes)
        : bytes_(bytes), in_(input, bytes), chunks_((bytes + kPiece - 1) / kPiece), sealed_(chunks_ * kChunk),
          piece_(kPiece)
    {
        std::memset(sealed_.data(), 0, sealed_.size()); // fault the pages in before timing
        std::memset(piece_.data(), 0, piece_.size());
        uint8_t pk[crypto_box_PUBLICKEYBYTES], sk[crypto_box_SECRETKEYBYTES];
        crypto_box_keypair(pk, sk);
        if (crypto_box_beforenm(key_, pk, sk) != 0) Broken("crypto_box_beforenm");
        sodium_memzero(sk, sizeof sk);
    }
    ~InMemoryPass() { sodium_memzero(key_, sizeof key_); }

    // Seals every chunk; the nonce is a counter (no system call in the loop)
    // or, with randomNonce, drawn by getrandom for each chunk.
    bench::Finished SealAll(bool randomNonce)
    {
        uint8_t nonce[kNonce];
        randombytes_buf(nonce, sizeof nonce);
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        for (size_t i = 0; i < chunks_; ++i) {
            uint8_t* c = sealed_.data() + i * kChunk;
            // Drawn into a small buffer, as a tool would: getrandom straight
            // into a fresh page of the big buffer costs far more on some VMs.
            if (randomNonce) {
                if (::getrandom(nonce, kNonce, 0) != static_cast<ssize_t>(kNonce)) BrokenErrno("getrandom");
            } else {
                sodium_increment(nonce, sizeof nonce);
            }
            std::memcpy(c, nonce, kNonce);
            crypto_box_easy_afternm(c + kNonce, in_.data() + i * kPiece, PieceSize(i), c, key_);
        }
        return Elapsed(start);
    }
    // Opens every chunk; with verify, compares each with the input too.
    bench::Finished OpenAll(bool verify)
    {
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        for (size_t i = 0; i < chunks_; ++i) {
            const uint8_t* c = sealed_.data() + i * kChunk;
            if (crypto_box_open_easy_afternm(piece_.data(), c + kNonce, PieceSize(i) + kTag, c, key_) != 0)
                Broken(Format("in-memory secretbox_open failed on chunk %zu", i));
            if (verify && std::memcmp(piece_.data(), in_.data() + i * kPiece, PieceSize(i)) != 0)
                Broken(Format("in-memory secretbox_open gave wrong bytes in chunk %zu", i));
        }
        return Elapsed(start);
    }

private:
    size_t PieceSize(size_t i) const { return std::min<uint64_t>(kPiece, bytes_ - i * kPiece); }
    static bench::Finished Elapsed(const timespec& start)
    {
        bench::Finished r;
        r.status = 0;
        r.ms = SecondsSince(start) * 1000;
        return r;
    }

    uint64_t bytes_;
    const Mapped in_;
    size_t chunks_;
    Mapped sealed_;
    Mapped piece_;
    uint8_t key_[crypto_box_BEFORENMBYTES];
};

// One round: one timed pass of each kind, then an untimed check that the
// passes really sealed and opened.
void InMemoryRound(InMemory& m, const std::string& input)
{
    InMemoryPass pass(input, m.bytes);
    // Untimed warm-up: the first touch of freshly mapped pages is slow on
    // some virtual machines and would fall on whichever pass came first.
    pass.SealAll(false);
    CheckStop();
    m.sealRandom.runs.push_back(pass.SealAll(true));
    CheckStop();
    m.seal.runs.push_back(pass.SealAll(false));
    CheckStop();
    m.open.runs.push_back(pass.OpenAll(false));
    CheckStop();
    pass.OpenAll(true);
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
    if (s.Empty()) {
        std::printf("%-34s %9s\n", s.name.c_str(), "not run");
        return;
    }
    const bench::Finished& m = s.MedianRun();
    std::string ratio = "-";
    if (reference && !reference->Empty()) ratio = Format("%.2f", reference->MedianS() / s.MedianS());
    std::printf("%-34s %9.1f %9.1f %7.3f %7.2f %7.2f %10s %7s\n", s.name.c_str(), MBps(bytes, s.MedianS()),
                MBps(bytes, s.BestS()), m.ms / 1000, m.userS, m.sysS, MiBText(s.MaxrssKiB()).c_str(),
                ratio.c_str());
}

// A table's heading; last is the name of its ratio column.
void PrintHeading(const char* last)
{
    std::printf("%-34s %9s %9s %7s %7s %7s %10s %7s\n", "contender", "med MB/s", "best MB/s", "med s",
                "user s", "sys s", "peak RSS", last);
    std::printf("%s\n", std::string(97, '-').c_str());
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
void SpeedGoal(const std::string& what, const Series& tool, const Series& age, double speedup,
               const Series& dd)
{
    const double ddBar = dd.MedianS() * kDdSlack;
    const std::string text = Format("%s: %.1fx age or %.1fx dd", what.c_str(), speedup, kDdSlack);
    if (age.Empty()) {
        Goal(text, std::nullopt,
             Format("age not installed, skipped (median %.3f s; %.2fx dd's time)", tool.MedianS(),
                    tool.MedianS() / dd.MedianS()));
        return;
    }
    const double ageBar = age.MedianS() / speedup;
    const double bar = std::max(ageBar, ddBar);
    Goal(text, tool.MedianS() <= bar,
         Format("median %.3f s: %.2fx age's speed, %.2fx dd's time; allowed %.3f s", tool.MedianS(),
                age.MedianS() / tool.MedianS(), tool.MedianS() / dd.MedianS(), bar));
}

// The peak memory goal of one direction: the small and the big message
// within kRssSpreadKiB of each other, both under kRssCapKiB.
void MemoryGoal(const char* what, const Series& bigFile, const Series& bigNull, const Series& little,
                const Options& opt)
{
    const long big = std::max(bigFile.MaxrssKiB(), bigNull.MaxrssKiB());
    const long diff = big - little.MaxrssKiB();
    Goal(Format("%s peak RSS, %llu vs %llu MiB", what, static_cast<unsigned long long>(opt.smallMiB),
                static_cast<unsigned long long>(opt.sizeMiB)),
         std::labs(diff) <= kRssSpreadKiB && big < kRssCapKiB && little.MaxrssKiB() < kRssCapKiB,
         Format("%s vs %s, difference %+ld KiB", MiBText(little.MaxrssKiB()).c_str(), MiBText(big).c_str(),
                diff));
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

void ScalingGoal(const std::string& what, const Series& own, const Series& one, const Series& cat,
                 unsigned cores)
{
    const double share = kCoreShare * std::min(cores, kCoreCap);
    const std::string text =
        Format("%s: %.1fx 1 thread or %.1fx cat, %u cores", what.c_str(), share, kCatSlack, cores);
    if (own.Empty() || one.Empty() || cat.Empty()) {
        Goal(text, std::nullopt, "not judged: a contender did not run");
        return;
    }
    const double threadBar = one.MedianS() / share;
    const double catBar = cat.MedianS() * kCatSlack;
    const double bar = std::max(threadBar, catBar);
    Goal(text, own.MedianS() <= bar,
         Format("median %.3f s: %.2fx 1 thread's speed, %.2fx cat's time; allowed %.3f s", own.MedianS(),
                one.MedianS() / own.MedianS(), own.MedianS() / cat.MedianS(), bar));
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
        detail += Format("%s%u: %.3f s", i ? ", " : "", row.counts[i], byCount[i].MedianS());
        if (i > 0 && byCount[i].MedianS() > byCount[i - 1].MedianS() * kNoise) met = false;
    }
    Goal(text, met,
         detail +
             Format(" (each within %.0f %% of the one before, %u cores)", (kNoise - 1) * 100, row.cores));
}

void CoresMemoryGoal(const char* what, const CoresRow& row, const std::vector<Series>& byCount,
                     const Series& own, uint64_t sizeMiB)
{
    long most = own.MaxrssKiB();
    std::string at = "own plan";
    for (size_t i = 0; i < byCount.size(); ++i) {
        if (byCount[i].MaxrssKiB() > most) {
            most = byCount[i].MaxrssKiB();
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

// Runs steps in turn, starting at the round's own one: a different contender
// goes first each round, so whatever the first run after the last round's
// files went away pays falls on each in turn.
void Rotate(const std::vector<std::function<void()>>& steps, int round)
{
    for (size_t i = 0; i < steps.size(); ++i)
        steps[(i + static_cast<size_t>(round)) % steps.size()]();
}

std::vector<std::string> Threads(unsigned n)
{
    return {Format("SEALTOOL_THREADS=%u", n)};
}

// The programs the benchmark runs; age and cat may be absent (empty).
struct Programs {
    std::string sealtool;
    std::string age;
    std::string ageKeygen;
    std::string dd;
    std::string cat;
    std::string trueProgram;
    bool HaveAge() const { return !age.empty() && !ageKeygen.empty(); }
};

Programs FindPrograms(const Options& opt)
{
    Programs p;
    std::error_code ec;
    p.sealtool = fs::absolute(opt.sealtool, ec).lexically_normal();
    if (opt.sealtool.empty() || ::access(p.sealtool.c_str(), X_OK) != 0)
        Broken("no sealtool to run at '" + opt.sealtool + "' (build it, or give --sealtool PATH)");
    p.age = bench::FindOnPath("age");
    p.ageKeygen = bench::FindOnPath("age-keygen");
    p.dd = bench::FindOnPath("dd");
    if (p.dd.empty()) Broken("no dd on PATH");
    p.cat = bench::FindOnPath("cat");
    p.trueProgram = bench::FindOnPath("true");
    return p;
}

// One benchmark run, in the temporary directory: its programs, inputs and
// every contender's series, a method a step.
class ToolBench {
public:
    ToolBench(const Options& opt, const Programs& programs)
        : opt_(opt), p_(programs), bytes_(opt.sizeMiB * kMiB),
          smallBytes_(opt.smallMiB * kMiB), sealArgs_{p_.sealtool, "seal", "-from", "alice", "-to", "bob"},
          openArgs_{p_.sealtool, "open", "-from", "alice", "-to", "bob"}
    {
        mem_.bytes = std::min(bytes_, opt.memoryMiB * kMiB);
        modes_[0].name = "file to file";
        modes_[1].name = "to /dev/null";
        modes_[1].toFile = false;
        cores_.cores = static_cast<unsigned>(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
        cores_.counts = WorkerCounts(cores_.cores);
        for (const unsigned n : cores_.counts) {
            cores_.seal.push_back(Series{Format("sealtool seal, %u of %u cores", n, cores_.cores), {}});
            cores_.open.push_back(Series{Format("sealtool open, %u of %u cores", n, cores_.cores), {}});
        }
    }

    void PrintIntroduction() const;
    void MakeKeys();
    void MakeInputs();
    void CheckWorkerCounts();
    void Round(int round);
    void Finish();
    void PrintCores() const;
    void PrintModes() const;
    void PrintModeGoals() const;

private:
    // A child run untimed or timed, stdin from in, stdout to out (empty:
    // /dev/null), its standard error to the log; Broken() unless it exits 0.
    bench::Finished Run(const std::vector<std::string>& args, const std::string& in, const std::string& out,
                        const std::vector<std::string>& env = {}) const;
    void Timed(Series& s, const std::vector<std::string>& args, const std::vector<std::string>& env,
               const std::string& in, const std::string& out) const;
    void ExpectSame(const std::string& what, const std::string& path, const Digest& want) const;
    void ExpectSealedSize(const std::string& what, const std::string& path, uint64_t message) const;
    void CoresRound(int round);
    void ModeRound(Mode& m, int round);
    void SmallRound();

    const Options& opt_;
    const Programs& p_;
    const uint64_t bytes_;
    const uint64_t smallBytes_;
    const std::vector<std::string> sealArgs_;
    const std::vector<std::string> openArgs_;
    const std::vector<std::string> oneThread_{"SEALTOOL_THREADS=1"};
    const std::string log_ = "child.err";
    std::string recipient_;
    Digest input_;
    Digest small_;
    Mode modes_[2];
    CoresRow cores_;
    Series sealSmall_{"sealtool seal, small message", {}};
    Series sealSmallSt_{"sealtool seal, small, 1 thread", {}};
    Series openSmall_{"sealtool open, small message", {}};
    Series openSmallSt_{"sealtool open, small, 1 thread", {}};
    InMemory mem_;
    Series nothing_{"true", {}};
};

bench::Finished ToolBench::Run(const std::vector<std::string>& args, const std::string& in,
                               const std::string& out, const std::vector<std::string>& env) const
{
    bench::Command command{args, {}, env, {"SEALTOOL_THREADS"}, in, out.empty() ? "/dev/null" : out, log_};
    command.forked = true; // the children's peak memory is the figure
    return bench::SpawnChecked(command);
}

void ToolBench::Timed(Series& s, const std::vector<std::string>& args, const std::vector<std::string>& env,
                      const std::string& in, const std::string& out) const
{
    if (!out.empty()) bench::Remove(out);
    SettleWrites();
    s.runs.push_back(Run(args, in, out, env));
    std::fprintf(stderr, "  %-34s run %zu: %.3f s\n", s.name.c_str(), s.runs.size(), s.runs.back().ms / 1000);
}

void ToolBench::ExpectSame(const std::string& what, const std::string& path, const Digest& want) const
{
    if (!(HashFile(path) == want)) Broken(what + " did not give back the message");
}

void ToolBench::ExpectSealedSize(const std::string& what, const std::string& path, uint64_t message) const
{
    if (const uint64_t got = bench::FileSize(path); got != ExpectedSealedSize(message)) {
        Broken(Format("%s wrote %llu bytes; the format makes %llu", what.c_str(),
                      static_cast<unsigned long long>(got),
                      static_cast<unsigned long long>(ExpectedSealedSize(message))));
    }
}

void ToolBench::PrintIntroduction() const
{
    double loadavg[1] = {0};
    ::getloadavg(loadavg, 1);
    std::printf("sealtool benchmark: %llu MiB of random message, file to file and to /dev/null, all files\n"
                "in one temporary directory on one disk; %d rounds, each contender once a round.\n",
                static_cast<unsigned long long>(opt_.sizeMiB), opt_.repeats);
    std::printf("sealtool runs on the machine's own thread plan, and on one thread (SEALTOOL_THREADS=1).\n"
                "Page cache: cannot be dropped without privileges, so it is kept warm instead: the input\n"
                "is read once before timing, and every file written is synced to disk between runs,\n"
                "outside the timed span (the timed span includes no fsync). 1-minute load average at\n"
                "start: %.2f on %ld cores.\n",
                loadavg[0], ::sysconf(_SC_NPROCESSORS_ONLN));
    if (!p_.HaveAge())
        std::printf("age: not installed, skipped (scripts/install-deps --bench installs it).\n");
    std::fflush(stdout);
}

// Keys: two identities in the tool's store (an identity serves as a peer
// too), and an age X25519 identity.
void ToolBench::MakeKeys()
{
    Run({p_.sealtool, "new-identity", "-name", "alice"}, "", "");
    Run({p_.sealtool, "new-identity", "-name", "bob"}, "", "");
    if (!p_.HaveAge()) return;
    Run({p_.ageKeygen, "-o", "age.key"}, "", "");
    Run({p_.ageKeygen, "-y", "age.key"}, "", "age.recipient");
    recipient_ = bench::Trim(bench::ReadText("age.recipient"));
    if (recipient_.empty()) Broken("age-keygen -y printed no recipient");
}

// The messages, and the sealed inputs of the open runs, made and checked
// before timing.
void ToolBench::MakeInputs()
{
    input_ = MakeRandomFile("message", bytes_);
    small_ = MakeRandomFile("small", smallBytes_);
    SettleWrites();
    // The warm-up read, which also checks the file.
    if (!(HashFile("message") == input_)) Broken("the message file does not read back as written");
    Run(sealArgs_, "message", "sealed");
    ExpectSealedSize("sealtool seal", "sealed", bytes_);
    if (p_.HaveAge() && !opt_.coresOnly) Run({p_.age, "-r", recipient_}, "message", "age.sealed");
}

// Each worker count and the own plan once, untimed, into files: what the
// timed runs to /dev/null write is right.
void ToolBench::CheckWorkerCounts()
{
    std::vector<std::vector<std::string>> envs;
    for (const unsigned n : cores_.counts)
        envs.push_back(Threads(n));
    envs.push_back({});
    for (const std::vector<std::string>& env : envs) {
        const std::string plan = env.empty() ? std::string("the own plan") : env[0];
        Run(sealArgs_, "message", "check.sealed", env);
        ExpectSealedSize("sealtool seal on " + plan, "check.sealed", bytes_);
        Run(openArgs_, "check.sealed", "check.opened", oneThread_);
        ExpectSame("what sealtool sealed on " + plan, "check.opened", input_);
        Run(openArgs_, "sealed", "check.opened", env);
        ExpectSame("sealtool open on " + plan, "check.opened", input_);
        bench::Remove("check.sealed");
        bench::Remove("check.opened");
        std::fprintf(stderr, "  checked %s\n", plan.c_str());
    }
}

// The cores: every worker count, the own plan and cat, to /dev/null.
void ToolBench::CoresRound(int round)
{
    std::fprintf(stderr, "round %d, cores:\n", round + 1);
    std::vector<std::function<void()>> steps;
    for (size_t i = 0; i < cores_.counts.size(); ++i) {
        steps.push_back(
            [this, i] { Timed(cores_.seal[i], sealArgs_, Threads(cores_.counts[i]), "message", ""); });
        steps.push_back(
            [this, i] { Timed(cores_.open[i], openArgs_, Threads(cores_.counts[i]), "sealed", ""); });
    }
    steps.push_back([this] { Timed(cores_.sealOwn, sealArgs_, {}, "message", ""); });
    steps.push_back([this] { Timed(cores_.openOwn, openArgs_, {}, "sealed", ""); });
    if (!p_.cat.empty()) steps.push_back([this] { Timed(cores_.cat, {p_.cat, "message"}, {}, "", ""); });
    Rotate(steps, round);
}

// The big message one way: each contender's run, its check, and its output
// gone again.
void ToolBench::ModeRound(Mode& m, int round)
{
    std::fprintf(stderr, "round %d, %s:\n", round + 1, m.name.c_str());
    const auto out = [&](const char* name) { return m.toFile ? std::string(name) : std::string(); };
    const auto seal = [&](Series& s, const std::vector<std::string>& env, const std::string& what) {
        Timed(s, sealArgs_, env, "message", out("sealed.out"));
        if (m.toFile) ExpectSealedSize(what, "sealed.out", bytes_);
        bench::Remove("sealed.out");
    };
    const auto open = [&](Series& s, const std::vector<std::string>& env, const std::string& what) {
        Timed(s, openArgs_, env, "sealed", out("opened"));
        if (m.toFile) ExpectSame(what, "opened", input_);
        bench::Remove("opened");
    };
    std::vector<std::function<void()>> steps = {
        [&] { seal(m.sealMt, {}, "sealtool seal"); },
        [&] { seal(m.sealSt, oneThread_, "sealtool seal on one thread"); },
        [&] { open(m.openMt, {}, "sealtool open"); },
        [&] { open(m.openSt, oneThread_, "sealtool open on one thread"); },
        [&] {
            Timed(m.dd,
                  {p_.dd, "if=message", m.toFile ? "of=dd.out" : "of=/dev/null", "bs=16344", "status=none"},
                  {}, "", "");
            if (m.toFile) ExpectSame("dd", "dd.out", input_);
            bench::Remove("dd.out");
        },
    };
    if (p_.HaveAge()) {
        steps.push_back([&] {
            Timed(m.ageEnc, {p_.age, "-r", recipient_}, {}, "message", out("age.out"));
            bench::Remove("age.out");
        });
        steps.push_back([&] {
            Timed(m.ageDec, {p_.age, "-d", "-i", "age.key"}, {}, "age.sealed", out("age.opened"));
            if (m.toFile) ExpectSame("age decrypt", "age.opened", input_);
            bench::Remove("age.opened");
        });
    }
    Rotate(steps, round);
}

// The small message for the memory goal, then the in-memory passes.
void ToolBench::SmallRound()
{
    const auto expectSealed = [&](const std::string& what) {
        if (bench::FileSize("small.sealed") != ExpectedSealedSize(smallBytes_))
            Broken(what + " wrote a sealed small message of the wrong size");
    };
    Timed(sealSmall_, sealArgs_, {}, "small", "small.sealed");
    expectSealed("sealtool seal");
    Timed(sealSmallSt_, sealArgs_, oneThread_, "small", "small.sealed");
    expectSealed("sealtool seal on one thread");
    Timed(openSmall_, openArgs_, {}, "small.sealed", "small.opened");
    ExpectSame("sealtool open (small message)", "small.opened", small_);
    Timed(openSmallSt_, openArgs_, oneThread_, "small.sealed", "small.opened");
    ExpectSame("sealtool open on one thread (small message)", "small.opened", small_);

    InMemoryRound(mem_, "message");
    std::fprintf(stderr, "  in-memory secretbox over %llu MiB       run %zu: %.3f s\n",
                 static_cast<unsigned long long>(mem_.bytes / kMiB), mem_.seal.runs.size(),
                 mem_.seal.runs.back().ms / 1000);
}

void ToolBench::Round(int round)
{
    CoresRound(round);
    if (opt_.coresOnly) return;
    for (Mode& m : modes_)
        ModeRound(m, round);
    SmallRound();
}

// The sealed inputs gone; for scale, what a child that does nothing shows
// as peak memory here.
void ToolBench::Finish()
{
    bench::Remove("sealed");
    bench::Remove("age.sealed");
    SettleWrites();
    if (!p_.trueProgram.empty()) nothing_.runs.push_back(Run({p_.trueProgram}, "", ""));
}

void ToolBench::PrintCores() const
{
    std::printf("\nThe cores, to /dev/null, %llu MiB, %u cores (cat: the same file read to /dev/null)\n",
                static_cast<unsigned long long>(opt_.sizeMiB), cores_.cores);
    PrintHeading("vs 1 th");
    for (const Series& s : cores_.seal)
        PrintRow(s, bytes_, &cores_.seal[0]);
    PrintRow(cores_.sealOwn, bytes_, &cores_.seal[0]);
    for (const Series& s : cores_.open)
        PrintRow(s, bytes_, &cores_.open[0]);
    PrintRow(cores_.openOwn, bytes_, &cores_.open[0]);
    PrintRow(cores_.cat, bytes_, nullptr);
    if (p_.cat.empty()) std::printf("cat: not on PATH, not run\n");
    std::printf(
        "\nGoals of the cores (median runs): the own plan at least %.1f x min(cores, %u) times as fast\n"
        "as one thread, or within %.1fx cat's time where that is the lower bar; no worker count more\n"
        "than %.0f %% slower than a smaller one; peak RSS under %s on every count.\n",
        kCoreShare, kCoreCap, kCatSlack, (kNoise - 1) * 100, MiBText(kRssCapKiB).c_str());
    ScalingGoal("seal to /dev/null, own plan", cores_.sealOwn, cores_.seal[0], cores_.cat, cores_.cores);
    ScalingGoal("open to /dev/null, own plan", cores_.openOwn, cores_.open[0], cores_.cat, cores_.cores);
    // All cores forced, judged the same way: the plan may stop short of them.
    const unsigned most = cores_.counts.back();
    ScalingGoal(Format("seal to /dev/null, %u workers", most), cores_.seal.back(), cores_.seal[0], cores_.cat,
                cores_.cores);
    ScalingGoal(Format("open to /dev/null, %u workers", most), cores_.open.back(), cores_.open[0], cores_.cat,
                cores_.cores);
    MoreWorkersGoal("seal", cores_, cores_.seal);
    MoreWorkersGoal("open", cores_, cores_.open);
    CoresMemoryGoal("seal", cores_, cores_.seal, cores_.sealOwn, opt_.sizeMiB);
    CoresMemoryGoal("open", cores_, cores_.open, cores_.openOwn, opt_.sizeMiB);
}

void ToolBench::PrintModes() const
{
    std::printf("\nMB/s = 10^6 message bytes per second of the median run (\"med\") and of the fastest\n"
                "(\"best\"); seconds, user and sys CPU are the median run's; peak RSS is the largest\n"
                "ru_maxrss of all runs (a child that does nothing shows %s). vs age: age's median time\n"
                "over the row's, in the same direction (above 1: faster than age).\n",
                nothing_.Empty() ? "?" : MiBText(nothing_.MaxrssKiB()).c_str());
    for (const Mode& m : modes_) {
        std::printf("\n%s, %llu MiB\n", m.name.c_str(), static_cast<unsigned long long>(opt_.sizeMiB));
        PrintHeading("vs age");
        for (const Series* s : {&m.sealMt, &m.sealSt, &m.ageEnc})
            PrintRow(*s, bytes_, &m.ageEnc);
        for (const Series* s : {&m.openMt, &m.openSt, &m.ageDec})
            PrintRow(*s, bytes_, &m.ageDec);
        PrintRow(m.dd, bytes_, nullptr);
    }
    std::printf("\nsmall message, %llu MiB (for peak memory)\n",
                static_cast<unsigned long long>(opt_.smallMiB));
    for (const Series* s : {&sealSmall_, &sealSmallSt_, &openSmall_, &openSmallSt_})
        PrintRow(*s, smallBytes_, nullptr);
    std::printf(
        "\nlibsodium in memory, one core, %llu MiB, no I/O: seal %.1f MB/s (%.1f with a getrandom per\n"
        "nonce), open %.1f MB/s (medians).\n",
        static_cast<unsigned long long>(mem_.bytes / kMiB), MBps(mem_.bytes, mem_.seal.MedianS()),
        MBps(mem_.bytes, mem_.sealRandom.MedianS()), MBps(mem_.bytes, mem_.open.MedianS()));
}

void ToolBench::PrintModeGoals() const
{
    std::printf(
        "\nGoals (median runs): seal at least %.1f times as fast as age encrypt, open at least %.1f\n"
        "times as fast as age decrypt, or either within %.0f %% of dd's time where that is the lower\n"
        "bar; peak RSS of the small and the big message within %s of each other, both under %s.\n",
        kSealSpeedup, kOpenSpeedup, (kDdSlack - 1) * 100, MiBText(kRssSpreadKiB).c_str(),
        MiBText(kRssCapKiB).c_str());
    for (const Mode& m : modes_) {
        SpeedGoal(m.name + ": seal", m.sealMt, m.ageEnc, kSealSpeedup, m.dd);
        SpeedGoal(m.name + ": open", m.openMt, m.ageDec, kOpenSpeedup, m.dd);
    }
    MemoryGoal("seal", modes_[0].sealMt, modes_[1].sealMt, sealSmall_, opt_);
    MemoryGoal("open", modes_[0].openMt, modes_[1].openMt, openSmall_, opt_);
}

} // namespace

int main(int argc, char** argv)
{
    const Options opt = ParseArgs(argc, argv);
    if (sodium_init() < 0) Broken("sodium_init failed");
    bench::StopOnSignals();
    const Programs programs = FindPrograms(opt);

    // Of static storage, so a broken run's exit removes it too.
    static bench::TempDir tmp(opt.dir, "tool_bench");
    if (::chdir(tmp.path().c_str()) != 0) BrokenErrno("chdir " + tmp.path());

    ToolBench run(opt, programs);
    run.PrintIntroduction();
    run.MakeKeys();
    run.MakeInputs();
    run.CheckWorkerCounts();
    for (int round = 0; round < opt.repeats; ++round)
        run.Round(round);
    run.Finish();
    run.PrintCores();
    if (opt.coresOnly) {
        std::printf("The other rows were not run (--cores-only).\n");
        return FinalVerdict();
    }
    run.PrintModes();
    run.PrintModeGoals();
    return FinalVerdict();
}
