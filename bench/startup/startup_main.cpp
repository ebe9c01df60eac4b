// Time to the first drawn main window and resident memory at that moment,
// each as a ratio against two minimal Qt Widgets programs: one showing an
// empty dialog, one a dialog with a line of text and an OK button. All run
// as fresh processes, in turn: offscreen, then on a virtual X server (Xvfb)
// when there is one to start, with openbox as its window manager when that
// is installed. Each phase's median length shows where the time goes.
//   startup_main [rounds]
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>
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

long long NowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Where the time goes: each phase's end on the monotonic clock, which parent
// and child share.
void Mark(const char* phase)
{
    std::printf("phase %s %lld\n", phase, NowNs());
}

// Reports once the window has been drawn and the event loop is free again:
// on a screen that is when the user first sees it.
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            Mark("painted");
            QTimer::singleShot(0, [] {
                Mark("idle");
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

// The floors: an empty dialog, which draws no text and so never loads a
// font, and the smallest dialog that says something (a line and an OK
// button), which pays for the fonts as every real window does.
std::unique_ptr<QWidget> Floor(bool withText)
{
    auto dialog = std::make_unique<QDialog>();
    if (withText) {
        auto* layout = new QVBoxLayout(dialog.get());
        layout->addWidget(new QLabel(QStringLiteral("The configuration was read from the receiver.")));
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
        QObject::connect(buttons, &QDialogButtonBox::accepted, dialog.get(), &QDialog::accept);
        layout->addWidget(buttons);
    }
    return dialog;
}

int Child(int argc, char** argv, const std::string& mode)
{
    Mark("main");
    QApplication qapp(argc, argv);
    Mark("application");
    std::unique_ptr<QWidget> window;
    if (mode == "app") {
        CConfiguratorApp::InitSettingsRoot();
        window = std::make_unique<CConfiguratorDlg>();
    } else {
        window = Floor(mode == "message");
    }
    Mark("constructed");
    FirstPaint first;
    window->installEventFilter(&first);
    window->show();
    Mark("show");
    return qapp.exec();
}

constexpr const char* kPhases[] = {"main", "application", "constructed", "show", "painted", "idle"};
constexpr int kPhaseCount = sizeof kPhases / sizeof kPhases[0];

struct Sample {
    double ms = 0;
    long kb = 0;
    double phaseMs[kPhaseCount] = {};  // each phase's end, from the parent's start
};

Sample Measure(const std::string& self, const char* mode)
{
    const std::string command = "exec '" + self + "' --child " + mode;
    const long long start = NowNs();
    FILE* pipe = popen(command.c_str(), "r");
    Sample sample;
    char line[128] = {};
    while (pipe && std::fgets(line, sizeof line, pipe)) {
        char name[32] = {};
        long long at = 0;
        if (std::sscanf(line, "phase %31s %lld", name, &at) == 2) {
            for (int i = 0; i < kPhaseCount; ++i)
                if (std::strcmp(name, kPhases[i]) == 0)
                    sample.phaseMs[i] = static_cast<double>(at - start) / 1e6;
        } else if (std::sscanf(line, "shown %ld", &sample.kb) == 1) {
            sample.ms = static_cast<double>(NowNs() - start) / 1e6;
            break;
        }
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

struct Series {
    std::vector<double> ms, kb, phase[kPhaseCount];
    void Add(const Sample& s)
    {
        ms.push_back(s.ms);
        kb.push_back(static_cast<double>(s.kb));
        for (int i = 0; i < kPhaseCount; ++i)
            phase[i].push_back(s.phaseMs[i]);
    }
    // The median length of each phase, so that a difference points at its cause.
    double Phase(int i) const { return Median(phase[i]) - (i == 0 ? 0 : Median(phase[i - 1])); }
};

bool Run(const std::string& self, int rounds, const char* where)
{
    static const char* const kModes[] = {"empty", "message", "app"};
    static const char* const kNames[] = {"empty dialog", "message dialog", "main window"};
    Series series[3];
    for (const char* mode : kModes)
        Measure(self, mode);  // warm the file cache for each
    for (int i = 0; i < rounds; ++i) {
        for (int m = 0; m < 3; ++m) {
            const Sample sample = Measure(self, kModes[m]);
            if (sample.kb <= 0) {
                std::fprintf(stderr, "a child did not report (%s, %s)\n", kModes[m], where);
                return false;
            }
            series[m].Add(sample);
        }
    }
    std::printf("start-up to first drawn window (median of %d, %s):\n", rounds, where);
    double ms[3], kb[3];
    for (int m = 0; m < 3; ++m) {
        ms[m] = Median(series[m].ms);
        kb[m] = Median(series[m].kb);
        std::printf("  %-16s %8.1f ms   %8.0f KiB resident\n", kNames[m], ms[m], kb[m]);
    }
    std::printf("  main window / empty dialog     %5.2f  %5.2f\n", ms[2] / ms[0], kb[2] / kb[0]);
    std::printf("  main window / message dialog   %5.2f  %5.2f\n", ms[2] / ms[1], kb[2] / kb[1]);
    // Each round's own ratio as well: the runs of a round met the same machine.
    std::vector<double> ratios;
    for (std::size_t i = 0; i < series[2].ms.size() && i < series[1].ms.size(); ++i)
        if (series[1].ms[i] > 0)
            ratios.push_back(series[2].ms[i] / series[1].ms[i]);
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty())
        std::printf("  the same, round by round       %5.2f  (median; %.2f to %.2f)\n", ratios[ratios.size() / 2],
                    ratios.front(), ratios.back());
    std::printf("  phases (ms)      %-10s%-10s%-10s\n", "empty", "message", "main");
    static const char* const kUntil[] = {"to main()", "QApplication", "window built", "show()", "first paint",
                                         "loop free"};
    for (int i = 0; i < kPhaseCount; ++i)
        std::printf("    %-14s %6.1f    %6.1f    %6.1f\n", kUntil[i], series[0].Phase(i), series[1].Phase(i),
                    series[2].Phase(i));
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
        return Child(argc, argv, argv[2]);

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
