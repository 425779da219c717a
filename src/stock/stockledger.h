#pragma once

// The stock ledger: how one bill line moves the stock rows of its warehouse, 库存 and 库存2.
// Stock moves only at audit and moves back at un-audit; saving a bill never touches it.

#include "database.h"
#include "decimal.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace mzt {

// The unit fields of one goods item that conversions and postings read from 商品.
struct GoodsUnits
{
    QString code;
    QString unit;      // 单位: smallest unit name, "*", number of smallest units in the next larger unit
    QString bigUnit;   // 大包装: the largest unit's name
    Decimal smallPack; // 小包装: smallest units in one largest unit
    QString packing;   // 柜组: "1件*12袋*24包"
    QString names;     // 换算数: unit names, largest first, one character each
    Decimal cost;      // 进价 of one smallest unit

    // The first character of 单位.
    QString smallestUnit() const;
    // Smallest units in one line unit: 1 for the smallest unit, 小包装 for 大包装 (trimmed),
    // else the number after "*" in 单位 (1 when there is none).
    Decimal factor(const QString& lineUnit) const;

    // nullopt when the goods code has no 商品 row.
    static std::optional<GoodsUnits> read(Database& db, const QString& code);
};

// GoodsUnits of many codes read through one prepared statement (a bill's lines).
class GoodsUnitsReader final
{
public:
    explicit GoodsUnitsReader(Database& db);
    std::optional<GoodsUnits> read(const QString& code);

private:
    Statement m_statement;
};

// The 组合库存 a stock row holding this quantity carries: "0" at zero, else the pack text
// (SplitIntoPacks) of 商品.柜组 and 商品.换算数.
QString StockPackText(const Decimal& quantity, const QString& packing, const QString& names);

// A line quantity in smallest units: quantity × goods.factor(lineUnit).
Decimal BaseQuantity(const GoodsUnits& goods, const QString& lineUnit, const Decimal& quantity);

// Smallest units in a unit, read from the packing text 柜组: from the unit's first occurrence,
// each number that follows multiplies the factor; a number at the very end counts for nothing.
// 1件*12袋*24包: 件 → 288, 袋 → 24, 包 → 1. A unit that does not occur gives 1.
Decimal UnitFactor(const QString& packing, const QString& unit);
// True when the unit name occurs in the packing text.
bool PackingHasUnit(const QString& packing, const QString& unit);

enum class StockDirection { Audit, Unaudit };

// The value a posting moves with the quantity.
enum class StockValue {
    LineAmount, // the line's stored amount (receipts, purchase returns)
    CostPrice,  // q × 商品.进价 read at the moment of posting (issues, sales, sales returns)
};

// How a bill kind moves stock at audit; un-audit moves the opposite way.
struct StockRule
{
    int auditSign = +1; // +1 brings goods in, -1 takes them out
    StockValue value = StockValue::LineAmount;
    // The word of the missing-warehouse warning: "存放仓库" or "出货仓库".
    QString warehouseWord = QStringLiteral("存放仓库");
};

// What a bill kind's lines do to stock, said as data; the engine knows no kind.
enum class StockEffectKind
{
    Move,     // each line moves its warehouse row, and 库存 and 库存2 with it (StockRule)
    Transfer, // each line leaves its warehouse and enters its target warehouse at q × 进价;
              // the totals stay as they are
    Count,    // the counted lines set their warehouse row (Σ per goods item, at q × 进价); 库存
              // moves by the same difference, 库存2 stays. Un-audit takes back what the audit moved.
};

struct StockEffect
{
    StockEffectKind kind = StockEffectKind::Move;
    StockRule rule; // Move: sign and value; the others only use its warning word

    StockEffect() = default;
    StockEffect(const StockRule& r) : rule(r) {} // a plain rule is a move
    static StockEffect move(const StockRule& r) { return StockEffect(r); }
    static StockEffect transfer(const QString& warehouseWord = QStringLiteral("调出仓库"));
    static StockEffect count(const QString& warehouseWord = QStringLiteral("盘点仓库"));
};

// One stored bill line as the ledger sees it.
struct StockLine
{
    QString warehouse;
    QString code;
    QString unit;      // the unit the line was entered in
    Decimal quantity;  // in that unit
    Decimal amount;    // the line amount
    // The smallest-unit quantity as stored with the line; when set it is posted as it is,
    // so that un-audit gives back exactly what audit posted.
    std::optional<Decimal> baseQuantity;
    QString targetWarehouse; // Transfer: where the goods go
    int sequence = 0;        // the line's 序号, for the journal
};

struct PostOutcome
{
    bool goodsFound = false;       // the code has a 商品 row
    bool warehouseMissing = false; // the warehouse has no stock table
    bool warehousePosted = false;  // the warehouse row changed
    bool totalsPosted = false;     // 库存 and 库存2 changed
    Decimal quantity;              // signed change of 数量 applied
    Decimal value;                 // signed change of 金额 applied
};

// The document a posting belongs to, as the stock journal records it.
struct StockDocument
{
    QString kind;   // the bill kind's key ("X", "J" …)
    QString number; // 单号
    QString operatorName;
};

// Posts bill lines inside the caller's transaction (it opens none). Lines are staged with
// AddLine and moved together by Post, in one global order whatever the order of the lines:
// the quantities are summed per stock row first, then the warehouse rows move by (warehouse,
// code), then 库存 by code, then 库存2 by code, so that two workstations posting the same
// goods never wait on each other in a circle. 数量 and 金额 move by relative updates;
// 组合库存 is computed from the row's quantity after that update, in the same transaction.
// Every movement writes its row of the stock journal (库存流水). Statements are prepared once
// per table and reused. Database errors are thrown (DbError) so that the caller rolls the
// whole action back; a warehouse whose stock table is gone is not an error: its row is
// skipped, the totals are still posted and the poster lists it. A code without a row in a
// table leaves that table alone (no row is created).
class StockPoster final
{
public:
    explicit StockPoster(Database& db);
    ~StockPoster();
    StockPoster(const StockPoster&) = delete;
    StockPoster& operator=(const StockPoster&) = delete;

    // The document the following lines belong to (journal rows before it name none).
    void setDocument(const StockDocument& document);

    // Stages one line; nothing moves until Post. The outcome tells whether the goods exist,
    // whether the warehouse is missing, and the signed change staged (a count's change is
    // known only once its row is locked at Post).
    PostOutcome AddLine(const StockEffect& effect, StockDirection direction, const StockLine& line);
    // Stages the reverse of what the journal holds for the document (its number), line by
    // line: what the audit moved goes back exactly, whatever 商品.进价 is now. movesTotals
    // false for a transfer. false when the journal holds nothing of the document (a bill
    // audited before the journal began): nothing is staged.
    // movesCopy false: 库存2 stays (a count's reversal).
    bool AddJournalReversal(bool movesTotals = true, bool movesCopy = true);
    // Moves every staged line in the global order and writes the journal.
    void Post();

    // One line staged and posted at once.
    PostOutcome PostStockLine(const StockRule& rule, StockDirection direction, const StockLine& line);

    // Warehouses found missing so far, in the order they were met, each once.
    const QStringList& missingWarehouses() const { return m_missing; }

    // "警告：下面的存放仓库--[W]已经被删除!" with the rule's word.
    static QString missingWarehouseText(const StockRule& rule, const QString& warehouse);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QStringList m_missing;
};

} // namespace mzt
