// The core's texts (UTF-8) as Qt strings.
#pragma once

#include <QString>
#include <string>

namespace zuvo {

inline QString QText(const std::string& text)
{
    return QString::fromStdString(text);
}

}  // namespace zuvo
