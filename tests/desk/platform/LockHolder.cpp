// Helper process of the single-instance tests: tries the lock for the title
// given as its argument, says "held" or "refused" on standard output, and
// when it holds the lock keeps it until its standard input closes or it is
// killed.
#include "platform/SingleInstance.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) return 2;
    desk::SingleInstanceLock lock;
    if (lock.TryAcquire(QString::fromLocal8Bit(argv[1])) != desk::SingleInstanceLock::Outcome::Acquired) {
        std::puts("refused");
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}
