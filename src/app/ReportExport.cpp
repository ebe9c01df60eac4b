#include "app/ReportExport.h"

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSaveFile>
#include <QTextDocument>

#include "config/FileAccess.h"
#include "config/Tables.h"
#include "core/Comparison.h"
#include "protocol/ZoneList.h"

namespace zuvo::app {

namespace {

QString Html(const std::string& text)
{
    return QString::fromStdString(text).toHtmlEscaped();
}

QString Row(const std::vector<std::string>& cells, const char* tag)
{
    QString row = QStringLiteral("<tr>");
    for (const std::string& cell : cells)
        row += QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), Html(cell));
    return row + QStringLiteral("</tr>");
}

void Print(Configurator& core, QPagedPaintDevice& device, const std::optional<ReportSite>& site)
{
    QTextDocument document;
    document.setHtml(ReportHtml(core, site));
    document.print(&device);
}

// All of bytes in the file, or false with the reason: a full disk or a size
// limit is a failed export, not a report half written.
bool WriteWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    QSaveFile file(path);
    // Unbuffered: a buffered write that fails at the close can pass for done.
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(bytes) == bytes.size() &&
                         file.commit();
    if (!written && error)
        *error = path + QStringLiteral(": ") + file.errorString();
    return written;
}

}  // namespace

QString ReportHtml(Configurator& core, const std::optional<ReportSite>& site)
{
    const Configuration config = core.CurrentConfiguration();
    const std::vector<Zone> zones = ZoneList(config);
    const std::string version = config.version ? VersionText(*config.version) : std::string();

    QString html = QStringLiteral("<html><body style=\"font-family: sans-serif\">");
    // The file's name without its folder: the folder says nothing to the customer.
    const QString name = QFileInfo(QString::fromStdString(core.ConfigurationName())).fileName();
    html += QStringLiteral("<h2>ZUVO configuration: %1</h2>").arg(name.toHtmlEscaped());
    if (site) {
        html += QStringLiteral("<p>Site: %1").arg(site->name.toHtmlEscaped());
        if (!site->address.isEmpty())
            html += QStringLiteral("<br>Address: %1")
                        .arg(site->address.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
        html += QStringLiteral("</p>");
    }
    html += QStringLiteral("<p>Date: %1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    if (!version.empty())
        html += QStringLiteral("<br>Receiver: %1").arg(Html(version));
    html += QStringLiteral("</p>");

    const QString table =
        QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">");
    html += QStringLiteral("<h3>Zones (%1 places in use)</h3>").arg(zones.size());
    if (zones.empty()) {
        html += QStringLiteral("<p>No place holds a device.</p>");
    } else {
        html += table + Row(ZoneHeadings(), "th");
        for (const Zone& zone : zones)
            html += Row(ZoneFields(zone), "td");
        html += QStringLiteral("</table>");
    }

    html += QStringLiteral("<h3>Relays</h3>") + table;
    std::vector<std::string> heading{core.RelayTable().GetColumn(relaycol::Parameter).heading};
    for (int output = 0; output < kOutputs; ++output)
        heading.push_back(OutputName(output));
    html += Row(heading, "th");
    for (int row = 0; row < relayrow::Count; ++row) {
        std::vector<std::string> cells;
        for (int column = relaycol::Parameter; column < relaycol::Count; ++column)
            cells.push_back(core.RelayTable().GetCellText(row, column));
        html += Row(cells, "td");
    }
    return html + QStringLiteral("</table></body></html>");
}

bool ExportReport(Configurator& core, const QString& path, QString* error, const std::optional<ReportSite>& site)
{
    // Only a file: opening a FIFO nobody reads would hold the window forever.
    std::string refusal;
    switch (ClassifyWriteTarget(QFile::encodeName(path).toStdString(), &refusal)) {
    case WriteTarget::Missing:
    case WriteTarget::Regular:
        break;
    case WriteTarget::Stream:
        if (error)
            *error = path + QStringLiteral(": not a regular file");
        return false;
    case WriteTarget::Refused:
        if (error)
            *error = QString::fromLocal8Bit(refusal.c_str());
        return false;
    }
    if (QFileInfo(path).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0) {
        const std::string csv = ZoneListCsv(ZoneList(core.CurrentConfiguration()));
        return WriteWhole(path, QByteArray::fromStdString(csv), error);
    }
    // Made in memory first: the writer says nothing of a write that failed.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setTitle(QStringLiteral("ZUVO configuration report"));
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        Print(core, pdf, site);
    }
    buffer.close();
    return WriteWhole(path, buffer.data(), error);
}

void PrintReport(QWidget* parent, Configurator& core, const std::optional<ReportSite>& site)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("Print Report"));
    if (dialog.exec() == QDialog::Accepted)
        Print(core, printer, site);
}

}  // namespace zuvo::app
