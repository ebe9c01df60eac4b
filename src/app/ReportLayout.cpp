/*
 * Lays the configuration report out on pages and paints it. Plan measures each block through a
 * Typesetter, which measures by running its painting routines without a painter, and a Pager
 * stacks the blocks down the page, opening a new page when a block would pass the body's bottom
 * above the footer. PaintReport builds the same plan, then paints each page's blocks at their
 * planned tops, clipped to the body, and adds a footer with the site and the page count.
 */
#include "app/ReportLayout.h"

#include <QDateTime>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

namespace zuvo::app {

namespace {

constexpr double kBodyPoints = 9;
constexpr double kHeadingPoints = 12;
constexpr double kTitlePoints = 16;

// Paper is white whatever the desktop's style: the report is drawn in fixed colours.
const QColor kInk(0, 0, 0);
const QColor kRule(0x80, 0x80, 0x80);
const QColor kHeaderFill(0xE4, 0xE4, 0xE4);

std::vector<QString> Texts(const std::vector<std::string>& fields)
{
    std::vector<QString> texts;
    for (const std::string& field : fields)
        texts.push_back(QString::fromStdString(field));
    return texts;
}

// Only one place takes the singular: 1 gives "Zones (1 place in use)", while 0 and 5 give "Zones
// (0 places in use)" and "Zones (5 places in use)".
QString ZonesHeading(std::size_t zones)
{
    return zones == 1 ? QStringLiteral("Zones (1 place in use)") : QStringLiteral("Zones (%1 places in use)").arg(zones);
}

const QString kRelaysHeading = QStringLiteral("Relays");
const QString kNoZones = QStringLiteral("No place holds a device.");

// The column whose texts wrap; the others keep the width of their longest text.
constexpr std::size_t kDescriptionColumn = 2;

// Parallel per-column vectors; after ZoneTable or RelayTable the widths add up to the page width,
// and each row's texts are indexed by the same columns.
struct Table {
    std::vector<QString> headings;
    std::vector<double> widths;
    std::vector<Qt::Alignment> alignments;
};

// Measures and paints every piece with the device's own font metrics, so
// that what the plan measured is what the painter draws.
class Typesetter {
public:
    // Falls back to 96 dpi when the device reports none. width_ and padding_ are set in the body
    // before the tables are built because ZoneTable and RelayTable read both; otherwise the
    // columns would be sized against a zero page width with no padding.
    Typesetter(const ReportContent& content, QPaintDevice& device)
        : content_(content),
          device_(device),
          dpi_(device.logicalDpiY() > 0 ? device.logicalDpiY() : 96),
          body_(Font(kBodyPoints, false)),
          bold_(Font(kBodyPoints, true)),
          heading_(Font(kHeadingPoints, true)),
          title_(Font(kTitlePoints, true))
    {
        width_ = device.width();
        padding_ = Mm(1.2);
        zones_ = ZoneTable();
        relays_ = RelayTable();
    }

    // Millimetres to device units: at 96 dpi, 25.4 mm is 96 units, and Mm(1.2), the cell padding,
    // is about 4.5.
    double Mm(double mm) const { return mm * dpi_ / 25.4; }
    double Width() const { return width_; }
    double FooterHeight() const { return QFontMetricsF(body_, &device_).height() + Mm(2); }

    // These heights come from the same routines that paint, run with no painter, so a measured
    // height matches what is painted later.
    double TitleHeight() { return PaintTitle(nullptr, 0); }
    // A heading reserves 2 mm below its text; the note reserves nothing.
    double HeadingHeight(const QString& text) { return Lay(text, heading_, width_)->boundingRect().height() + Mm(2); }
    double NoteHeight() { return Lay(kNoZones, body_, width_)->boundingRect().height(); }
    double ZoneHeaderHeight() { return PaintRow(nullptr, 0, zones_, zones_.headings, true); }
    double ZoneHeight(int zone) { return PaintRow(nullptr, 0, zones_, ZoneTexts(zone), false); }
    double RelayHeaderHeight() { return PaintRow(nullptr, 0, relays_, relays_.headings, true); }
    double RelayHeight(int output) { return PaintRow(nullptr, 0, relays_, RelayTexts(output), false); }

