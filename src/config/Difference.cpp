#include "config/Difference.h"

#include <algorithm>

#include "config/ConfigFile.h"

namespace zuvo {

namespace {

void Add(std::vector<Difference>& out, const std::string& where, const char* field, const std::string& a,
         const std::string& b)
{
    if (a != b)
        out.push_back({where, field, a, b, std::nullopt});
}

void AddFlag(std::vector<Difference>& out, const std::string& where, const char* field, bool a, bool b)
{
    if (a != b)
        out.push_back({where, field, a ? "1" : "0", b ? "1" : "0", Difference::Flags{a, b}});
}

}  // namespace

std::vector<Difference> Differences(const Configuration& a, const Configuration& b, CompareDescriptions descriptions)
{
    std::vector<Difference> out;
    for (int p = 0; p < kDeviceRows; ++p) {
        const auto i = static_cast<std::size_t>(p);
        const Place& pa = a.places[i];
        const Place& pb = b.places[i];
        const std::string where = PlaceText(p + 1);
        // How a key 0 is written is not a difference.
        Add(out, where, "ID", DeviceIdText(pa.device.serial, pa.device.key),
            DeviceIdText(pb.device.serial, pb.device.key));
        AddFlag(out, where, "Active", pa.active, pb.active);
        Add(out, where, "Output", OutputChoiceText(pa.OutputUsed()), OutputChoiceText(pb.OutputUsed()));
        AddFlag(out, where, "Supervision", pa.supervised, pb.supervised);
        if (descriptions == CompareDescriptions::Yes)
            Add(out, where, "Description", a.DescriptionAt(p), b.DescriptionAt(p));
    }
    for (int o = 0; o < kOutputs; ++o) {
        const auto i = static_cast<std::size_t>(o);
        const Output& oa = a.outputs[i];
        const Output& ob = b.outputs[i];
        const std::string where = OutputName(o);
        AddFlag(out, where, OutputFieldName(OutputField::NormallyOpen), oa.normallyOpen, ob.normallyOpen);
        Add(out, where, OutputFieldName(OutputField::RelayMode), RelayModeText(oa.mode), RelayModeText(ob.mode));
        Add(out, where, OutputFieldName(OutputField::MomentaryTime), MomentaryText(oa.momentarySeconds),
            MomentaryText(ob.momentarySeconds));
        Add(out, where, OutputFieldName(OutputField::SupervisionTime), SupervisionTimeText(oa.supervisionMinutes),
            SupervisionTimeText(ob.supervisionMinutes));
    }
    return out;
}

namespace {

const char* EncodingName(IniFile::Encoding encoding)
{
    switch (encoding) {
    case IniFile::Encoding::Ansi:
        return "ANSI";
    case IniFile::Encoding::Utf8:
        return "UTF-8";
    case IniFile::Encoding::Utf8Bom:
        return "UTF-8 with BOM";
    case IniFile::Encoding::Utf16LE:
        return "UTF-16LE";
    case IniFile::Encoding::Utf16BE:
        return "UTF-16BE";
    }
    return "";
}

// The lines of a file that no field of a configuration reads: comments,
// other sections and keys. The configuration's own headers are not among
// them: where a section stands, or whether an empty one is there, changes
// nothing a file is read as.
std::vector<std::string> OtherLines(const std::shared_ptr<const IniFile>& file)
{
    std::vector<std::string> other;
    if (!file)
        return other;
    const auto isField = [](const IniFile::Line& line) {
        const bool configurationSection = IniFile::SameName(line.section, cfgfile::kDevices) ||
                                          IniFile::SameName(line.section, cfgfile::kDescriptions) ||
                                          IniFile::SameName(line.section, cfgfile::kRelays);
        if (!line.key)
            return configurationSection && line.header;
        if (IniFile::SameName(line.section, cfgfile::kDevices) || IniFile::SameName(line.section, cfgfile::kDescriptions)) {
            for (int place = 1; place <= kDeviceRows; ++place)
                if (IniFile::SameName(*line.key, PlaceText(place)))
                    return true;
        } else if (IniFile::SameName(line.section, cfgfile::kRelays)) {
            for (int output = 0; output < kOutputs; ++output)
                if (IniFile::SameName(*line.key, OutputName(output)))
                    return true;
        }
        return false;
    };
    for (const IniFile::Line& line : file->Lines())
        if (!isField(line))
            other.push_back(line.text);
    return other;
}

}  // namespace

std::vector<Difference> FileOnlyDifferences(const Configuration& a, const Configuration& b)
{
    std::vector<Difference> out;
    for (int p = 0; p < kDeviceRows; ++p) {
        const auto i = static_cast<std::size_t>(p);
        if (a.places[i] != b.places[i])
            continue;  // a difference of values, told by Differences
        const auto ta = PlaceTexts(a, p);
        const auto tb = PlaceTexts(b, p);
        for (PlaceField field : kAllPlaceFields)
            Add(out, PlaceText(p + 1), PlaceFieldName(field), ta[field], tb[field]);
    }
    for (int o = 0; o < kOutputs; ++o) {
        const auto i = static_cast<std::size_t>(o);
        const auto ta = OutputTexts(a, o);
        const auto tb = OutputTexts(b, o);
        const auto fa = OutputFieldTexts(a.outputs[i]);
        const auto fb = OutputFieldTexts(b.outputs[i]);
        for (OutputField field : kAllOutputFields)
            if (fa[field] == fb[field])
                Add(out, OutputName(o), OutputFieldName(field), ta[field], tb[field]);
    }
    const IniFile::Encoding ea = a.file.lines ? a.file.lines->GetEncoding() : IniFile::Encoding::Ansi;
    const IniFile::Encoding eb = b.file.lines ? b.file.lines->GetEncoding() : IniFile::Encoding::Ansi;
    Add(out, "File", "Encoding", EncodingName(ea), EncodingName(eb));
    const std::vector<std::string> la = OtherLines(a.file.lines);
    const std::vector<std::string> lb = OtherLines(b.file.lines);
    // The first line where they part, with its number among the other lines.
    for (std::size_t n = 0; n < std::max(la.size(), lb.size()); ++n) {
        const std::string lineA = n < la.size() ? la[n] : std::string();
        const std::string lineB = n < lb.size() ? lb[n] : std::string();
        if (lineA != lineB || n >= la.size() || n >= lb.size()) {
            out.push_back({"File", "Other line " + std::to_string(n + 1), lineA, lineB, std::nullopt});
            break;
        }
    }
    return out;
}

}  // namespace zuvo
