// The Sites window's list: pages of the book's sites fetched as the view
// scrolls to them, for the search typed (name or address, case and accents
// folded by the book). Only the pages scrolled to are held; a search typed
// while a page is on its way is asked for as soon as it arrives.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <string>
#include <vector>

#include "sites/SiteBook.h"

namespace zuvo::app {

class SiteTools;

class SiteListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kPage = 100;
    enum Column { Name, Address, Port, Snapshots, Latest, ColumnCount };

    SiteListModel(SiteTools& tools, QObject* parent);

    // The sites that match pattern (all for an empty one), from the first page.
    void Search(const QString& pattern);
    // The same search again, from the first page.
    void Reload();
    const QString& Pattern() const { return pattern_; }
    bool Busy() const { return asking_ || restart_; }
    // All pages of the search are here.
    bool Complete() const { return !more_; }

    const sites::Site* SiteAt(int row) const;
    int RowOf(const std::string& name) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    // A page came; first: it began a new search (the rows were replaced).
    void PageArrived(bool first);
    // The book could not be read: what was shown stays.
    void Failed(const zuvo::Status& status);
    // Nothing is asked of the book any more.
    void Settled();

private:
    void AskNext();

    SiteTools& tools_;
    std::vector<sites::Site> rows_;
    QString pattern_;  // of the rows held
    QString wanted_;   // typed since
    bool restart_ = false;
    bool asking_ = false;
    bool more_ = false;
};

}  // namespace zuvo::app
