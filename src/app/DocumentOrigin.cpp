/*
 * Records where the tables' content came from and answers later questions about it. Read, Sent and
 * Opened each overwrite the one stored record and stamp it with the core's configuration name.
 * Recorded gives the record back only while that name is unchanged, so opening a file or starting
 * a new configuration makes it lapse on its own. Current, Name and Named all go through Recorded.
 */
#include "app/DocumentOrigin.h"

#include <QDateTime>

#include "core/Configurator.h"

namespace zuvo::app {

namespace {

std::string Now()
{
    // The current UTC time in ISO 8601 form, used as the time of a receiver record.
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
}

}  // namespace

void DocumentOrigin::Read(const Configurator& core, const std::string& port)
{
    // Starting from a default record drops fields an earlier snapshot or send left behind.
    origin_ = {};
    origin_.kind = ContentOrigin::Kind::Receiver;
    origin_.port = port;
    origin_.time = Now();
    name_ = core.ConfigurationName();
    recorded_ = true;
}

void DocumentOrigin::Sent(const Configurator& core, const std::string& port, bool verified)
{
    // A send records the same receiver origin as a read, then marks it sent and verified or not.
    Read(core, port);
    origin_.sent = true;
    origin_.verified = verified;
}

void DocumentOrigin::Opened(const Configurator& core, const std::string& site, int number)
{
    origin_ = {};
    origin_.kind = ContentOrigin::Kind::Snapshot;
    origin_.site = site;
    origin_.number = number;
    name_ = core.ConfigurationName();
    recorded_ = true;
}

std::optional<ContentOrigin> DocumentOrigin::Recorded(const Configurator& core) const
{
    // Opening a file, New or a restore renames the content: what was
    // recorded is no longer where it stands.
    if (!recorded_ || core.ConfigurationName() != name_)
        return std::nullopt;
    return origin_;
}

ContentOrigin DocumentOrigin::Current(const Configurator& core) const
{
    ContentOrigin origin;
    if (const std::optional<ContentOrigin> recorded = Recorded(core)) {
        origin = *recorded;
        // Edits of a receiver's content count against what was sent (IsChanged); a snapshot's
        // count against what was saved (IsUnsaved).
        origin.edited = origin.kind == ContentOrigin::Kind::Receiver ? core.IsChanged() : core.IsUnsaved();
        return origin;
    }
    // Without a record, a name that is a file path gives a file origin; otherwise the default
    // ContentOrigin is returned.
    if (NamesAFile(core.ConfigurationName())) {
        origin.kind = ContentOrigin::Kind::File;
        origin.path = core.ConfigurationName();
        origin.edited = core.IsUnsaved();
    }
    return origin;
}

std::string DocumentOrigin::Name(const Configurator& core) const
{
    const std::optional<ContentOrigin> recorded = Recorded(core);
    if (recorded && recorded->kind == ContentOrigin::Kind::Snapshot)
        return SnapshotName(recorded->site, recorded->number);
    return core.ConfigurationName();
}

QString DocumentOrigin::Named(const Configurator& core, const QString& text) const
{
    const std::optional<ContentOrigin> recorded = Recorded(core);
    if (!recorded || recorded->kind != ContentOrigin::Kind::Snapshot)
        return text;
    QString named = text;
    // Every occurrence of the core's name in text is replaced, so a title and a status line both
    // show the snapshot name.
    named.replace(QString::fromStdString(core.ConfigurationName()),
                  QString::fromStdString(SnapshotName(recorded->site, recorded->number)));
    return named;
}

}  // namespace zuvo::app
