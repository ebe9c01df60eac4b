// The communication module, loaded like the program loads it, against a bare
// pseudo-terminal whose master end the test holds.
#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "LinkSupport.h"

using namespace linktest;
using ::testing::HasSubstr;

namespace {

using zuvo::test::InChildProcess;

// Fixture for every LinkPortTest case: each test gets its own freshly loaded Module and its own
// PseudoTerminal, and SetUp stops the test before its body if either is unusable.
class LinkPortTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed load leaves the handle null, and dlerror then holds the loader's reason, which
        // is printed with the failure.
        ASSERT_NE(module.handle, nullptr) << dlerror();
        ASSERT_FALSE(pty.Path().empty());
    }

    // Declared before pty, so the module is unloaded only after the terminal is torn down.
    Module module;
    PseudoTerminal pty;
};

TEST_F(LinkPortTest, ExportsOnlyTheOperations)
{
    // The module's inner helpers must not leak into the loading program.
    EXPECT_EQ(dlsym(module.handle, "_ZNSt5mutex4lockEv"), nullptr);
    // These nine names are the operations the loading program looks up; every one must resolve in
    // the full module.
    for (const char* name : {"ConfigParams", "WaitForConnect", "GetErrorString", "ClearBuffers", "SendBuffer",
                             "IsBufferNotEmpty", "ReadBuffer", "Disconnection", "WaitForData"})
        EXPECT_NE(dlsym(module.handle, name), nullptr) << name;
}

