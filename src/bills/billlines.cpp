/*
 * Keeps the editable lines of a bill as a Qt table model, where each line holds one text cell per
 * layout column plus the unit and base price it was priced in and a dropped flag. Entry runs from
 * EnterCode or TakeSearchPick into FillLine, which queries 商品 and hands the first row to
 * fillFromGoods to set code, name, unit, proposed price and discount; LeaveUnitCell and
 * LeaveQuantityCell then reprice the line as the clerk moves on. Edits to unit, quantity, discount
 * or price only set m_recalcPending, and Recalculate reformats the figures, rewrites amounts while
 * editing and refreshes the total that totalChanged carries. Before saving, PrepareLinesForSave
 * marks and zeroes dropped lines, while SaveProblem and CheckAllStock report the first line that
 * cannot be stored. Most editing methods do nothing unless setEditing(true) was called.
 */
#include "billlines.h"

#include "packs.h"
#include "lists.h"
#include "prompter.h"
#include "session.h"

namespace mzt {

namespace {

// The 淘汰否 value that goods queries here match to count an item as current; the pick path of
// FillLine reads its first row by code without this filter.
const QString activeFlag = QStringLiteral("否");
// Picture used to format amounts and discounts; ClearLine also writes this text itself into the
// numeric cells of a cleared line.
const QString moneyPicture = QStringLiteral("0.00");
// Columns FillLine selects; fillFromGoods reads 编码, 品名, 单位 and 生产日期 from them.
const QString fillColumns = QStringLiteral("编码,条码,品名,单位,柜组,换算数,生产日期");

// Column names are passed as UTF-8 literals, so Chinese column names can be written directly at
// the call sites.
QString text(const Row& row, const char* column)
{
    return row.value(QString::fromUtf8(column)).toString();
}

// A number cell: nullopt when it holds text that is not a number; an empty cell is empty.
struct NumberCell
{
    // True when the cell is blank after trimming, even though value then holds a number.
    bool empty = true;
    std::optional<Decimal> value;
};

// Example: "  " gives empty with the default Decimal, "2.5" gives 2.5, and text that
// Decimal::parse rejects gives nullopt, which Recalculate and LeaveQuantityCell treat as "leave
// this line alone".
NumberCell numberCell(const QString& cell)
{
    NumberCell n;
    n.empty = cell.trimmed().isEmpty();
    n.value = n.empty ? std::optional<Decimal>(Decimal()) : Decimal::parse(cell);
    return n;
}

// The price column of a customer's price class (客户.性质); empty for a class that names none.
QString priceColumnOfClass(const QString& priceClass, bool restricted)
{
    // Classes that name a column of 商品 directly and are returned unchanged.
    static const QStringList own = {QStringLiteral("批价"),   QStringLiteral("售价"),
                                    QStringLiteral("进价"),   QStringLiteral("价格一"),
                                    QStringLiteral("价格二"), QStringLiteral("价格三"),
                                    QStringLiteral("价格四"), QStringLiteral("价格五")};
    if (own.contains(priceClass))
        return priceClass;
    // The order variant accepts only those eight classes.
    if (restricted)
        return {};
    static const QStringList sixToTen = {QStringLiteral("价格六"), QStringLiteral("价格七"),
                                         QStringLiteral("价格八"), QStringLiteral("价格九"),
                                         QStringLiteral("价格十")};
    // Example: "价格7" matches n = 7 and maps to the column 价格七, while "价格15" is returned as is to
    // match the 价格15 column; a class written "价格六" matches no pattern and yields empty.
    for (int n = 6; n <= 20; ++n) {
        if (priceClass == QStringLiteral("价格%1").arg(n))
            return n <= 10 ? sixToTen.at(n - 6) : priceClass;
    }
    return {};
}

// Blank text or a number equal to zero gives true; text that does not parse as a number gives
// false.
bool isZeroOrEmpty(const QString& cell)
{
    const QString t = cell.trimmed();
    if (t.isEmpty())
        return true;
    const auto v = Decimal::parse(t);
    return v && v->isZero();
}

} // namespace

// Returns the 1-based model column, since model column 0 is the line number; -1 when the layout
// has no such role, and the first match wins if a role repeats.
int LineLayout::columnOf(LineRole role) const
{
    for (int i = 0; i < columns.size(); ++i) {
        if (columns.at(i).role == role)
            return i + 1;
    }
    return -1;
}

// A column outside the layout counts as Extra, which flags treats as read-only.
LineRole LineLayout::roleAt(int column) const
{
    return column >= 1 && column <= count() ? columns.at(column - 1).role : LineRole::Extra;
}

QString LineLayout::titleAt(int column) const
{
    return column >= 1 && column <= count() ? columns.at(column - 1).title : QString();
}

// The price is chosen in this order: nullopt for a code that is missing or not current, 售价 when
// there is no customer code, the customer's 最近售价 when a history row exists and useHistory is set,
// else the column of the customer's price class, or nullopt when the class names none.
std::optional<Decimal> SalesPriceRule(Database& db, const CustomerPricing& customer, const QString& goodsCode,
                                      bool restricted)
{
    // The order variant reads the prices only up to 价格十.
    const QString columns =
        restricted
            ? QStringLiteral(
                  "编码,批价,售价,进价,价格一,价格二,价格三,价格四,价格五,价格六,价格七,价格八,价格九,价格十")
            : QStringLiteral(
                  "编码,批价,售价,进价,价格一,价格二,价格三,价格四,价格五,价格六,价格七,价格八,价格九,价格十,"
                  "价格11,价格12,价格13,价格14,价格15,价格16,价格17,价格18,价格19,价格20");
    const Rows goods = db.query(QStringLiteral("select ") + columns +
                                    QStringLiteral(" from 商品 where 淘汰否 = ? and 编码 = ?"),
                                {activeFlag, goodsCode});
    if (goods.isEmpty())
        return std::nullopt;
    const Row& g = goods.first();
    if (customer.customerCode.trimmed().isEmpty())
        return Decimal::fromVariant(g.value(QStringLiteral("售价")));
    const Rows history =
        db.query(QStringLiteral("select 最近售价 from 客户售价 where 客户编码 = ? and 商品编码 = ?"),
                 {customer.customerCode, goodsCode});
    // The history query runs even when useHistory is off; its row is then ignored and the price
    // class decides.
    if (!history.isEmpty() && customer.useHistory)
        return Decimal::fromVariant(history.first().value(0));
    const QString column = priceColumnOfClass(customer.priceClass.trimmed(), restricted);
    if (column.isEmpty())
        return std::nullopt;
    return Decimal::fromVariant(g.value(column));
}

// The model always holds at least one line so the view has a row to type into; clearLines and
// loadLines keep that rule.
BillLineModel::BillLineModel(Session& session, const LineEditorConfig& config, QObject* parent)
    : QAbstractTableModel(parent), m_session(session), m_config(config)
{
    m_lines.append(emptyLine());
}

BillLineModel::~BillLineModel() = default;

void BillLineModel::setDefaultWarehouse(const QString& warehouse)
{
    m_config.defaultWarehouse = warehouse;
}

void BillLineModel::setCustomer(const CustomerPricing& customer)
{
    m_customer = customer;
}

void BillLineModel::setUseRetailPrice(bool on)
{
    m_useRetailPrice = on;
}

// Returns without a signal when the state is unchanged, so views are not repainted needlessly.
void BillLineModel::setEditing(bool editing)
{
    if (m_editing == editing)
        return;
    m_editing = editing;
    // The editable flags of every cell change with the state.
    if (!m_lines.isEmpty())
        emit dataChanged(index(0, 0), index(lineCount() - 1, m_config.layout.count()));
}

// A line gets count() + 1 cells so that a cell index equals its model column; cell 0 stays blank
// because data shows the row number there.
BillLine BillLineModel::emptyLine() const
{
    BillLine line;
    for (int i = 0; i <= m_config.layout.count(); ++i)
        line.cells.append(QString());
    return line;
}

void BillLineModel::appendLine()
{
    const int row = lineCount();
    beginInsertRows({}, row, row);
    m_lines.append(emptyLine());
    endInsertRows();
}

// The pending recalculation is dropped along with the lines it concerned, and the total is
// refreshed after the reset so listeners see zero lines' worth.
void BillLineModel::clearLines()
{
    beginResetModel();
    m_lines.clear();
    m_lines.append(emptyLine());
    m_recalcPending = false;
    endResetModel();
    updateTotal();
}

// Each stored list is 0-based by layout column: values past the layout are ignored and missing
// ones stay blank. baseUnit comes from the stored unit so LeaveUnitCell sees no change, while
// basePrice stays unset until LeaveUnitCell looks it up.
void BillLineModel::loadLines(const QList<QStringList>& cells)
{
    beginResetModel();
    m_lines.clear();
    for (const QStringList& stored : cells) {
        BillLine line = emptyLine();
        for (int c = 1; c <= m_config.layout.count() && c - 1 < stored.size(); ++c)
            line.cells[c] = stored.at(c - 1);
        const int unit = column(LineRole::Unit);
        if (unit > 0)
            line.baseUnit = line.cells.at(unit).trimmed();
        m_lines.append(line);
    }
    if (m_lines.isEmpty())
        m_lines.append(emptyLine());
    endResetModel();
    Recalculate();
}

// Column 0 returns the blank cell 0, not the displayed row number.
QString BillLineModel::cell(int row, int column) const
{
    if (!validRow(row) || column < 0 || column >= m_lines.at(row).cells.size())
        return {};
    return m_lines.at(row).cells.at(column);
}

QString BillLineModel::cell(int row, LineRole role) const
{
    const int c = column(role);
    return c > 0 ? cell(row, c) : QString();
}

// Column 0, columns outside the layout and the -1 of an absent role are ignored; an unchanged text
// emits no dataChanged.
void BillLineModel::setText(int row, int column, const QString& text)
{
    if (!validRow(row) || column < 1 || column > m_config.layout.count())
        return;
    QString& cell = m_lines[row].cells[column];
    if (cell == text)
        return;
    cell = text;
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i);
}

