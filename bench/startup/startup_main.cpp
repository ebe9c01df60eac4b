// Time to the first drawn main window and resident memory at that moment,
// each as a ratio against a minimal Qt Widgets program showing an empty
// dialog. Both run as fresh processes, alternately: offscreen, then on a
// virtual X server (Xvfb) when there is one to start, with openbox as its
// window manager when that is installed.
//   startup_main [rounds]
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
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

// Reports once the window has been drawn and the event loop is free again:
// on a screen that is when the user first sees it.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            QTimer::singleShot(0, [] {
                std::printf("shown %ld\n", ResidentKb());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool reported_ = false;
};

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
    FirstPaint first;
    window->installEventFilter(&first);
    window->show();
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

bool Run(const std::string& self, int rounds, const char* where)
{
    std::vector<double> floorMs, appMs, floorKb, appKb;
    Measure(self, "floor");  // warm the file cache for both
    Measure(self, "app");
    for (int i = 0; i < rounds; ++i) {
        const Sample f = Measure(self, "floor");
        const Sample a = Measure(self, "app");
        if (f.kb <= 0 || a.kb <= 0) {
            std::fprintf(stderr, "a child did not report (%s)\n", where);
            return false;
        }
        floorMs.push_back(f.ms);
        appMs.push_back(a.ms);
        floorKb.push_back(static_cast<double>(f.kb));
        appKb.push_back(static_cast<double>(a.kb));
    }
    const double fMs = Median(floorMs), aMs = Median(appMs), fKb = Median(floorKb), aKb = Median(appKb);
    std::printf("start-up to first drawn window (median of %d, %s):\n", rounds, where);
    std::printf("  empty dialog     %8.1f ms   %8.0f KiB resident\n", fMs, fKb);
    std::printf("  main window      %8.1f ms   %8.0f KiB resident\n", aMs, aKb);
    std::printf("  ratio            %8.2f      %8.2f\n", aMs / fMs, aKb / fKb);
    std::fflush(stdout);
    return true;
}

bool OnPath(const char* program)
{
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

pid_t Spawn(const std::vector<std::string>& args, int outFd = -1)
{
    const pid_t pid = fork();
    if (pid == 0) {
        if (outFd >= 0)
            dup2(outFd, STDOUT_FILENO);
        std::freopen("/dev/null", "w", stderr);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

void Stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Starts Xvfb on a free display; returns its number or -1.
int StartXvfb(pid_t* server)
{
    int fds[2];
    if (!OnPath("Xvfb") || pipe(fds) != 0)
        return -1;
    *server = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                     "tcp"});
    close(fds[1]);
    char number[16] = {};
    const ssize_t n = read(fds[0], number, sizeof number - 1);
    close(fds[0]);
    if (n <= 0) {
        Stop(*server);
        return -1;
    }
    return std::atoi(number);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return Child(argc, argv, std::strcmp(argv[2], "app") == 0);

    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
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

    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    bool ok = Run(self, rounds, "offscreen");

    pid_t server = -1;
    const int display = StartXvfb(&server);
    if (display >= 0) {
        const std::string name = ":" + std::to_string(display);
        setenv("DISPLAY", name.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        pid_t manager = -1;
        std::string where = "on Xvfb " + name + ", no window manager";
        if (OnPath("openbox")) {
            manager = Spawn({"openbox", "--sm-disable"});
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            where = "on Xvfb " + name + " with openbox";
        }
        ok = Run(self, rounds, where.c_str()) && ok;
        Stop(manager);
        Stop(server);
    } else {
        std::printf("on-screen: no Xvfb to start, skipped\n");
    }
    std::system((std::string("rm -rf '") + root + "'").c_str());
    return ok ? 0 : 1;
}
