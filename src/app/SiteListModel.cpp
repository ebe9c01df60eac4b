/*
 * A table of the book's sites, fetched kPage rows at a time through SiteTools. Search records the
 * wanted pattern and sets restart_. AskNext turns a pending restart into a first-page query at
 * offset 0; otherwise it continues at the count of rows held. Only one request is out at a time
 * (asking_). An answer that arrives while a restart is pending is dropped, and the new search is
 * asked instead. The view's fetchMore asks for the next page for as long as the last page came
 * back full.
 */
#include "app/SiteListModel.h"

#include <QDateTime>
#include <QFont>

#include "app/SiteTools.h"
#include "ui/QtText.h"

namespace zuvo::app {

namespace {

}  // namespace

SiteListModel::SiteListModel(SiteTools& tools, QObject* parent) : QAbstractTableModel(parent), tools_(tools) {}

void SiteListModel::Search(const QString& pattern)
{
    wanted_ = pattern;
    restart_ = true;
    if (!asking_)
        AskNext();
}

void SiteListModel::Reload()
{
    // While a typed search is still pending, that search is asked for rather than the pattern of
    // the rows held.
    Search(restart_ ? wanted_ : pattern_);
}

void SiteListModel::AskNext()
{
    // first is captured now, because restart_ is cleared below and may be set again before the
    // page arrives.
    const bool first = restart_;
    sites::ListQuery query;
    query.pattern = (first ? wanted_ : pattern_).toStdString();
    query.limit = kPage;
    // With 200 rows held, a follow-on request asks for offset 200 with limit 100.
    query.offset = first ? 0 : static_cast<int>(rows_.size());
    if (first) {
        pattern_ = wanted_;
        restart_ = false;
    }
    asking_ = true;
    auto arrived = [this, first](zuvo::Result<std::vector<sites::Site>> page) {
        asking_ = false;
        if (restart_) {
            // Typed on meanwhile: this page answers a search nobody wants now.
            AskNext();
            return;
        }
        if (!page.Ok()) {
            // No asking again at every scroll: Refresh or a search does.
            more_ = more_ && first;
            emit Failed(page);
        } else if (first) {
            beginResetModel();
            rows_ = std::move(page.value);
            // A full page means more may follow: 100 sites set more_, 37 clear it. A book of
            // exactly 100 matches costs one extra, empty request.
            more_ = static_cast<int>(rows_.size()) == kPage;
            endResetModel();
            emit PageArrived(true);
        } else if (!page.value.empty()) {
            const int at = static_cast<int>(rows_.size());
            // With 100 rows held and 40 arriving, rows 100 to 139 are announced.
            beginInsertRows({}, at, at + static_cast<int>(page.value.size()) - 1);
            for (sites::Site& site : page.value)
                rows_.push_back(std::move(site));
            more_ = static_cast<int>(page.value.size()) == kPage;
            endInsertRows();
            emit PageArrived(false);
        } else {
            // An empty later page ends the paging without touching the rows.
            more_ = false;
        }
        // Settled comes only when no request is out and no new search waits.
        if (!Busy())
            emit Settled();
    };
    // No book yet is a book without sites: it is made with the first site.
    if (tools_.BookMissing()) {
        // The same arrival handling runs without touching the book, so rows, more_ and the signals
        // are set just as for an answer.
        arrived(zuvo::Result<std::vector<sites::Site>>{});
        return;
    }
    // The query is copied into the job. Each matching site is copied into the page, and the
    // listing's status becomes the page's status.
    tools_.Ask<std::vector<sites::Site>>(this, sites::Missing::Refuse,
                                         [query](sites::SiteBook& book) {
                                             zuvo::Result<std::vector<sites::Site>> page;
                                             zuvo::Status listed = book.EachSite(query, [&page](const sites::Site& s) {
                                                 page.value.push_back(s);
                                             });
                                             static_cast<zuvo::Status&>(page) = std::move(listed);
                                             return page;
                                         },
                                         std::move(arrived));
}

const sites::Site* SiteListModel::SiteAt(int row) const
{
    // Out-of-range rows give null, so a stale index from the view yields no data.
    return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[static_cast<std::size_t>(row)] : nullptr;
}

int SiteListModel::RowOf(const std::string& name) const
{
    // Only the pages already fetched are searched; a site further down gives -1.
    for (std::size_t row = 0; row < rows_.size(); ++row)
        if (rows_[row].name == name)
            return static_cast<int>(row);
    return -1;
}

int SiteListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no valid index has children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SiteListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SiteListModel::data(const QModelIndex& index, int role) const
{
    const sites::Site* site = SiteAt(index.row());
    if (!site)
        return {};
    if (role == Qt::FontRole) {
        // The window's site stands out.
        if (!tools_.Chosen() || tools_.Chosen()->name != site->name)
            return {};
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::TextAlignmentRole && index.column() == Snapshots)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    // Display, tooltip and accessible text share the same strings.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole)
        return {};
    switch (index.column()) {
    case Name:
        return QText(site->name);
    case Address: {
        // One line per site: an address of several lines is read in the details.
        QString address = QText(site->address);
        address.replace(QLatin1Char('\n'), QStringLiteral(", "));
        return address;
    }
    case Port:
        return site->port.empty() ? QStringLiteral("-") : QText(site->port);
    case Snapshots:
        return QString::number(site->snapshots);
    case Latest: {
        if (site->lastTime.empty())
            return QStringLiteral("-");
        const QDateTime time = QDateTime::fromString(QText(site->lastTime), Qt::ISODate);
        // A time stored as ISO text is shown in local time; text that does not parse is shown as
        // stored.
        return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QText(site->lastTime);
    }
    default:
        return {};
    }
}

QVariant SiteListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return QAbstractTableModel::headerData(section, orientation, role);
    static const char* const headings[ColumnCount] = {"Name", "Address", "Port", "Snapshots", "Latest"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(headings[section]) : QString();
}

bool SiteListModel::canFetchMore(const QModelIndex& parent) const
{
    // Not while a request is out or a new search waits, so scrolling never queues a second
    // request.
    return !parent.isValid() && more_ && !asking_ && !restart_;
}

void SiteListModel::fetchMore(const QModelIndex& parent)
{
    if (canFetchMore(parent))
        AskNext();
}

}  // namespace zuvo::app