void BillLineModel::setText(int row, LineRole role, const QString& text)
{
    setText(row, column(role), text);
}

void BillLineModel::lineChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, m_config.layout.count()));
}

// Only marks a recalculation as due; whoever drives editing must still call Recalculate for
// amounts to follow.
void BillLineModel::setCell(int row, int column, const QString& text)
{
    setText(row, column, text);
    switch (m_config.layout.roleAt(column)) {
    case LineRole::Unit:
    case LineRole::Quantity:
    case LineRole::Discount:
    case LineRole::Price:
        m_recalcPending = true;
        break;
    default:
        break;
    }
}

// The two rule variants delegate to SalesPriceRule; every other source reads 进价, 售价 or 批价 of a
// current item, and any source not named below falls back to 进价.
std::optional<Decimal> BillLineModel::proposedPrice(const QString& code) const
{
    Database& db = m_session.db;
    switch (m_config.priceSource) {
    case PriceSource::SalesPriceRule:
        return mzt::SalesPriceRule(db, m_customer, code, false);
    case PriceSource::SalesPriceRuleOrder:
        return mzt::SalesPriceRule(db, m_customer, code, true);
    default:
        break;
    }
    const Rows rows = db.query(
        QStringLiteral("select 进价,售价,批价 from 商品 where 淘汰否 = ? and 编码 = ?"), {activeFlag, code});
    if (rows.isEmpty())
        return std::nullopt;
    const Row& r = rows.first();
    switch (m_config.priceSource) {
    case PriceSource::RetailPrice:
        return Decimal::fromVariant(r.value(QStringLiteral("售价")));
    case PriceSource::WholesalePrice:
        return Decimal::fromVariant(r.value(QStringLiteral("批价")));
    case PriceSource::RetailOrWholesale:
        return Decimal::fromVariant(
            r.value(m_useRetailPrice ? QStringLiteral("售价") : QStringLiteral("批价")));
    default:
        return Decimal::fromVariant(r.value(QStringLiteral("进价")));
    }
}

