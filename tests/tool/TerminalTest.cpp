// The real binary with a pseudo-terminal on standard input or output, and
// with its output pipe closed early.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "TestSupport.h"

using namespace testsupport;

namespace {

// Start changes no directory for its child: the base SetUp has moved this process into dir_, and
// the fork hands that working directory on, so the tool runs where the identity was made.
class Terminal : public ScratchDirTest {
protected:
    void SetUp() override
    {
        // The base goes first: it creates dir_, which the next line needs for making the identity.
        ScratchDirTest::SetUp();
        ASSERT_EQ(RunBinary({"new-identity"}, "", dir_).status, 0);
    }

    struct Child {
        pid_t pid = -1;
        int master = -1; // the terminal's other side
        int out = -1;    // standard output when it is no terminal
        int err = -1;
    };

    // Starts the tool with the terminal on stdin and/or stdout; the other
    // stream is a pipe (input) or a file (output).
    Child Start(const std::vector<std::string>& args, bool ttyIn, bool ttyOut, const std::string& input = "")
    {
        Child c;
        int slave = -1;
        // Opened before the fork so that the child inherits the slave side. The parent closes its
        // own copy afterwards, which leaves the child as the only holder; once it exits, reads on
        // the master end instead of waiting.
        EXPECT_EQ(::openpty(&c.master, &slave, nullptr, nullptr, nullptr), 0);
        const std::string outPath = dir_ + "/out", errPath = dir_ + "/err", inPath = dir_ + "/in";
        WriteFile(inPath, input);
        c.pid = ::fork();
        if (c.pid == 0) {
            ::setsid();
            const int in = ttyIn ? slave : ::open(inPath.c_str(), O_RDONLY);
            const int out = ttyOut ? slave : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(in, 0), ::dup2(out, 1), ::dup2(err, 2);
            std::vector<char*> argv{const_cast<char*>(SEALTOOL_PATH)};
            for (const auto& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            // execv finds the end of the arguments by this null pointer. The other pointers lead
            // into args, which outlives the call.
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(slave);
        return c;
    }

    // Gives the exit status, 127 if the exec failed, or -1 for a child ended by a signal, which no
    // expected status can match.
    int Wait(const Child& c)
    {
        int status = 0;
        ::waitpid(c.pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // What the terminal has shown so far.
    static std::string Screen(int master)
    {
        std::string text;
        char buf[4096];
        pollfd p{master, POLLIN, 0};
        // The screen counts as complete after 200 ms without output, or when the slave side is
        // closed and nothing is left to read.
        while (::poll(&p, 1, 200) > 0 && (p.revents & POLLIN)) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            text.append(buf, static_cast<size_t>(n));
        }
        return text;
    }
};

TEST_F(Terminal, SealRefusesATerminalAsOutput)
{
    const Child c = Start({"seal", "-to", "self"}, false, true, "message");
    EXPECT_EQ(Wait(c), 1);
    // The child has exited by now, so an empty screen shows that it refused before any sealed byte
    // reached the terminal.
    EXPECT_EQ(Screen(c.master), "");
    EXPECT_EQ(ReadFile(dir_ + "/err"), "Error: Refusing to write sealed data to a terminal\n");
    ::close(c.master);
}

TEST_F(Terminal, SealNotesATerminalAsInputAndReadsIt)
{
    const Child c = Start({"seal", "-to", "self"}, true, false);
    // The terminal's line editing takes byte 4 at the start of a line as end of input and does not
    // pass it on. Of the 7 bytes written, the tool reads the 6 of "typed\n", which is what opening
    // must give back.
    ASSERT_EQ(::write(c.master, "typed\n\x04", 7), 7); // a line, then end of input
    EXPECT_EQ(Wait(c), 0);
    EXPECT_EQ(ReadFile(dir_ + "/err"), "Note: reading payload from stdin\n");
    const RunResult opened = RunBinary({"open", "-from", "self"}, ReadFile(dir_ + "/out"), dir_);
    EXPECT_EQ(opened.out, "typed\n");
    ::close(c.master);
}

TEST_F(Terminal, OpenRefusesATerminalAsInputButWritesToOne)
{
    Child c = Start({"open", "-from", "self"}, true, false);
    EXPECT_EQ(Wait(c), 1);
    EXPECT_EQ(ReadFile(dir_ + "/err"), "Error: Refusing to read sealed payload from terminal\n");
    ::close(c.master);

    const std::string sealed = RunBinary({"seal", "-to", "self"}, "shown", dir_).out;
    // Start truncates out and err and rewrites in, so the second run sees nothing of the first.
    c = Start({"open", "-from", "self"}, false, true, sealed);
    const std::string screen = Screen(c.master);
    EXPECT_EQ(Wait(c), 0);
    EXPECT_EQ(screen, "shown");
    ::close(c.master);
}

TEST_F(Terminal, ClosedOutputPipeIsAFailedWrite)
{
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const std::string inPath = dir_ + "/big";
    // 1 MiB is far more than a pipe holds by default on Linux (64 KiB), so the child cannot get
    // all its output into the pipe before the parent closes the read end.
    WriteFile(inPath, std::string(1 << 20, 'b'));
    const pid_t pid = ::fork();
    // The child must drop its own copy of the read end as well; otherwise the pipe would still
    // have a reader, and a full pipe would block the write instead of breaking it.
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(::open(inPath.c_str(), O_RDONLY), 0);
        ::dup2(fds[1], 1);
        ::dup2(::open((dir_ + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
        ::execl(SEALTOOL_PATH, SEALTOOL_PATH, "seal", "-to", "self", nullptr);
        ::_exit(127);
    }
    ::close(fds[1]);
    ::close(fds[0]); // nobody reads
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A normal exit is required: death by SIGPIPE, the default on such a write, would fail here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    // Either message may come, depending on whether the parent closes the read end before the
    // header is written or only after it.
    const std::string err = ReadFile(dir_ + "/err");
    EXPECT_TRUE(err == "Error: Emitting header chunk: write /dev/stdout: Broken pipe\n" ||
                err == "Error: Emitting chunk: write /dev/stdout: Broken pipe\n")
        << err;
}

} // namespace
