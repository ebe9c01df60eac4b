// The hand-over report of a full receiver: every row whole on its page, the
// header row on every page, "page x of y" in every footer; read back from
// the PDF as text and as pictures.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>

#include "GuiTestSupport.h"
#include "app/ReportExport.h"
#include "app/ReportLayout.h"

namespace {

using zuvo::Configuration;
using zuvo::app::ReportBlock;
using zuvo::app::ReportContent;
using zuvo::app::ReportPlan;

QString StartMark(int place)
{
    return QStringLiteral("Z%1A").arg(place, 3, 10, QLatin1Char('0'));
}
QString EndMark(int place)
{
    return QStringLiteral("Z%1B").arg(place, 3, 10, QLatin1Char('0'));
}

// 180 devices; every description begins and ends with a mark of its place.
// Among them long ones that wrap over several lines and one word longer than
// its cell is wide.
Configuration FullReceiver()
{
    Configuration config;
    config.version = zuvo::ReceiverVersion{1, 3, 2, 0};
    config.outputs[0] = {true, 1, 5, 60};
    config.outputs[4] = {false, 5, 250, 12};
    for (int i = 0; i < zuvo::kDeviceRows; ++i) {
        zuvo::Place& place = config.places[static_cast<std::size_t>(i)];
        place.device = {0x4A0000u + static_cast<unsigned>(i), static_cast<std::uint8_t>(i % 7 == 0 ? 2 : 0)};
        place.active = i % 3 != 0;
        place.output = static_cast<std::uint8_t>(i % 6);
        place.supervised = i % 2 == 0;
        QString text = QStringLiteral("Room %1").arg(i + 1);
        if (i % 9 == 4)
            text = QStringLiteral("Front door magnetic contact, left wing %1, behind the coat rack next to the "
                                  "stairs to the cellar, checked weekly by the caretaker on duty")
                       .arg(i + 1);
        if (i % 40 == 17)
            text = QStringLiteral("Warehouse%1").arg(QString(QStringLiteral("Shelving")).repeated(12));
        const QString described = StartMark(i + 1) + QLatin1Char(' ') + text + QLatin1Char(' ') + EndMark(i + 1);
        config.descriptions[static_cast<std::size_t>(i)] = {described.toStdString(), place.device};
    }
    return config;
}

ReportContent FullReport()
{
    zuvo::app::ReportDetails details{QStringLiteral("Bakery North"), QStringLiteral("Harbour Road 3\n20457 Hamburg"),
                                     QStringLiteral("J. Weller"), QDate(2026, 3, 4)};
    return zuvo::app::MakeReportContent(FullReceiver(), QStringLiteral("/home/jw/sites/bakery.zuvo"), details);
}

// The pictures of a PDF's pages at dpi (pdftoppm, of poppler-utils).
std::vector<QImage> PdfPictures(const QString& pdf, const QString& folder, int dpi)
{
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdftoppm.isEmpty())
        return {};
    QProcess process;
    process.start(pdftoppm, {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"), pdf,
                             QDir(folder).filePath(QStringLiteral("page"))});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    std::vector<QImage> pictures;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("page-*.pgm")}, QDir::Files, QDir::Name))
        pictures.emplace_back(dir.filePath(name));
    return pictures;
}

// True when every pixel of the band is paper white.
bool Blank(const QImage& picture, const QRect& band)
{
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x)
            if (qGray(picture.pixel(x, y)) < 240)
                return false;
    return true;
}

// True when a rule runs across the picture at y (give or take a pixel) from left to right.
bool RuleAcross(const QImage& picture, int y, int left, int right)
{
    for (int row = y - 1; row <= y + 1; ++row) {
        int inked = 0;
        for (int x = left; x <= right; ++x)
            inked += qGray(picture.pixel(x, row)) < 240 ? 1 : 0;
        if (inked > (right - left) * 9 / 10)
            return true;
    }
    return false;
}

