// Time to the first shown main window and resident memory at that moment,
// each as a ratio against a minimal Qt Widgets program showing an empty
// dialog. Both run as fresh processes, alternately, offscreen.
//   startup_main [rounds]
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <unistd.h>
#include <string>
#include <vector>

#include "app/CConfiguratorApp.h"
#include "app/CConfiguratorDlg.h"

namespace {

long ResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Child: show the window, then report once the event loop has shown it.
int Child(int argc, char** argv, bool app)
{
    QApplication qapp(argc, argv);
    std::unique_ptr<QWidget> window;
    if (app) {
        CConfiguratorApp::InitSettingsRoot();
        window = std::make_unique<CConfiguratorDlg>();
    } else {
        window = std::make_unique<QDialog>();
    }
    window->show();
    QTimer::singleShot(0, [] {
        std::printf("shown %ld\n", ResidentKb());
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
    return qapp.exec();
}

struct Sample {
    double ms = 0;
    long kb = 0;
};

Sample Measure(const std::string& self, const char* mode)
{
    const std::string command = "exec '" + self + "' --child " + mode;
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = popen(command.c_str(), "r");
    Sample sample;
    char line[128] = {};
    if (pipe && std::fgets(line, sizeof line, pipe)) {
        sample.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::sscanf(line, "shown %ld", &sample.kb);
    }
    if (pipe)
        pclose(pipe);
    return sample;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return Child(argc, argv, std::strcmp(argv[2], "app") == 0);

    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    char pattern[] = "/tmp/zuvo-startup-XXXXXX";
    const char* root = mkdtemp(pattern);
    if (!root)
        return 1;
    for (const char* var : {"XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"})
        setenv(var, root, 1);

    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
        return 1;

    std::vector<double> floorMs, appMs, floorKb, appKb;
    Measure(self, "floor");  // warm the file cache for both
    Measure(self, "app");
    for (int i = 0; i < rounds; ++i) {
        const Sample f = Measure(self, "floor");
        const Sample a = Measure(self, "app");
        if (f.kb <= 0 || a.kb <= 0) {
            std::fprintf(stderr, "a child did not report\n");
            return 1;
        }
        floorMs.push_back(f.ms);
        appMs.push_back(a.ms);
        floorKb.push_back(static_cast<double>(f.kb));
        appKb.push_back(static_cast<double>(a.kb));
    }
    std::system((std::string("rm -rf '") + root + "'").c_str());

    const double fMs = Median(floorMs), aMs = Median(appMs), fKb = Median(floorKb), aKb = Median(appKb);
    std::printf("start-up to first shown window (median of %d, offscreen):\n", rounds);
    std::printf("  empty dialog     %8.1f ms   %8.0f KiB resident\n", fMs, fKb);
    std::printf("  main window      %8.1f ms   %8.0f KiB resident\n", aMs, aKb);
    std::printf("  ratio            %8.2f      %8.2f\n", aMs / fMs, aKb / fKb);
    return 0;
}
