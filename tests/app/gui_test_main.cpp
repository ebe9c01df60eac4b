// One QApplication for every GUI test, with settings, runtime and state
// folders of its own so that no run touches the user's.
#include <gtest/gtest.h>

#include <QApplication>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "OffscreenScreen.h"
#include "app/CConfiguratorApp.h"

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/zuvo-gui-XXXXXX";
    const char* root = mkdtemp(pattern);
    if (!root)
        return 2;
    zuvo::test::UseOffscreenScreen(QString::fromLocal8Bit(root));
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME", "XDG_DATA_HOME"}) {
        const std::string dir = std::string(root) + "/" + var;
        mkdir(dir.c_str(), 0700);
        setenv(var, dir.c_str(), 1);
    }
    // Nor the user's desktop: its dark preference would reach the windows
    // under test at any moment.
    setenv("DBUS_SESSION_BUS_ADDRESS", (std::string("unix:path=") + root + "/no-bus").c_str(), 1);
    QApplication app(argc, argv);
    CConfiguratorApp::InitSettingsRoot();
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    std::system((std::string("rm -rf '") + root + "'").c_str());
    return result;
}
