// Reading configuration files that are none: the largest a file may be
// (16 MiB) made of the shortest lines, in each encoding. Each file is read in
// a child process of its own so that its peak memory is its own; the floor is
// the same child only reading the file's bytes. Prints, per file, the peak
// memory against the file's size and the time against the floor's.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "config/FileAccess.h"
#include "config/IniFile.h"

namespace {

struct Sample {
    double seconds = 0;
    long peakKiB = 0;
};

// Runs this program again (a fresh process: nothing of this one counts in
// its peak memory) to do one read; its time and peak resident memory.
Sample InFreshProcess(const char* self, const char* what, const std::string& path)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], STDOUT_FILENO);
        execl("/proc/self/exe", self, what, path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    Sample sample;
    FILE* in = fdopen(fds[0], "r");
    if (!in || std::fscanf(in, "%lf %ld", &sample.seconds, &sample.peakKiB) != 2)
        sample = {};
    if (in)
        std::fclose(in);
    waitpid(child, nullptr, 0);
    return sample;
}

// The child's side: one read, then its time and peak memory on standard output.
int Measure(const std::string& what, const std::string& path)
{
    const auto start = std::chrono::steady_clock::now();
    if (what == "--floor") {
        std::string bytes;
        zuvo::ReadWholeFile(path, bytes);
    } else {
        zuvo::IniFile file;
        file.Load(path);
        [[maybe_unused]] const bool holds = zuvo::HoldsConfiguration(file);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The peak of this program's own memory: unlike ru_maxrss, VmHWM starts
    // afresh with the exec and holds nothing of the parent's.
    long peakKiB = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            peakKiB = std::stol(line.substr(6));
    std::printf("%f %ld\n", seconds, peakKiB);
    return 0;
}

std::string Repeat(const std::function<std::string(long)>& line, std::size_t bytes)
{
    std::string text;
    for (long i = 0; text.size() < bytes; ++i)
        text += line(i);
    text.resize(std::min(text.size(), bytes));
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3)
        return Measure(argv[1], argv[2]);
    constexpr std::size_t kSize = zuvo::kMaxConfigFileBytes - 64;
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("ini_read_main-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::vector<std::pair<std::string, std::string>> files = {
        {"carriage returns", std::string(kSize, '\r')},
        {"line feeds", std::string(kSize, '\n')},
        {"section headers", Repeat([](long i) { return "[S" + std::to_string(i) + "]\r\n"; }, kSize)},
        {"empty keys", "[Devices]\n" + Repeat([](long) { return std::string("a=\n"); }, kSize)},
        {"distinct keys", "[Devices]\n" + Repeat([](long i) { return "k" + std::to_string(i) + "=\n"; }, kSize)},
        {"one long line", "[Devices]\n001=" + std::string(kSize, 'x')},
        {"upper-half bytes", std::string(kSize, '\x80')},
        {"UTF-16", "\xFF\xFE" + Repeat([](long) { return std::string("a\0=\0\r\0\n\0", 8); }, kSize)},
    };
    // Memory: what the read adds to a process that only reads the bytes, as a
    // multiple of the file's size (the bytes themselves count once).
    std::printf("%-18s %8s %14s %12s %10s\n", "file", "MiB", "memory/size", "s per MiB", "time/floor");
    for (const auto& [name, bytes] : files) {
        const std::string path = (dir / "file.zuvo").string();
        std::ofstream(path, std::ios::binary) << bytes;
        const double mib = static_cast<double>(bytes.size()) / (1 << 20);
        const Sample floor = InFreshProcess(argv[0], "--floor", path);
        const Sample load = InFreshProcess(argv[0], "--load", path);
        const double size = static_cast<double>(bytes.size()) / 1024;
        std::printf("%-18s %8.1f %14.2f %12.3f %10.1f\n", name.c_str(), mib,
                    1.0 + static_cast<double>(load.peakKiB - floor.peakKiB) / size, load.seconds / mib,
                    load.seconds / std::max(floor.seconds, 1e-6));
    }
    std::filesystem::remove_all(dir);
    return 0;
}
