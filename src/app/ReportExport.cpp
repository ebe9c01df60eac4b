#include "app/ReportExport.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>

#include "app/CConfiguratorApp.h"
#include "config/FileAccess.h"
#include "report/ZoneList.h"

namespace zuvo::app {

namespace {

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

const QString kSiteKey = QStringLiteral("Settings/Report site");
const QString kAddressKey = QStringLiteral("Settings/Report address");
const QString kInstallerKey = QStringLiteral("Settings/Report installer");

}  // namespace

ReportDetails ProposedReportDetails(const std::optional<ReportSite>& site)
{
    const auto settings = CConfiguratorApp::Settings();
    ReportDetails details;
    details.site = settings->value(kSiteKey).toString();
    details.address = settings->value(kAddressKey).toString();
    details.installer = settings->value(kInstallerKey).toString();
    details.date = QDate::currentDate();
    if (site) {
        details.site = site->name;
        details.address = site->address;
    }
    return details;
}

void RememberReportDetails(const ReportDetails& details)
{
    auto settings = CConfiguratorApp::Settings();
    settings->setValue(kSiteKey, details.site);
    settings->setValue(kAddressKey, details.address);
    settings->setValue(kInstallerKey, details.installer);
    settings->sync();
}

void SetUpReportPage(QPagedPaintDevice& device)
{
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
}

bool ExportReport(const ReportContent& content, const QString& path, CsvTables tables, QString* error)
{
    // Only a file: opening a FIFO nobody reads would hold the window forever.
    const TargetCheck target = ClassifyWriteTarget(QFile::encodeName(path).toStdString());
    switch (target.target) {
    case WriteTarget::Missing:
    case WriteTarget::Regular:
        break;
    case WriteTarget::Stream:
        if (error)
            *error = path + QStringLiteral(": not a regular file");
        return false;
    case WriteTarget::Refused:
        if (error)
            *error = QString::fromLocal8Bit(target.text.c_str());
        return false;
    }
    if (QFileInfo(path).suffix().compare(QStringLiteral("csv"), Qt::CaseInsensitive) == 0) {
        std::string csv = ZoneListCsv(content.zones);
        if (tables == CsvTables::ZonesAndRelays)
            csv += "\r\n" + RelayTableCsv(content.outputs);
        return WriteWhole(path, QByteArray::fromStdString(csv), error);
    }
    // Made in memory first: the writer says nothing of a write that failed.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setTitle(QStringLiteral("ZUVO configuration report"));
        SetUpReportPage(pdf);
        if (!PaintReport(content, pdf)) {
            if (error)
                *error = path + QStringLiteral(": the PDF could not be made");
            return false;
        }
    }
    buffer.close();
    return WriteWhole(path, buffer.data(), error);
}

}  // namespace zuvo::app
