// The hand-over report laid out on pages: a title block, the zone list and
// the relay table, the same on a printer and in a PDF file. Rows never split
// across pages, the zone list's header row starts every page it continues
// on, descriptions wrap within their cell and each page ends in
// "page x of y".
#pragma once

#include <QDate>
#include <QRectF>
#include <QString>
#include <array>
#include <optional>
#include <vector>

#include "config/Configuration.h"
#include "report/Origin.h"
#include "report/ZoneList.h"

class QPaintDevice;
class QPagedPaintDevice;

namespace zuvo::app {

// What the title block says about the work, as the installer entered it.
struct ReportDetails {
    QString site;
    QString address;  // may hold line breaks
    QString installer;
    QDate date;
};

// Everything a report shows, as data.
struct ReportContent {
    QString configuration;  // the configuration's name as the title shows it
    ContentOrigin origin;   // where it stands: on the receiver, in a file, a snapshot
    ReportDetails details;
    std::optional<ReceiverVersion> version;
    std::vector<Zone> zones;
    std::array<Output, kOutputs> outputs{};
};

// name: the configuration's name; a file's folder is left out (it says
// nothing to the customer).
ReportContent MakeReportContent(const Configuration& config, const QString& name, const ReportDetails& details,
                                const ContentOrigin& origin = {});

// The title block's words for where the content stands, times in local time.
QString OriginText(const ContentOrigin& origin);

// Where each piece goes, in the device's pixels from the top left corner of
// its printable area.
struct ReportBlock {
    enum class Kind { Title, Heading, Note, ZoneHeader, Zone, RelayHeader, Relay };
    Kind kind = Kind::Title;
    int index = 0;  // of the zone or the output, for Zone and Relay
    QRectF rect;
};
struct ReportPage {
    std::vector<ReportBlock> blocks;
};
struct ReportPlan {
    QSizeF area;             // the printable area
    double bodyBottom = 0;   // every block ends above this line
    QRectF footer;           // "page x of y"
    std::vector<ReportPage> pages;
};

// The pages for this device's size and resolution.
ReportPlan PlanReport(const ReportContent& content, QPaintDevice& device);
// The footer's page text: "page x of y" (page counts from 1).
QString PageText(int page, int pages);

// Plans and paints the report on device (a printer or a PDF writer), one page
// after the other. False when the device cannot be painted on.
bool PaintReport(const ReportContent& content, QPagedPaintDevice& device);

}  // namespace zuvo::app
