// Writes seed streams for fuzz_open into a directory: messages of a few
// sizes sealed under the fixed key, so the fuzzer starts past the tag check.
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

#include "Commands.h"
#include "FixedKey.h"

using namespace sealtool;

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const size_t sizes[] = {0, 1, 40, 16343, 16344, 16345, 40000};
    for (const size_t size : sizes) {
        const std::string path = std::string(argv[1]) + "/seed-" + std::to_string(size);
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0) return 1;
        const int in = ::memfd_create("message", 0);
        std::string message(size, 'm');
        if (::write(in, message.data(), size) != static_cast<ssize_t>(size)) return 1;
        ::lseek(in, 0, SEEK_SET);
        const Status st = SealStream(Io{in, out, 2}, FixedKey());
        ::close(in), ::close(out);
        if (!st) {
            std::fprintf(stderr, "%s\n", st.Message().c_str());
            return 1;
        }
    }
    return 0;
}