// The unit is set to SmallestUnitOf the goods unit and becomes baseUnit, so the proposed price is
// per that unit. dropped is cleared because the line now holds real goods.
void BillLineModel::fillFromGoods(int row, const Row& goods)
{
    BillLine& line = m_lines[row];
    const QString code = text(goods, "编码");
    const QString unit = SmallestUnitOf(text(goods, "单位"));
    setText(row, LineRole::Code, code);
    setText(row, LineRole::Name, text(goods, "品名"));
    if (m_config.fillProductionDate)
        setText(row, LineRole::ProductionDate, text(goods, "生产日期"));
    setText(row, LineRole::Unit, unit);
    line.baseUnit = unit;
    line.dropped = false;

    // A goods item without a price keeps the price cell, but not another item's base price.
    line.basePrice = proposedPrice(code);
    if (line.basePrice)
        setText(row, LineRole::Price, line.basePrice->format(m_config.pricePicture));

    // A discount that does not parse or is not above zero gets defaultDiscount; a positive
    // discount the clerk typed is kept.
    if (column(LineRole::Discount) > 0) {
        const auto discount = Decimal::parse(cell(row, LineRole::Discount));
        if (!discount || *discount <= Decimal())
            setText(row, LineRole::Discount, m_config.defaultDiscount);
    }
    m_recalcPending = true;
    lineChanged(row);
}

// Looks for the typed code as an exact current 编码 first, then searches with limit 2, which is
// enough to tell one match from several.
EnterCodeResult BillLineModel::EnterCode(int row)
{
    EnterCodeResult result;
    if (!m_editing || !validRow(row))
        return result;
    const QString typed = cell(row, LineRole::Code).trimmed();
    if (typed.isEmpty())
        return result;
    Database& db = m_session.db;
    Rows found = db.query(
        QStringLiteral("select 编码,条码,品名,批价,售价,单位 from 商品 where 淘汰否 = ? and 编码 = ? "
                       "order by 编码"),
        {activeFlag, typed});
    if (found.isEmpty())
        found = mzt::SearchGoods(db, typed, 2);
    // With exactly one match the line is filled by that item's code through the pick path.
    if (found.size() == 1) {
        // Exactly the goods item that matched, not whatever else the fill search would list first.
        FillLine(row, text(found.first(), "编码"), true);
        result.filled = true;
        return result;
    }
    // With no match or several, the caller is asked to open the search dialog on the typed text,
    // while FillLine's text search may still fill the line with its first hit.
    result.openSearch = true;
    result.searchText = typed;
    FillLine(row, typed);
    return result;
}