TEST_F(LinkPortTest, OpensRawSendsReceivesAndCloses)
{
    LinkHandle handle = module.Open(pty.Path());
    ASSERT_NE(handle, 0) << module.Error();

    // The line is raw 8N1 at 115200 without flow control: nothing echoed or translated.
    termios tio{};
    // The settings are read through the master end: a pseudo-terminal's line settings are shared
    // by both ends, so this sees what the module set on its side.
    ASSERT_EQ(tcgetattr(pty.Master(), &tio), 0);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    // Masking CSIZE, PARENB, CSTOPB and CRTSCTS and requiring exactly CS8 checks 8 data bits, no
    // parity, one stop bit and no hardware flow control in one comparison.
    EXPECT_EQ(tio.c_cflag & (CSIZE | PARENB | CSTOPB | CRTSCTS), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(cfgetospeed(&tio), static_cast<speed_t>(B115200));

    // CR, LF, XON (0x11), XOFF (0x13) and NUL are all bytes that output processing or software
    // flow control would change or swallow, so they arriving unchanged proves the line is raw.
    const std::vector<std::uint8_t> out = {0xA5, 0x05, 0x05, 0x9E, 0x13, 0x0D, 0x0A, 0x11, 0x13, 0x00};
    // The length parameter is unsigned short, so one call carries at most 65535 bytes.
    ASSERT_NE(module.SendBuffer(handle, out.data(), static_cast<unsigned short>(out.size())), 0) << module.Error();
    EXPECT_EQ(pty.Read(out.size(), 5000), out);

    // Nothing has been written to the master yet, so a wait with a zero timeout must report 0.
    EXPECT_EQ(module.WaitForData(handle, 0), 0);
    // CR LF would become LF under ICRNL, and 0x03 and 0x7F are control characters that ISIG or
    // ICANON would act on; raw input must deliver all six bytes.
    const std::vector<std::uint8_t> in = {0x0D, 0x0A, 0xFF, 0x03, 0x7F, 0xA5};
    ASSERT_TRUE(pty.Write(in));
    EXPECT_NE(module.WaitForData(handle, 5000), 0);
    std::vector<std::uint8_t> got;
    // Input may arrive in pieces, so up to 200 short waits and reads collect it until all six
    // bytes are in.
    for (int pass = 0; pass < 200 && got.size() < in.size(); ++pass) {
        module.WaitForData(handle, 20);
        const int waiting = module.IsBufferNotEmpty(handle);
        std::uint8_t buffer[64];
        // At least one byte is always asked for, so a pass where IsBufferNotEmpty reports 0 still
        // tries a read instead of skipping it.
        const int n = module.ReadBuffer(handle, buffer, std::max(waiting, 1));
        got.insert(got.end(), buffer, buffer + n);
    }
    EXPECT_EQ(got, in);
    // Nothing to read is no failure: the line still works afterwards.
    EXPECT_EQ(module.ReadBuffer(handle, got.data(), 1), 0);
    ASSERT_NE(module.SendBuffer(handle, out.data(), 1), 0) << module.Error();
    EXPECT_EQ(pty.Read(1, 5000), std::vector<std::uint8_t>{out[0]});

    // Disconnection takes the handle's address and must set the caller's handle to 0.
    module.Disconnection(&handle);
    EXPECT_EQ(handle, 0);
}

TEST_F(LinkPortTest, ClearBuffersDropsWaitingInput)
{
    LinkHandle handle = module.Open(pty.Path());
    ASSERT_NE(handle, 0) << module.Error();
    ASSERT_TRUE(pty.Write({1, 2, 3, 4}));
    // The wait confirms the four bytes have arrived, so the clear has waiting input to drop.
    ASSERT_NE(module.WaitForData(handle, 5000), 0);
    module.ClearBuffers(handle);
    EXPECT_EQ(module.IsBufferNotEmpty(handle), 0);
    std::uint8_t buffer[8];
    EXPECT_EQ(module.ReadBuffer(handle, buffer, sizeof buffer), 0);
    module.Disconnection(&handle);
}

TEST_F(LinkPortTest, SecondOpenOfAHeldPortIsBusyUntilReleased)
{
    LinkHandle first = module.Open(pty.Path());
    ASSERT_NE(first, 0) << module.Error();
    // The port is held by the first handle in this same process, so a second open must fail with
    // text naming both the reason and the path.
    EXPECT_EQ(module.Open(pty.Path()), 0);
    EXPECT_THAT(module.Error(), HasSubstr("in use by another program"));
    EXPECT_THAT(module.Error(), HasSubstr(pty.Path()));

    module.Disconnection(&first);
    // Once the first handle is released, the same path must open again.
    LinkHandle again = module.Open(pty.Path());
    EXPECT_NE(again, 0) << module.Error();
    module.Disconnection(&again);
}

TEST_F(LinkPortTest, RefusedOpenLeavesTheHolderItsPort)
{
    LinkHandle first = module.Open(pty.Path());
    ASSERT_NE(first, 0) << module.Error();
    // Refused in this process and in another one (each with its own module state)...
    EXPECT_EQ(module.Open(pty.Path()), 0);
    // Its result is not checked; it only adds one refused attempt from another process before the
    // check that follows.
    InChildProcess([&] { return module.Open(pty.Path()) ? std::string("opened") : module.Error(); });
    // ...and still held: a refused open took nothing away from the holder.
    EXPECT_THAT(InChildProcess([&] { return module.Open(pty.Path()) ? std::string("opened") : module.Error(); }),
                HasSubstr("in use by another program"));
    module.Disconnection(&first);
}

// A run killed while it holds a pseudo-terminal (whose far end, a simulator
// say, keeps it alive) must not leave it refusing the next ordinary user.
TEST_F(LinkPortTest, PortOfAKilledHolderOpensAgain)
{
    // Open to everyone, so the children's opens cannot fail on permissions.
    ASSERT_EQ(chmod(pty.Path().c_str(), 0666), 0);
    const auto openAsOrdinaryUser = [&](bool thenDie) {
        return zuvo::test::InChildProcess(
            [&] {
                const LinkHandle handle = module.Open(pty.Path());
                // The child ends with _exit right after a successful open, skipping Disconnection
                // and any cleanup, as a killed run would.
                if (thenDie && handle)
                    _exit(0);  // as a killed run: no Disconnection, no restore
                return handle ? std::string("opened") : module.Error();
            },
            true);
    };
    openAsOrdinaryUser(true);
    // A later child must still be able to open the port the dead child held.
    EXPECT_EQ(openAsOrdinaryUser(false), "opened");
}

TEST_F(LinkPortTest, SecondProgramCannotOpenAHeldPort)
{
    LinkHandle first = module.Open(pty.Path());
    ASSERT_NE(first, 0) << module.Error();
    // Another process, with its own copy of the module's state.
    const std::string text = InChildProcess([&] {
        return module.Open(pty.Path()) ? std::string("opened") : module.Error();
    });
    EXPECT_THAT(text, HasSubstr("in use by another program"));
    module.Disconnection(&first);
}

// One bad setting: name labels the failure, settings is the text given to ConfigParams, and every
// string in expected must appear in the error text.
struct OpenFailureCase {
    const char* name;
    std::string settings;
    std::vector<std::string> expected;
};

TEST_F(LinkPortTest, OpenFailuresSayWhatAndWhy)
{
    // A regular file opens without error but is not a terminal, which is the case the "not a
    // serial port" message must cover.
    const std::string regularFile = ::testing::TempDir() + "h3_not_a_port";
    std::ofstream(regularFile) << "x";
    // Settings take the form path,baud,data bits,parity,stop bits; the bare-name case shows a name
    // without a directory is looked up under /dev.
    const OpenFailureCase cases[] = {
        {"missing path", "/dev/ttyNoSuchAdapter9,115200,8,N,1",
         {"/dev/ttyNoSuchAdapter9", "No such file", "check that the adapter is plugged in"}},
        {"bare name", "ttyNoSuchAdapter9,115200,8,N,1", {"/dev/ttyNoSuchAdapter9", "no such port"}},
        {"not a terminal", regularFile + ",115200,8,N,1", {regularFile, "not a serial port"}},
        {"no fields", pty.Path(), {"Invalid line settings"}},
        {"no port", ",115200,8,N,1", {"no port is named"}},
        {"odd baud", pty.Path() + ",115201,8,N,1", {"baud rate"}},
        {"odd parity", pty.Path() + ",115200,8,X,1", {"parity"}},
    };
    for (const auto& c : cases) {
        // Each case stores its settings under one name and then connects by that name; every case
        // must fail with 0.
        module.ConfigParams("ZUVO Config", c.settings.c_str());
        EXPECT_EQ(module.WaitForConnect("ZUVO Config"), 0) << c.name;
        for (const auto& piece : c.expected)
            EXPECT_THAT(module.Error(), HasSubstr(piece)) << c.name;
    }
    // Removes the temporary file so repeated runs start clean.
    std::remove(regularFile.c_str());
}

TEST_F(LinkPortTest, PermissionDeniedNamesTheDevicesGroup)
{
    struct stat st {};
    ASSERT_EQ(stat(pty.Path().c_str(), &st), 0);
    // The group that owns the device is the one the error text must tell the user to join.
    const group* owner = getgrgid(st.st_gid);
    ASSERT_NE(owner, nullptr);
    const std::string groupName = owner->gr_name;

    std::string text;
    if (geteuid() != 0) {
        // Mode 0 denies even the owner, so an unprivileged test process is refused.
        ASSERT_EQ(chmod(pty.Path().c_str(), 0), 0);
        EXPECT_EQ(module.Open(pty.Path()), 0);
        text = module.Error();
    } else {
        // Root passes every permission check: ask as an ordinary user instead.
        ASSERT_EQ(chmod(pty.Path().c_str(), 0660), 0);
        text = InChildProcess([&] {
            // setgroups and setgid need privilege, so they must come before setuid gives it up.
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
                return std::string("could not drop privileges");
            return module.Open(pty.Path()) ? std::string("opened") : module.Error();
        });
    }
    // The child could not drop its privileges, so its result says nothing about the module's
    // message and the test is skipped.
    if (text == "could not drop privileges")
        GTEST_SKIP() << text;
    EXPECT_THAT(text, HasSubstr(pty.Path()));
    EXPECT_THAT(text, HasSubstr("Permission denied"));
    // The advice to join the group is checked only when the device's group is not root.
    if (groupName != "root") {
        EXPECT_THAT(text, HasSubstr("join the group \"" + groupName + "\""));
    }
}

TEST_F(LinkPortTest, ZeroAndForeignHandlesAreRefused)
{
    LinkHandle live = module.Open(pty.Path());
    ASSERT_NE(live, 0) << module.Error();
    int local = 0;
    // 0, small values, the live handle's neighbours, a stack address and INTPTR_MAX: none is a
    // handle the module gave out, so every operation must refuse it.
    const LinkHandle foreign[] = {0, 1, -1, live + 1, live - 1, reinterpret_cast<LinkHandle>(&local),
                                  static_cast<LinkHandle>(INTPTR_MAX)};
    for (const LinkHandle h : foreign) {
        const std::uint8_t byte = 0x55;
        std::uint8_t buffer[4];
        EXPECT_EQ(module.SendBuffer(h, &byte, 1), 0) << h;
        EXPECT_FALSE(module.Error().empty());
        EXPECT_EQ(module.IsBufferNotEmpty(h), 0) << h;
        EXPECT_EQ(module.ReadBuffer(h, buffer, sizeof buffer), 0) << h;
        EXPECT_EQ(module.WaitForData(h, 0), 0) << h;
        module.ClearBuffers(h);
        LinkHandle copy = h;
        module.Disconnection(&copy);
        // Even for a foreign handle, Disconnection sets the caller's copy to 0.
        EXPECT_EQ(copy, 0);
    }
    // A null handle pointer and null or tiny error buffers must be accepted without crashing.
    module.Disconnection(nullptr);
    module.GetErrorString(nullptr, 100);
    char tiny[1] = {'x'};
    module.GetErrorString(tiny, 1);
    // With room for one character only the terminator fits, so the buffer becomes an empty string.
    EXPECT_EQ(tiny[0], '\0');
    module.GetErrorString(tiny, 0);

    // The live connection survived all of it.
    const std::uint8_t byte = 0x5A;
    EXPECT_NE(module.SendBuffer(live, &byte, 1), 0) << module.Error();
    EXPECT_EQ(pty.Read(1, 5000), std::vector<std::uint8_t>{0x5A});
    // A closed handle is as foreign as any.
    const LinkHandle stale = live;
    module.Disconnection(&live);
    // After Disconnection the old value is refused like any foreign handle.
    EXPECT_EQ(module.SendBuffer(stale, &byte, 1), 0);
}

TEST_F(LinkPortTest, LargeBufferGoesOutWholeAndInOrder)
{
    LinkHandle handle = module.Open(pty.Path());
    ASSERT_NE(handle, 0) << module.Error();
    // 65535 is the largest length the unsigned short parameter allows.
    std::vector<std::uint8_t> out(65535);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    std::vector<std::uint8_t> in;
    // The master is drained on its own thread while the send runs; a line that takes nothing makes
    // the send give up, as the next test shows.
    std::thread reader([&] { in = pty.Read(out.size(), 20000); });
    EXPECT_NE(module.SendBuffer(handle, out.data(), static_cast<unsigned short>(out.size())), 0) << module.Error();
    reader.join();
    EXPECT_EQ(in, out);
    module.Disconnection(&handle);
}

TEST_F(LinkPortTest, SendGivesUpWhenTheLineTakesNothing)
{
    LinkHandle handle = module.Open(pty.Path());
    ASSERT_NE(handle, 0) << module.Error();
    // Nobody reads the master: the terminal's buffers fill and stay full.
    std::vector<std::uint8_t> out(65535, 0x55);
    int result = 1;
    // Up to 64 full-size sends are tried and the loop stops at the first one that returns 0, which
    // must come once the terminal's buffers are full.
    for (int i = 0; i < 64 && result; ++i)
        result = module.SendBuffer(handle, out.data(), static_cast<unsigned short>(out.size()));
    EXPECT_EQ(result, 0);
    EXPECT_THAT(module.Error(), HasSubstr("within 2 seconds"));
    module.Disconnection(&handle);
}

TEST_F(LinkPortTest, FramesFromTwoThreadsNeverInterleave)
{
    LinkHandle handle = module.Open(pty.Path());
    ASSERT_NE(handle, 0) << module.Error();
    constexpr int kFramesPerThread = 200;
    // Each thread sends 200 frames with its own id and 200 data bytes whose values depend on the
    // frame number.
    auto sender = [&](std::uint8_t id) {
        for (int i = 0; i < kFramesPerThread; ++i) {
            zuvo::RFMSG msg = Msg(id);
            msg.dataLen = 200;
            for (int k = 0; k < msg.dataLen; ++k)
                msg.data[k] = static_cast<std::uint8_t>(i + k);
            const auto bytes = zuvo::EncodeFrame(msg);
            // A failed send ends that thread early, which would show as a low delivered count.
            if (!module.SendBuffer(handle, bytes.data(), static_cast<unsigned short>(bytes.size())))
                return;
        }
    };
    zuvo::FrameParser parser;
    int delivered[2] = {0, 0};
    int rejected = 0;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        // Reading goes on until both senders are done and all 400 frames are counted as delivered
        // or rejected; a read that returns nothing after the senders finish ends it early.
        while (!done.load() || delivered[0] + delivered[1] + rejected < 2 * kFramesPerThread) {
            const auto bytes = pty.Read(1, 100);
            if (bytes.empty() && done.load())
                break;
            for (const std::uint8_t b : bytes) {
                const auto outcome = parser.Feed(b, 0);
                // Any interleaving of the two threads' bytes would give a rejected frame or too
                // few delivered ones.
                if (outcome == zuvo::FrameParser::Outcome::Delivered)
                    ++delivered[parser.Delivered().id == 0x10 ? 0 : 1];
                else if (outcome == zuvo::FrameParser::Outcome::Rejected)
                    ++rejected;
            }
        }
    });
    std::thread a(sender, 0x10), b(sender, 0x20);
    a.join();
    b.join();
    done.store(true);
    reader.join();
    EXPECT_EQ(rejected, 0);
    EXPECT_EQ(delivered[0], kFramesPerThread);
    EXPECT_EQ(delivered[1], kFramesPerThread);
    module.Disconnection(&handle);
}

