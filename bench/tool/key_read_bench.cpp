// key_read_bench: the cost of reading a hostile key file, a text of repeated
// "-----BEGIN X-----" lines ending in one whole public key block. The
// reader alone on 90 KB to 4 MB (larger than any key file may be, to show
// the growth), then `sealtool list` as a real process on files up to the
// size bound and on one past it, which must be refused unread.
//
// Each figure is the median of the runs; every result is checked (the
// block's public key found, the listing row, the refusal's message), so a
// broken reader cannot show a good figure. The goal: time grows linearly
// with size (the time per byte at the largest size at most 3x that at the
// smallest).
//
//   key_read_bench [--sealtool PATH] [--runs N]
// Exit status: 0 when every result was right (goal met or not; the lines
// say), 1 when a result was wrong or a run failed, 2 on bad arguments.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sodium.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "BenchFiles.h"
#include "BenchOptions.h"
#include "BenchSupport.h"
#include "Hex.h"
#include "KeyStore.h"
#include "Pem.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kPublicHex = "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f";

int failures = 0;

void Check(bool ok, const std::string& what)
{
    if (ok) return;
    ++failures;
    std::printf("  WRONG %s\n", what.c_str());
}

std::string PublicBlock()
{
    std::vector<uint8_t> key;
    sealtool::HexDecode(kPublicHex, key);
    sealtool::SecretBuffer out;
    sealtool::PemEncode("BOX PUBLIC KEY", key.data(), key.size(), out);
    return std::string(reinterpret_cast<const char*>(out.data()), out.size());
}

// BEGIN lines, then the block, size bytes in all (give or take a line).
std::string HostileText(size_t size)
{
    const std::string line = "-----BEGIN X-----\n";
    const std::string block = PublicBlock();
    std::string text;
    text.reserve(size + line.size());
    while (text.size() + line.size() + block.size() <= size)
        text += line;
    return text + block;
}

double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

struct Run {
    int status = -1;
    std::string out, err;
};

// sealtool list NAME in dir, its output and errors read back from files
// beside the key folder.
Run RunList(const std::string& sealtool, const fs::path& dir, const std::string& name)
{
    const std::string out = dir / "list.out", err = dir / "list.err";
    const bench::Finished finished = bench::SpawnTimed({{sealtool, "list", name}, dir, {}, {}, {}, out, err});
    Run r;
    r.status = finished.signal != 0 ? 128 + finished.signal : finished.status;
    r.out = bench::ReadText(out);
    r.err = bench::ReadText(err);
    return r;
}

// Prints the growth line and checks the goal: time per byte at the largest
// size at most 3x that at the smallest.
void Growth(const char* what, const std::vector<std::pair<size_t, double>>& rows)
{
    const double first = rows.front().second / static_cast<double>(rows.front().first);
    const double last = rows.back().second / static_cast<double>(rows.back().first);
    const bool met = last <= 3 * first;
    std::printf("  %s  %s: time per byte at %zu KB is %.2fx that at %zu KB (at most 3x: linear)\n",
                met ? "PASS" : "MISS", what, rows.back().first / 1024, last / first,
                rows.front().first / 1024);
}

} // namespace

int main(int argc, char** argv)
{
    std::string sealtool;
    int runs = 7;
    bench::Options("usage: key_read_bench [--sealtool PATH] [--runs N]\n")
        .Text("--sealtool", sealtool)
        .Count("--runs", runs)
        .Parse(argc, argv);
    if (sealtool.empty()) {
        // bench/tool/key_read_bench -> sealdesk/sealtool in the same build directory.
        std::error_code ec;
        const fs::path self = fs::read_symlink("/proc/self/exe", ec);
        if (!ec) sealtool = (self.parent_path() / "../../sealdesk/sealtool").lexically_normal();
    }
    // The listing runs in a folder of its own: a path given relative to here
    // would not be found from there.
    sealtool = fs::absolute(sealtool).lexically_normal();
    if (sodium_init() < 0) return 1;

    std::printf("reader alone (ParseEntity), median of %d\n", runs);
    std::printf("  %10s %12s %12s\n", "size KB", "ms", "ns/byte");
    std::vector<std::pair<size_t, double>> parsed;
    for (const size_t size :
         {size_t{90 * 1024}, size_t{360 * 1024}, size_t{1024 * 1024}, size_t{4096 * 1024}}) {
        const std::string text = HostileText(size);
        std::vector<double> times;
        for (int r = 0; r < runs; ++r) {
            sealtool::Entity entity;
            const auto start = Clock::now();
            sealtool::ParseEntity(text, entity);
            times.push_back(Seconds(start));
            Check(std::string(entity.Kind()) == "peer" &&
                      sealtool::HexEncode(entity.publicKey, sealtool::kKeySize) == kPublicHex,
                  "the block after " + std::to_string(size / 1024) + " KB of BEGIN lines");
        }
        const double t = bench::Median(times);
        parsed.emplace_back(text.size(), t);
        std::printf("  %10zu %12.3f %12.2f\n", text.size() / 1024, t * 1e3,
                    t * 1e9 / static_cast<double>(text.size()));
    }
    Growth("reader", parsed);

    const fs::path dir = fs::temp_directory_path() / ("key-read-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir / ".UserKeys");
    std::printf("\nsealtool list NAME as a process (%s), median of %d\n", sealtool.c_str(), runs);
    std::printf("  %10s %12s  %s\n", "size KB", "ms", "result");
    const size_t bound = sealtool::kMaxKeyFileSize;
    for (const size_t size : {bound / 8, bound / 2, bound, size_t{1024 * 1024}}) {
        const std::string text = HostileText(size);
        const std::string name = std::string("k").append(std::to_string(size));
        {
            const int fd = ::open((dir / ".UserKeys" / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            Check(fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()),
                  "writing " + name);
            ::close(fd);
        }
        const bool refused = text.size() > bound;
        std::vector<double> times;
        for (int r = 0; r < runs; ++r) {
            const auto start = Clock::now();
            const Run run = RunList(sealtool, dir, name);
            times.push_back(Seconds(start));
            if (refused) {
                Check(run.status == 1 && run.out.empty() &&
                          run.err == "Error: read .UserKeys/" + name + ": File too large\n",
                      "refusal of " + name + ": " + run.err);
            } else {
                Check(run.status == 0 &&
                          run.out.find("\n" + name + "  peer      " + kPublicHex + "\n") != std::string::npos,
                      "listing of " + name + ": " + run.out + run.err);
            }
        }
        const double t = bench::Median(times);
        std::printf("  %10zu %12.3f  %s\n", text.size() / 1024, t * 1e3, refused ? "refused" : "listed");
    }
    fs::remove_all(dir);
    std::printf("(a process costs about a millisecond of start-up whatever the file)\n");

    if (failures > 0) {
        std::printf("%d wrong result(s).\n", failures);
        return 1;
    }
    return 0;
}