    // block.rect.top() is the y the Pager gave; block.index picks the heading (0 the zones', any
    // other the relays') or the zone or relay row.
    void Paint(QPainter& painter, const ReportBlock& block)
    {
        const double top = block.rect.top();
        switch (block.kind) {
        case ReportBlock::Kind::Title: PaintTitle(&painter, top); break;
        case ReportBlock::Kind::Heading:
            Draw(painter, *Lay(block.index == 0 ? ZonesHeading(content_.zones.size()) : kRelaysHeading, heading_,
                              width_),
                 QPointF(0, top));
            break;
        case ReportBlock::Kind::Note: Draw(painter, *Lay(kNoZones, body_, width_), QPointF(0, top)); break;
        case ReportBlock::Kind::ZoneHeader: PaintRow(&painter, top, zones_, zones_.headings, true); break;
        case ReportBlock::Kind::Zone: PaintRow(&painter, top, zones_, ZoneTexts(block.index), false); break;
        case ReportBlock::Kind::RelayHeader: PaintRow(&painter, top, relays_, relays_.headings, true); break;
        case ReportBlock::Kind::Relay: PaintRow(&painter, top, relays_, RelayTexts(block.index), false); break;
        }
    }

    // A rule across the footer's top; the page text sits at the right, and at the left the site
    // (or the configuration's name when no site was entered), elided to end 4 mm short of the page
    // text.
    void PaintFooter(QPainter& painter, const QRectF& footer, int page, int pages)
    {
        painter.setPen(QPen(kRule, Mm(0.2)));
        painter.drawLine(footer.topLeft(), footer.topRight());
        painter.setPen(kInk);
        painter.setFont(body_);
        const QString who = content_.details.site.isEmpty() ? content_.configuration : content_.details.site;
        const QRectF text = footer.adjusted(0, Mm(1), 0, 0);
        const QString pageText = PageText(page, pages);
        const double pageWidth = QFontMetricsF(body_, &device_).horizontalAdvance(pageText) + Mm(1);
        painter.drawText(text.adjusted(0, 0, -pageWidth - Mm(4), 0), Qt::AlignLeft | Qt::AlignTop,
                         QFontMetricsF(body_, &device_)
                             .elidedText(who, Qt::ElideRight, std::max(0.0, text.width() - pageWidth - Mm(4))));
        painter.drawText(text, Qt::AlignRight | Qt::AlignTop, pageText);
    }

private:
    // If DejaVu Sans is missing, the SansSerif hint steers Qt's font matching to another
    // sans-serif face.
    QFont Font(double points, bool bold) const
    {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setStyleHint(QFont::SansSerif);
        font.setPointSizeF(points);
        font.setBold(bold);
        return font;
    }

    // The text broken into lines of width (at word boundaries where it can,
    // anywhere in a word too long for a line).
    std::unique_ptr<QTextLayout> Lay(const QString& text, const QFont& font, double width,
                                     Qt::Alignment alignment = Qt::AlignLeft) const
    {
        // Newlines become Unicode line separators, so a multi-line address breaks there inside one
        // layout. Each line gets the width, at least 1 unit so a column narrowed to nothing still
        // lays out, and sits under the previous one from y 0.
        QString shown = text;
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        auto layout = std::make_unique<QTextLayout>(shown, font, &device_);
        QTextOption option(alignment);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->beginLayout();
        double y = 0;
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(std::max(1.0, width));
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->endLayout();
        return layout;
    }

