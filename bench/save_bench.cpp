// Saving a configuration file against reading the same file, measured in the
// same run: a save reads the file, rewrites its sections and writes it back,
// so it should cost a small constant times a read, whatever the file's size.
// "save_per_read" is that factor (medians of the iterations); it must stay
// flat from 10k to 200k lines. "Time" is the median save.
//
// The second case is a file of 1 MB of the bytes the code page leaves
// undefined, which take a slower road through the character conversion.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/ConfigFile.h"
#include "config/Tables.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Tables {
    Tables()
    {
        for (int r = 0; r < zuvo::kDeviceRows; ++r) {
            const auto i = static_cast<std::size_t>(r);
            config.places[i].device.serial = r % 3 ? 0x4123AB : 0;
            config.descriptions[i] = {"Place " + std::to_string(r + 1) + ", north wing", config.places[i].device};
        }
    }
    zuvo::Configuration config = zuvo::NewConfiguration();
};

std::string FixturePath(const char* name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file as the program writes it, with extra lines in the description
// section (old places, notes) and any further section.
std::string ConfigBytes(std::size_t descriptionLines, const std::string& extraSection)
{
    std::string text = "[Devices]\r\n";
    for (int r = 1; r <= zuvo::kDeviceRows; ++r) {
        char key[8];
        std::snprintf(key, sizeof key, "%03d", r);
        text += std::string(key) + "=4123AB,1,0,1,0,0,0,0,1\r\n";
    }
    text += "[Device Descriptions]\r\n";
    for (std::size_t i = 0; i < descriptionLines; ++i) {
        if (i % 50 == 49)
            text += "; checked on site\r\n";
        else
            text += "D" + std::to_string(i) + "=Detector " + std::to_string(i) + ", corridor by the stairs\r\n";
    }
    text += "[Relays]\r\nR1=0,Not Active,250 sec,250 min\r\nR2=0,Not Active,250 sec,250 min\r\n";
    text += extraSection;
    return text;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Each iteration starts from the same file, reads it, then saves over it.
double ReadThenSave(benchmark::State& state, const std::string& path, const std::string& bytes)
{
    Tables tables;
    std::vector<double> reads, saves;
    for (auto _ : state) {
        WriteFile(path, bytes);
        zuvo::Configuration read = tables.config;
        // Once untimed, so that both timed runs find the file cached and the
        // memory they need already handed out once.
        zuvo::ReadConfigFile(path, read);
        auto t0 = Clock::now();
        if (!zuvo::ReadConfigFile(path, read).Ok())
            state.SkipWithError("read failed");
        auto t1 = Clock::now();
        if (!zuvo::WriteConfigFile(path, tables.config).Ok())
            state.SkipWithError("save failed");
        auto t2 = Clock::now();
        reads.push_back(std::chrono::duration<double>(t1 - t0).count());
        saves.push_back(std::chrono::duration<double>(t2 - t1).count());
        state.SetIterationTime(saves.back());
    }
    std::remove(path.c_str());
    const double read = Median(reads), save = Median(saves);
    state.counters["read_ms"] = read * 1e3;
    state.counters["save_ms"] = save * 1e3;
    state.counters["save_per_read"] = save / read;
    state.counters["file_MB"] = static_cast<double>(bytes.size()) / 1e6;
    return save;
}

void BM_SaveOverDescriptions(benchmark::State& state)
{
    const std::string bytes = ConfigBytes(static_cast<std::size_t>(state.range(0)), "");
    ReadThenSave(state, FixturePath("zuvo-save-bench-lines.zuvo"), bytes);
}
BENCHMARK(BM_SaveOverDescriptions)
    ->Arg(10000)->Arg(100000)->Arg(200000)
    ->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// 1 MB of 0x81, 0x8D, 0x8F, 0x90 and 0x9D in lines of 1,000 bytes.
void BM_SaveUndefinedBytes(benchmark::State& state)
{
    const char undefined[] = {'\x81', '\x8D', '\x8F', '\x90', '\x9D'};
    const std::size_t total = static_cast<std::size_t>(state.range(0));
    std::string section = "[Notes]\r\n";
    for (std::size_t done = 0, line = 0; done < total; ++line) {
        std::string value(std::min<std::size_t>(1000, total - done), ' ');
        for (std::size_t i = 0; i < value.size(); ++i)
            value[i] = undefined[(done + i) % 5];
        done += value.size();
        section += "N" + std::to_string(line) + "=" + value + "\r\n";
    }
    const double save = ReadThenSave(state, FixturePath("zuvo-save-bench-undefined.zuvo"), ConfigBytes(0, section));
    state.counters["save_MB_per_s"] = static_cast<double>(total) / 1e6 / save;
}
BENCHMARK(BM_SaveUndefinedBytes)->Arg(1 << 20)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
