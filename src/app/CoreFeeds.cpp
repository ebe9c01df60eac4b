/*
 * Adapts the core to the widgets' interfaces: a log source that forwards each call to a CommLog,
 * and table feeds whose three functions read the core's current configuration, ask whether it is
 * blank and apply an edit through the core.
 */
#include "app/CoreFeeds.h"

#include "app/EditHistory.h"
#include "core/Configurator.h"
#include "link/CommLog.h"

namespace zuvo::app {

namespace {

class CommLogSource final : public ui::LogSource {
public:
    explicit CommLogSource(CommLog& log) : log_(log) {}

    std::vector<std::string> Lines() const override { return log_.ReadLines(); }
    std::string Path() const override { return log_.Path(); }
    bool IsOpen() const override { return log_.IsOpen(); }
    Status CopyTo(const std::string& dest) const override { return log_.CopyTo(dest); }
    void Clear() const override { log_.Clear(); }

private:
    CommLog& log_;
};

}  // namespace

std::shared_ptr<const ui::LogSource> LogSourceOf(CommLog& log)
{
    return std::make_shared<CommLogSource>(log);
}

ui::TableFeed TableFeedOf(Configurator& core)
{
    return {
        [&core]() -> const Configuration& { return core.CurrentConfiguration(); },
        [&core] { return core.IsBlank(); },
        [&core](const Edit& edit) { return core.OnEdit(edit); },
    };
}

ui::TableFeed TableFeedOf(Configurator& core, EditHistory& history)
{
    ui::TableFeed feed = TableFeedOf(core);
    // Only apply is replaced: each edit runs through history.Run, and its step is named from the
    // configuration after the edit together with the edit.
    feed.apply = [&core, &history](const Edit& edit) {
        return history.Run([edit](const Configuration&,
                                  const Configuration& after) { return EditStepName(after, edit); },
                           [&core, &edit] { return core.OnEdit(edit); });
    };
    return feed;
}

}  // namespace zuvo::app
