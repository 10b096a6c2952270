// Speed of the cipher framework beside independent implementations, all
// measured in the same run: Twofish-256 CBC against Botan's Twofish driven by
// the same serial CBC loop, SHA-256 against libsodium and Botan. Each figure
// is the best of several runs, timed in the thread's CPU time so that other
// work on a shared machine does not skew one side. Ratio = ours / reference
// (above 1: we are faster). Every row is printed only once its outputs
// matched the references' (the timed passes' too); a mismatch ends the
// benchmark with status 1 before any further figure.

#include "cipher/Sha256.h"
#include "cipher/Twofish.h"

#include <botan/block_cipher.h>
#include <botan/hash.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <time.h>

namespace {

using Bytes = std::vector<std::uint8_t>;
using cipher::detail::Sha256Backend;

// 64 MiB is 67,108,864 bytes, a multiple of 16, as the CBC loops below work on whole blocks.
constexpr std::size_t kBulkBytes = 64u << 20;
constexpr int kRuns = 5;

// CPU time of the calling thread alone: work handed to another thread would not show. A single
// value means nothing, the difference of two does.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Takes the minimum, because disturbances such as cold caches add time and do not take it away.
// The work runs kRuns times, so whatever state it changes carries over from one pass to the next.
template <class Work> double BestSeconds(Work&& work)
{
    // Higher than a real timing, so the first run replaces it.
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        const double start = ThreadSeconds();
        work();
        best = std::min(best, ThreadSeconds() - start);
    }
    return best;
}

// Decimal megabytes, though the buffer is sized in MiB: 67,108,864 bytes in 0.5 s give 134.2 MB/s.
double MBps(std::size_t bytes, double seconds)
{
    return static_cast<double>(bytes) / seconds / 1e6;
}

// The fixed seed restarts the sequence on each call, so runs are repeatable and a shorter result
// is the beginning of a longer one.
Bytes RandomBytes(std::size_t size)
{
    std::mt19937_64 rng(42);
    Bytes out(size);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(rng());
    return out;
}

// The column widths must stay equal to those in PrintRow, or the headings drift off their figures.
void PrintHeader(const char* unit)
{
    std::printf("\n%-42s %12s   %-24s %-24s\n", "", ("ours " + std::string(unit)).c_str(),
                "libsodium (ours/it)", "Botan 2 (ours/it)");
}

// A reference of 0 means there is none, and its column keeps the dash. The ratio is ours over the
// reference: 300 beside 200 prints x1.50.
void PrintRow(const std::string& what, double ours, double sodium, double botan)
{
    char sodiumText[40] = "-";
    char botanText[40] = "-";
    if (sodium > 0) std::snprintf(sodiumText, sizeof sodiumText, "%10.1f  (x%.2f)", sodium, ours / sodium);
    if (botan > 0) std::snprintf(botanText, sizeof botanText, "%10.1f  (x%.2f)", botan, ours / botan);
    std::printf("%-42s %12.1f   %-24s %-24s\n", what.c_str(), ours, sodiumText, botanText);
}

// Serial CBC on Botan's block cipher, one block per call, as our EncryptCbc runs.
void BotanCbcEncrypt(const Botan::BlockCipher& bc, std::uint8_t cv[16], std::uint8_t* data, std::size_t size)
{
    // The size must be a multiple of 16, since a partial last block would be read and written past
    // its end.
    for (std::size_t i = 0; i < size; i += 16) {
        for (int j = 0; j < 16; ++j)
            cv[j] ^= data[i + j];
        // Encrypts in place, so cv now holds the cipher block: the output of this step and the
        // chain value for the next, also across calls.
        bc.encrypt(cv);
        std::memcpy(data + i, cv, 16);
    }
}

void BotanCbcDecrypt(const Botan::BlockCipher& bc, std::uint8_t cv[16], std::uint8_t* data, std::size_t size)
{
    std::uint8_t saved[16];
    std::uint8_t plain[16];
    for (std::size_t i = 0; i < size; i += 16) {
        // In-place decryption overwrites the cipher block, which is still needed as the next chain
        // value, so it is kept aside first.
        std::memcpy(saved, data + i, 16);
        bc.decrypt(saved, plain);
        for (int j = 0; j < 16; ++j)
            data[i + j] = plain[j] ^ cv[j];
        std::memcpy(cv, saved, 16);
    }
}

