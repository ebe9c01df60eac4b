// Reading configuration files that are none: the largest a file may be
// (16 MiB) made of the shortest lines, in each encoding. Each file is read in
// a child process of its own so that its peak memory is its own; the floor is
// the same child only reading the file's bytes. Prints, per file, the peak
// memory against the file's size and the time against the floor's.
#include <sys/resource.h>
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

// Runs work in a child; its time and its peak resident memory.
Sample InChild(const std::function<void()>& work)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const auto start = std::chrono::steady_clock::now();
        work();
        Sample sample;
        sample.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        sample.peakKiB = usage.ru_maxrss;
        [[maybe_unused]] auto n = write(fds[1], &sample, sizeof sample);
        _exit(0);
    }
    close(fds[1]);
    Sample sample;
    [[maybe_unused]] auto n = read(fds[0], &sample, sizeof sample);
    close(fds[0]);
    waitpid(child, nullptr, 0);
    return sample;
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

int main()
{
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
    std::printf("%-18s %8s %12s %12s %12s %10s\n", "file", "MiB", "peak/size", "floor/size", "s per MiB",
                "time/floor");
    for (const auto& [name, bytes] : files) {
        const std::string path = (dir / "file.zuvo").string();
        std::ofstream(path, std::ios::binary) << bytes;
        const double mib = static_cast<double>(bytes.size()) / (1 << 20);
        const Sample floor = InChild([&] {
            std::string read;
            zuvo::ReadWholeFile(path, read);
        });
        const Sample load = InChild([&] {
            zuvo::IniFile file;
            file.Load(path);
            [[maybe_unused]] const bool holds = zuvo::HoldsConfiguration(file);
        });
        const double size = static_cast<double>(bytes.size()) / 1024;
        std::printf("%-18s %8.1f %12.2f %12.2f %12.3f %10.1f\n", name.c_str(), mib, load.peakKiB / size,
                    floor.peakKiB / size, load.seconds / mib, load.seconds / std::max(floor.seconds, 1e-6));
    }
    std::filesystem::remove_all(dir);
    return 0;
}
