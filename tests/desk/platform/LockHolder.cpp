// Helper process of the single-instance tests: tries the lock for the title
// given as its first argument (the fallback folder its second, if any), says "held" or "refused" on standard
// output, and when it holds the lock keeps it until its standard input closes or it is killed.
#include "platform/SingleInstance.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) return 2;
    desk::SingleInstanceLock lock;
    const QString fallbackDir = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (lock.TryAcquire(QString::fromLocal8Bit(argv[1]), fallbackDir) !=
        desk::SingleInstanceLock::Outcome::Acquired) {
        std::puts("refused");
        return 1;
    }
    std::puts("held");
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}
