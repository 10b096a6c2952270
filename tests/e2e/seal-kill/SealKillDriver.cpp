// Runs the close-time or the start-time sequence of the key directory, as
// sealdesk does, so a test can kill it at any instant.
//   seal_kill_driver KEYDIR seal|unseal PASSWORD
// Writes "ready" to standard output just before the sequence starts and
// "done <microseconds>" when it has ended. Exit status: 0 done, 1 failure
// (on standard error), 2 wrong password, 3 usage.
#include "archive/KeyArchive.h"
#include "archive/KeyDirectorySeal.h"

#include "base/DeskError.h"
#include "base/SecretBytes.h"

#include <QString>

#include <chrono>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 4 || (std::strcmp(argv[2], "seal") != 0 && std::strcmp(argv[2], "unseal") != 0)) {
        std::fprintf(stderr, "usage: seal_kill_driver KEYDIR seal|unseal PASSWORD\n");
        return 3;
    }
    desk::KeyArchive archive(QString::fromLocal8Bit(argv[1]));
    const desk::SecretBytes password = desk::SecretBytes::FromUtf8(argv[3], std::strlen(argv[3]));
    const bool seal = std::strcmp(argv[2], "seal") == 0;

    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    try {
        if (seal) {
            desk::SealKeyDirectory(archive, password);
        } else if (desk::UnsealKeyDirectory(archive, password).decrypted == desk::Decrypted::WrongPassword) {
            return 2;
        }
    } catch (const desk::DeskError& error) {
        std::fprintf(stderr, "%s\n", error.Message().toLocal8Bit().constData());
        return 1;
    }
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
            .count();
    std::printf("done %lld\n", static_cast<long long>(micros));
    return 0;
}
