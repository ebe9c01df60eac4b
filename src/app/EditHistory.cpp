#include "app/EditHistory.h"

#include <QUndoStack>
#include <algorithm>
#include <utility>
#include <variant>

#include "config/Tables.h"
#include "core/Configurator.h"

namespace zuvo::app {

namespace {

// The same tables and kept texts; the file's lines by identity (they are
// shared by copies and never change), the receiver's version left out.
bool SameShown(const Configuration& a, const Configuration& b)
{
    return a.places == b.places && a.outputs == b.outputs && a.descriptions == b.descriptions &&
           a.file.placeTexts == b.file.placeTexts && a.file.outputTexts == b.file.outputTexts &&
           a.file.lines == b.file.lines;
}

// What a receiver holds once the value is sent: the send moves devices up first.
bool SameOnReceiver(const Configuration& a, const Configuration& b)
{
    const Configuration x = StoredForm(Compact(a).config);
    const Configuration y = StoredForm(Compact(b).config);
    return x.places == y.places && x.outputs == y.outputs;
}

class ValueStep : public QUndoCommand {
public:
    ValueStep(EditHistory& history, int serial, const QString& name, Configuration before, Configuration after)
        : QUndoCommand(name), history_(history), serial_(serial), before_(std::move(before)), after_(std::move(after))
    {
    }
    int Serial() const { return serial_; }
    const Configuration& Before() const { return before_; }
    // A command that changes the value again while it runs stays one step.
    void Extend(const Configuration& after, const QString& name)
    {
        after_ = after;
        setText(name);
    }
    void undo() override { history_.Apply(before_); }
    void redo() override
    {
        // Pushed after the change was made: the first redo has nothing to do.
        if (!std::exchange(pushed_, true))
            return;
        history_.Apply(after_);
    }

private:
    EditHistory& history_;
    int serial_;
    bool pushed_ = false;
    Configuration before_;
    Configuration after_;
};

QString OnOff(bool on)
{
    return on ? QStringLiteral("on") : QStringLiteral("off");
}

}  // namespace

EditHistory::EditHistory(Configurator& core, QObject* parent)
    : QObject(parent), core_(core), stack_(new QUndoStack(this))
{
    stack_->setObjectName(QStringLiteral("editHistory"));
    known_ = core_.CurrentConfiguration();
}

EditHistory::~EditHistory() = default;

EditHistory::Scope::Scope(EditHistory& history, Namer name) : history_(history)
{
    // A change made before this command began is not this command's.
    history_.Observe();
    history_.running_.push_back({std::move(name), 0});
}

EditHistory::Scope::~Scope()
{
    history_.RecordChange();
    history_.running_.pop_back();
    history_.Observe();
}

void EditHistory::Observe()
{
    if (applying_)
        return;
    RecordChange();
    FollowMarks();
}

void EditHistory::RecordChange()
{
    const Configuration& now = core_.CurrentConfiguration();
    if (!SameShown(now, known_)) {
        if (!running_.empty() && !core_.IsBlank()) {
            Running& command = running_.back();
            const auto* top = stack_->index() > 0 ? dynamic_cast<const ValueStep*>(stack_->command(stack_->index() - 1))
                                                  : nullptr;
            if (command.step != 0 && top && top->Serial() == command.step && stack_->index() == stack_->count()) {
                auto* step = const_cast<ValueStep*>(top);
                step->Extend(now, command.name ? command.name(step->Before(), now) : QString());
            } else {
                command.step = nextSerial_++;
                const QString name = command.name ? command.name(known_, now) : QString();
                stack_->push(new ValueStep(*this, command.step, name, known_, now));
            }
        }
        known_ = now;
    }
}

void EditHistory::FollowMarks()
{
    // Inside a command the core's marks lag its value (an edit marks the
    // value changed before it changes it, a learn after): they are read once
    // no command runs.
    if (!running_.empty())
        return;
    const Configuration& now = core_.CurrentConfiguration();
    // The marks the core keeps say which value is the sent and the saved one;
    // one set again over the same value (a refused edit) says it no longer is.
    if (!core_.IsUnsaved())
        saved_ = now;
    else if (saved_ && SameShown(*saved_, now))
        saved_.reset();
    if (!core_.IsChanged())
        sent_ = now;
    else if (sent_ && SameShown(*sent_, now))
        sent_.reset();
}

void EditHistory::Restart()
{

    stack_->clear();
    for (Running& command : running_)
        command.step = 0;
    known_ = core_.CurrentConfiguration();
    saved_.reset();
    sent_.reset();
    if (!core_.IsUnsaved())
        saved_ = known_;
    if (!core_.IsChanged())
        sent_ = known_;
}

void EditHistory::Apply(const Configuration& value)
{
    const bool changed = !(sent_ && SameOnReceiver(value, *sent_));
    const bool unsaved = !(saved_ && SameShown(value, *saved_));
    applying_ = true;
    core_.SetValue(value, changed, unsaved);
    applying_ = false;
    known_ = core_.CurrentConfiguration();
}

QString PlaceStepName(const QString& pattern, const Configuration& before, const Configuration& after)
{
    for (std::size_t i = 0; i < before.places.size(); ++i)
        if (!(before.places[i] == after.places[i]) || !(before.descriptions[i] == after.descriptions[i]))
            return pattern.arg(QString::fromStdString(PlaceText(static_cast<int>(i) + 1)));
    return pattern.arg(QString());
}

QString EditStepName(const Configuration& after, const Edit& edit)
{
    auto place = [](int p) { return QStringLiteral("Place %1").arg(QString::fromStdString(PlaceText(p + 1))); };
    auto output = [](int o) { return QString::fromLatin1(OutputName(o)); };
    auto at = [&after](int p) -> const Place& { return after.places[static_cast<std::size_t>(std::clamp(p, 0, kDeviceRows - 1))]; };
    auto row = [&after](int o, OutputField field) {
        return QString::fromStdString(OutputTexts(after, std::clamp(o, 0, kOutputs - 1))[field]);
    };
    return std::visit(
        [&](const auto& e) -> QString {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, edit::SetDeviceId>)
                return place(e.place) + QStringLiteral(" ID ") + QString::fromStdString(DeviceIdText(at(e.place).device));
            else if constexpr (std::is_same_v<E, edit::ToggleActive>)
                return place(e.place) + QStringLiteral(" active ") + OnOff(at(e.place).active);
            else if constexpr (std::is_same_v<E, edit::PickOutput>)
                return place(e.place) + QStringLiteral(" output ") +
                       (e.output == 0 ? QStringLiteral("None") : output(static_cast<int>(e.output) - 1));
            else if constexpr (std::is_same_v<E, edit::ToggleSupervised>)
                return place(e.place) + QStringLiteral(" supervision ") + OnOff(at(e.place).supervised);
            else if constexpr (std::is_same_v<E, edit::ToggleNormallyOpen>)
                return output(e.output) + QStringLiteral(" normally open ") + row(e.output, OutputField::NormallyOpen);
            else if constexpr (std::is_same_v<E, edit::SetMode>)
                return output(e.output) + QStringLiteral(" mode ") + row(e.output, OutputField::RelayMode);
            else if constexpr (std::is_same_v<E, edit::SetMomentaryTime>)
                return output(e.output) + QStringLiteral(" momentary time ") + row(e.output, OutputField::MomentaryTime);
            else
                return output(e.output) + QStringLiteral(" supervision time ") +
                       row(e.output, OutputField::SupervisionTime);
        },
        edit);
}

}  // namespace zuvo::app
