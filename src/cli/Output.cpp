#include "cli/Output.h"

#include <cstdio>
#include <iostream>

namespace zuvo::cli {

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

void PrintDifferences(const std::vector<Difference>& differences, bool json)
{
    if (!json) {
        for (const Difference& d : differences)
            std::cout << d.where << '\t' << d.field << '\t' << d.a << '\t' << d.b << '\n';
        return;
    }
    std::cout << "[";
    for (std::size_t i = 0; i < differences.size(); ++i) {
        const Difference& d = differences[i];
        std::cout << (i ? ",\n  " : "\n  ") << "{\"where\": " << JsonString(d.where)
                  << ", \"field\": " << JsonString(d.field) << ", \"a\": " << JsonString(d.a)
                  << ", \"b\": " << JsonString(d.b) << "}";
    }
    std::cout << (differences.empty() ? "]\n" : "\n]\n");
}

}  // namespace zuvo::cli
