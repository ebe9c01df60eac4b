/*
 * Parses version text, builds the default configuration, and implements the Receiver's settings
 * accessors. Each accessor takes lock_ for its read or write, so any thread may call it while the
 * receiver's thread runs. SetConfig and LoadConfigFile store the new configuration under the lock
 * and call ConfigChanged only after releasing it. SaveConfigFile first waits for the background
 * saver to finish, then copies the configuration and descriptions under the lock and writes the
 * copy without holding it.
 */
#include "sim/Receiver.h"

#include <algorithm>
#include <charconv>

#include "sim/ConfigStore.h"

namespace zuvo::sim {
namespace {

// Accepts only plain decimal digits with no sign, blank or trailing text, and values 0..255. So
// "256" or "" fail and leave out untouched.
bool ParseByte(std::string_view text, std::uint8_t& out)
{
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty() || value > 255)
        return false;
    out = static_cast<std::uint8_t>(value);
    return true;
}

// Splits at the first dot, so "1.3" gives 1 and 3. "1.3.4" fails because "3.4" is not a plain
// number.
bool ParseMajorMinor(std::string_view text, std::uint8_t& major, std::uint8_t& minor)
{
    const auto dot = text.find('.');
    return dot != std::string_view::npos && ParseByte(text.substr(0, dot), major) &&
           ParseByte(text.substr(dot + 1), minor);
}

}  // namespace

// Splits at the first slash, and both halves must parse before out is written, so "1.3/2" leaves
// out as it was. For example, "1.3/2.0" gives software 1.3 and hardware 2.0.
bool ParseVersion(std::string_view text, Version& out)
{
    const auto slash = text.find('/');
    if (slash == std::string_view::npos)
        return false;
    Version v;
    if (!ParseMajorMinor(text.substr(0, slash), v.swMajor, v.swMinor) ||
        !ParseMajorMinor(text.substr(slash + 1), v.hwMajor, v.hwMinor))
        return false;
    out = v;
    return true;
}

// Device entries stay zero from value-initialisation. Output i uses bytes 3i, 3i+1 and 3i+2: mode
// 0, then 250 and 250.
StoredConfig DefaultStoredConfig()
{
    StoredConfig config;
    for (int i = 0; i < kOutputs; ++i) {
        config.outputs[3 * i] = 0;
        config.outputs[3 * i + 1] = 250;
        config.outputs[3 * i + 2] = 250;
    }
    return config;
}

StoredConfig Receiver::GetConfig() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return config_;
}

void Receiver::SetConfig(const StoredConfig& config)
{
    {
        std::lock_guard<std::mutex> lock(lock_);
        config_ = config;
    }
    // Called after lock_ is released, with the new configuration already stored.
    ConfigChanged();
}

Status Receiver::LoadConfigFile(const std::string& path)
{
    StoredConfig config = DefaultStoredConfig();
    PlaceDescriptions descriptions{};
    // Loads into locals first, so a file that fails to load leaves the current configuration and
    // descriptions unchanged.
    if (Status loaded = LoadStoredConfig(path, config, descriptions); !loaded.Ok())
        return loaded;
    {
        std::lock_guard<std::mutex> lock(lock_);
        config_ = config;
        descriptions_ = std::move(descriptions);
    }
    ConfigChanged();
    return Status::Done();
}

Status Receiver::SaveConfigFile(const std::string& path) const
{
    saver_.Flush();  // one writer of the file at a time
    StoredConfig config;
    PlaceDescriptions descriptions{};
    {
        std::lock_guard<std::mutex> lock(lock_);
        config = config_;
        descriptions = descriptions_;
    }
    return SaveStoredConfig(path, config, descriptions);
}

void Receiver::SetStatePath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(lock_);
    options_.statePath = path;
}

std::string Receiver::StateError() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return stateError_;
}

void Receiver::SetVersion(const Version& version)
{
    std::lock_guard<std::mutex> lock(lock_);
    options_.version = version;
}

Version Receiver::GetVersion() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return options_.version;
}

void Receiver::SetFaults(const Faults& faults)
{
    std::lock_guard<std::mutex> lock(lock_);
    options_.faults = faults;
    // Copies every field, then bounds the three numeric ones: a corrupt of 1.5 becomes 1, and a
    // delay of -3 becomes 0.
    options_.faults.corrupt = std::clamp(faults.corrupt, 0.0, 1.0);
    options_.faults.drop = std::clamp(faults.drop, 0.0, 1.0);
    options_.faults.delayMs = std::clamp(faults.delayMs, 0, 600000);
}

Faults Receiver::GetFaults() const
{
    std::lock_guard<std::mutex> lock(lock_);
    return options_.faults;
}

void Receiver::SetSeed(std::uint64_t seed)
{
    std::lock_guard<std::mutex> lock(lock_);
    options_.seed = seed;
    // Reseeds the generator at once, so the faults that follow repeat for the same seed.
    rng_.seed(seed);
}

}  // namespace zuvo::sim
