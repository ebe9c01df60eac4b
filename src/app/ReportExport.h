// The hand-over report: the configuration's name, the date and the
// receiver's version, the zone list of the places in use and the relay
// table; as PDF, as CSV (the zone list) or on a printer.
#pragma once

#include <QString>
#include <optional>

class QPagedPaintDevice;
class QWidget;

namespace zuvo {
class Configurator;
}

namespace zuvo::app {

// The site the report is for, shown in its title block.
struct ReportSite {
    QString name;
    QString address;
};

// The report as HTML for a text document.
QString ReportHtml(Configurator& core, const std::optional<ReportSite>& site = std::nullopt);

// Written by the file's type: ".csv" the zone list as CSV, anything else PDF.
// False with the reason in error.
bool ExportReport(Configurator& core, const QString& path, QString* error,
                  const std::optional<ReportSite>& site = std::nullopt);

// The print dialog, then the report on the printer chosen.
void PrintReport(QWidget* parent, Configurator& core, const std::optional<ReportSite>& site = std::nullopt);

}  // namespace zuvo::app
