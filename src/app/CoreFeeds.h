// The core seen through the widgets' own interfaces: the widgets know the
// configuration value and Qt, not the core or the line.
#pragma once

#include <memory>

#include "ui/LogSource.h"
#include "ui/TableModels.h"

namespace zuvo {
class CommLog;
class Configurator;
}  // namespace zuvo

namespace zuvo::app {

class EditHistory;

// The log window's view of a communication log that outlives the window.
std::shared_ptr<const ui::LogSource> LogSourceOf(CommLog& log);

// The tables over the core's configuration, their edits through its rules.
ui::TableFeed TableFeedOf(Configurator& core);
// The same, each edit one step of history, named after what it gave.
ui::TableFeed TableFeedOf(Configurator& core, EditHistory& history);

}  // namespace zuvo::app