// Returns false when not editing, for a bad row, blank text or no goods found. The pick path reads
// the code exactly, then falls back to current items whose 备注 equals the typed code cell, ordered
// by 条码 then 编码. Otherwise one row is found by text: quick code, name and barcode contain the
// text, or the code equals it.
bool BillLineModel::FillLine(int row, const QString& searchText, bool fromPick)
{
    if (!m_editing || !validRow(row))
        return false;
    const QString t = searchText.trimmed();
    if (t.isEmpty())
        return false;
    Database& db = m_session.db;
    Rows rows;
    if (fromPick) {
        rows = db.query(QStringLiteral("select ") + fillColumns + QStringLiteral(" from 商品 where 编码 = ?"),
                        {t});
        const QString typed = cell(row, LineRole::Code).trimmed();
        if (rows.isEmpty() && !typed.isEmpty())
            rows =
                db.query(QStringLiteral("select ") + fillColumns +
                             QStringLiteral(" from 商品 where 淘汰否 = ? and 备注 = ? order by 条码, 编码"),
                         {activeFlag, typed});
    } else {
        GoodsTextSearch search;
        search.columns = fillColumns;
        search.quickCode = GoodsTextMatch::Contains;
        search.name = GoodsTextMatch::Contains;
        search.code = GoodsTextMatch::Equals;
        search.barcode = GoodsTextMatch::Contains;
        rows = FindGoodsByText(db, search, t, 1);
    }
    if (rows.isEmpty())
        return false;
    fillFromGoods(row, rows.first());
    return true;
}

// An exact current code returns only that row, and only on the first page; a later page then comes
// back empty so the item is not listed twice.
Rows BillLineModel::SearchGoods(const QString& text, int limit, int offset)
{
    Database& db = m_session.db;
    const QString t = text.trimmed();
    if (!t.isEmpty()) {
        const Rows exact =
            db.query(QStringLiteral(
                         "select 编码,条码,品名,批价,售价,进价,单位 from 商品 where 淘汰否 = ? and 编码 = ?"),
                     {activeFlag, t});
        if (!exact.isEmpty())
            return offset > 0 ? Rows{} : exact;
    }
    return mzt::SearchGoods(db, text, limit, offset);
}

Rows BillLineModel::ListActiveGoods(int limit, int offset)
{
    return ActiveGoods(m_session.db, limit, offset);
}

// The code cell is written after FillLine, so it shows the trimmed picked code even when the fill
// found nothing.
void BillLineModel::TakeSearchPick(int row, const QString& code)
{
    if (!m_editing || !validRow(row) || code.trimmed().isEmpty())
        return;
    FillLine(row, code, true);
    setText(row, LineRole::Code, code.trimmed());
}

// Returns the row after the last one filled. Example: three entries from row 5 of a six-line bill
// fill rows 5, 6 and 7 and append rows 6, 7 and 8 on the way, returning 8.
int BillLineModel::ImportSelection(int row, const GoodsSelectionList& selection)
{
    if (!m_editing || selection.isEmpty())
        return row;
    // lineCount() is at least one, so the bounds never cross.
    int r = qBound(0, row, lineCount() - 1);
    for (const GoodsSelectionEntry& e : selection.entries()) {
        setText(r, LineRole::Code, e.code);
        setText(r, LineRole::Unit, e.unit);
        setText(r, LineRole::Quantity, QStringLiteral("1"));
        setText(r, LineRole::Warehouse, e.warehouse);
        setText(r, LineRole::Discount, m_config.defaultDiscount);
        const auto price = Decimal::parse(e.price);
        setText(r, LineRole::Price, price ? price->format(m_config.pricePicture) : e.price);
        setText(r, LineRole::Name, e.name);
        m_lines[r].baseUnit = e.unit;
        // Proposes the kind's own price again; without one the entry's price stays.
        FillLine(r, e.code, true);
        if (!m_lines[r].basePrice)
            m_lines[r].basePrice = price;
        r = NextLine(r);
    }
    Recalculate();
    return r;
}

// Builds an entry from a search row with fixed quantity and discount of 1, the default warehouse,
// and 售价 as the price.
GoodsSelectionEntry BillLineModel::selectionEntry(const Row& searchRow) const
{
    GoodsSelectionEntry e;
    e.code = text(searchRow, "编码");
    e.unit = SmallestUnitOf(text(searchRow, "单位"));
    e.quantity = QStringLiteral("1");
    e.warehouse = m_config.defaultWarehouse;
    e.discount = QStringLiteral("1");
    e.price = Decimal::fromVariant(searchRow.value(QStringLiteral("售价"))).toString();
    e.name = text(searchRow, "品名");
    return e;
}

