#pragma once

// The goods lines of every bill: one core model behind the line grid of every bill window.
// It reads goods, prices and stock but never writes to the database.

#include "database.h"
#include "decimal.h"
#include "goodsselection.h"
#include "stockledger.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace mzt {

struct Session;

// What a grid column holds; every layout maps the same roles to its own columns.
enum class LineRole
{
    Code,            // "速记码": goods code (while typing, any search text)
    Unit,            // "单位"
    Quantity,        // "数量", "件数", "盘存数量"
    Warehouse,       // "出货仓库", "存放仓库", "调出仓库"
    TargetWarehouse, // "调入仓库" (transfers)
    Discount,        // "折扣"
    Price,           // "售价", "进价", "件进价", "调拨价"
    Amount,          // "实收金额", "金额" …: read-only, discount × quantity × price
    Name,            // "品名规格": read-only
    ProductionDate,  // "生产日期"
    Remark,          // "备注", "备注/条形码"
    Extra,           // a read-only column a kind fills itself (帐面数量 …)
};

struct LineColumn
{
    LineRole role;
    QString title;
};

// The columns 1 … n of a bill's grid (column 0 is the row number).
struct LineLayout
{
    QList<LineColumn> columns;

    int count() const { return int(columns.size()); }
    // Grid column (1-based) of a role, -1 when the layout has none (the first one for Extra).
    int columnOf(LineRole role) const;
    LineRole roleAt(int column) const; // column 1 … n
    QString titleAt(int column) const;
    bool has(LineRole role) const { return columnOf(role) > 0; }
};

// Where the price of a picked goods item comes from.
enum class PriceSource
{
    CostPrice,         // 商品.进价
    RetailPrice,       // 商品.售价
    WholesalePrice,    // 商品.批价
    RetailOrWholesale, // 售价 while the bill's "使用售价" switch is on, else 批价
    SalesPriceRule,    // SalesPriceRule with every price class
    SalesPriceRuleOrder, // SalesPriceRule restricted to 批价, 售价, 进价, 价格一 … 价格五 (orders)
};

// Everything that differs between the grids of the bill kinds.
struct LineEditorConfig
{
    LineLayout layout;
    PriceSource priceSource = PriceSource::CostPrice;
    QString pricePicture = QStringLiteral("0.00");    // "小数点位数" or a fixed "0.00"
    QString defaultDiscount = QStringLiteral("1.00"); // taken by an empty or ≤ 0 discount
    QString defaultWarehouse;                         // already checked against 货位; may be empty
    QString unitHintPrefix = QStringLiteral("单位转换:按1为 ");
    bool stockCheck = false;           // CheckStock on entering the warehouse column and at save
    bool fillProductionDate = false;   // FillLine copies 商品.生产日期 into the ProductionDate column
    bool recalcZeroQuantity = false;   // Recalculate also recomputes the amount of a 0 quantity
    bool keepZeroQuantity = false;     // a line of quantity 0 is stored (a stock-take's count of 0)
    bool priceEditable = true;         // false: the price column takes no typing (stock-take, transfer)
    bool defaultWarehouseOnly = false; // the warehouse drop-down offers only the default warehouse
    bool importGoods = true; // the search list offers "<<导入商品" and "编辑商品" (not on purchase orders)
};

// The customer side of SalesPriceRule.
struct CustomerPricing
{
    QString customerCode;
    QString priceClass; // 客户.性质: "批价", "售价", "进价", "价格一" … "价格五", "价格6" … "价格20"
    bool useHistory = true; // "使用客户历史售价"
};

// The price per smallest unit a sales bill proposes for a goods item; nullopt when no
// active goods item has the code, or when the customer's class names no price column
// (the line's price then stays as it is). restricted: the order variant.
std::optional<Decimal> SalesPriceRule(Database& db, const CustomerPricing& customer, const QString& goodsCode,
                                      bool restricted = false);

// One grid line: cells 1 … n as text (index 0 is unused), plus what the user does not see.
struct BillLine
{
    QStringList cells;                // size n + 1
    QString baseUnit;                 // the unit the line had when its unit cell was last left
    std::optional<Decimal> basePrice; // price per smallest unit proposed when the goods were looked up
    bool dropped = false;             // marked by PrepareLinesForSave
};

// The result of Enter in the code column.
struct EnterCodeResult
{
    bool filled = false;     // exactly one goods item matched and filled the line
    bool openSearch = false; // none or several matched: open the search list with searchText
    QString searchText;
};