// Returns false on a mismatch, before a row is printed. The untimed round trip comes first, then
// the timed passes go on from the buffers and chain values it leaves.
bool BenchTwofishCbc()
{
    const Bytes key = RandomBytes(32);
    const Bytes plain = RandomBytes(kBulkBytes);

    cipher::TTwofish ours;
    // The length is in bits: 256 for the 32 key bytes.
    ours.Init(key.data(), 256);
    std::uint8_t iv[16];
    // Read before the first EncryptCbc, so that Botan's loop can start from the same chain value.
    ours.GetChainValue(iv);
    auto botan = Botan::BlockCipher::create_or_throw("Twofish");
    botan->set_key(key);
    std::uint8_t cv[16];

    // Both sides must produce the same bytes before their speed means anything.
    Bytes oursData = plain;
    ours.EncryptCbc(oursData.data(), oursData.data(), oursData.size());
    Bytes botanData = plain;
    std::memcpy(cv, iv, 16);
    BotanCbcEncrypt(*botan, cv, botanData.data(), botanData.size());
    bool same = oursData == botanData;
    // Puts the chain back to its start, as the copy of iv into cv does for Botan. Otherwise the
    // first block would not decrypt to its plain text.
    ours.Reset();
    ours.DecryptCbc(oursData.data(), oursData.data(), oursData.size());
    std::memcpy(cv, iv, 16);
    BotanCbcDecrypt(*botan, cv, botanData.data(), botanData.size());
    same = same && oursData == plain && botanData == plain;
    if (!same) return false;

    // Timed in place; the chaining simply runs on over the previous result,
    // alike on both sides, so after the same passes both hold the same bytes.
    const double oursEnc =
        BestSeconds([&] { ours.EncryptCbc(oursData.data(), oursData.data(), oursData.size()); });
    const double botanEnc =
        BestSeconds([&] { BotanCbcEncrypt(*botan, cv, botanData.data(), botanData.size()); });
    const double oursDec =
        BestSeconds([&] { ours.DecryptCbc(oursData.data(), oursData.data(), oursData.size()); });
    const double botanDec =
        BestSeconds([&] { BotanCbcDecrypt(*botan, cv, botanData.data(), botanData.size()); });
    // One comparison covers the five encryption and five decryption passes of each side. The data
    // is not compared with plain, because the chain is not set back between the passes.
    if (oursData != botanData) return false;

    PrintHeader("MB/s");
    // The 0 leaves the libsodium column empty; Twofish is compared with Botan alone.
    PrintRow("Twofish-256 CBC encrypt, 64 MiB", MBps(kBulkBytes, oursEnc), 0, MBps(kBulkBytes, botanEnc));
    PrintRow("Twofish-256 CBC decrypt, 64 MiB", MBps(kBulkBytes, oursDec), 0, MBps(kBulkBytes, botanDec));
    return true;
}

const char* BackendName(Sha256Backend backend)
{
    return backend == Sha256Backend::Portable ? "portable" : "SHA extensions";
}