// Returns false only when the typed unit is not one of the item's units, after warning and
// restoring baseUnit. A digit picks the n-th pack unit name, e.g. "2" with names 瓶 and 箱 gives 箱.
bool BillLineModel::LeaveUnitCell(int row)
{
    const int unitColumn = column(LineRole::Unit);
    if (!m_editing || !validRow(row) || unitColumn <= 0)
        return true;
    BillLine& line = m_lines[row];
    const QString typed = line.cells.at(unitColumn).trimmed();
    const QString code = cell(row, LineRole::Code).trimmed();
    if (code.isEmpty()) {
        // No goods item yet: nothing to convert, and a unit number means nothing.
        setText(row, unitColumn, line.baseUnit);
        return true;
    }
    // Only a single character 1 to 9 counts as a digit; "0" or "10" is checked as a unit name.
    const bool digit =
        typed.size() == 1 && typed.at(0) >= QLatin1Char('1') && typed.at(0) <= QLatin1Char('9');
    if (!digit && typed == line.baseUnit)
        return true;

    const auto goods = GoodsUnits::read(m_session.db, code);
    QString unit = typed;
    if (digit) {
        const QStringList names = goods ? PackUnitNames(goods->packing, goods->names) : QStringList();
        const int n = typed.at(0).digitValue();
        // A digit beyond the list gives an empty unit, which the check below rejects.
        unit = n <= names.size() ? names.at(n - 1) : QString();
    }
    if (unit.isEmpty() || !goods || !PackingHasUnit(goods->packing, unit)) {
        m_session.prompter.warn(QStringLiteral("此产品没有定义此单位！"));
        setText(row, unitColumn, line.baseUnit);
        return false;
    }
    setText(row, unitColumn, unit);
    if (!line.basePrice)
        line.basePrice = proposedPrice(code); // a stored line that was not looked up again
    if (line.basePrice)
        setText(row, LineRole::Price,
                (*line.basePrice * UnitFactor(goods->packing, unit)).format(m_config.pricePicture));
    line.baseUnit = unit;
    m_recalcPending = true;
    return true;
}

// Writes amount = discount × quantity × price, with a factor of 1 when the layout has no discount
// column; e.g. quantity 3, price 2.50, discount 0.9 gives "6.75". A blank or non-numeric quantity
// leaves the amount as it is, and a blank price counts as the default Decimal.
void BillLineModel::LeaveQuantityCell(int row)
{
    if (!m_editing || !validRow(row) || column(LineRole::Amount) <= 0)
        return;
    const NumberCell quantity = numberCell(cell(row, LineRole::Quantity));
    const NumberCell price = numberCell(cell(row, LineRole::Price));
    const NumberCell discount = column(LineRole::Discount) > 0 ? numberCell(cell(row, LineRole::Discount))
                                                               : NumberCell{false, Decimal(1)};
    if (quantity.empty || !quantity.value || !price.value || !discount.value)
        return;
    setText(row, LineRole::Amount, (*discount.value * *quantity.value * *price.value).format(moneyPicture));
    updateTotal();
}

// Returns the new total. The price is reformatted with pricePicture and the discount with
// moneyPicture, then both are read back from the cells, so the amount uses the figures as shown
// rather than as typed.
Decimal BillLineModel::Recalculate()
{
    const int priceColumn = column(LineRole::Price);
    const int discountColumn = column(LineRole::Discount);
    const int quantityColumn = column(LineRole::Quantity);
    const int amountColumn = column(LineRole::Amount);
    for (BillLine& line : m_lines) {
        QStringList& cells = line.cells;
        const NumberCell price = numberCell(priceColumn > 0 ? cells.at(priceColumn) : QString());
        const NumberCell discount =
            discountColumn > 0 ? numberCell(cells.at(discountColumn)) : NumberCell{false, Decimal(1)};
        const NumberCell quantity = numberCell(quantityColumn > 0 ? cells.at(quantityColumn) : QString());
        // A cell that is not a number leaves its whole line as it is; so does a line still
        // blank (the one the next entry fills), which shows no figures.
        if (!price.value || !discount.value || !quantity.value)
            continue;
        // A wholly blank line is skipped; with no discount column, only blank price and quantity
        // are needed.
        if (price.empty && quantity.empty && (discountColumn <= 0 || discount.empty))
            continue;
        if (priceColumn > 0)
            cells[priceColumn] = price.value->format(m_config.pricePicture);
        Decimal factor = *discount.value;
        if (discountColumn > 0) {
            cells[discountColumn] = discount.value->format(moneyPicture);
            factor = Decimal::fromText(cells.at(discountColumn));
        }
        // Without a quantity column, a line is only reformatted.
        if (quantityColumn <= 0)
            continue;
        const Decimal priceValue = Decimal::fromText(priceColumn > 0 ? cells.at(priceColumn) : QString());
        // A zero quantity is normalised to "0", and its amount is zeroed only when
        // recalcZeroQuantity is set.
        if (quantity.value->isZero()) {
            cells[quantityColumn] = QStringLiteral("0");
            if (m_config.recalcZeroQuantity && m_editing && amountColumn > 0)
                cells[amountColumn] = Decimal().format(moneyPicture);
        } else if (m_editing && amountColumn > 0) {
            cells[amountColumn] = (*quantity.value * priceValue * factor).format(moneyPicture);
        }
        // A stored amount is shown in the money picture too, as long as that keeps its value.
        if (amountColumn > 0) {
            // Example: "12.5" becomes "12.50", while "12.345" stays as stored because rounding
            // would change it.
            if (const std::optional<Decimal> amount = Decimal::parse(cells.at(amountColumn));
                amount && amount->round(2) == *amount)
                cells[amountColumn] = amount->format(moneyPicture);
        }
    }
    m_recalcPending = false;
    if (!m_lines.isEmpty())
        emit dataChanged(index(0, 0), index(lineCount() - 1, m_config.layout.count()));
    updateTotal();
    return m_total;
}

