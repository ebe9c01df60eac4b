/*
 * Checks CheckConfigurationFile, which says what a path holds, and the saves that depend on it.
 * WriteConfigFile refuses to overwrite a file that holds no configuration unless its third
 * argument is true. Once a file is a configuration again, a plain save merges into it. A save
 * whose folder takes no new file reports the path, the folder and the system's reason.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "ChildProcess.h"
#include "CoreFixture.h"
#include "config/ConfigFile.h"
#include "config/ConfigurationCheck.h"
#include "config/IniFile.h"

namespace zuvo {
namespace {

using test::ReadBytes;
using test::ScratchDir;
using test::WriteBytes;

// One path's case: what to write there and the kind the check must report.
struct KindCase {
    const char* name;
    const char* contents;  // nullptr: nothing at the path
    FileKind kind;
};

// A missing or empty file is still an Ok check with its own kind; only a path that cannot be read,
// such as a folder, fails. One place or one relay line is enough for Configuration, while a file
// with only a description section is SectionsOnly.
TEST(ConfigurationCheck, SaysWhatAFileHolds)
{
    const KindCase cases[] = {
        {"missing", nullptr, FileKind::Missing},
        {"empty", "", FileKind::Blank},
        {"blank lines", " \r\n\t\r\n", FileKind::Blank},
        {"one place", "[Devices]\r\n001=4A12F0,1,0,1,0,0,0,0,1\r\n", FileKind::Configuration},
        {"one output", "; notes\r\n[Relays]\r\nR2=0,Toggle,5 sec,60 min\r\n", FileKind::Configuration},
        {"shell script", "#!/bin/sh\necho hello\n", FileKind::NotConfiguration},
        {"other sections", "[Shopping]\r\nmilk=2\r\n", FileKind::NotConfiguration},
        {"descriptions only", "[Device Descriptions]\r\n004=Hall\r\n", FileKind::SectionsOnly},
        {"report", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n", FileKind::NotConfiguration},
    };
    ScratchDir dir;
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        if (c.contents)
            WriteBytes(path, c.contents);
        const Result<FileKind> check = CheckConfigurationFile(path);
        ASSERT_TRUE(check.Ok()) << check.text;
        EXPECT_EQ(check.value, c.kind);
    }
    // A folder cannot be read: a failure that names it.
    const Result<FileKind> folder = CheckConfigurationFile(dir.Path());
    EXPECT_EQ(folder.outcome, Outcome::Failed);
    EXPECT_NE(folder.text.find(dir.Path()), std::string::npos);
}

// Saving over something that is no configuration: refused unless the user
// agreed, and then it is replaced, never merged into.
TEST(ConfigurationCheck, WritingOverOtherContentNeedsConsent)
{
    test::CoreFixture f;
    f.SetPlace(0, "4A12F0,1,0,1,0,0,0,0,1");
    const std::string script = "#!/bin/sh\necho hello\n";
    const std::string path = f.File("notes.sh");
    WriteBytes(path, script);
    // Without the third argument, the save is refused with this exact message and the script's
    // bytes stay untouched.
    const Status refused = WriteConfigFile(path, f.core.CurrentConfiguration());
    EXPECT_FALSE(refused.Ok());
    EXPECT_EQ(refused.text, path + " is not a configuration file; it is not replaced without being asked");
    EXPECT_EQ(ReadBytes(path), script);
    // With the user's agreement, passed along with the save.
    const Status replaced = WriteConfigFile(path, f.core.CurrentConfiguration(), true);
    ASSERT_TRUE(replaced.Ok()) << replaced.text;
    const std::string saved = ReadBytes(path);
    EXPECT_EQ(saved.find("echo"), std::string::npos) << saved;
    EXPECT_EQ(saved.rfind("[Devices]\r\n001=4A12F0,1,0,1,0,0,0,0,1\r\n", 0), 0u) << saved;
    // A configuration now: written over like any other, its lines kept.
    WriteBytes(path, "; mine\r\n" + saved);
    const Status merged = WriteConfigFile(path, f.core.CurrentConfiguration());
    ASSERT_TRUE(merged.Ok()) << merged.text;
    EXPECT_EQ(ReadBytes(path).rfind("; mine\r\n", 0), 0u);
}

// A save into a folder that takes no new file blames the folder.
TEST(ConfigurationCheck, SaveIntoAReadOnlyFolderNamesTheFolder)
{
    ScratchDir dir;
    const std::string folder = dir.File("locked");
    ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder + "/site.zuvo";
    // The file is writable by everyone (0666) while its folder lets only its owner add entries
    // (0755). The failure must therefore come from the folder, and the message must name the
    // folder rather than only the file.
    WriteBytes(path, "[Devices]\r\n001=000000,0,1,0,0,0,0,0,0\r\n");
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    // The load, edit and save run through InChildProcess, and the string the lambda returns is
    // what gets compared: "saved" on success, otherwise the failure text.
    const std::string error = test::InChildProcess(
        [&] {
            IniFile ini;
            if (const Status loaded = ini.Load(path); !loaded.Ok())
                return "cannot read: " + loaded.text;
            ini.Set("Devices", "001", "4A12F0,1,0,1,0,0,0,0,1");
            const Status saved = ini.Save(path);
            return saved.Ok() ? std::string("saved") : saved.text;
        },
        true);
    EXPECT_EQ(error, path + ": the folder " + folder + " cannot be written: Permission denied");
}

}  // namespace
}  // namespace zuvo
