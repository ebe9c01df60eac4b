// The hand-over report's ways out: a PDF file, CSV (the zone list, with the
// relay table when asked for) or a printer, and the title block's details
// that the installer enters for it and the program remembers.
#pragma once

#include <QString>
#include <optional>

#include "app/ReportLayout.h"

namespace zuvo::app {

// The site the report is for, shown in its title block.
struct ReportSite {
    QString name;
    QString address;
};

// What the title block proposes: the details entered last and today's date;
// the chosen site's name and address in place of the last ones.
ReportDetails ProposedReportDetails(const std::optional<ReportSite>& site);
// Kept in the program's settings for the next report.
void RememberReportDetails(const ReportDetails& details);

// The paper a report is made for: A4 with margins of 15 mm.
void SetUpReportPage(QPagedPaintDevice& device);

enum class CsvTables { Zones, ZonesAndRelays };

// Written by the file's type: ".csv" the zone list as CSV (and, with
// ZonesAndRelays, an empty line and the relay table), anything else the
// report as PDF. False with the reason in error.
bool ExportReport(const ReportContent& content, const QString& path, CsvTables tables, QString* error);

}  // namespace zuvo::app