// Sums the amount cells with Decimal::fromText and emits totalChanged on every call, even when the
// sum is unchanged.
void BillLineModel::updateTotal()
{
    Decimal total;
    const int amountColumn = column(LineRole::Amount);
    if (amountColumn > 0) {
        for (const BillLine& line : m_lines)
            total += Decimal::fromText(line.cells.at(amountColumn));
    }
    m_total = total;
    emit totalChanged(totalText());
}

QString BillLineModel::totalText() const
{
    return m_total.toString();
}

// Numeric cells receive the moneyPicture text and all other cells are cleared; base unit and price
// are forgotten so the next item starts fresh.
void BillLineModel::ClearLine(int row)
{
    if (!m_editing || !validRow(row))
        return;
    BillLine& line = m_lines[row];
    for (int c = 1; c <= m_config.layout.count(); ++c) {
        switch (m_config.layout.roleAt(c)) {
        case LineRole::Quantity:
        case LineRole::Discount:
        case LineRole::Price:
        case LineRole::Amount:
            line.cells[c] = moneyPicture;
            break;
        default:
            line.cells[c].clear();
            break;
        }
    }
    line.baseUnit.clear();
    line.basePrice.reset();
    line.dropped = false;
    m_recalcPending = true;
    lineChanged(row);
    updateTotal();
}

// Copies only the code; the line is filled when the caller then enters it.
void BillLineModel::RepeatPreviousCode(int row)
{
    if (!m_editing || !validRow(row) || row < 1)
        return;
    setText(row, LineRole::Code, cell(row - 1, LineRole::Code));
}

// At the last line, a new one is appended while editing; otherwise the last row is returned again.
int BillLineModel::NextLine(int row)
{
    if (row + 1 < lineCount())
        return row + 1;
    if (!m_editing)
        return lineCount() - 1;
    appendLine();
    return lineCount() - 1;
}

void BillLineModel::fillDefaultWarehouse(int row)
{
    if (!m_editing || !validRow(row) || m_config.defaultWarehouse.isEmpty())
        return;
    const QString current = cell(row, LineRole::Warehouse).trimmed();
    // A warehouse of "0" counts as blank here, as it does in SaveProblem.
    if (column(LineRole::Warehouse) > 0 && (current.isEmpty() || current == QLatin1String("0")))
        setText(row, LineRole::Warehouse, m_config.defaultWarehouse);
}

