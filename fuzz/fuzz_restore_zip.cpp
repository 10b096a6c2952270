// Restoring arbitrary ZIP bytes into a key directory: never a crash, and
// nothing written anywhere but visible regular files directly inside
// .UserKeys/ (no temporaries left behind, nothing beside or above it).
// The directory lives on /dev/shm when there is one, so flushes are cheap.
#include "archive/KeyFileList.h"
#include "archive/KeyZip.h"
#include "base/SecretBytes.h"

#include "base/DeskError.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

std::string gRoot;    // holds only "prog"
std::string gProgram; // holds only ".UserKeys"
std::string gKeyDir;  // ends in "/"

std::vector<std::string> Entries(const std::string& dir)
{
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) std::abort();
    while (const dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    ::closedir(d);
    return names;
}

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "restore broke a rule: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string templ = std::string(base) + "/fuzz-restore-XXXXXX";
    if (!::mkdtemp(templ.data())) std::abort();
    gRoot = templ;
    gProgram = gRoot + "/prog";
    gKeyDir = gProgram + "/.UserKeys/";
    if (::mkdir(gProgram.c_str(), 0700) != 0 || ::mkdir(gKeyDir.c_str(), 0700) != 0) std::abort();
    std::atexit([] {
        ::rmdir(gKeyDir.c_str());
        ::rmdir(gProgram.c_str());
        ::rmdir(gRoot.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    desk::SecretBytes zip(size);
    if (size) std::memcpy(zip.data(), data, size);
    bool restored = true;
    try {
        desk::RestoreKeyZip(zip, QFile::decodeName(gKeyDir.c_str()), QStringLiteral("archive.asc"));
    } catch (const desk::DeskError&) {
        restored = false;
    }

    Check(Entries(gRoot) == std::vector<std::string>{"prog"}, "something beside the program directory");
    Check(Entries(gProgram) == std::vector<std::string>{".UserKeys"}, "something beside .UserKeys");
    for (const std::string& name : Entries(gKeyDir)) {
        Check(restored, "a file written by a restore that failed");
        Check(desk::IsKeyFileName(QFile::decodeName(name.c_str())), "a name that is no key file name");
        const std::string path = gKeyDir + name;
        struct stat st;
        Check(::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode), "not a regular file");
        Check((st.st_mode & 077) == 0, "a file others may read");
        ::unlink(path.c_str());
    }
    return 0;
}
