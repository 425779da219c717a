/*
 * Builds a printable list layout from column descriptions: a title band holding the period
 * placeholder, then column header, detail and summary bands whose cells sit side by side across
 * the content width in proportion to each column's weight.
 */
#include "listtemplate.h"

namespace mzt {

ReportTemplate ListTemplate(const QString& title, const QList<ListColumn>& columns)
{
    ReportTemplate t = ReportTemplate::blank();
    t.title = title;
    t.page.landscape = columns.size() > 8;
    t.page.marginLeft = t.page.marginRight = 8;
    const double width = t.page.contentSize().width();
    double weights = 0;
    for (const ListColumn& c : columns)
        weights += c.weight;
    // All weights zero or negative, or no columns at all, would divide by zero below; a divisor of
    // 1 keeps the widths finite.
    if (weights <= 0)
        weights = 1;

    ReportBand& head = t.ensureBand(BandKind::ReportTitle);
    head.height = 22;
    ReportItem period;
    period.y = 12;
    period.width = width;
    period.height = 6;
    period.fontSize = 9;
    period.hAlign = HAlign::Center;
    period.text = QStringLiteral("[期间]");
    head.items.append(period);

    ReportBand& header = t.ensureBand(BandKind::ColumnHeader);
    ReportBand& detail = t.ensureBand(BandKind::Detail);
    ReportBand& summary = t.ensureBand(BandKind::Summary);
    header.height = 8;
    detail.height = 6;
    summary.height = 7;
    // The font shrinks with the column count: 9 up to eight columns, 8 from nine to twelve, 7 past
    // twelve, matching the landscape switch above at nine.
    const double fontSize = columns.size() > 12 ? 7 : columns.size() > 8 ? 8 : 9;
    double x = 0;
    bool labelled = false;
    for (const ListColumn& c : columns) {
        // With a content width of 180 and weights 1, 2 and 1, the cells get 45, 90 and 45, each
        // starting where the previous one ended.
        const double w = width * c.weight / weights;
        const bool number = !c.picture.isEmpty();
        ReportItem h;
        h.x = x;
        h.width = w;
        h.height = header.height;
        h.text = c.title.isEmpty() ? c.field : c.title;
        h.fontSize = fontSize;
        h.bold = true;
        h.wordWrap = true;
        h.hAlign = HAlign::Center;
        h.frames = FrameSide::All;
        header.items.append(h);

        ReportItem cell;
        cell.x = x;
        cell.width = w;
        cell.height = detail.height;
        cell.text = QLatin1Char('[') + c.field + QLatin1Char(']');
        cell.picture = c.picture;
        cell.fontSize = fontSize;
        cell.hAlign = number ? HAlign::Right : HAlign::Left;
        cell.frames = FrameSide::All;
        detail.items.append(cell);

        // The summary cell copies the detail cell's position, picture and alignment; summed
        // columns total their field, the first unsummed text column carries the label, and every
        // other cell is left blank.
        ReportItem s = cell;
        s.height = summary.height;
        s.bold = true;
        if (c.sum) {
            s.text = QStringLiteral("[SUM(") + c.field + QStringLiteral(")]");
        } else if (!labelled && !number) {
            s.text = QStringLiteral("合计：");
            labelled = true;
        } else {
            s.text.clear();
        }
        summary.items.append(s);
        x += w;
    }
    return t;
}

} // namespace mzt