// Returns false only after warning that the bill asks for more than the warehouse holds. Any case
// where stock cannot be read, such as a blank code or warehouse, a name unfit as an identifier, a
// missing table or row, a database error or unknown units, passes.
bool BillLineModel::CheckStock(int row, bool clearQuantity)
{
    if (!validRow(row))
        return true;
    const QString code = cell(row, LineRole::Code).trimmed();
    const QString warehouse = cell(row, LineRole::Warehouse).trimmed();
    if (code.isEmpty() || warehouse.isEmpty())
        return true;
    Database& db = m_session.db;
    Decimal stock;
    std::optional<GoodsUnits> goods;
    try {
        // A warehouse whose table cannot be read passes, and so does a name that is no table.
        if (!Dialect::identifierProblem(warehouse).isEmpty() || !db.tableExists(warehouse))
            return true;
        const Rows rows = db.query(QStringLiteral("select 数量 from ") + quoteIdentifier(warehouse) +
                                       QStringLiteral(" where 编码 = ?"),
                                   {code});
        if (rows.isEmpty())
            return true;
        stock = Decimal::fromVariant(rows.first().value(0));
        goods = GoodsUnits::read(db, code);
    } catch (const DbError&) {
        return true;
    }
    if (!goods)
        return true;
    // What the bill takes of these goods out of this warehouse, all its lines together.
    Decimal requested;
    // Every non-dropped line with the same code and warehouse counts. Example: if BaseQuantity
    // counts 1 箱 as 12, lines of 1 箱 and 5 瓶 request 17, which fails against a stock of 15.
    for (const BillLine& line : m_lines) {
        if (line.dropped || line.cells.value(column(LineRole::Code)).trimmed() != code ||
            line.cells.value(column(LineRole::Warehouse)).trimmed() != warehouse)
            continue;
        const auto quantity = Decimal::parse(line.cells.value(column(LineRole::Quantity)));
        if (quantity)
            requested += BaseQuantity(*goods, line.cells.value(column(LineRole::Unit)).trimmed(), *quantity);
    }
    if (requested <= stock)
        return true;
    // The goods are named as the clerk sees them: code and name.
    const QString name = column(LineRole::Name) > 0 ? cell(row, LineRole::Name).trimmed() : QString();
    m_session.prompter.warn(QStringLiteral("警告:[") + warehouse + QStringLiteral("]的商品[") + code +
                            (name.isEmpty() ? QString() : QLatin1Char(' ') + name) +
                            QStringLiteral("]库存已经不够你现在要出货的数量了,现在库存为：") + stock.toString() +
                            goods->smallestUnit());
    // Only the checked row's quantity is zeroed, even when several lines made up the request.
    if (clearQuantity) {
        setText(row, LineRole::Quantity, QStringLiteral("0"));
        m_recalcPending = true;
    }
    return false;
}

// Stops at the first short line, so only one warning is shown per call.
bool BillLineModel::CheckAllStock()
{
    for (int row = 0; row < lineCount(); ++row) {
        const QString code = cell(row, LineRole::Code).trimmed();
        if (code.isEmpty() || code == QLatin1String("0") || m_lines.at(row).dropped)
            continue;
        if (!CheckStock(row, false))
            return false;
    }
    return true;
}

// A line is dropped for a blank code, a zero quantity unless keepZeroQuantity is set, or a code
// that is not current; a quantity that does not parse does not drop it. Each dropped line gets "0"
// in every cell, so validRows and CheckAllStock skip it. Returns the count dropped.
int BillLineModel::PrepareLinesForSave()
{
    Database& db = m_session.db;
    Statement active(db, QStringLiteral("select 进价 from 商品 where 淘汰否 = ? and 编码 = ?"));
    int dropped = 0;
    const int quantityColumn = column(LineRole::Quantity);
    for (BillLine& line : m_lines) {
        const QString code = line.cells.value(column(LineRole::Code)).trimmed();
        // Nothing to deliver, nothing to bill: a line of quantity 0 goes like an invalid one.
        const std::optional<Decimal> quantity =
            quantityColumn > 0 ? numberCell(line.cells.value(quantityColumn)).value : std::optional<Decimal>(Decimal(1));
        line.dropped = code.isEmpty() || (quantity && quantity->isZero() && !m_config.keepZeroQuantity) ||
                       active.query({activeFlag, code}).isEmpty();
        if (!line.dropped)
            continue;
        for (int c = 1; c < line.cells.size(); ++c)
            line.cells[c] = QStringLiteral("0");
        ++dropped;
    }
    // Every amount stored is its line's quantity × price × discount, whatever the screen held.
    const bool editing = m_editing;
    // Editing is forced on for this pass so amounts are recomputed, then the caller's state is
    // restored.
    m_editing = true;
    Recalculate();
    m_editing = editing;
    return dropped;
}

