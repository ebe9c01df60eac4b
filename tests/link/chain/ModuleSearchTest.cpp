// Where the communication module is looked for: beside the program (the
// build tree), then the private library folder of the installed layout, or
// only where the user named; every place looked is reported when none holds it.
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
        std::string error;
        ASSERT_TRUE(module.Load(search.found, &error)) << error;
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
