// Where the communication module is looked for: beside the program (the
// build tree), then the private library folder of the installed layout, or
// only where the user named; every place looked is reported when none holds it.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ChainSupport.h"
#include "ScriptedHost.h"
#include "core/Configurator.h"

namespace zuvo::test {
namespace {

namespace fs = std::filesystem;

// A program folder and the installed layout around it, in a scratch folder.
class ModuleSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(scratch.Path().empty());
        bin = scratch.Path() + "/prefix/bin/";
        fs::create_directories(bin);
        dirs = LinkModule::SearchDirs(bin);
        ASSERT_GE(dirs.size(), 2u);
    }
    void PlaceModule(const std::string& dir)
    {
        fs::create_directories(dir);
        fs::copy_file(ModulePath(LinkModule::kFileName), dir + LinkModule::kFileName,
                      fs::copy_options::overwrite_existing);
    }

    ScratchDir scratch;
    std::string bin;
    std::vector<std::string> dirs;
};

TEST_F(ModuleSearchTest, ProgramFolderFirstThenThePrivateFolderOfTheSamePrefix)
{
    EXPECT_EQ(dirs[0], bin);
    // The private folder is reached from the program's folder, so a tree
    // installed under any prefix finds its own module.
    const std::string prefix = scratch.Path() + "/prefix/";
    EXPECT_EQ(dirs[1].rfind(prefix, 0), 0u) << dirs[1];
    EXPECT_NE(dirs[1], bin);
    EXPECT_EQ(dirs[1].find(".."), std::string::npos) << dirs[1];
    for (const auto& dir : dirs)
        EXPECT_EQ(dir.back(), '/');
}

TEST_F(ModuleSearchTest, FindsTheFirstPlaceThatHoldsTheModule)
{
    struct Case {
        const char* name;
        bool beside;
        bool installed;
        int foundDir;  // -1: none
    };
    const Case cases[] = {
        {"installed only", false, true, 1},
        {"build tree wins", true, true, 0},
        {"beside only", true, false, 0},
        {"nowhere", false, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(scratch.Path() + "/prefix");
        fs::create_directories(bin);
        if (c.beside)
            PlaceModule(dirs[0]);
        if (c.installed)
            PlaceModule(dirs[1]);

        const ModuleSearch search = LinkModule::Find("", dirs);
        std::vector<std::string> looked;
        const std::size_t count = c.foundDir < 0 ? dirs.size() : static_cast<std::size_t>(c.foundDir) + 1;
        for (std::size_t i = 0; i < count; ++i)
            looked.push_back(dirs[i] + LinkModule::kFileName);
        EXPECT_EQ(search.looked, looked);
        if (c.foundDir < 0) {
            EXPECT_TRUE(search.found.empty());
            std::string text = "Looked for libLinkPort.so in: ";
            for (std::size_t i = 0; i < looked.size(); ++i)
                text += (i ? ", " : "") + looked[i];
            EXPECT_EQ(search.LookedText(), text);
            continue;
        }
        ASSERT_EQ(search.found, looked.back());
        LinkModule module;
        const Status loaded = module.Load(search.found);
        ASSERT_TRUE(loaded.Ok()) << loaded.text;
        EXPECT_NE(module.Ops().WaitForConnect, nullptr);
    }
}

TEST_F(ModuleSearchTest, NamedPathIsTheOnlyPlaceLooked)
{
    PlaceModule(dirs[0]);
    PlaceModule(dirs[1]);
    const std::string named = scratch.File("elsewhere/libLinkPort.so");
    ModuleSearch search = LinkModule::Find(named, dirs);
    EXPECT_TRUE(search.found.empty());
    EXPECT_EQ(search.looked, std::vector<std::string>{named});

    PlaceModule(scratch.File("elsewhere/"));
    search = LinkModule::Find(named, dirs);
    EXPECT_EQ(search.found, named);
}

// dlopen looks a name without a slash up in the library path: a bare name
// given by the user is the file in the current folder.
TEST_F(ModuleSearchTest, BareNameIsTheFileInTheCurrentFolder)
{
    const ModuleSearch search = LinkModule::Find("libLinkPort.so", dirs);
    EXPECT_EQ(search.looked, std::vector<std::string>{"./libLinkPort.so"});
}

// A module whose code someone else could change is not loaded, and the
// reason says which file or folder it is.
TEST_F(ModuleSearchTest, ModuleOthersCouldChangeIsNotLoaded)
{
    struct Case {
        const char* name;
        fs::perms file;
        fs::perms folder;
        bool foreignOwner;
        bool loads;
    };
    const fs::perms usual = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec;
    const Case cases[] = {
        {"usual rights", usual, usual, false, true},
        {"file writable by all", usual | fs::perms::others_write, usual, false, false},
        {"folder writable by all", usual, fs::perms::all, false, false},
        {"folder writable by all but sticky", usual, fs::perms::all | fs::perms::sticky_bit, false, true},
        {"file of another user", usual, usual, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.foreignOwner && geteuid() != 0)
            continue;
        const std::string folder = scratch.File(std::string(c.name) + "/");
        PlaceModule(folder);
        const std::string path = folder + LinkModule::kFileName;
        fs::permissions(path, c.file);
        fs::permissions(folder, c.folder);
        if (c.foreignOwner) {
            ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
        }
        LinkModule module;
        const Status loaded = module.Load(path);
        const std::string& error = loaded.text;
        EXPECT_EQ(loaded.Ok(), c.loads) << error;
        EXPECT_EQ(module.Loaded(), c.loads);
        if (!c.loads) {
            EXPECT_NE(error.find(c.folder == usual ? path : folder.substr(0, folder.size() - 1)), std::string::npos)
                << error;
        }
    }
}

TEST(ModuleSearchDefault, TheTestProgramFindsTheModuleBesideIt)
{
    const ModuleSearch search = LinkModule::Find("");
    EXPECT_EQ(search.found, ModulePath(LinkModule::kFileName));
    EXPECT_EQ(search.looked, std::vector<std::string>{search.found});
}

TEST(ModuleSearchReport, MissingModuleKeepsItsBoxAndLogsEveryPlaceLooked)
{
    ScratchDir dir;
    ScriptedHost host{Answer::No};
    CoreOptions options;
    options.logPath = dir.File("comm.log");
    options.modulePath = dir.File("none/libLinkPort.so");
    options.schedule = test::ShortSchedule();
    Configurator core(host, options);
    core.Initialise();
    host.boxes.clear();
    const CommandResult result = core.OnConnect();
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0].text, "Cannot find communication module libLinkPort.so!");
    EXPECT_EQ(result.outcome, Outcome::Failed);
    const auto texts = LogTexts(core.Log());
    // The log ends each line with a full stop.
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Looked for libLinkPort.so in: " + options.modulePath + "."),
              texts.end())
        << ::testing::PrintToString(texts);
    core.Shutdown();
}

}  // namespace
}  // namespace zuvo::test