// The goods lines of one bill, as a table model: column 0 is the row number, columns 1 … n
// the layout's. Cells are editable only while the bill is being edited; amount and name
// columns never. Every operation that changes cells runs only while editing. Messages go
// through the session's prompter.
class BillLineModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    BillLineModel(Session& session, const LineEditorConfig& config, QObject* parent = nullptr);
    ~BillLineModel() override;

    const LineEditorConfig& config() const { return m_config; }
    void setDefaultWarehouse(const QString& warehouse);
    // The discount a new line takes from now on (the counter's member discount).
    void setDefaultDiscount(const QString& discount) { m_config.defaultDiscount = discount; }
    // The stock check switched on or off while the bill is open ("允许零库存销售" unticked: on).
    void setStockCheck(bool on) { m_config.stockCheck = on; }
    void setCustomer(const CustomerPricing& customer);
    // The "使用售价" switch of RetailOrWholesale.
    void setUseRetailPrice(bool on);

    void setEditing(bool editing);
    bool isEditing() const { return m_editing; }

    // One empty line.
    void clearLines();
    // Lines of a stored bill: each list holds the cells 1 … n in layout order. Renumbers and
    // recalculates; a loaded line has no base price until it is looked up again.
    void loadLines(const QList<QStringList>& cells);

    int lineCount() const { return int(m_lines.size()); }
    const BillLine& line(int row) const { return m_lines.at(row); }
    const QList<BillLine>& lines() const { return m_lines; }
    QString cell(int row, int column) const;
    QString cell(int row, LineRole role) const;
    // A typed value; marks the bill for recalculation when it is a unit, quantity, discount or
    // price cell. Works in any state (the widget only calls it while editing).
    void setCell(int row, int column, const QString& text);

    // Enter in the code column: exact lookup by code, else SearchGoods. Fills the line from the
    // first match in every case.
    EnterCodeResult EnterCode(int row);
    // Fills code, unit, name, production date, price and discount of the line from the first
    // goods item matching the text (fromPick: exactly the code, or the barcode in the cell).
    // false when nothing matched; the line is then left as typed.
    bool FillLine(int row, const QString& text, bool fromPick = false);
    // The goods search list: the shared SearchGoods rows (编码, 条码, 品名, 批价, 售价, 进价, 单位),
    // at most `limit` of them (0: all) after `offset`; a text that is exactly an active goods
    // code gives that item alone, as EnterCode does.
    Rows SearchGoods(const QString& text, int limit = 0, int offset = 0);
    // "开始查找" with an empty box: every active goods item, a page of them when limit > 0.
    Rows ListActiveGoods(int limit = 0, int offset = 0);
    // A row picked in the search list: the line refilled with exactly that goods item.
    void TakeSearchPick(int row, const QString& code);
    // One filled line per entry from `row` on, then a new empty line; returns the row after
    // the last imported line.
    int ImportSelection(int row, const GoodsSelectionList& selection);
    // The entry a search-list row adds to the selection (unit = smallest unit, quantity 1,
    // the default warehouse, price = 售价, name).
    GoodsSelectionEntry selectionEntry(const Row& searchRow) const;

    // Entering the quantity column: a unit digit becomes its unit name; an undefined unit is
    // refused with "此产品没有定义此单位！" and the cell goes back to the base unit (returns
    // false: the cursor goes back to the unit column); otherwise the price is converted.
    bool LeaveUnitCell(int row);
    // Leaving the quantity column: amount := discount × quantity × price.
    void LeaveQuantityCell(int row);
    // Normalises every line's cells and amounts; returns the bill total.
    Decimal Recalculate();
    void ClearLine(int row);
    void RepeatPreviousCode(int row);
    // The row the cursor goes to: the next one, appended (and numbered) when row is the last.
    int NextLine(int row);
    // An empty or "0" warehouse cell takes the default warehouse.
    void fillDefaultWarehouse(int row);
    // true when the line's warehouse holds enough stock for all lines of its goods item;
    // otherwise the shortage warning, the line's quantity becomes "0" (when clearQuantity)
    // and false.
    bool CheckStock(int row, bool clearQuantity = true);
    // CheckStock of every line with a code, stopping at the first failure; the save refuses
    // and leaves the quantities as typed, so that nothing is saved at a quantity of 0.
    bool CheckAllStock();
    // Marks lines whose code is no active goods item, and lines of quantity 0 (unless the kind
    // keeps them), as dropped (every cell "0"), then recalculates, every kept line's amount
    // being quantity × price × discount again; returns the number of dropped lines.
    int PrepareLinesForSave();
    // Why the lines cannot be stored as they are, naming the line and the column: a number
    // cell that is not one number within what the database keeps, a line without a warehouse
    // or with one that does not exist. Empty when they can.
    QString SaveProblem();
    // The cell the last SaveProblem named (row, column); nullopt when it found none.
    std::optional<std::pair<int, int>> problemCell() const { return m_problemCell; }
    // The lines that will be stored: not dropped, code neither empty nor "0".
    QList<int> validRows() const;

    // "单位转换:按1为 件/  按2为 袋/  按3为 包" for the goods of the line; empty without goods.
    QString unitHint(int row) const;
    Decimal total() const { return m_total; }
    // The total as plain decimal text ("12.5", "0").
    QString totalText() const;
    bool recalcPending() const { return m_recalcPending; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void totalChanged(const QString& totalText);

private:
    int column(LineRole role) const { return m_config.layout.columnOf(role); }
    bool validRow(int row) const { return row >= 0 && row < m_lines.size(); }
    bool isCell(const QModelIndex& i) const
    {
        return i.isValid() && i.model() == this && validRow(i.row()) && i.column() >= 0 &&
               i.column() <= m_config.layout.count();
    }
    void setText(int row, int column, const QString& text);
    void setText(int row, LineRole role, const QString& text);
    void lineChanged(int row);
    BillLine emptyLine() const;
    void appendLine();
    void fillFromGoods(int row, const Row& goods);
    std::optional<Decimal> proposedPrice(const QString& code) const;
    void updateTotal();

    Session& m_session;
    LineEditorConfig m_config;
    CustomerPricing m_customer;
    bool m_useRetailPrice = true;
    bool m_editing = false;
    std::optional<std::pair<int, int>> m_problemCell;
    bool m_recalcPending = false;
    QList<BillLine> m_lines;
    Decimal m_total;
};

} // namespace mzt
