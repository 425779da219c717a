/*
 * Shows query rows in a read-only table, with an optional totals line beneath. DataGridModel holds
 * the rows plus m_order, which maps each shown row to a stored row and is the only thing a sort
 * rewrites. remap derives each column's field index, numeric kind and picture, then recomputes the
 * footer. Rows arrive whole through setRows or setValues, or from a RowStream read in slices;
 * while a stream is open, counts and sums stay blank until finishLoading fills them. DataGrid
 * joins the model to a QTableView and a GridFooter drawn under the columns, and turns header
 * clicks into model sorts.
 */
#include "datagrid.h"

#include <QKeyEvent>

#include "decimal.h"
#include "numbers.h"

#include <QCollator>
#include <QCollatorSortKey>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLocale>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace mzt {

namespace {

// Field names are looked up as SQL does: without regard to ASCII letter case.
QString foldName(const QString& field)
{
    // Trimmed and lowered, so " Name" and "NAME" both give the key "name".
    return field.trimmed().toLower();
}

// Built-in integer and floating types and Decimal count as numbers; any other type, a QString
// holding digits included, does not.
bool isNumberType(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return type == QMetaType::fromType<Decimal>();
    }
}

// Gives nothing for null or invalid values and for any conversion that throws, so callers fall
// back to the value's own text.
std::optional<Decimal> toDecimal(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return std::nullopt;
    try {
        if (v.metaType() == QMetaType::fromType<Decimal>())
            return v.value<Decimal>();
        // Text goes through parse, so a text cell holding a figure can still be summed and
        // formatted.
        if (v.typeId() == QMetaType::QString)
            return Decimal::parse(v.toString());
        return Decimal::fromVariant(v);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Texts are ordered the way a Chinese reader expects (pinyin), the same on every machine.
QCollator& chineseCollator()
{
    // Built once on first use and shared by every grid; case-insensitive, so "a" and "A" sort
    // together.
    static QCollator collator = [] {
        QCollator c(QLocale(QLocale::Chinese, QLocale::China));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Model

DataGridModel::DataGridModel(QObject* parent) : QAbstractTableModel(parent) {}

DataGridModel::~DataGridModel() = default;

// An empty list means one column per known field, titled by the field name; such auto columns are
// rebuilt whenever new field names arrive.
void DataGridModel::setColumns(const QList<GridColumn>& columns)
{
    beginResetModel();
    m_columns = columns;
    m_autoColumns = columns.isEmpty();
    if (m_autoColumns) {
        for (const QString& f : std::as_const(m_fields))
            m_columns.append(GridColumn{.field = f});
    }
    // The sort is dropped because a column index may now name a different field; the rows go back
    // to stored order.
    m_sortColumn = -1;
    m_order.resize(m_rows.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    remap();
    endResetModel();
}

void DataGridModel::setRows(const Rows& rows)
{
    // The open stream is dropped first, so a later fetch cannot append its rows to these.
    m_stream.reset();
    // The rows are shared, not copied: a list of 100,000 goods is held once.
    resetRows(rows.isEmpty() ? QStringList() : rows.first().fieldNames(), rows);
}

// Reads the first screen at once, or every row if a sort is in force. The stream is kept only
// while rows remain, and loadFinished is emitted at once when none do.
void DataGridModel::setStream(std::unique_ptr<RowStream> stream)
{
    // A sort in force needs every row before the first screen.
    const bool sorted = m_sortColumn >= 0 && m_sortColumn < m_columns.size();
    // A query shorter than firstRows reaches its end here, so the stream is dropped below and
    // loading is over.
    const Rows first = sorted ? stream->fetchAll() : stream->fetch(firstRows);
    const QStringList fields = stream->fieldNames();
    // Any previous stream is released even when the new one is already at its end.
    m_stream.reset();
    if (!stream->atEnd())
        m_stream = std::move(stream);
    resetRows(fields, first);
    if (!m_stream)
        emit loadFinished();
}

// Only the top level can grow, and only while a stream is held.
bool DataGridModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_stream;
}

// Views call this as the user scrolls near the end; each call reads viewRows more rows.
void DataGridModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        fetchRows(viewRows);
}

void DataGridModel::fetchRows(qsizetype count)
{
    // Views and testers ask for more while being told of a change; they ask again afterwards.
    if (!m_stream || m_notifying)
        return;
    // appendRows emits the insert signals with m_notifying set, so a fetch asked for during them
    // returns at once.
    appendRows(m_stream->fetch(count));
    // A slot told of the new rows may have read the rest already.
    if (m_stream && m_stream->atEnd())
        finishLoading();
}

// Reads every remaining row in one go, then closes the stream and completes the footer; does
// nothing when no stream is open.
void DataGridModel::fetchAll()
{
    if (!m_stream)
        return;
    appendRows(m_stream->fetchAll());
    finishLoading();
}

void DataGridModel::appendRows(const Rows& rows)
{
    if (rows.isEmpty())
        return;
    // While loading the order is that of the query (a sort reads everything first).
    const int first = int(m_rows.size());
    // Set only for the insert notifications and restored when the function returns.
    const QScopedValueRollback notifying(m_notifying, true);
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_rows.append(rows);
    m_order.resize(m_rows.size());
    // New rows are shown after the existing ones in stored order: with 2,000 rows held and 500
    // new, m_order gains 2000 to 2499.
    std::iota(m_order.begin() + first, m_order.end(), first);
    endInsertRows();
}

void DataGridModel::finishLoading()
{
    if (!m_stream)
        return;
    // Must come before remap: computeFooter leaves counts and sums blank while m_stream is set.
    m_stream.reset();
    // Kinds guessed from the first rows are checked against all of them; the footer is complete.
    const QList<bool> before = m_numeric;
    remap();
    // A change of numeric kind changes both the text and the alignment of every cell, so all of
    // them are repainted.
    if (m_numeric != before && !m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    emit loadFinished();
}

// Builds a Row for each value list with one RowBuilder over fields, then resets the model as
// setRows does.
void DataGridModel::setValues(const QStringList& fields, const QList<QVariantList>& rows)
{
    m_stream.reset();
    RowBuilder builder(fields);
    Rows packed;
    packed.reserve(rows.size());
    for (const QVariantList& values : rows)
        packed.append(builder.make(values));
    resetRows(fields, packed);
}

// Replaces fields and rows under one model reset. It rebuilds the name lookup, returns to stored
// order, recomputes kinds and footer, and reapplies a sort that is still in range.
void DataGridModel::resetRows(const QStringList& fields, const Rows& rows)
{
    const QScopedValueRollback notifying(m_notifying, true);
    beginResetModel();
    // An empty result may tell no field names; those already known stay.
    if (!fields.isEmpty() || !rows.isEmpty()) {
        m_fields = fields;
        m_fieldIndex.clear();
        // With a name twice in a query, the first one counts, as in QSqlRecord.
        for (int i = 0; i < m_fields.size(); ++i) {
            const QString key = foldName(m_fields.at(i));
            if (!m_fieldIndex.contains(key))
                m_fieldIndex.insert(key, i);
        }
    }
    m_rows = rows;
    // Auto columns follow the new fields. Explicit columns stay, and one whose field is gone maps
    // to -1 and shows empty cells.
    if (m_autoColumns && !fields.isEmpty()) {
        m_columns.clear();
        for (const QString& f : fields)
            m_columns.append(GridColumn{.field = f});
    }
    m_order.resize(m_rows.size());
    std::iota(m_order.begin(), m_order.end(), 0);
    remap();
    // A sort column beyond the new column count is dropped; otherwise the same column and order
    // are applied to the new rows.
    if (m_sortColumn >= m_columns.size())
        m_sortColumn = -1;
    if (m_sortColumn >= 0)
        applySort(m_sortColumn, m_sortOrder);
    endResetModel();
}

// Keeps field names and columns, and removes every row and any stream.
void DataGridModel::clear()
{
    setValues(m_fields, {});
}

// Gives -1 for an unknown field; the lookup is trimmed and case-folded like the keys.
int DataGridModel::fieldIndex(const QString& field) const
{
    return m_fieldIndex.value(foldName(field), -1);
}

// Builds three lists parallel to m_columns: the field each column shows (-1 if none), whether it
// is numeric, and its picture. They must be rebuilt after any change to columns or rows.
void DataGridModel::remap()
{
    m_columnField.clear();
    m_numeric.clear();
    m_pictures.clear();
    for (const GridColumn& c : std::as_const(m_columns)) {
        const int f = fieldIndex(c.field);
        m_columnField.append(f);
        bool numeric = false;
        switch (c.kind) {
        case ColumnKind::Number:
            numeric = true;
            break;
        case ColumnKind::Text:
            break;
        // A picture forces numeric. Otherwise every non-null cell must have a number type, and a
        // column holding only nulls counts as text because "any" stays false.
        case ColumnKind::Auto:
            if (!c.picture.isEmpty()) {
                numeric = true;
            } else if (f >= 0) {
                bool any = false;
                numeric = true;
                for (const Row& row : std::as_const(m_rows)) {
                    if (row.isNull(f))
                        continue;
                    any = true;
                    if (!isNumberType(row.valueType(f))) {
                        numeric = false;
                        break;
                    }
                }
                numeric = numeric && any;
            }
            break;
        }
        m_numeric.append(numeric);
        // A number column without its own picture takes the one of its kind of figure.
        m_pictures.append(c.picture.isEmpty() && numeric && c.valueTexts.isEmpty() ? FigurePicture(c.field)
                                                                                   : c.picture);
    }
    // The footer uses m_columnField and m_pictures, so it is computed last.
    computeFooter();
}

// Produces one text per column. Count and Sum stay empty while a stream is open, because they
// would cover only part of the rows.
void DataGridModel::computeFooter()
{
    m_footer.clear();
    for (int c = 0; c < m_columns.size(); ++c) {
        const GridColumn& col = m_columns.at(c);
        switch (col.footer) {
        case FooterKind::None:
            m_footer.append(QString());
            break;
        case FooterKind::Label:
            m_footer.append(col.footerText);
            break;
        case FooterKind::Count:
            m_footer.append(m_stream ? QString() : QString::number(m_rows.size()));
            break;
        // Null and non-numeric cells add zero, and an overflow in the Decimal addition shows 溢出
        // instead of a total.
        case FooterKind::Sum: {
            if (m_stream) {
                m_footer.append(QString());
                break;
            }
            const int f = m_columnField.at(c);
            Decimal sum;
            bool overflow = false;
            if (f >= 0) {
                try {
                    for (const Row& row : std::as_const(m_rows))
                        sum += toDecimal(row.value(f)).value_or(Decimal());
                } catch (const std::overflow_error&) {
                    overflow = true;
                }
            }
            m_footer.append(overflow ? QStringLiteral("溢出") : numberText(sum, picture(c)));
            break;
        }
        // For each group value, keeps the value from the row with the greatest order text, then
        // sums those values. Rows (A,"01",5), (A,"02",7) and (B,"01",3) give 7+3=10. Order values
        // compare as text, and on a tie the first row wins.
        case FooterKind::LastPerGroup: {
            const int f = m_columnField.at(c);
            const int group = fieldIndex(col.footerGroup);
            const int order = fieldIndex(col.footerOrder);
            if (m_stream || f < 0 || group < 0 || order < 0) {
                m_footer.append(QString());
                break;
            }
            QHash<QString, std::pair<QString, Decimal>> last; // group → (order, value)
            for (const Row& row : std::as_const(m_rows)) {
                const QString key = row.value(group).toString();
                const QString at = row.value(order).toString();
                auto it = last.find(key);
                if (it == last.end() || at > it->first)
                    last.insert(key, {at, toDecimal(row.value(f)).value_or(Decimal())});
            }
            Decimal sum;
            for (const auto& [at, value] : std::as_const(last))
                sum += value;
            m_footer.append(numberText(sum, picture(c)));
            break;
        }
        }
    }
}

// DataGrid shows the footer by this answer unless setFooterVisible has chosen.
bool DataGridModel::hasFooter() const
{
    return std::any_of(m_columns.cbegin(), m_columns.cend(),
                       [](const GridColumn& c) { return c.footer != FooterKind::None; });
}

// m_order has one entry per stored row, so this is the number of rows held.
int DataGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int DataGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// Maps the shown row through m_order to a stored row and the column to its field; a row or column
// out of range, or an unmapped column, gives an invalid QVariant.
QVariant DataGridModel::cell(int row, int column) const
{
    if (row < 0 || row >= m_order.size() || column < 0 || column >= m_columns.size())
        return {};
    const int f = m_columnField.at(column);
    if (f < 0)
        return {};
    return m_rows.at(m_order.at(row)).value(f);
}

// Falls back to the value's own text when it is not a number or when applying the picture throws.
QString DataGridModel::numberText(const QVariant& v, const QString& picture) const
{
    const std::optional<Decimal> d = toDecimal(v);
    if (!d)
        return v.toString();
    try {
        return picture.isEmpty() ? d->toString() : d->format(picture);
    } catch (const std::exception&) {
        return v.toString();
    }
}

// A rowText callback wins over the cell. After it, valueTexts maps a value to a word, then numeric
// columns are formatted by their picture, and anything else shows as plain text.
QString DataGridModel::text(int row, int column) const
{
    if (column >= 0 && column < m_columns.size() && m_columns.at(column).rowText) {
        if (row < 0 || row >= m_order.size())
            return QString();
        return m_columns.at(column).rowText(m_rows.at(m_order.at(row)));
    }
    const QVariant v = cell(row, column);
    if (v.isNull())
        return QString();
    // A value that has a word shows the word and skips number formatting.
    if (const QHash<QString, QString>& words = m_columns.at(column).valueTexts; !words.isEmpty()) {
        auto it = words.constFind(v.toString().trimmed());
        if (it == words.cend()) {
            // A number column may give back "1.000000" for 1.
            if (const std::optional<Decimal> d = toDecimal(v))
                it = words.constFind(d->toString());
        }
        if (it != words.cend())
            return *it;
    }
    // The column is in range here: for a bad column cell() gave an invalid value, which returned
    // above.
    if (m_numeric.at(column))
        return numberText(v, picture(column));
    return v.toString();
}

// DisplayRole gives the formatted text and ValueRole the raw cell; the alignment defaults by kind.
QVariant DataGridModel::data(const QModelIndex& index, int role) const
{
    // Rejects indexes of other models and child indexes.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const Qt::Alignment a = m_columns.at(index.column()).alignment;
        if (a)
            return QVariant::fromValue(a);
        // Uses isNumeric rather than m_numeric, so columns shown in words align left.
        return QVariant::fromValue(Qt::AlignVCenter |
                                   (isNumeric(index.column()) ? Qt::AlignRight : Qt::AlignLeft));
    }
    case ValueRole:
        return cell(index.row(), index.column());
    default:
        return {};
    }
}

// Horizontal titles fall back to the field name; vertical sections number shown rows from 1.
QVariant DataGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= m_columns.size())
            return {};
        const GridColumn& c = m_columns.at(section);
        switch (role) {
        case Qt::DisplayRole:
            return c.title.isEmpty() ? c.field : c.title;
        case Qt::InitialSortOrderRole:
            // Makes the first click on a new column sort ascending.
            return int(Qt::AscendingOrder);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignCenter);
        default:
            return {};
        }
    }
    if (role == Qt::DisplayRole && section >= 0 && section < m_order.size())
        return section + 1;
    return {};
}

