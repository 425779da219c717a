#pragma once

// 数据校验: a check of the books. Every rule sets a stored figure against the figure the
// stored documents give for it, read in one consistent snapshot, and lists what disagrees.
// Nothing stored is changed by the check; the derived figures (库存, 组合库存, an account's
// 期未额) can be recomputed on request, each in a transaction of its own with its log row.

#include "database.h"
#include "session.h"

#include <QList>
#include <QString>

#include <atomic>
#include <functional>

namespace mzt {

struct BillKind;

enum class BookRule
{
    WarehouseJournal, // every warehouse stock row = Σ of its stock journal rows
    StockTotals,      // 库存 = Σ over the warehouses, per goods (数量 and 金额)
    PackText,         // 库存.组合库存 = the pack text of 数量
    BillJournal,      // an audited bill has exactly its journal rows, an unaudited one none
    BillDebt,         // an audited sale, return, receipt, purchase return > 0 has one debt of its amount
    PartyBalance,     // per customer and supplier: owed = Σ debts − Σ receipts or payments
    AccountBalance,   // 期未额 = 期初额 + Σ借方 − Σ贷方 of the posted ledger rows
    LedgerBalance,    // each posted ledger row's 余额 is the running balance
    DuplicateNumber,  // no bill number or money code names two documents
    OrphanLines,      // no lines without their header
    CounterSale,      // a paid counter sale has its settled receivable and one audited receipt
};

// Every rule in the order the check runs them.
const QList<BookRule>& AllBookRules();
// The rule's title as the window and the command line show it ("仓库库存=库存流水" …).
QString BookRuleTitle(BookRule rule);

// A document a finding names: the bill kind's key ("X", "J" …) or the table ("现金明细表"),
// and its number or code.
struct BookDocument
{
    QString kind;
    QString number;
    bool operator==(const BookDocument&) const = default;
};

struct BookFinding
{
    BookRule rule = BookRule::WarehouseJournal;
    QString subjectKind; // 商品, 仓库, 客户, 供应商, 帐户, 单据
    QString subject;     // "一号仓 G1", "客户1商店", "现金" …
    QString stored;      // the figure stored
    QString expected;    // the figure the rule gives
    QString note;        // what disagrees, in a few words
    QList<BookDocument> documents;
};

struct BookRuleTally
{
    BookRule rule = BookRule::WarehouseJournal;
    qint64 rowsChecked = 0;
    int findings = 0; // found; at most findingLimit of them are listed
};

struct BooksCheckResult
{
    QList<BookFinding> findings;
    QList<BookRuleTally> tallies; // the rules that ran, in order
    bool cancelled = false;
    bool clean() const { return !cancelled && findings.isEmpty(); }
    int findingsOf(BookRule rule) const;
    const BookRuleTally* tallyOf(BookRule rule) const;
    // The findings and the rows checked as lines of text (the command line's output).
    QStringList textLines() const;
};

struct BooksCheckOptions
{
    // Called between the steps with the part done (0 … 1) and what comes next.
    std::function<void(double fraction, const QString& text)> progress;
    // Checked between the steps; once true the check ends, the result marked cancelled.
    const std::atomic<bool>* cancel = nullptr;
    // Findings listed per rule; the rest are only counted.
    int findingLimit = 1000;
};

class BooksCheck final
{
public:
    explicit BooksCheck(Database& db) : m_db(db) {}

    // Runs every rule inside one read-only snapshot. Throws DbError when the database
    // refuses a statement (the snapshot is rolled back first).
    BooksCheckResult Run(const BooksCheckOptions& options = {});

    // Repairs, each asked through the prompter first, in one transaction with its log row;
    // the number of rows changed, or -1 when refused, answered No or failed (shown).
    // 库存's 数量, 金额 and 组合库存 recomputed from the warehouse rows.
    static int RepairStockTotals(Session& s);
    // 库存.组合库存 written afresh from 数量 where it differs.
    static int RepairPackTexts(Session& s);
    // The account's 期未额 recomputed from its 期初额 and its posted ledger rows.
    static int RepairAccountBalance(Session& s, const QString& account);

    // The bill kinds the check knows, with stock effects or not.
    static const QList<const BillKind*>& billKinds();

private:
    Database& m_db;
};

} // namespace mzt