    // The bottom of the lowest line, which with lines stacked from 0 is their total height; 0 for
    // a layout with no lines.
    static double Height(const QTextLayout& layout)
    {
        double height = 0;
        for (int i = 0; i < layout.lineCount(); ++i)
            height = std::max(height, layout.lineAt(i).rect().bottom());
        return height;
    }

    void Draw(QPainter& painter, const QTextLayout& layout, QPointF at) const
    {
        // Ink is set on every draw because PaintRow sets the grey rule pen just before drawing a
        // cell's text.
        painter.setPen(kInk);
        layout.draw(&painter, at);
    }

    // With padding 4.5, a text 40.3 units wide gives 41 + 2 + 9 = 52.
    double NaturalWidth(const QString& text, const QFont& font) const
    {
        // A pixel or two over: the same text laid in that width stays on one line.
        return std::ceil(QFontMetricsF(font, &device_).horizontalAdvance(text)) + 2 + 2 * padding_;
    }

    std::vector<QString> ZoneTexts(int zone) const
    {
        return Texts(ZoneFields(content_.zones[static_cast<std::size_t>(zone)]));
    }
    std::vector<QString> RelayTexts(int output) const
    {
        return Texts(RelayFields(output, content_.outputs[static_cast<std::size_t>(output)]));
    }

    // Every column as wide as its widest text; the description takes the rest.
    Table ZoneTable() const
    {
        Table table;
        table.headings = Texts(ZoneHeadings());
        const std::size_t columns = table.headings.size();
        table.widths.assign(columns, 0);
        table.alignments.assign(columns, Qt::AlignLeft);
        for (std::size_t c = 0; c < columns; ++c)
            table.widths[c] = NaturalWidth(table.headings[c], bold_);
        for (int zone = 0; zone < static_cast<int>(content_.zones.size()); ++zone) {
            const std::vector<QString> texts = ZoneTexts(zone);
            for (std::size_t c = 0; c < columns; ++c)
                if (c != kDescriptionColumn)
                    table.widths[c] = std::max(table.widths[c], NaturalWidth(texts[c], body_));
        }
        // The description column is zeroed so that the sum below counts only the other columns.
        table.widths[kDescriptionColumn] = 0;
        const double fixed = std::accumulate(table.widths.begin(), table.widths.end(), 0.0);
        const double minimum = Mm(30);
        // Example: with a page of 700 units, other columns of 800 and 30 mm of about 113, the
        // scale is (700 − 113) / 800, so the other columns shrink to 587 and the description gets
        // 113. Below a page width of 30 mm the scale is 0 and the description takes the whole
        // width.
        if (fixed + minimum > width_) {
            // A narrow paper: the other columns give way and wrap too.
            const double scale = std::max(0.0, width_ - minimum) / fixed;
            for (double& w : table.widths)
                w *= scale;
        }
        // Whatever the other columns leave, which is at least 30 mm whenever the page has that
        // much.
        table.widths[kDescriptionColumn] =
            width_ - std::accumulate(table.widths.begin(), table.widths.end(), 0.0);
        return table;
    }

    // Every column as wide as its widest text, the room left shared out.
    Table RelayTable() const
    {
        Table table;
        table.headings = Texts(RelayHeadings());
        const std::size_t columns = table.headings.size();
        table.widths.assign(columns, 0);
        table.alignments.assign(columns, Qt::AlignLeft);
        for (std::size_t c = 0; c < columns; ++c)
            table.widths[c] = NaturalWidth(table.headings[c], bold_);
        // No column is singled out to wrap here: each output's texts set every column's natural
        // width.
        for (int output = 0; output < kOutputs; ++output) {
            const std::vector<QString> texts = RelayTexts(output);
            for (std::size_t c = 0; c < columns; ++c)
                table.widths[c] = std::max(table.widths[c], NaturalWidth(texts[c], body_));
        }
        const double natural = std::accumulate(table.widths.begin(), table.widths.end(), 0.0);
        // If the table is too wide, every column shrinks by the same factor; otherwise the spare
        // width is shared equally, so a 700-unit page and four columns of natural total 500 give
        // each column 50 more.
        for (double& w : table.widths)
            w = natural > width_ ? w * width_ / natural : w + (width_ - natural) / static_cast<double>(columns);
        return table;
    }

