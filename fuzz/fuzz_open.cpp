// open on arbitrary input under fixed keys: must end in success or a
// failure line, never a crash, and never write more than it may.
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "Commands.h"
#include "FixedKey.h"

using namespace sealtool;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int kDevNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    const int in = ::memfd_create("stream", MFD_CLOEXEC);
    if (in < 0) return 0;
    if (size > 0 && ::write(in, data, size) != static_cast<ssize_t>(size)) {
        ::close(in);
        return 0;
    }
    ::lseek(in, 0, SEEK_SET);
    Io io{in, kDevNull, kDevNull};
    const Status st = OpenStream(io, FixedKey());
    if (!st && st.Message().empty()) __builtin_trap();
    ::close(in);
    return 0;
}