TEST_F(LinkPortTest, DeviceGoneMeansNothingToReadAndSendsFail)
{
    LinkHandle handle = module.Open(pty.Path());
    ASSERT_NE(handle, 0) << module.Error();
    // Closing the master makes the module's end of the terminal lose its device.
    pty.CloseMaster();

    // The wait does not spin: it reports nothing, whatever the poll says.
    EXPECT_EQ(module.WaitForData(handle, 50), 0);
    EXPECT_EQ(module.IsBufferNotEmpty(handle), 0);
    std::uint8_t buffer[16];
    EXPECT_EQ(module.ReadBuffer(handle, buffer, sizeof buffer), 0);
    const std::uint8_t frame[] = {0xA5, 0x05, 0x05, 0x9E, 0x13};
    EXPECT_EQ(module.SendBuffer(handle, frame, sizeof frame), 0);
    EXPECT_THAT(module.Error(), HasSubstr("is gone"));
    EXPECT_THAT(module.Error(), HasSubstr(pty.Path()));
    // The line stays failed: a second send is refused too.
    EXPECT_EQ(module.SendBuffer(handle, frame, sizeof frame), 0);
    module.Disconnection(&handle);
    EXPECT_EQ(handle, 0);
}

TEST_F(LinkPortTest, SendOnItsOwnNoticesTheDeviceIsGone)
{
    // No wait or read runs before the send, so the send alone must find that the device is gone.
    LinkHandle handle = module.Open(pty.Path());
    ASSERT_NE(handle, 0) << module.Error();
    pty.CloseMaster();
    const std::uint8_t frame[] = {0xA5, 0x05, 0x05, 0x9E, 0x13};
    EXPECT_EQ(module.SendBuffer(handle, frame, sizeof frame), 0);
    EXPECT_THAT(module.Error(), HasSubstr("is gone"));
    module.Disconnection(&handle);
}

// A test build of the module and the one operation it must lack.
struct ReducedModule {
    const char* file;
    const char* missing;
};

TEST(LinkPortVariants, EachTestModuleLacksExactlyOneOperation)
{
    const ReducedModule cases[] = {
        {"libLinkPortNoWait.so", "WaitForConnect"},
        {"libLinkPortNoSend.so", "SendBuffer"},
        {"libLinkPortNoRead.so", "ReadBuffer"},
    };
    for (const auto& c : cases) {
        Module reduced(c.file);
        ASSERT_NE(reduced.handle, nullptr) << c.file << ": " << dlerror();
        // Each reduced build must lack exactly its named operation and export the other eight.
        for (const char* name : {"ConfigParams", "WaitForConnect", "GetErrorString", "ClearBuffers", "SendBuffer",
                                 "IsBufferNotEmpty", "ReadBuffer", "Disconnection", "WaitForData"}) {
            const bool present = dlsym(reduced.handle, name) != nullptr;
            EXPECT_EQ(present, std::string(name) != c.missing) << c.file << " " << name;
        }
    }
}

}  // namespace