// Returns the first problem message, or an empty string when every valid row passes, and records
// the offending row and column in m_problemCell.
QString BillLineModel::SaveProblem()
{
    m_problemCell.reset();
    const auto at = [this](int row, int column, const QString& text) {
        m_problemCell = std::pair{row, column};
        return text;
    };
    // What NUMERIC(19,4) keeps of an amount, with room for quantity × price.
    static const Decimal largest = Decimal::fromText(QStringLiteral("1000000000"));
    const LineLayout& layout = m_config.layout;
    QStringList known;
    // Known warehouse names are read only when the layout has a warehouse column to check.
    if (layout.has(LineRole::Warehouse) || layout.has(LineRole::TargetWarehouse))
        known = m_session.db.column(QStringLiteral("select 货位名称 from 货位"));
    for (const int row : validRows()) {
        // A code never looked up has no unit: its quantity would be read in a unit nobody chose.
        if (layout.has(LineRole::Unit) && cell(row, LineRole::Unit).trimmed().isEmpty())
            return at(row, column(LineRole::Code),
                      QStringLiteral("第%1行的%2不能为空,请先回车查找商品!").arg(row + 1).arg(layout.titleAt(column(LineRole::Unit))));
        for (const LineRole role : {LineRole::Quantity, LineRole::Price, LineRole::Discount}) {
            const int c = column(role);
            if (c <= 0)
                continue;
            const QString text = cell(row, c).trimmed();
            // A blank numeric cell counts as valid here.
            const std::optional<Decimal> value = text.isEmpty() ? std::optional<Decimal>(Decimal()) : Decimal::parse(text);
            if (!value || value->abs() >= largest)
                return at(row, c, QStringLiteral("第%1行的%2[%3]不是有效的数字,请重新输入!").arg(row + 1).arg(layout.titleAt(c), text));
        }
        for (const LineRole role : {LineRole::Warehouse, LineRole::TargetWarehouse}) {
            const int c = column(role);
            if (c <= 0)
                continue;
            const QString name = cell(row, c).trimmed();
            if (name.isEmpty() || name == QStringLiteral("0"))
                return at(row, c, QStringLiteral("第%1行没有选择%2,请先选择仓库!").arg(row + 1).arg(layout.titleAt(c)));
            if (!known.contains(name))
                return at(row, c, QStringLiteral("第%1行的%2[%3]不存在,请重新选择!").arg(row + 1).arg(layout.titleAt(c), name));
        }
        // A transfer moves goods from one warehouse into another one.
        if (layout.has(LineRole::Warehouse) && layout.has(LineRole::TargetWarehouse) &&
            cell(row, LineRole::Warehouse).trimmed() == cell(row, LineRole::TargetWarehouse).trimmed())
            return at(row, column(LineRole::TargetWarehouse),
                      QStringLiteral("第%1行的%2不能等于%3,请重新选择!")
                          .arg(row + 1)
                          .arg(layout.titleAt(column(LineRole::TargetWarehouse)), layout.titleAt(column(LineRole::Warehouse))));
    }
    return {};
}

// Rows with a code that is neither blank nor "0" and that are not dropped, in row order.
QList<int> BillLineModel::validRows() const
{
    QList<int> rows;
    for (int row = 0; row < lineCount(); ++row) {
        const QString code = cell(row, LineRole::Code).trimmed();
        if (!m_lines.at(row).dropped && !code.isEmpty() && code != QLatin1String("0"))
            rows.append(row);
    }
    return rows;
}

// Lists up to three unit names, with the second and third tied to keys 2 and 3, matching the
// digits LeaveUnitCell accepts.
QString BillLineModel::unitHint(int row) const
{
    const QString code = cell(row, LineRole::Code).trimmed();
    if (code.isEmpty())
        return {};
    const auto goods = GoodsUnits::read(m_session.db, code);
    const QStringList names = goods ? PackUnitNames(goods->packing, goods->names) : QStringList();
    if (names.isEmpty())
        return {};
    QString hint = m_config.unitHintPrefix + names.at(0);
    if (names.size() > 1)
        hint += QStringLiteral("/  按2为 ") + names.at(1);
    if (names.size() > 2)
        hint += QStringLiteral("/  按3为 ") + names.at(2);
    return hint;
}

int BillLineModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : lineCount();
}

int BillLineModel::columnCount(const QModelIndex& parent) const
{
    // One column more than the layout, for the row number in column 0.
    return parent.isValid() ? 0 : m_config.layout.count() + 1;
}

QVariant BillLineModel::data(const QModelIndex& index, int role) const
{
    if (!isCell(index))
        return {};
    const int c = index.column();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return c == 0 ? QString::number(index.row() + 1) : m_lines.at(index.row()).cells.at(c);
    if (role == Qt::TextAlignmentRole) {
        switch (m_config.layout.roleAt(c)) {
        case LineRole::Quantity:
        case LineRole::Discount:
        case LineRole::Price:
        case LineRole::Amount:
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return c == 0 ? QVariant(Qt::AlignCenter) : QVariant();
        }
    }
    return {};
}

// Goes through flags, so read-only cells and columns refuse the edit, and through setCell, so the
// value is stored and only marks a recalculation as due.
bool BillLineModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    setCell(index.row(), index.column(), value.toString());
    return true;
}

// Outside editing, and in column 0, no cell is editable; Amount, Name and Extra cells never are,
// and price cells are editable only when priceEditable is set.
Qt::ItemFlags BillLineModel::flags(const QModelIndex& index) const
{
    if (!isCell(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!m_editing || index.column() == 0)
        return f;
    switch (m_config.layout.roleAt(index.column())) {
    case LineRole::Amount:
    case LineRole::Name:
    case LineRole::Extra:
        return f;
    case LineRole::Price:
        return m_config.priceEditable ? f | Qt::ItemIsEditable : f;
    default:
        return f | Qt::ItemIsEditable;
    }
}

QVariant BillLineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section >= 0 && section < lineCount() ? QVariant(QString::number(section + 1)) : QVariant();
    // The row-number column has a blank header.
    if (section == 0)
        return QString();
    return section > 0 && section <= m_config.layout.count() ? QVariant(m_config.layout.titleAt(section))
                                                             : QVariant();
}

} // namespace mzt