// Without ItemIsEditable, no cell can be edited.
Qt::ItemFlags DataGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Rebuilds m_order in stored order, then stable-sorts it, so equal keys keep the query's order. A
// column out of range or without a field leaves stored order but still records the requested sort.
void DataGridModel::applySort(int column, Qt::SortOrder order)
{
    std::iota(m_order.begin(), m_order.end(), 0);
    m_sortColumn = column;
    m_sortOrder = order;
    if (column < 0 || column >= m_columns.size())
        return;
    const int f = m_columnField.at(column);
    if (f < 0)
        return;
    const bool descending = order == Qt::DescendingOrder;
    // Keys are computed once per row; empty cells come first in ascending order.
    if (m_numeric.at(column)) {
        // Cells that are not numbers share the smallest key with empty ones; numbers compare by
        // millionths().
        constexpr qint64 none = std::numeric_limits<qint64>::min();
        std::vector<qint64> keys;
        keys.reserve(m_rows.size());
        for (const Row& row : std::as_const(m_rows)) {
            const std::optional<Decimal> d = toDecimal(row.value(f));
            keys.push_back(d ? d->millionths() : none);
        }
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            return descending ? keys[size_t(b)] < keys[size_t(a)] : keys[size_t(a)] < keys[size_t(b)];
        });
    } else {
        // One collator sort key per stored row, so each comparison avoids collating the strings
        // again.
        const QCollator& collator = chineseCollator();
        std::vector<QCollatorSortKey> keys;
        keys.reserve(m_rows.size());
        for (const Row& row : std::as_const(m_rows))
            keys.push_back(collator.sortKey(row.value(f).toString()));
        std::stable_sort(m_order.begin(), m_order.end(), [&](int a, int b) {
            return descending ? keys[size_t(b)].compare(keys[size_t(a)]) < 0
                              : keys[size_t(a)].compare(keys[size_t(b)]) < 0;
        });
    }
}