TEST(Report, FullReceiverKeepsEveryRowWholeUnderAHeaderOnEveryPage)
{
    const ReportContent content = FullReport();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    ASSERT_TRUE(zuvo::app::ExportReport(content, pdf, zuvo::app::CsvTables::Zones, &error)) << error.toStdString();

    // The plan for the same paper.
    QBuffer unused;
    unused.open(QIODevice::WriteOnly);
    QPdfWriter writer(&unused);
    zuvo::app::SetUpReportPage(writer);
    const ReportPlan plan = zuvo::app::PlanReport(content, writer);
    const int pageCount = static_cast<int>(plan.pages.size());
    ASSERT_GT(pageCount, 2);
    int nextZone = 0;
    std::vector<bool> zonesOnPage;
    for (const zuvo::app::ReportPage& page : plan.pages) {
        bool header = false;
        zonesOnPage.push_back(false);
        for (const ReportBlock& block : page.blocks) {
            EXPECT_GE(block.rect.top(), 0);
            EXPECT_LE(block.rect.bottom(), plan.bodyBottom);
            if (block.kind == ReportBlock::Kind::ZoneHeader)
                header = true;
            if (block.kind == ReportBlock::Kind::Zone) {
                EXPECT_TRUE(header) << "zone " << block.index << " above the header row";
                EXPECT_EQ(block.index, nextZone++);
                zonesOnPage.back() = true;
            }
        }
    }
    EXPECT_EQ(nextZone, zuvo::kDeviceRows);

    // As the PDF says it: the page numbers, the header words, each
    // description's two marks on one page.
    const std::optional<QStringList> pages = guitest::PdfPages(pdf);
    ASSERT_TRUE(pages) << "pdftotext (poppler-utils) could not read the PDF back";
    ASSERT_EQ(pages->size(), pageCount);
    for (int p = 0; p < pageCount; ++p) {
        SCOPED_TRACE(p + 1);
        const QString& text = (*pages)[p];
        EXPECT_TRUE(text.contains(zuvo::app::PageText(p + 1, pageCount))) << text.toStdString();
        if (zonesOnPage[static_cast<std::size_t>(p)]) {
            for (const char* heading : {"Place", "Device ID", "Description", "Active", "Output", "Supervision"})
                EXPECT_TRUE(text.contains(QLatin1String(heading))) << heading;
        }
    }
    for (int place = 1; place <= zuvo::kDeviceRows; ++place) {
        int starts = 0;
        for (const QString& text : *pages) {
            if (!text.contains(StartMark(place)))
                continue;
            ++starts;
            EXPECT_TRUE(text.contains(EndMark(place))) << "place " << place << " split across pages";
        }
        EXPECT_EQ(starts, 1) << "place " << place;
    }
    const QString last = pages->back();
    for (const char* text : {"Relays", "R1", "Yes", "Open/Close", "5 sec", "60 min", "Low Battery", "12 min"})
        EXPECT_TRUE(last.contains(QLatin1String(text))) << text;
    const QString first = pages->front();
    for (const char* text : {"Bakery North", "20457 Hamburg", "J. Weller", "2026-03-04", "bakery.zuvo",
                             "ZUVO ver. 1.3 / 2.0"})
        EXPECT_TRUE(first.contains(QLatin1String(text))) << text;
    EXPECT_FALSE(first.contains(QLatin1String("/home/jw"))) << "the folder says nothing to the customer";

    // As pictures: the rule under a page's last row is drawn (the row was
    // not cut at the page's end) and nothing is drawn between a page's last
    // block and its footer (no row runs on below where the plan ends it).
    constexpr int kDpi = 60;
    const std::vector<QImage> pictures = PdfPictures(pdf, dir.path(), kDpi);
    ASSERT_EQ(static_cast<int>(pictures.size()), pageCount) << "pdftoppm (poppler-utils) could not draw the PDF";
    const double scale = kDpi / static_cast<double>(writer.resolution());
    const double margin = 15 / 25.4 * kDpi;
    for (int p = 0; p < pageCount; ++p) {
        SCOPED_TRACE(p + 1);
        const auto& blocks = plan.pages[static_cast<std::size_t>(p)].blocks;
        const QImage& picture = pictures[static_cast<std::size_t>(p)];
        for (auto block = blocks.rbegin(); block != blocks.rend(); ++block) {
            if (block->kind != ReportBlock::Kind::Zone)
                continue;
            EXPECT_TRUE(RuleAcross(picture, static_cast<int>(std::lround(margin + block->rect.bottom() * scale)),
                                   static_cast<int>(margin) + 2,
                                   static_cast<int>(margin + plan.area.width() * scale) - 2))
                << "under place " << block->index + 1;
            break;
        }
        const int top = static_cast<int>(std::ceil(margin + blocks.back().rect.bottom() * scale)) + 2;
        const int bottom = static_cast<int>(std::floor(margin + plan.footer.top() * scale)) - 2;
        const QRect band(static_cast<int>(margin) + 1, top,
                         static_cast<int>(plan.area.width() * scale) - 2, std::max(0, bottom - top));
        if (band.height() > 0) {
            EXPECT_TRUE(Blank(picture, band));
        }
        // And the footer itself is drawn.
        const QRect footer(static_cast<int>(margin), static_cast<int>(margin + plan.footer.top() * scale),
                           static_cast<int>(plan.area.width() * scale), static_cast<int>(plan.footer.height() * scale));
        EXPECT_FALSE(Blank(picture, footer));
    }
}

}  // namespace