// libsodium's digest serves as the reference for Botan and for each backend of ours. A mismatch
// returns false, but rows already printed stay.
bool BenchSha256()
{
    const Bytes bulk = RandomBytes(kBulkBytes);
    auto botan = Botan::HashFunction::create_or_throw("SHA-256");
    std::uint8_t reference[32];
    std::uint8_t digest[32];

    const double sodiumBulk = BestSeconds([&] { crypto_hash_sha256(reference, bulk.data(), bulk.size()); });
    const double botanBulk = BestSeconds([&] {
        // No start call is needed here: Botan's final also resets the object for the next message.
        botan->update(bulk.data(), bulk.size());
        botan->final(digest);
    });
    if (std::memcmp(digest, reference, 32) != 0) return false;

    PrintHeader("MB/s");
    for (Sha256Backend backend : {Sha256Backend::Portable, Sha256Backend::ShaExtensions}) {
        // A backend that cannot be selected gets no row and is no error. The choice outlives this
        // loop, which is why the function selects again at its end.
        if (!cipher::detail::SelectSha256Backend(backend)) continue;
        cipher::TSha256 ours;
        const double oursBulk = BestSeconds([&] {
            ours.Init();
            ours.Update(bulk.data(), bulk.size());
            ours.Final(digest);
        });
        if (std::memcmp(digest, reference, 32) != 0) return false;
        PrintRow(std::string("SHA-256 64 MiB, ") + BackendName(backend), MBps(kBulkBytes, oursBulk),
                 MBps(kBulkBytes, sodiumBulk), MBps(kBulkBytes, botanBulk));
    }

    PrintHeader("Mhash/s");
    // With its padding a 3-byte message fits one 64-byte SHA-256 block. A 64-byte message needs a
    // second block, as 64 + 1 + 8 = 73 bytes.
    for (std::size_t length : {std::size_t{3}, std::size_t{64}}) {
        constexpr int kMessages = 1'000'000;
        const Bytes message = RandomBytes(length);
        // Collects a byte of each digest, so that the results count as used and the hashing loops
        // cannot be optimised away.
        std::uint8_t sink = 0;
        const double sodiumShort = BestSeconds([&] {
            for (int i = 0; i < kMessages; ++i) {
                crypto_hash_sha256(digest, message.data(), length);
                sink ^= digest[0];
            }
        });
        // digest is written again by the loops that follow, so libsodium's result is saved for the
        // comparisons.
        std::memcpy(reference, digest, 32);
        const double botanShort = BestSeconds([&] {
            for (int i = 0; i < kMessages; ++i) {
                botan->update(message.data(), length);
                botan->final(digest);
                sink ^= digest[0];
            }
        });
        if (std::memcmp(digest, reference, 32) != 0) return false;
        for (Sha256Backend backend : {Sha256Backend::Portable, Sha256Backend::ShaExtensions}) {
            if (!cipher::detail::SelectSha256Backend(backend)) continue;
            cipher::TSha256 ours;
            const double oursShort = BestSeconds([&] {
                for (int i = 0; i < kMessages; ++i) {
                    // Init and Final are inside the timing on purpose: for short messages they are
                    // a large part of the cost.
                    ours.Init();
                    ours.Update(message.data(), length);
                    ours.Final(digest);
                    sink ^= digest[0];
                }
            });
            if (std::memcmp(digest, reference, 32) != 0) return false;
            // Millions of hashes a second: 1,000,000 messages in 0.25 s give 4.0.
            const auto rate = [&](double seconds) { return kMessages / seconds / 1e6; };
            PrintRow("SHA-256 " + std::to_string(length) + "-byte messages, " + BackendName(backend),
                     rate(oursShort), rate(sodiumShort), rate(botanShort));
        }
        // Makes the output depend on sink. The blank changes no figure.
        if (sink == 0x5A) std::printf(" ");
    }
    // Leave the default (fastest) backend selected.
    if (!cipher::detail::SelectSha256Backend(Sha256Backend::ShaExtensions))
        cipher::detail::SelectSha256Backend(Sha256Backend::Portable);
    return true;
}

} // namespace

int main()
{
    // Only a negative result is a failure; libsodium returns 1 when it was already initialised.
    if (sodium_init() < 0) {
        std::fprintf(stderr, "libsodium failed to start\n");
        return 1;
    }
    std::printf("Cipher framework speed, best of %d runs. SHA extensions on this processor: %s\n", kRuns,
                cipher::detail::CpuHasShaExtensions() ? "yes" : "no");
    // The SHA-256 part does not run once the Twofish part has failed.
    if (!BenchTwofishCbc() || !BenchSha256()) {
        // Brings out the rows already printed before the message on standard error, when both go
        // to the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "\ncipher_bench: broken run: results differ from the references\n");
        return 1;
    }
    return 0;
}