// Reached through the header's sort marker. It reads the rest of any stream first, then reorders
// while keeping persistent indexes, such as the current row, on the same stored rows.
void DataGridModel::sort(int column, Qt::SortOrder order)
{
    // A section past the last column, and -1, clear the sort back to query order.
    if (column >= m_columns.size())
        column = -1;
    if (column >= 0)
        fetchAll();
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are turned into stored rows before m_order changes, then mapped back to
    // their new shown rows.
    const QModelIndexList before = persistentIndexList();
    QList<int> dataRows;
    dataRows.reserve(before.size());
    for (const QModelIndex& i : before)
        dataRows.append(m_order.at(i.row()));

    applySort(column, order);

    if (!before.isEmpty()) {
        // shownRow inverts m_order: m_order [2,0,1] gives shownRow [1,2,0], so stored row 2 is
        // shown at row 0.
        QList<int> shownRow(m_order.size());
        for (int r = 0; r < m_order.size(); ++r)
            shownRow[m_order.at(r)] = r;
        QModelIndexList after;
        after.reserve(before.size());
        for (int i = 0; i < before.size(); ++i)
            after.append(index(shownRow.at(dataRows.at(i)), before.at(i).column()));
        changePersistentIndexList(before, after);
    }
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Looks up by field name, so it reaches fields that no column shows.
QVariant DataGridModel::value(int row, const QString& field) const
{
    if (row < 0 || row >= m_order.size())
        return {};
    const int f = fieldIndex(field);
    if (f < 0)
        return {};
    return m_rows.at(m_order.at(row)).value(f);
}

QVariant DataGridModel::value(int row, int column) const
{
    return cell(row, column);
}

// The picture remap chose, the FigurePicture default included; empty for a column out of range.
QString DataGridModel::picture(int column) const
{
    return column >= 0 && column < m_pictures.size() ? m_pictures.at(column) : QString();
}

QString DataGridModel::numberText(const Decimal& d, const QString& picture)
{
    return picture.isEmpty() ? d.toString() : d.format(picture);
}

bool DataGridModel::isNumeric(int column) const
{
    // A column shown in words is text to the eye and to an export; it still sorts by value.
    return column >= 0 && column < m_numeric.size() && m_numeric.at(column) &&
           m_columns.at(column).valueTexts.isEmpty();
}

// Searches columns, not fields: -1 when the field has no column, even if the query returned it.
int DataGridModel::columnIndex(const QString& field) const
{
    const QString key = foldName(field);
    for (int c = 0; c < m_columns.size(); ++c) {
        if (foldName(m_columns.at(c).field) == key)
            return c;
    }
    return -1;
}

// Empty for a column out of range, and for counts and sums while a stream is still loading.
QString DataGridModel::footerText(int column) const
{
    return column >= 0 && column < m_footer.size() ? m_footer.at(column) : QString();
}

// ---------------------------------------------------------------------------------------------
// Footer

// One line under the table, each text drawn under its column and scrolled with it.
class GridFooter final : public QWidget
{
public:
    // Takes column positions from the view's header and texts from the model; it owns neither.
    GridFooter(QTableView* view, DataGridModel* model, QWidget* parent)
        : QWidget(parent), m_view(view), m_model(model)
    {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // One line of text plus 8 pixels; the width is only a hint, and the layout stretches it.
    QSize sizeHint() const override { return {100, fontMetrics().height() + 8}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QPalette& pal = palette();
        p.fillRect(rect(), pal.color(QPalette::Button));
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(rect().topLeft(), rect().topRight());

        const QWidget* viewport = m_view->viewport();
        // The viewport's left edge in this widget's coordinates, so footer cells line up with the
        // columns past the view's frame.
        const int originX = viewport->mapTo(parentWidget(), QPoint(0, 0)).x() - x();
        // Clipped to the viewport's width, so text of columns scrolled out of view is not drawn
        // past it.
        p.setClipRect(QRect(originX, 0, viewport->width(), height()));
        QFont bold = font();
        bold.setBold(true);
        p.setFont(bold);
        const QHeaderView* header = m_view->horizontalHeader();
        for (int c = 0; c < m_model->columnCount(); ++c) {
            if (header->isSectionHidden(c))
                continue;
            // sectionViewportPosition already includes the horizontal scroll, so footer cells move
            // with the table.
            const int left = originX + header->sectionViewportPosition(c);
            const QRect cellRect(left, 1, header->sectionSize(c), height() - 1);
            if (cellRect.right() < 0 || cellRect.left() > width())
                continue;
            p.setPen(pal.color(QPalette::Mid));
            p.drawLine(cellRect.topRight(), cellRect.bottomRight());
            const QString text = m_model->footerText(c);
            if (text.isEmpty())
                continue;
            const Qt::Alignment a = alignmentFor(c);
            p.setPen(pal.color(QPalette::ButtonText));
            // Keeps only the horizontal part of the column's alignment, centres vertically, and
            // elides the text to fit inside 4-pixel margins.
            p.drawText(cellRect.adjusted(4, 0, -4, 0), int((a & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
                       p.fontMetrics().elidedText(text, Qt::ElideRight, cellRect.width() - 8));
        }
    }

private:
    // Follows the same rule as the model's alignment for cells, so totals line up with their
    // figures.
    Qt::Alignment alignmentFor(int column) const
    {
        const Qt::Alignment a = m_model->columns().at(column).alignment;
        if (a)
            return a;
        return m_model->isNumeric(column) ? Qt::AlignRight : Qt::AlignLeft;
    }

    QTableView* m_view;
    DataGridModel* m_model;
};

// ---------------------------------------------------------------------------------------------
// Widget

DataGrid::DataGrid(QWidget* parent)
    : QWidget(parent), m_model(new DataGridModel(this)), m_view(new QTableView(this)),
      m_footer(new GridFooter(m_view, m_model, this))
{
    // The view sits on top with the footer right beneath it and no gap, so footer cells stay under
    // their columns.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view);
    layout->addWidget(m_footer);

    // Whole rows are selected and nothing is edited; Tab leaves the grid instead of moving between
    // cells.
    m_view->setModel(m_model);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setTabKeyNavigation(false);
    m_view->setWordWrap(false);
    m_view->setAlternatingRowColors(true);
    m_view->setCornerButtonEnabled(false);
    m_view->verticalHeader()->hide();
    // Fixed row heights keep a list of 100,000 rows quick to lay out.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);

    QHeaderView* header = m_view->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // No column is marked at the start.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::Interactive);
    // A title click flips the marker (ascending first for a new column); the marker drives the sort.
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this](int column, Qt::SortOrder order) { m_model->sort(column, order); });

    // Any change of column positions or of the horizontal scroll moves footer cells, so each of
    // these repaints the footer.
    auto repaintFooter = [this] { m_footer->update(); };
    connect(header, &QHeaderView::sectionResized, this, repaintFooter);
    connect(header, &QHeaderView::sectionMoved, this, repaintFooter);
    connect(header, &QHeaderView::geometriesChanged, this, repaintFooter);
    connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintFooter);

    // The view emits activated on Enter or a double click on a row, depending on the platform.
    connect(m_view, &QTableView::activated, this, [this](const QModelIndex& i) {
        if (i.isValid())
            emit rowActivated(i.row());
    });
    // The view reports activations of rows only; an empty list still answers.
    m_view->installEventFilter(this);
    // Key presses arrive at the view and double clicks at its viewport, so both are watched.
    m_view->viewport()->installEventFilter(this);
    // At the end of loading the footer totals are complete; the widget repaints and passes the
    // signal on.
    connect(m_model, &DataGridModel::loadFinished, this, [this] {
        updateFooter();
        emit loadFinished();
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) {
                emit currentRowChanged(current.isValid() ? current.row() : -1);
            });
    // Sets footer visibility for the columns the model starts with.
    updateFooter();
}

DataGrid::~DataGrid() = default;

// Only while the grid has no rows, Return, Enter and double clicks become emptyActivated and are
// consumed; every other event passes through.
bool DataGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (m_model->rowCount() == 0) {
        const bool key = watched == m_view && event->type() == QEvent::KeyPress &&
                         (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                          static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
        const bool click = watched == m_view->viewport() && event->type() == QEvent::MouseButtonDblClick;
        if (key || click) {
            emit emptyActivated();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Gives every field of the row by name, including fields without a column. A null or missing value
// gives empty text, and a name repeated in the query gives one key.
QHash<QString, QString> DataGrid::rowTexts(int row) const
{
    QHash<QString, QString> v;
    for (const QString& f : m_model->fields())
        v.insert(f, rowValue(row, f).toString());
    return v;
}

// The marker is cleared before the columns change; through the connected signal this may ask the
// model to sort by -1, which restores query order.
void DataGrid::setColumns(const QList<GridColumn>& columns)
{
    m_view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    m_model->setColumns(columns);
    applyColumnLayout();
}

// A positive GridColumn::width is used as given. Otherwise the width fits the title, the first
// rows' texts and the footer, clamped to 50–300 pixels: a 60-pixel title gives 88 and a 150-pixel
// cell text gives 162, so 162 is used.
void DataGrid::applyColumnLayout()
{
    QHeaderView* header = m_view->horizontalHeader();
    const QFontMetrics titleMetrics(header->font());
    const QFontMetrics cellMetrics(m_view->font());
    QFont footerFont = m_footer->font();
    footerFont.setBold(true);
    const QFontMetrics footerMetrics(footerFont);
    // Sampling at most 200 rows keeps the layout quick for long lists.
    const int sampleRows = std::min(m_model->rowCount(), 200);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const GridColumn& col = m_model->columns().at(c);
        m_view->setColumnHidden(c, col.hidden);
        int width = col.width;
        if (width <= 0) {
            // Room for the title and the sort marker, and for what the first rows hold.
            width = titleMetrics.horizontalAdvance(m_model->headerData(c, Qt::Horizontal).toString()) + 28;
            for (int r = 0; r < sampleRows; ++r)
                width = std::max(width, cellMetrics.horizontalAdvance(m_model->text(r, c)) + 12);
            width = std::max(width, footerMetrics.horizontalAdvance(m_model->footerText(c)) + 12);
            width = std::clamp(width, 50, 300);
        }
        header->resizeSection(c, width);
    }
    // With no rows yet the widths fit only the titles, so the next data change lays the columns
    // out again.
    m_layoutPending = m_model->rowCount() == 0;
    updateFooter();
}

// Columns count as changed when the field names or the column count differ; only then are widths
// recomputed.
void DataGrid::setRows(const Rows& rows)
{
    const QStringList before = m_model->fields();
    const int columnsBefore = m_model->columnCount();
    m_model->setRows(rows);
    afterDataChange(before != m_model->fields() || columnsBefore != m_model->columnCount());
}

// On return the first screen is in the model; loadSlice reads the rest on later turns of the event
// loop.
void DataGrid::setStream(std::unique_ptr<RowStream> stream)
{
    const QStringList before = m_model->fields();
    const int columnsBefore = m_model->columnCount();
    m_model->setStream(std::move(stream));
    afterDataChange(before != m_model->fields() || columnsBefore != m_model->columnCount());
    if (m_model->isLoading())
        QTimer::singleShot(0, this, [this] { loadSlice(); });
}

// Reads 2,000 rows at a time until the stream ends or about 40 ms have passed, then yields to the
// event loop and continues on the next turn.
void DataGrid::loadSlice()
{
    if (!m_model->isLoading())
        return;
    // A slice at a time, so that the window answers while the rest comes in.
    QElapsedTimer t;
    t.start();
    do {
        m_model->fetchRows(2000);
    } while (m_model->isLoading() && t.elapsed() < 40);
    if (m_model->isLoading())
        QTimer::singleShot(0, this, [this] { loadSlice(); });
}

// Blocks until every remaining row is read; loadFinished follows from the model.
void DataGrid::fetchAll() const
{
    m_model->fetchAll();
}

void DataGrid::setValues(const QStringList& fields, const QList<QVariantList>& rows)
{
    const QStringList before = m_model->fields();
    const int columnsBefore = m_model->columnCount();
    m_model->setValues(fields, rows);
    afterDataChange(before != m_model->fields() || columnsBefore != m_model->columnCount());
}

// Field names and columns stay, so widths the user set are kept.
void DataGrid::clear()
{
    m_model->clear();
    afterDataChange(false);
}

// After any data change, also makes the first row current when there is one and refreshes footer
// visibility.
void DataGrid::afterDataChange(bool columnsChanged)
{
    // Widths the user dragged survive a refresh of the same columns.
    if (columnsChanged || m_layoutPending) {
        applyColumnLayout();
    } else {
        // Only the hidden flags are reapplied, leaving dragged widths alone.
        for (int c = 0; c < m_model->columnCount(); ++c)
            m_view->setColumnHidden(c, m_model->columns().at(c).hidden);
    }
    // Selects row 0, which emits currentRowChanged through the selection model.
    if (m_model->rowCount() > 0)
        setCurrentRow(0);
    updateFooter();
}

void DataGrid::updateFooter()
{
    // A choice made with setFooterVisible wins; otherwise the footer shows when any column has a
    // footer kind.
    m_footer->setVisible(m_footerWanted.value_or(m_model->hasFooter()));
    m_footer->update();
}

int DataGrid::rowCount() const
{
    return m_model->rowCount();
}

int DataGrid::columnCount() const
{
    return m_model->columnCount();
}

int DataGrid::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// A row out of range clears the current index but leaves the selection as it is. Otherwise the row
// alone is selected and scrolled into view, with the first visible column in screen order as the
// current cell.
void DataGrid::setCurrentRow(int row)
{
    if (row < 0 || row >= m_model->rowCount()) {
        m_view->selectionModel()->clearCurrentIndex();
        return;
    }
    int column = 0;
    const QList<int> shown = visibleColumns();
    if (!shown.isEmpty())
        column = shown.first();
    const QModelIndex i = m_model->index(row, column);
    m_view->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
    m_view->scrollTo(i);
}

QVariant DataGrid::rowValue(int row, const QString& field) const
{
    return m_model->value(row, field);
}

// With no current row, currentRow gives -1, which gives an invalid QVariant.
QVariant DataGrid::currentValue(const QString& field) const
{
    return m_model->value(currentRow(), field);
}

QString DataGrid::cellText(int row, int column) const
{
    return m_model->text(row, column);
}

int DataGrid::columnIndex(const QString& field) const
{
    return m_model->columnIndex(field);
}

// Checks both the column's own hidden flag and the view's.
bool DataGrid::isColumnVisible(int column) const
{
    if (column < 0 || column >= m_model->columnCount())
        return false;
    return !m_model->columns().at(column).hidden && !m_view->isColumnHidden(column);
}

// Lists columns in screen order, following any column the user moved.
QList<int> DataGrid::visibleColumns() const
{
    QList<int> out;
    const QHeaderView* header = m_view->horizontalHeader();
    for (int visual = 0; visual < m_model->columnCount(); ++visual) {
        const int c = header->logicalIndex(visual);
        if (isColumnVisible(c))
            out.append(c);
    }
    return out;
}

bool DataGrid::isNumericColumn(int column) const
{
    return m_model->isNumeric(column);
}

QString DataGrid::columnPicture(int column) const
{
    return m_model->picture(column);
}

// Setting the same marker again emits no signal, so in that case the model is sorted directly;
// otherwise the marker change sorts through the connected slot.
void DataGrid::sortByColumn(int column, Qt::SortOrder order)
{
    QHeaderView* header = m_view->horizontalHeader();
    if (header->sortIndicatorSection() == column && header->sortIndicatorOrder() == order)
        m_model->sort(column, order);
    else
        header->setSortIndicator(column, order);
}

// Ascending on the marked column flips to descending; any other case sorts ascending, so a
// descending column returns to ascending.
void DataGrid::toggleSort(int column)
{
    const QHeaderView* header = m_view->horizontalHeader();
    const bool flip =
        header->sortIndicatorSection() == column && header->sortIndicatorOrder() == Qt::AscendingOrder;
    sortByColumn(column, flip ? Qt::DescendingOrder : Qt::AscendingOrder);
}

int DataGrid::sortColumn() const
{
    return m_model->sortColumn();
}

Qt::SortOrder DataGrid::sortOrder() const
{
    return m_model->sortOrder();
}

QString DataGrid::footerText(int column) const
{
    return m_model->footerText(column);
}

// Empty when the field has no column.
QString DataGrid::footerText(const QString& field) const
{
    return m_model->footerText(m_model->columnIndex(field));
}

// From now on this choice wins over the model's hasFooter.
void DataGrid::setFooterVisible(bool visible)
{
    m_footerWanted = visible;
    updateFooter();
}

bool DataGrid::isFooterVisible() const
{
    return m_footerWanted.value_or(m_model->hasFooter());
}

void DataGrid::selectAllRows() const
{
    m_view->selectAll();
}

QList<int> DataGrid::selectedRows() const
{
    // Rows with any selected cell: hidden columns never take a selection.
    QList<int> rows;
    for (const QItemSelectionRange& range : m_view->selectionModel()->selection()) {
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.append(r);
    }
    // Selection ranges can share rows, so the rows are sorted and duplicates removed, giving
    // shown-row numbers in ascending order.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace mzt
