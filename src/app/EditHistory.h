// Undo and redo over the configuration value: a step keeps the value before
// and after it, and undoing or redoing puts one of them back through the
// core. What a command changes while it runs (an edit, a relay mode with the
// devices it releases, a learn, a delete) is one step, named by the command.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "config/Configuration.h"
#include "config/EditRules.h"

class QUndoStack;

namespace zuvo {
class Configurator;
}

namespace zuvo::app {

class EditHistory : public QObject {
    Q_OBJECT
public:
    EditHistory(Configurator& core, QObject* parent);
    ~EditHistory() override;

    QUndoStack* Stack() const { return stack_; }

    // A step's name from the values before and after it.
    using Namer = std::function<QString(const Configuration& before, const Configuration& after)>;

    // Runs command; what it changes in the configuration becomes a step named
    // by name, asked once the change is seen.
    template <class F>
    decltype(auto) Run(Namer name, F&& command)
    {
        Scope scope(*this, std::move(name));
        return command();
    }

    // The core redrew: a change of the value since the last look is a step of
    // the innermost command running, or, outside every command (a send's
    // compaction, a read-out), the new starting point. Also follows whether
    // the value shown is the one sent and the one saved.
    void Observe();
    // Another configuration is shown: no step before it can be undone.
    void Restart();

    // Puts value back (a step's undo or redo); unsent and unsaved unless it
    // is what the receiver was last given or what was last saved.
    void Apply(const Configuration& value);

private:
    class Scope {
    public:
        Scope(EditHistory& history, Namer name);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        EditHistory& history_;
    };
    struct Running {
        Namer name;
        int step = 0;  // the serial of its step on the stack, 0: none yet
    };

    // A change of the value since the last look, as a step or the new start.
    void RecordChange();
    // Which values are the sent and the saved one.
    void FollowMarks();

    Configurator& core_;
    QUndoStack* stack_;
    std::vector<Running> running_;
    Configuration known_;                // the value at the last look
    std::optional<Configuration> saved_;  // as last saved to or read from a file
    std::optional<Configuration> sent_;   // as the receiver last held it
    bool applying_ = false;
    int nextSerial_ = 1;
};

// A step's name as the Edit menu shows it after "Undo:": "R3 mode Trouble",
// "Place 005 ID 12AB34"; after is the value the edit gave.
QString EditStepName(const Configuration& after, const Edit& edit);
// pattern with %1 as the first place whose device or description the step
// changed ("Learn device into place %1" gives "... place 005").
QString PlaceStepName(const QString& pattern, const Configuration& before, const Configuration& after);

}  // namespace zuvo::app