    // The row's height; painted at top when painter is given.
    double PaintRow(QPainter* painter, double top, const Table& table, const std::vector<QString>& texts, bool header)
    {
        std::vector<std::unique_ptr<QTextLayout>> cells;
        double height = 0;
        // Each cell is laid out in its column's width less the padding on both sides; the row is
        // as tall as its tallest cell plus that padding.
        for (std::size_t c = 0; c < texts.size(); ++c) {
            cells.push_back(Lay(texts[c], header ? bold_ : body_, table.widths[c] - 2 * padding_, table.alignments[c]));
            height = std::max(height, Height(*cells.back()));
        }
        height += 2 * padding_;
        if (!painter)
            return height;
        double x = 0;
        for (std::size_t c = 0; c < cells.size(); ++c) {
            // Cells are drawn left to right: the header's grey fill first, then the grey frame,
            // then the text inset by the padding.
            const QRectF cell(x, top, table.widths[c], height);
            if (header)
                painter->fillRect(cell, kHeaderFill);
            painter->setPen(QPen(kRule, Mm(0.2)));
            painter->drawRect(cell);
            Draw(*painter, *cells[c], QPointF(x + padding_, top + padding_));
            x += table.widths[c];
        }
        return height;
    }

    // The title and the lines that say what, where, by whom and when; its height.
    double PaintTitle(QPainter* painter, double top)
    {
        double y = top;
        auto title = Lay(QStringLiteral("ZUVO configuration report"), title_, width_);
        if (painter)
            Draw(*painter, *title, QPointF(0, y));
        y += Height(*title) + Mm(3);

        const ReportDetails& d = content_.details;
        std::vector<std::pair<QString, QString>> lines;
        // Blank values drop their line, so an empty installer or a missing version leaves no bare
        // label; the values shown are trimmed.
        auto add = [&lines](const char* label, const QString& value) {
            if (!value.trimmed().isEmpty())
                lines.emplace_back(QString::fromLatin1(label), value.trimmed());
        };
        add("Site:", d.site);
        add("Address:", d.address);
        add("Installer:", d.installer);
        add("Date:", d.date.isValid() ? d.date.toString(Qt::ISODate) : QString());
        add("Configuration:", content_.configuration);
        add("Content:", OriginText(content_.origin));
        add("Receiver:", content_.version ? QString::fromStdString(VersionText(*content_.version)) : QString());

        // The value column starts 2 mm past the widest bold label, so all the values line up.
        double labelWidth = 0;
        for (const auto& line : lines)
            labelWidth = std::max(labelWidth, NaturalWidth(line.first, bold_));
        labelWidth += Mm(2);
        for (const auto& [label, value] : lines) {
            auto labelLayout = Lay(label, bold_, labelWidth);
            auto valueLayout = Lay(value, body_, width_ - labelWidth);
            if (painter) {
                Draw(*painter, *labelLayout, QPointF(0, y));
                Draw(*painter, *valueLayout, QPointF(labelWidth, y));
            }
            // Each line takes the taller of its label and its value (a wrapped address, for
            // instance) plus 0.8 mm.
            y += std::max(Height(*labelLayout), Height(*valueLayout)) + Mm(0.8);
        }
        return y - top;
    }

    const ReportContent& content_;
    QPaintDevice& device_;
    double dpi_;
    QFont body_, bold_, heading_, title_;
    double width_ = 0;
    double padding_ = 0;
    Table zones_, relays_;
};

// The pages, filled from the top; a block that does not fit below the last
// starts the next page.
class Pager {
public:
    // The first page is opened at once, so plan_.pages.back() exists for the first Place.
    explicit Pager(ReportPlan& plan) : plan_(plan) { plan_.pages.emplace_back(); }

