/*
 * Compares two configurations field by field and words the result. Differences looks at values
 * only, each place and then each output. FileOnlyDifferences looks where the values agree but the
 * texts a file kept do not, then at the encoding and at the lines no field reads. Both build their
 * records through Add, so only unequal pairs appear. DifferenceTexts then turns any record into a
 * place or output name, a field name and two value texts, worded by the field the record names.
 */
#include "config/Difference.h"

#include <algorithm>

#include "config/ConfigFile.h"

namespace zuvo {

namespace {

// The variant's comparison counts a device as equal when its serial and key match, whatever
// keyShown says. Equal pairs leave no record.
void Add(std::vector<Difference>& out, int index, Difference::Field field, Difference::Value a, Difference::Value b)
{
    if (a != b)
        out.push_back({index, field, std::move(a), std::move(b)});
}

}  // namespace

Difference::Kind Difference::KindOf() const
{
    // Place is the fallback, because both a PlaceField and a PlaceAspect belong to a place.
    if (std::holds_alternative<OutputField>(field))
        return Kind::Output;
    if (std::holds_alternative<FileAspect>(field))
        return Kind::File;
    return Kind::Place;
}

std::vector<Difference> Differences(const Configuration& a, const Configuration& b, CompareDescriptions descriptions)
{
    using Aspect = Difference::PlaceAspect;
    std::vector<Difference> out;
    // Places come first and outputs second, so the result keeps place order and then output order.
    // A description is compared as DescriptionAt shows it, and only when the caller asks for it.
    for (int p = 0; p < kDeviceRows; ++p) {
        const auto i = static_cast<std::size_t>(p);
        const Place& pa = a.places[i];
        const Place& pb = b.places[i];
        Add(out, p, PlaceField::Id, pa.device, pb.device);
        Add(out, p, PlaceField::Active, pa.active, pb.active);
        // OutputUsed reads 6 and 7 as 0, so kNoChoice and "none" give no difference here.
        Add(out, p, Aspect::Output, static_cast<int>(pa.OutputUsed()), static_cast<int>(pb.OutputUsed()));
        Add(out, p, PlaceField::Supervision, pa.supervised, pb.supervised);
        if (descriptions == CompareDescriptions::Yes)
            Add(out, p, Aspect::Description, a.DescriptionAt(p), b.DescriptionAt(p));
    }
    for (int o = 0; o < kOutputs; ++o) {
        const auto i = static_cast<std::size_t>(o);
        const Output& oa = a.outputs[i];
        const Output& ob = b.outputs[i];
        Add(out, o, OutputField::NormallyOpen, oa.normallyOpen, ob.normallyOpen);
        // A mode is read by its low three bits.
        Add(out, o, OutputField::RelayMode, oa.mode & 7, ob.mode & 7);
        // Times are compared unclamped. 300 against 250 is a difference here, although a receiver
        // stores both as 250.
        Add(out, o, OutputField::MomentaryTime, oa.momentarySeconds, ob.momentarySeconds);
        Add(out, o, OutputField::SupervisionTime, oa.supervisionMinutes, ob.supervisionMinutes);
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
    // Without file lines there are no other lines, so this side compares like a file that holds
    // only fields.
    if (!file)
        return other;
    const auto isField = [](const IniFile::Line& line) {
        const bool configurationSection = IniFile::SameName(line.section, cfgfile::kDevices) ||
                                          IniFile::SameName(line.section, cfgfile::kDescriptions) ||
                                          IniFile::SameName(line.section, cfgfile::kRelays);
        // A line without a key is a field only when it is a configuration section's header. Any
        // other keyless line is kept, wherever it stands.
        if (!line.key)
            return configurationSection && line.header;
        // A key counts as a field only by its name, matched with SameName. In the devices and
        // descriptions sections that name is a place number from PlaceText(1..180); in the relays
        // section it is an output name.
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
        // The values are equal, so any field whose shown text differs differs only by a text the
        // file kept.
        const auto ta = PlaceTexts(a, p);
        const auto tb = PlaceTexts(b, p);
        for (PlaceField field : kAllPlaceFields)
            Add(out, p, field, ta[field], tb[field]);
    }
    for (int o = 0; o < kOutputs; ++o) {
        const auto i = static_cast<std::size_t>(o);
        const auto ta = OutputTexts(a, o);
        const auto tb = OutputTexts(b, o);
        const auto fa = OutputFieldTexts(a.outputs[i]);
        const auto fb = OutputFieldTexts(b.outputs[i]);
        // Outputs are compared per field. A field counts when its formatted, clamped texts agree.
        // For example, a momentary value of 300 kept as "300 sec" formats as "250 sec", like a
        // plain 250, so the record holds "300 sec" against "250 sec".
        for (OutputField field : kAllOutputFields)
            if (fa[field] == fb[field])
                Add(out, o, field, ta[field], tb[field]);
    }
    // A side without file lines counts as ANSI.
    const IniFile::Encoding ea = a.file.lines ? a.file.lines->GetEncoding() : IniFile::Encoding::Ansi;
    const IniFile::Encoding eb = b.file.lines ? b.file.lines->GetEncoding() : IniFile::Encoding::Ansi;
    Add(out, 0, Difference::FileAspect::Encoding, ea, eb);
    const std::vector<std::string> la = OtherLines(a.file.lines);
    const std::vector<std::string> lb = OtherLines(b.file.lines);
    // The first line where they part, with its number among the other lines.
    for (std::size_t n = 0; n < std::max(la.size(), lb.size()); ++n) {
        const std::string lineA = n < la.size() ? la[n] : std::string();
        const std::string lineB = n < lb.size() ? lb[n] : std::string();
        if (lineA != lineB || n >= la.size() || n >= lb.size()) {
            out.push_back({static_cast<int>(n + 1), Difference::FileAspect::OtherLine, lineA, lineB});
            break;
        }
    }
    return out;
}

namespace {

std::string WhereText(const Difference& d)
{
    switch (d.KindOf()) {
    case Difference::Kind::Place:
        return PlaceText(d.index + 1);
    case Difference::Kind::Output:
        return OutputName(d.index);
    case Difference::Kind::File:
        break;
    }
    return "File";
}

std::string FieldText(const Difference& d)
{
    if (const auto* field = std::get_if<PlaceField>(&d.field))
        return PlaceFieldName(*field);
    if (const auto* field = std::get_if<OutputField>(&d.field))
        return OutputFieldName(*field);
    if (const auto* aspect = std::get_if<Difference::PlaceAspect>(&d.field))
        return *aspect == Difference::PlaceAspect::Output ? "Output" : "Description";
    if (std::get<Difference::FileAspect>(d.field) == Difference::FileAspect::Encoding)
        return "Encoding";
    // The index of an other line is its number among the other lines, counted from 1.
    return "Other line " + std::to_string(d.index);
}

// A number by what the field means.
std::string NumberText(const Difference::Field& field, int number)
{
    // An int means something different for each field: the chosen output, a mode code, seconds or
    // minutes. Any other int is shown as plain digits.
    if (field == Difference::Field{Difference::PlaceAspect::Output})
        return OutputChoiceText(static_cast<unsigned>(number));
    if (field == Difference::Field{OutputField::RelayMode})
        return RelayModeText(static_cast<unsigned>(number));
    if (field == Difference::Field{OutputField::MomentaryTime})
        return MomentaryText(number);
    if (field == Difference::Field{OutputField::SupervisionTime})
        return SupervisionTimeText(number);
    return std::to_string(number);
}

std::string ValueText(const Difference::Field& field, const Difference::Value& value, FlagWords words)
{
    if (const bool* flag = std::get_if<bool>(&value))
        return words == FlagWords::YesNo ? YesNoText(*flag) : *flag ? "1" : "0";
    if (const DeviceId* id = std::get_if<DeviceId>(&value))
        return DeviceIdText(id->serial, id->key);  // a key 0 as the compared value has it: unwritten
    if (const int* number = std::get_if<int>(&value))
        return NumberText(field, *number);
    if (const auto* encoding = std::get_if<IniFile::Encoding>(&value))
        return EncodingName(*encoding);
    return std::get<std::string>(value);
}

}  // namespace

DifferenceText DifferenceTexts(const Difference& difference, FlagWords flags)
{
    return {WhereText(difference), FieldText(difference), ValueText(difference.field, difference.a, flags),
            ValueText(difference.field, difference.b, flags)};
}

}  // namespace zuvo
