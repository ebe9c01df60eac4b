/*
 * Tests the operating-system helpers by putting a process into the exact state each one handles.
 * The descriptor tests give their steps to InChildProcess and compare the text it returns. The
 * exit-status test forks on its own, and Target reads /proc/self/fd to tell where a descriptor
 * leads. The folder tests build folders and links with exact modes inside a ScratchDir and point
 * TMPDIR and XDG_RUNTIME_DIR at them. Cases that need a second user run only when the effective
 * user is root.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "ScratchDir.h"
#include "os/PrivateFolder.h"
#include "os/SignalOwner.h"
#include "os/StandardFds.h"

namespace {

using zuvo::os::SignalOwner;
using zuvo::test::InChildProcess;
using zuvo::test::ScratchDir;

// What descriptor fd leads to, as the kernel names it.
std::string Target(int fd)
{
    // The error_code overload turns a descriptor that leads nowhere into an empty string rather
    // than an exception.
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
}

TEST(StandardFds, ClosedOnesLeadToDevNullAndTheNextFileGoesAbove)
{
    for (const int closed : {0, 1, 2}) {
        SCOPED_TRACE(closed);
        const std::string seen = InChildProcess([closed] {
            close(closed);
            zuvo::os::OpenClosedStandardFds();
            // The test runner may hand down descriptors of its own above 2.
            const int next = open("/proc/self/exe", O_RDONLY);
            // open takes the lowest free descriptor, so had the closed slot been left empty, next
            // would land on it; "above" shows 0, 1 and 2 are all filled, and the exact number is
            // left out because the runner may hold others.
            return Target(closed) + " " + (next > 2 ? "above" : std::to_string(next));
        });
        EXPECT_EQ(seen, "/dev/null above");
    }
    // All three closed, and the open ones left as they were.
    EXPECT_EQ(InChildProcess([] {
                  // Fd 2 stays open, and its target is read before the call to show the call
                  // leaves a descriptor already in use alone.
                  const std::string before = Target(2);
                  close(0);
                  close(1);
                  zuvo::os::OpenClosedStandardFds();
                  return Target(0) + " " + Target(1) + " " + (Target(2) == before ? "kept" : "changed");
              }),
              "/dev/null /dev/null kept");
}

// Refuse: a closed output takes no writes, so a run that writes there fails
// as it would on a full disk; input stays readable (at its end).
TEST(StandardFds, ClosedOutputsCanRefuseWrites)
{
    for (const int closed : {1, 2}) {
        SCOPED_TRACE(closed);
        EXPECT_EQ(InChildProcess([closed] {
                      close(closed);
                      zuvo::os::OpenClosedStandardFds(zuvo::os::ClosedOutput::Refuse);
                      // A write failing with EBADF means the slot is taken, as Target shows
                      // /dev/null, but not open for writing, so output to it fails instead of
                      // silently vanishing.
                      const bool refused = write(closed, "x", 1) < 0 && errno == EBADF;
                      return Target(closed) + (refused ? " refused" : " taken");
                  }),
                  "/dev/null refused");
    }
    EXPECT_EQ(InChildProcess([] {
                  close(0);
                  zuvo::os::OpenClosedStandardFds(zuvo::os::ClosedOutput::Refuse);
                  char c;
                  // A read of 0 bytes is end of file, so under Refuse a closed input still reads
                  // as empty.
                  return std::string(read(0, &c, 1) == 0 ? "end" : "other");
              }),
              "end");
}

bool Readable(int fd)
{
    pollfd p{fd, POLLIN, 0};
    // A zero timeout makes poll return at once; with one descriptor, 1 means it has something to
    // read.
    return poll(&p, 1, 0) == 1;
}

// A signal while something is held is counted and shows on the pipe; during a
// send only the second one asks the loop to end.
TEST(SignalOwner, HeldSignalsAreCountedAndASendWaitsForTheSecond)
{
    struct Case {
        SignalOwner::Mode mode;
        int signals;
        bool stop;
    };
    // Holding asks to stop at the first signal and Critical only at the second, yet both count
    // every signal and mark the pipe.
    const Case cases[] = {
        {SignalOwner::Mode::Holding, 1, true},
        {SignalOwner::Mode::Critical, 1, false},
        {SignalOwner::Mode::Critical, 2, true},
    };
    for (const Case& c : cases) {
        SignalOwner owner({SIGUSR1}, c.mode);
        EXPECT_FALSE(Readable(owner.Fd()));
        // raise returns only after the handler has run, so the count and the pipe are settled
        // before the checks below.
        for (int i = 0; i < c.signals; ++i)
            raise(SIGUSR1);
        EXPECT_EQ(owner.First(), SIGUSR1);
        EXPECT_EQ(owner.Count(), c.signals);
        EXPECT_TRUE(Readable(owner.Fd()));
        EXPECT_EQ(owner.ShouldStop(), c.stop);
        // The status is 128 plus the signal number whether or not the loop has been asked to stop.
        EXPECT_EQ(owner.ExitStatus(), 128 + SIGUSR1);
    }
}

// Holding nothing, a signal ends the program at once with 128 + its number;
// a loop that does not come round ends all the same after the grace time.
TEST(SignalOwner, EndsTheProgramWhenNothingOrNobodyActs)
{
    // The child never gets past pause on its own, and reaching its _exit(0) would give 0, so a
    // status of 143 can only come from the owner ending the process; WIFEXITED gives -1 if the
    // child died from the signal instead of exiting.
    const auto statusOf = [](SignalOwner::Mode mode) {
        const pid_t child = fork();
        if (child == 0) {
            SignalOwner owner({SIGTERM}, mode);
            raise(SIGTERM);
            pause();  // a loop stuck elsewhere
            // _exit skips the exit handlers and stream buffers the child inherited from the test
            // runner.
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    // 143 is 128 plus 15, the number of SIGTERM.
    EXPECT_EQ(statusOf(SignalOwner::Mode::Free), 143);
    EXPECT_EQ(statusOf(SignalOwner::Mode::Holding), 143);
}

struct FolderCase {
    const char* name;
    std::function<void(const std::string&)> make;
    bool privateFolder;
    bool asRootOnly = false;  // needs another user to own it
};

TEST(PrivateFolder, OnlyAFolderOfTheUsersOwnCounts)
{
    // mkdir's mode is reduced by the umask, so the cases that need exact bits follow it with
    // chmod; the link case must be refused even though its target folder would pass.
    const FolderCase cases[] = {
        {"mode 0700", [](const std::string& p) { mkdir(p.c_str(), 0700); }, true},
        {"readable by others", [](const std::string& p) { mkdir(p.c_str(), 0700), chmod(p.c_str(), 0755); }, false},
        {"writable by the group", [](const std::string& p) { mkdir(p.c_str(), 0700), chmod(p.c_str(), 0770); },
         false},
        {"a file", [](const std::string& p) { close(open(p.c_str(), O_CREAT | O_WRONLY, 0600)); }, false},
        {"a link to a private folder",
         [](const std::string& p) {
             mkdir((p + "-real").c_str(), 0700);
             symlink((p + "-real").c_str(), p.c_str());
         },
         false},
        {"another user's",
         [](const std::string& p) {
             mkdir(p.c_str(), 0700);
             // Giving a folder to another user needs root, hence asRootOnly; the result is
             // ignored.
             [[maybe_unused]] int rc = chown(p.c_str(), zuvo::test::kOrdinaryUid, zuvo::test::kOrdinaryGid);
         },
         false, true},
    };
    ScratchDir dir;
    for (const FolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asRootOnly && geteuid() != 0)
            continue;
        const std::string path = dir.File(std::string(c.name));
        c.make(path);
        const zuvo::Status checked = zuvo::os::IsPrivateFolder(path);
        // A pass carries no text and a refusal carries a reason, so Ok() and an empty text must
        // agree; the text is printed if either check fails.
        EXPECT_EQ(checked.Ok(), c.privateFolder) << checked.text;
        EXPECT_EQ(checked.text.empty(), c.privateFolder) << checked.text;
    }
}

// Without a private runtime folder the program makes its own under the
// temporary folder; one that someone else made first is not used.
TEST(PrivateFolder, RuntimeFolderFallsBackOnlyToOneOfItsOwn)
{
    ScratchDir dir;
    // Both variables are saved here and restored at the end, since the test changes them for the
    // whole process.
    const std::optional<std::string> savedRuntime =
        std::getenv("XDG_RUNTIME_DIR") ? std::optional<std::string>(std::getenv("XDG_RUNTIME_DIR")) : std::nullopt;
    const std::optional<std::string> savedTmp =
        std::getenv("TMPDIR") ? std::optional<std::string>(std::getenv("TMPDIR")) : std::nullopt;
    // The expected fallback: a folder named by the prefix and the effective user id, directly
    // under TMPDIR.
    const std::string own = dir.File("zuvo-test-" + std::to_string(geteuid()));

    setenv("TMPDIR", dir.Path().c_str(), 1);
    // Mode 01777 leaves the shared folder writable by all, so it is not private and the fallback
    // is taken.
    mkdir(dir.File("shared").c_str(), 0777);
    chmod(dir.File("shared").c_str(), 01777);
    setenv("XDG_RUNTIME_DIR", dir.File("shared").c_str(), 1);
    EXPECT_EQ(zuvo::os::PrivateRuntimeFolder("zuvo-test").value, own);
    struct stat st {};
    // lstat checks the fallback itself, not a link's target, and its mode must be exactly 0700.
    ASSERT_EQ(lstat(own.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    mkdir(dir.File("runtime").c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", dir.File("runtime").c_str(), 1);
    // A runtime folder that is already private is used as it stands.
    EXPECT_EQ(zuvo::os::PrivateRuntimeFolder("zuvo-test").value, dir.File("runtime"));

    // Made first by someone else (here: open to all): nowhere safe.
    unsetenv("XDG_RUNTIME_DIR");
    // The fallback is removed and made again open to all, as if someone else had created it first;
    // the refusal must leave value empty and name the path in its text.
    std::filesystem::remove(own);
    mkdir(own.c_str(), 0700);
    chmod(own.c_str(), 0777);
    const zuvo::Result<std::string> refused = zuvo::os::PrivateRuntimeFolder("zuvo-test");
    EXPECT_FALSE(refused.Ok());
    EXPECT_EQ(refused.value, "");
    EXPECT_NE(refused.text.find(own), std::string::npos) << refused.text;

    savedRuntime ? setenv("XDG_RUNTIME_DIR", savedRuntime->c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
    savedTmp ? setenv("TMPDIR", savedTmp->c_str(), 1) : unsetenv("TMPDIR");
}

TEST(PrivateFolder, ThePeersUserIsKnown)
{
    int pair[2];
    // Both ends of a socketpair belong to this process, so the peer must be the effective user.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(zuvo::os::PeerUid(pair[0]), static_cast<long>(geteuid()));
    EXPECT_TRUE(zuvo::os::PeerIsSameUser(pair[0]));
    close(pair[0]);
    close(pair[1]);
    if (geteuid() != 0)
        return;
    // A listener that another user connects to.
    ScratchDir dir;
    // The folder and the socket are opened to all so that the child, connecting as the other user,
    // can reach the socket.
    chmod(dir.Path().c_str(), 0777);
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = dir.File("socket");
    // At most size minus one characters are copied, and the zeroed address keeps the terminator.
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    chmod(path.c_str(), 0777);
    ASSERT_EQ(listen(server, 1), 0);
    const pid_t child = fork();
    if (child == 0) {
        // The parent's checks expect the connecting peer to be kOrdinaryUid.
        InChildProcess(
            [&] {
                const int client = socket(AF_UNIX, SOCK_STREAM, 0);
                connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
                char byte;
                // The read blocks until the parent closes its end, keeping the connection alive
                // while the parent checks who is on the other side.
                [[maybe_unused]] auto n = read(client, &byte, 1);
                return std::string();
            },
            true);
        _exit(0);
    }
    const int accepted = accept(server, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    EXPECT_EQ(zuvo::os::PeerUid(accepted), static_cast<long>(zuvo::test::kOrdinaryUid));
    EXPECT_FALSE(zuvo::os::PeerIsSameUser(accepted));
    close(accepted);
    close(server);
    // Reaps the child, which ends once its read sees the closed connection.
    waitpid(child, nullptr, 0);
}

}  // namespace