    // y_ counts from the current page's top; bodyBottom lies 2 mm above the footer.
    bool Fits(double height) const { return y_ + height <= plan_.bodyBottom; }
    bool AtTop() const { return y_ == 0; }
    void NewPage()
    {
        plan_.pages.emplace_back();
        y_ = 0;
    }
    // A gap before a block, never at a page's top.
    void Gap(double height)
    {
        // A gap that would fall at a page's top is dropped, so a new page starts flush.
        if (!AtTop())
            y_ += height;
    }
    void Place(ReportBlock::Kind kind, int index, double height)
    {
        plan_.pages.back().blocks.push_back({kind, index, QRectF(0, y_, plan_.area.width(), height)});
        y_ += height;
    }
    // A group of blocks that stays together: on the next page unless it fits here.
    void KeepTogether(double height)
    {
        // At a page's top the group is placed even when it is taller than a page, since a new page
        // would give it no more room.
        if (!Fits(height) && !AtTop())
            NewPage();
    }

private:
    ReportPlan& plan_;
    double y_ = 0;
};

}  // namespace

QString PageText(int page, int pages)
{
    return QStringLiteral("page %1 of %2").arg(page).arg(pages);
}

QString OriginText(const ContentOrigin& origin)
{
    using Kind = ContentOrigin::Kind;
    const auto text = [](const std::string& s) { return QString::fromStdString(s); };
    // A time that does not parse as ISO 8601 is shown as it stands; a valid one is shown in local
    // time as yyyy-MM-dd HH:mm.
    const QDateTime time = QDateTime::fromString(text(origin.time), Qt::ISODate);
    const QString when = time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")) : text(origin.time);
    switch (origin.kind) {
    case Kind::Receiver: {
        // When sent: the port, the time and whether the configuration was read back and verified;
        // otherwise it was read from the receiver. Edits made since are flagged as not on the
        // receiver.
        QString said = origin.sent ? QStringLiteral("sent to the receiver at %1 on %2, %3")
                                         .arg(text(origin.port), when,
                                              origin.verified ? QStringLiteral("read back and verified")
                                                              : QStringLiteral("not verified"))
                                   : QStringLiteral("read from the receiver at %1 on %2").arg(text(origin.port), when);
        if (origin.edited)
            said += QStringLiteral("; edited since: the edits are not on the receiver");
        return said;
    }
    case Kind::File:
        return QStringLiteral("from the file %1").arg(text(origin.path)) +
               (origin.edited ? QStringLiteral("; edited since: the edits are not saved in it") : QString());
    case Kind::Snapshot:
        return QStringLiteral("snapshot %1 of site %2").arg(origin.number).arg(text(origin.site)) +
               (origin.edited ? QStringLiteral("; edited since it was opened") : QString());
    // New leaves the switch for the text below it.
    case Kind::New:
        break;
    }
    return QStringLiteral("a new configuration: not read from a receiver, not from a file");
}

ReportContent MakeReportContent(const Configuration& config, const QString& name, const ReportDetails& details,
                                const ContentOrigin& origin)
{
    // Anything but a snapshot keeps only its file name, so "dir/site.zuvo" becomes "site.zuvo".
    ReportContent content;
    // A snapshot's name is no path, whatever its site's name holds.
    content.configuration = origin.kind == ContentOrigin::Kind::Snapshot ? name : QFileInfo(name).fileName();
    content.origin = origin;
    content.details = details;
    content.version = config.version;
    content.zones = ZoneList(config);
    content.outputs = config.outputs;
    return content;
}

namespace {

ReportPlan Plan(const ReportContent& content, QPaintDevice& device, Typesetter& type)
{
    using Kind = ReportBlock::Kind;
    ReportPlan plan;
    plan.area = QSizeF(device.width(), device.height());
    const double footerHeight = type.FooterHeight();
    // The footer fills the page's bottom, one body line plus 2 mm tall, and the body stops 2 mm
    // above it.
    plan.footer = QRectF(0, plan.area.height() - footerHeight, plan.area.width(), footerHeight);
    plan.bodyBottom = plan.footer.top() - type.Mm(2);
    const double sectionGap = type.Mm(6);

    Pager pager(plan);
    pager.Place(Kind::Title, 0, type.TitleHeight());

    pager.Gap(sectionGap);
    const double zonesHeading = type.HeadingHeight(ZonesHeading(content.zones.size()));
    if (content.zones.empty()) {
        const double note = type.NoteHeight();
        // With no zones, the heading and its note move to a new page together rather than being
        // split.
        pager.KeepTogether(zonesHeading + note);
        pager.Place(Kind::Heading, 0, zonesHeading);
        pager.Place(Kind::Note, 0, note);
    } else {
        const double header = type.ZoneHeaderHeight();
        // The heading, the column header and the first row move together, so a heading never ends
        // a page alone.
        pager.KeepTogether(zonesHeading + header + type.ZoneHeight(0));
        pager.Place(Kind::Heading, 0, zonesHeading);
        pager.Place(Kind::ZoneHeader, 0, header);
        for (int zone = 0; zone < static_cast<int>(content.zones.size()); ++zone) {
            const double height = type.ZoneHeight(zone);
            // A row that does not fit opens a new page with the column header repeated; a row too
            // tall even for that page is placed anyway and cut when painted.
            if (!pager.Fits(height)) {
                pager.NewPage();
                pager.Place(Kind::ZoneHeader, 0, header);
            }
            pager.Place(Kind::Zone, zone, height);
        }
    }

    pager.Gap(sectionGap);
    const double relaysHeading = type.HeadingHeight(kRelaysHeading);
    const double relayHeader = type.RelayHeaderHeight();
    // The relay section is measured whole (heading, header and every output's row) and kept on one
    // page when it fits on one.
    double relays = relaysHeading + relayHeader;
    for (int output = 0; output < kOutputs; ++output)
        relays += type.RelayHeight(output);
    pager.KeepTogether(relays);
    pager.Place(Kind::Heading, 1, relaysHeading);
    pager.Place(Kind::RelayHeader, 0, relayHeader);
    for (int output = 0; output < kOutputs; ++output)
        pager.Place(Kind::Relay, output, type.RelayHeight(output));
    return plan;
}

}  // namespace

ReportPlan PlanReport(const ReportContent& content, QPaintDevice& device)
{
    // The plan PaintReport would follow on this device, without painting.
    Typesetter type(content, device);
    return Plan(content, device, type);
}

bool PaintReport(const ReportContent& content, QPagedPaintDevice& device)
{
    Typesetter type(content, device);
    const ReportPlan plan = Plan(content, device, type);
    QPainter painter;
    // If the painter cannot open the device, nothing is painted and the result is false.
    if (!painter.begin(&device))
        return false;
    const int pages = static_cast<int>(plan.pages.size());
    for (int page = 0; page < pages; ++page) {
        // The device starts on its first page, so a new page is asked for only before each later
        // one.
        if (page > 0)
            device.newPage();
        // Save and restore limit the clip to the blocks, so the footer painted afterwards is not
        // cut.
        painter.save();
        // A row taller than a whole page cannot keep whole: it is cut at the footer, never drawn over it.
        painter.setClipRect(QRectF(0, 0, plan.area.width(), plan.bodyBottom));
        for (const ReportBlock& block : plan.pages[static_cast<std::size_t>(page)].blocks)
            type.Paint(painter, block);
        painter.restore();
        type.PaintFooter(painter, plan.footer, page + 1, pages);
    }
    return painter.end();
}

}  // namespace zuvo::app
