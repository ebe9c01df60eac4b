// Where the tables' content came from, kept as the window's commands end:
// a read-out or a send through a port, a snapshot opened from the book; a
// file or a new configuration is told by the core's configuration name.
#pragma once

#include <QString>
#include <optional>
#include <string>

#include "report/Origin.h"

namespace zuvo {
class Configurator;
}

namespace zuvo::app {

class DocumentOrigin {
public:
    void Read(const Configurator& core, const std::string& port);
    void Sent(const Configurator& core, const std::string& port, bool verified);
    void Opened(const Configurator& core, const std::string& site, int number);

    // Where the content stands now, its edits since included.
    ContentOrigin Current(const Configurator& core) const;
    // The name the content goes by: "SITE @N" for a snapshot, else the core's.
    std::string Name(const Configurator& core) const;
    // text (a title or status) with the core's name for a snapshot replaced by "SITE @N".
    QString Named(const Configurator& core, const QString& text) const;

private:
    // The recorded origin while the core's name is still the one it had then.
    std::optional<ContentOrigin> Recorded(const Configurator& core) const;

    ContentOrigin origin_;
    std::string name_;  // the core's configuration name when origin_ was recorded
    bool recorded_ = false;
};

}  // namespace zuvo::app
