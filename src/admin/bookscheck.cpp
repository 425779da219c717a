/*
 * Checks that the stored books agree with each other and with the stock journal, and on request
 * rewrites the derived figures in three places. Run builds a Runner that opens a read snapshot and
 * walks the rules in a fixed order: warehouses against 库存流水, 库存 against the warehouses, pack
 * texts, bills against the journal and against their debt rows, then party, account and ledger
 * balances, duplicate numbers, orphan lines and counter sales. Each mismatch becomes a BookFinding
 * and is counted in a per-rule BookRuleTally. Figures are summed in SQL as scaled integers and
 * turned back into Decimal only for display. Each Repair function asks first, locks the tables
 * that postings write, rewrites the figures in one transaction, logs the change and reports a
 * count, returning -1 when the user declines or the repair fails.
 */
#include "bookscheck.h"

#include "billkind.h"
#include "cashledger.h"
#include "decimal.h"
#include "lendingbills.h"
#include "orderbills.h"
#include "otherbills.h"
#include "pos.h"
#include "purchasebills.h"
#include "purchaseorders.h"
#include "refusal.h"
#include "rights.h"
#include "salesbills.h"
#include "settlement.h"
#include "stockledger.h"
#include "stocktables.h"
#include "stocktake.h"
#include "transferbills.h"

#include <QHash>
#include <QSet>

#include <map>

namespace mzt {

namespace {

// Figures are compared as whole numbers of their last decimal: SQLite keeps NUMERIC columns
// as binary floating point, and sums of millions of them would drift; integers add exactly
// on both engines.
QString quantityUnits(const QString& column)
{
    // Scales a quantity to millionths and rounds it to an integer, with NULL counted as 0. For
    // example, 数量 2.5 becomes 2500000, so sums of these values compare exactly.
    return QStringLiteral("cast(round(coalesce(") + column + QStringLiteral(",0)*1000000) as bigint)");
}

// Money is scaled to ten-thousandths instead: 金额 12.3456 becomes 123456.
QString moneyUnits(const QString& column)
{
    return QStringLiteral("cast(round(coalesce(") + column + QStringLiteral(",0)*10000) as bigint)");
}

// Reads a summed unit figure back as an integer. NULL, as from a sum over no rows, gives 0. A
// value that does not convert to a whole number goes through Decimal and loses its fraction.
qint64 whole(const QVariant& v)
{
    if (v.isNull())
        return 0;
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : Decimal::fromVariant(v).truncated();
}

// Quantity units are already millionths, so they pass to Decimal unchanged: 2500000 gives 2.5.
Decimal fromQuantityUnits(const QVariant& v)
{
    return Decimal::fromMillionths(whole(v));
}

// Money units are ten-thousandths, so multiplying by 100 makes millionths: 123456 becomes
// 12345600, which is 12.3456.
Decimal fromMoneyUnits(const QVariant& v)
{
    return Decimal::fromMillionths(whole(v) * 100);
}

QString quantityText(const Decimal& d)
{
    return d.toString();
}

QString moneyText(const Decimal& d)
{
    return d.format(QStringLiteral("0.00##"));
}

// The text for a stored or expected stock figure, quantity first; the warehouse, totals and
// bill-journal findings share it.
QString amountsText(const Decimal& q, const Decimal& a)
{
    return QStringLiteral("数量 %1 / 金额 %2").arg(quantityText(q), moneyText(a));
}

// The warehouses whose stock tables the check reads: every 货位 whose table is a stock table.
QStringList warehouseTables(Database& db)
{
    // Blank names, names for which Dialect::identifierProblem reports a problem, and repeats are
    // skipped before the table test. The order of warehouseNames is kept.
    QStringList names;
    for (const QString& w : StockTables::warehouseNames(db)) {
        if (w.trimmed().isEmpty() || !Dialect::identifierProblem(w).isEmpty() || names.contains(w))
            continue;
        if (StockTables::isWarehouseTable(db, w))
            names << w;
    }
    return names;
}

// The condition that keeps a kind to its own numbers where two kinds share a header table (the
// counter's "POS…" sales in 销售主), with its bound values.
std::pair<QString, QVariantList> ownNumbers(const BillKind& k, const QString& column)
{
    // Both parts stay empty for a kind that shares its header table with no other kind.
    QString sql;
    QVariantList values;
    // A kind whose header table also holds another kind's numbers names that prefix in
    // foreignPrefix, and it skips every number that starts with it.
    if (!k.id.foreignPrefix.isEmpty()) {
        sql += QStringLiteral(" and ") + column + QStringLiteral(" not like ? escape '!'");
        values << QString(LikeLiteral(k.id.foreignPrefix) + QLatin1Char('%'));
    }
    // The reverse case: when another kind on the same header table names this kind's prefix as
    // foreign, this kind keeps only numbers starting with its own prefix. Patterns go through
    // LikeLiteral and match with '!' as the escape. Each value is bound in the order its condition
    // was appended.
    for (const BillKind* other : BooksCheck::billKinds()) {
        if (other != &k && other->id.headerTable == k.id.headerTable && !other->id.foreignPrefix.isEmpty() &&
            other->id.foreignPrefix == k.id.prefix) {
            sql += QStringLiteral(" and ") + column + QStringLiteral(" like ? escape '!'");
            values << QString(LikeLiteral(k.id.prefix) + QLatin1Char('%'));
        }
    }
    return {sql, values};
}

// Runs the checks once. BooksCheck::Run makes one instance per call, which holds the result being
// built plus the warehouse list and journal start read at the beginning.
class Runner final
{
public:
    Runner(Database& db, const BooksCheckOptions& o) : m_db(db), m_o(o) {}

    BooksCheckResult run()
    {
        // All reads run inside one snapshot, so every rule sees the tables as of a single moment.
        // Commit just ends the snapshot; any exception rolls it back and is rethrown. A cancel is
        // caught inside steps, so a cancelled check still returns its partial result.
        m_db.beginSnapshot();
        try {
            steps();
            m_db.commit();
        } catch (...) {
            m_db.rollback();
            throw;
        }
        return std::move(m_result);
    }

private:
    // Thrown only by step and caught only in steps, to leave the walk between two rules.
    struct Cancelled
    {
    };

    // Between the steps: the progress bar moves and a cancel ends the check.
    void step(double fraction, const QString& text)
    {
        // The cancel flag is read before each step, so a cancel takes effect only after the
        // current query returns. cancelled is set before the throw so the returned result marks
        // itself partial.
        if (m_o.cancel && m_o.cancel->load()) {
            m_result.cancelled = true;
            throw Cancelled{};
        }
        if (m_o.progress)
            m_o.progress(fraction, text);
    }

    // Finds the rule's tally or appends a zero one, so tallies lists rules in the order they were
    // first touched. A bare call like this is how a rule that found nothing still appears in the
    // result.
    BookRuleTally& tally(BookRule rule)
    {
        for (BookRuleTally& t : m_result.tallies)
            if (t.rule == rule)
                return t;
        m_result.tallies.append(BookRuleTally{rule, 0, 0});
        return m_result.tallies.last();
    }

    void found(BookFinding f)
    {
        BookRuleTally& t = tally(f.rule);
        // Every finding counts in the tally, but only the first findingLimit of each rule are kept
        // in findings. A limit of 0 or less keeps none while still counting. textLines uses the
        // difference to say how many were listed.
        if (++t.findings <= m_o.findingLimit)
            m_result.findings.append(std::move(f));
    }

    void steps()
    {
        try {
            m_warehouses = warehouseTables(m_db);
            readJournalStart();
            // One progress step per warehouse, two per bill kind, and ten for the rest (nine fixed
            // steps plus the final 1.0). With 2 warehouses and the 12 kinds of billKinds, total is
            // 36, and the fraction runs from 0/36 to 34/36 before the final 1.0.
            const int total = int(m_warehouses.size()) + int(BooksCheck::billKinds().size()) * 2 + 10;
            int done = 0;
            // done is post-incremented, so each step reports the fraction finished before that
            // step starts.
            auto next = [&](const QString& text) { step(double(done++) / total, text); };
            for (const QString& w : m_warehouses) {
                next(QStringLiteral("仓库库存与库存流水: ") + w);
                warehouseJournal(w);
            }
            // These bare tally calls register a rule even when its loop checked nothing, for
            // example with no warehouses, or with no kind having a stock effect or a debt rule.
            tally(BookRule::WarehouseJournal);
            next(QStringLiteral("库存与各仓库合计"));
            stockTotals();
            next(QStringLiteral("组合库存"));
            packTexts();
            for (const BillKind* k : BooksCheck::billKinds()) {
                next(QStringLiteral("单据与库存流水: ") + k->id.caption);
                // Kinds without a stock effect still take their progress step, which keeps the
                // fraction in line with total.
                if (k->stock.effect)
                    billJournal(*k);
            }
            tally(BookRule::BillJournal);
            for (const BillKind* k : BooksCheck::billKinds()) {
                next(QStringLiteral("单据与应收应付: ") + k->id.caption);
                if (k->money.debt)
                    billDebt(*k);
            }
            tally(BookRule::BillDebt);
            next(QStringLiteral("客户往来余额"));
            partyBalance(ReceivablesConfig());
            next(QStringLiteral("供应商往来余额"));
            partyBalance(PayablesConfig());
            next(QStringLiteral("帐户余额"));
            accountBalance();
            next(QStringLiteral("现金明细余额"));
            ledgerBalance();
            next(QStringLiteral("单号重复"));
            duplicateNumbers();
            next(QStringLiteral("无主明细"));
            orphanLines();
            next(QStringLiteral("前台收银"));
            counterSales();
            // Reached only when no cancel came. On a cancel, the Cancelled catch below just leaves
            // steps with whatever was found so far.
            step(1.0, QStringLiteral("校验完成"));
        } catch (const Cancelled&) {
        }
    }

    // Bills audited before the journal began (an upgraded database) moved the stock that the
    // journal's "期初" rows hold: such a bill, audited on or before that day and without a
    // journal row of its own, is not held to its journal rows.
    void readJournalStart()
    {
        // The earliest 期初 row marks when the journal began. billJournal compares its first ten
        // characters with each bill's audit date. With no 期初 rows, m_journalStart stays a null
        // string.
        const auto v = m_db.scalar(QStringLiteral("select min(时间) from 库存流水 where 单据类型=?"),
                                   {QStringLiteral("期初")});
        m_journalStart = v && !v->isNull() ? v->toString().left(10) : QString();
    }

    void warehouseJournal(const QString& w)
    {
        // Each warehouse is a table of its own, so its quoted name goes into the SQL, while the
        // journal side binds the same name as 仓库=?.
        const QString q = quoteIdentifier(w);
        tally(BookRule::WarehouseJournal).rowsChecked +=
            m_db.scalar(QStringLiteral("select count(*) from ") + q).value_or(0).toLongLong();
        // Warehouse rows supply sq/sa and that warehouse's journal rows supply jq/ja, each side
        // padding the other's columns with 0. Grouping by 编码 therefore also catches goods present
        // on only one side. Example: 10 in the warehouse against journal rows of +12 and −3 gives
        // sum(sq)=10000000 against sum(jq)=9000000, so one finding.
        const Rows rows = m_db.query(
            QStringLiteral("select 编码,sum(sq),sum(sa),sum(jq),sum(ja) from (select 编码,") +
                quantityUnits(QStringLiteral("数量")) + QStringLiteral(" as sq,") +
                moneyUnits(QStringLiteral("金额")) + QStringLiteral(" as sa,0 as jq,0 as ja from ") + q +
                QStringLiteral(" union all select 编码,0,0,") + quantityUnits(QStringLiteral("数量")) +
                QLatin1Char(',') + moneyUnits(QStringLiteral("金额")) +
                QStringLiteral(" from 库存流水 where 仓库=?) t group by 编码 having sum(sq)<>sum(jq) or "
                               "sum(sa)<>sum(ja) order by 编码"),
            {w});
        for (const Row& r : rows) {
            BookFinding f;
            f.rule = BookRule::WarehouseJournal;
            f.subjectKind = QStringLiteral("商品");
            f.subject = w + QLatin1Char(' ') + r.value(0).toString();
            f.stored = amountsText(fromQuantityUnits(r.value(1)), fromMoneyUnits(r.value(2)));
            f.expected = amountsText(fromQuantityUnits(r.value(3)), fromMoneyUnits(r.value(4)));
            f.note = QStringLiteral("仓库库存不等于库存流水合计");
            // The document points at the warehouse table and the goods code.
            f.documents << BookDocument{w, r.value(0).toString()};
            found(std::move(f));
        }
    }

    // The warehouse rows of every goods code as one union, with a literal 0 for the columns
    // the part does not fill.
    QString warehouseUnion(const QString& selectList) const
    {
        QStringList parts;
        for (const QString& w : m_warehouses)
            parts << QStringLiteral("select ") + selectList + QStringLiteral(" from ") + quoteIdentifier(w);
        return parts.join(QStringLiteral(" union all "));
    }

    void stockTotals()
    {
        // rowsChecked is assigned, not added, because this rule runs once.
        tally(BookRule::StockTotals).rowsChecked =
            m_db.scalar(QStringLiteral("select count(*) from 库存")).value_or(0).toLongLong();
        QString sql = QStringLiteral("select 编码,sum(kq),sum(ka),sum(wq),sum(wa) from (select 编码,") +
                      quantityUnits(QStringLiteral("数量")) + QStringLiteral(" as kq,") +
                      moneyUnits(QStringLiteral("金额")) + QStringLiteral(" as ka,0 as wq,0 as wa from 库存");
        // With no warehouse tables only the 库存 side is summed, so every 库存 row with a nonzero
        // figure becomes a finding.
        if (!m_warehouses.isEmpty())
            sql += QStringLiteral(" union all ") +
                   warehouseUnion(QStringLiteral("编码,0,0,") + quantityUnits(QStringLiteral("数量")) +
                                  QLatin1Char(',') + moneyUnits(QStringLiteral("金额")));
        sql += QStringLiteral(") t group by 编码 having sum(kq)<>sum(wq) or sum(ka)<>sum(wa) order by 编码");
        for (const Row& r : m_db.query(sql)) {
            BookFinding f;
            f.rule = BookRule::StockTotals;
            f.subjectKind = QStringLiteral("商品");
            f.subject = r.value(0).toString();
            f.stored = amountsText(fromQuantityUnits(r.value(1)), fromMoneyUnits(r.value(2)));
            f.expected = amountsText(fromQuantityUnits(r.value(3)), fromMoneyUnits(r.value(4)));
            f.note = QStringLiteral("库存不等于各仓库合计");
            f.documents << BookDocument{QStringLiteral("库存"), f.subject};
            found(std::move(f));
        }
    }

    void packTexts()
    {
        qint64 checked = 0;
        // The inner join checks only goods that have a 商品 row, since 柜组 and 换算数 come from there.
        // checked counts only the rows actually compared.
        for (const Row& r :
             m_db.query(QStringLiteral("select k.编码,k.数量,k.组合库存,g.柜组,g.换算数 from 库存 k "
                                       "join 商品 g on g.编码=k.编码 order by k.编码"))) {
            ++checked;
            const Decimal q = Decimal::fromVariant(r.value(1));
            // The stored text is trimmed before comparing, so padding alone is not a mismatch.
            const QString stored = r.value(2).toString().trimmed();
            const QString expected = StockPackText(q, r.value(3).toString(), r.value(4).toString());
            if (stored == expected)
                continue;
            BookFinding f;
            f.rule = BookRule::PackText;
            f.subjectKind = QStringLiteral("商品");
            f.subject = r.value(0).toString();
            f.stored = stored;
            f.expected = expected;
            f.note = QStringLiteral("组合库存不是数量 %1 的件数").arg(q.toString());
            f.documents << BookDocument{QStringLiteral("库存"), f.subject};
            found(std::move(f));
        }
        tally(BookRule::PackText).rowsChecked += checked;
    }

    // Per (document, warehouse, goods) what the stored lines of the audited bills move against
    // what the journal holds of the kind: equal for an audited bill, nothing net for an
    // unaudited or deleted one.
    void billJournal(const BillKind& k)
    {
        // steps calls this only when k.stock.effect is set.
        const StockEffect& effect = *k.stock.effect;
        const StockLineColumns& c = k.stock.columns;
        const QString header = quoteIdentifier(k.id.headerTable);
        const QString lines = quoteIdentifier(k.id.lineTable);
        // own and ownValues limit h.单号 to this kind's numbers. Their placeholders come first in
        // every query below that uses them.
        const auto [own, ownValues] = ownNumbers(k, QStringLiteral("h.单号"));
        // rowsChecked counts every line of the kind, audited or not.
        tally(BookRule::BillJournal).rowsChecked +=
            m_db.scalar(QStringLiteral("select count(*) from ") + lines + QStringLiteral(" l join ") +
                            header + QStringLiteral(" h on h.单号=l.单号 where 1=1") + own,
                        ownValues)
                .value_or(0)
                .toLongLong();

        // The audited bills held to their lines.
        const QString audited =
            QStringLiteral(" from ") + lines + QStringLiteral(" l join ") + header +
            QStringLiteral(" h on h.单号=l.单号 where h.审核标志=1") + own + QStringLiteral(" and (h.") +
            quoteIdentifier(k.header.auditDateColumn) +
            QStringLiteral(">? or exists (select 1 from 库存流水 x where x.单据类型=? and x.单号=h.单号))");
        // Bound in the order of audited's placeholders: own's values, then m_journalStart for the
        // audit-date comparison, then the kind key for the journal-exists test. A line counts if
        // its bill was audited after the journal start, or if it already has a journal row of this
        // kind.
        QVariantList auditedValues = ownValues;
        auditedValues << m_journalStart << k.id.key;

        // lineValue means the line amount is what moved, so 金额 is compared as well as 数量;
        // otherwise only 数量 is compared.
        const bool lineValue =
            effect.kind == StockEffectKind::Move && effect.rule.value == StockValue::LineAmount;
        QStringList parts;
        QVariantList values;
        // For a move, each line should shift its warehouse by auditSign × base quantity; a line of
        // 5 with auditSign −1 gives eq = −5000000. e=1 marks rows that come from the lines.
        if (effect.kind == StockEffectKind::Move && !c.baseQuantity.isEmpty()) {
            const QString sign = QString::number(effect.rule.auditSign);
            parts << QStringLiteral("select l.单号 as n,l.") + quoteIdentifier(c.warehouse) +
                         QStringLiteral(" as w,l.编码 as g,") + sign + QLatin1Char('*') +
                         quantityUnits(QStringLiteral("l.") + quoteIdentifier(c.baseQuantity)) +
                         QStringLiteral(" as eq,") +
                         (lineValue ? sign + QLatin1Char('*') +
                                          moneyUnits(QStringLiteral("l.") + quoteIdentifier(c.amount))
                                    : QStringLiteral("0")) +
                         QStringLiteral(" as ea,1 as e,0 as jq,0 as ja") + audited;
            values << auditedValues;
        } else if (effect.kind == StockEffectKind::Transfer && !c.baseQuantity.isEmpty()) {
            const QString q = quantityUnits(QStringLiteral("l.") + quoteIdentifier(c.baseQuantity));
            parts << QStringLiteral("select l.单号 as n,l.") + quoteIdentifier(c.warehouse) +
                         QStringLiteral(" as w,l.编码 as g,-") + q +
                         QStringLiteral(" as eq,0 as ea,1 as e,0 as jq,0 as ja") + audited;
            parts << QStringLiteral("select l.单号,l.") + quoteIdentifier(c.targetWarehouse) +
                         QStringLiteral(",l.编码,") + q + QStringLiteral(",0,1,0,0") + audited;
            values << auditedValues << auditedValues;
        }
        // A count moves what its book figure was short of the count at the audit: the lines do
        // not say it, so an audited stock-take is left out and only the unaudited ones are held
        // to nothing net.
        const bool heldToLines = !parts.isEmpty();
        const QString journalSelect =
            QStringLiteral("select j.单号 as n,j.仓库 as w,j.编码 as g,0 as eq,0 as ea,0 as e,") +
            quantityUnits(QStringLiteral("j.数量")) + QStringLiteral(" as jq,") +
            moneyUnits(QStringLiteral("j.金额")) +
            QStringLiteral(" as ja from 库存流水 j where j.单据类型=?");
        // When lines are held, every journal row of the kind is set against them. Otherwise
        // journal rows of audited headers are left out, leaving only unaudited or deleted bills,
        // whose rows must sum to nothing.
        if (heldToLines) {
            parts << journalSelect;
            values << k.id.key;
        } else {
            parts << journalSelect + QStringLiteral(" and not exists (select 1 from ") + header +
                         QStringLiteral(" h where h.单号=j.单号 and h.审核标志=1)");
            values << k.id.key;
        }
        // 金额 is held where the line amount is what moved. Where the cost moved, the un-audit
        // moves it back at the cost of that moment, so an unaudited bill may leave 金额 behind.
        QString having = QStringLiteral("sum(eq)<>sum(jq)");
        if (lineValue)
            having += QStringLiteral(" or sum(ea)<>sum(ja)");
        // Grouped per (单号, warehouse, goods). A bill audited with a line of 5 but no journal row
        // gives sum(eq)=−5000000 against sum(jq)=0, which is a finding. sum(e) is the column that
        // tells line-backed groups from journal-only ones.
        const QString sql = QStringLiteral("select n,w,g,sum(eq),sum(ea),sum(jq),sum(ja),sum(e) from (") +
                            parts.join(QStringLiteral(" union all ")) +
                            QStringLiteral(") t group by n,w,g having ") + having +
                            QStringLiteral(" order by n,w,g");
        for (const Row& r : m_db.query(sql, values)) {
            BookFinding f;
            f.rule = BookRule::BillJournal;
            f.subjectKind = QStringLiteral("单据");
            f.subject = k.id.caption + QLatin1Char(' ') + r.value(0).toString() + QLatin1Char(' ') +
                        r.value(1).toString() + QLatin1Char(' ') + r.value(2).toString();
            // sum(e) > 0 means at least one audited line fed this group; otherwise the group came
            // from journal rows alone.
            const bool fromLines = whole(r.value(7)) > 0;
            f.stored = amountsText(fromQuantityUnits(r.value(5)), fromMoneyUnits(r.value(6)));
            // Where only 数量 was compared, the expected text shows only the quantity, so 金额 is not
            // presented as an expected figure.
            f.expected = fromLines && !lineValue
                             ? QStringLiteral("数量 %1").arg(quantityText(fromQuantityUnits(r.value(3))))
                             : amountsText(fromQuantityUnits(r.value(3)), fromMoneyUnits(r.value(4)));
            f.note = fromLines ? QStringLiteral("已审核单据的库存流水与单据明细不符")
                               : QStringLiteral("未审核或已删除的单据留有库存流水");
            f.documents << BookDocument{k.id.key, r.value(0).toString()};
            found(std::move(f));
        }
    }

    void billDebt(const BillKind& k)
    {
        // steps calls this only for kinds with a debt rule. The rule's side chooses between the
        // receivable and payable tables.
        const BillDebtRule& rule = *k.money.debt;
        const SettlementConfig& c =
            rule.side == DebtSide::Receivable ? ReceivablesConfig() : PayablesConfig();
        const QString header = quoteIdentifier(k.id.headerTable);
        const QString total = QStringLiteral("h.") + quoteIdentifier(k.header.totalColumn);
        const auto [own, ownValues] = ownNumbers(k, QStringLiteral("h.单号"));
        // The debt row should carry the bill total with the rule's sign: a total of 100 with a
        // negative sign expects one row of −100, which is −1000000 units.
        const QString sign = QString::number(rule.sign < 0 ? -1 : 1);
        // Each header is left-joined to the debt rows whose 处理单据 is its number, so count(d.处理单据)
        // counts only matched rows. An audited bill with a positive total must have exactly one
        // row equal to sign × total; an unaudited bill, or one with total ≤ 0, must have none. The
        // total column is in the group by so that having and select can read it.
        const QString sql =
            QStringLiteral("select h.单号,h.审核标志,") + moneyUnits(total) +
            QStringLiteral(",count(d.处理单据),sum(") +
            moneyUnits(QStringLiteral("d.") + quoteIdentifier(c.amount)) + QStringLiteral(") from ") +
            header + QStringLiteral(" h left join ") + quoteIdentifier(c.debtTable) +
            QStringLiteral(" d on d.处理单据=h.单号 where 1=1") + own +
            QStringLiteral(" group by h.单号,h.审核标志,") + total +
            QStringLiteral(" having (h.审核标志=1 and ") + total +
            QStringLiteral(">0 and (count(d.处理单据)<>1 or sum(") +
            moneyUnits(QStringLiteral("d.") + quoteIdentifier(c.amount)) + QStringLiteral(")<>") + sign +
            QLatin1Char('*') + moneyUnits(total) + QStringLiteral(")) or ((h.审核标志<>1 or ") + total +
            QStringLiteral("<=0) and count(d.处理单据)>0) order by h.单号");
        // rowsChecked counts the kind's headers, not their debt rows.
        tally(BookRule::BillDebt).rowsChecked +=
            m_db.scalar(QStringLiteral("select count(*) from ") + header + QStringLiteral(" h where 1=1") +
                            own,
                        ownValues)
                .value_or(0)
                .toLongLong();
        // Only ownValues are bound, since the SQL has no other placeholders.
        for (const Row& r : m_db.query(sql, ownValues)) {
            const bool isAudited = whole(r.value(1)) == 1;
            const Decimal billTotal = fromMoneyUnits(r.value(2));
            const qint64 rows = whole(r.value(3));
            BookFinding f;
            f.rule = BookRule::BillDebt;
            f.subjectKind = QStringLiteral("单据");
            f.subject = k.id.caption + QLatin1Char(' ') + r.value(0).toString();
            f.stored = QStringLiteral("%1 行 %2").arg(rows).arg(moneyText(fromMoneyUnits(r.value(4))));
            // due mirrors the having clause, so the expected text matches the case that failed.
            const bool due = isAudited && billTotal > Decimal();
            f.expected =
                due ? QStringLiteral("1 行 %1").arg(moneyText(billTotal * Decimal(rule.sign < 0 ? -1 : 1)))
                    : QStringLiteral("0 行");
            f.note = (due ? QStringLiteral("已审核单据的") : QStringLiteral("未审核或金额为零的单据的")) +
                     c.debtTable + QStringLiteral("记录不符");
            f.documents << BookDocument{k.id.key, r.value(0).toString()};
            found(std::move(f));
        }
    }

    // Per party: Σ 欠款 of its debt rows against Σ (应收款 − 去零头) less every receipt of the
    // party. The desk moves a debt as a receipt is taken, before that receipt is audited, so
    // every stored receipt counts. A netting's remainder row carries what its netted rows
    // owed: its amount is no new debt.
    void partyBalance(const SettlementConfig& c)
    {
        const BookRule rule = BookRule::PartyBalance;
        const QString debts = quoteIdentifier(c.debtTable);
        const QString pays = quoteIdentifier(c.payTable);
        // Debt rows supply o (the owed column) and d (amount less 去零头); receipts supply r. d is 0
        // for a debt row whose 处理单据 is a 动作单据 in 往来核销 for this 往来表, which is bound as the debt
        // table's name. Parties are grouped with NULL as '', so rows without a party are compared
        // together. Example: a debt of 100 with 去零头 0.5 and receipts of 60 expects 39.5 owed.
        const QString sql =
            QStringLiteral("select p,sum(o),sum(d),sum(r),count(*) from (select coalesce(") +
            quoteIdentifier(c.debtParty) + QStringLiteral(",'') as p,") +
            moneyUnits(quoteIdentifier(c.owed)) +
            QStringLiteral(
                " as o,case when exists (select 1 from 往来核销 x where x.往来表=? and x.动作单据=") +
            debts + QStringLiteral(".处理单据) then 0 else ") + moneyUnits(quoteIdentifier(c.amount)) +
            QStringLiteral("-") + moneyUnits(QStringLiteral("去零头")) +
            QStringLiteral(" end as d,0 as r from ") + debts + QStringLiteral(" union all select coalesce(") +
            quoteIdentifier(c.payParty) + QStringLiteral(",''),0,0,") +
            moneyUnits(quoteIdentifier(c.payAmount)) + QStringLiteral(" from ") + pays +
            QStringLiteral(") t group by p order by p");
        const QString kind = c.receivables ? QStringLiteral("客户") : QStringLiteral("供应商");
        for (const Row& r : m_db.query(sql, {c.debtTable})) {
            // Each party's count covers both its debt and its receipt rows. The receivable and
            // payable calls add into one PartyBalance tally.
            tally(rule).rowsChecked += whole(r.value(4));
            const Decimal owed = fromMoneyUnits(r.value(1));
            const Decimal expected = fromMoneyUnits(r.value(2)) - fromMoneyUnits(r.value(3));
            if (owed == expected)
                continue;
            BookFinding f;
            f.rule = rule;
            f.subjectKind = kind;
            f.subject = r.value(0).toString();
            f.stored = moneyText(owed);
            f.expected = moneyText(expected);
            f.note = c.debtTable + QStringLiteral("的欠款合计不等于应收应付减去") + c.payTable +
                     QStringLiteral("合计");
            f.documents << BookDocument{c.debtTable, f.subject};
            found(std::move(f));
        }
        // Registers the rule even when neither table has rows.
        tally(rule);
    }

    void accountBalance()
    {
        // Each account's 期未额 is compared with 期初额 plus Σ(借方发生 − 贷方发生) over audited 现金明细表 rows
        // whose 备注 is the account name. An account with no such rows must have 期未额 equal to 期初额.
        // Example: 期初额 1000 with debits of 300 and credits of 120 expects 1180. Ledger rows whose
        // 备注 names no account are not looked at here.
        const Rows rows = m_db.query(
            QStringLiteral("select a.账户名称,") + moneyUnits(QStringLiteral("a.期初额")) + QLatin1Char(',') +
            moneyUnits(QStringLiteral("a.期未额")) +
            QStringLiteral(",coalesce(m.s,0),coalesce(m.n,0) from 银行帐户表 a left join (select 备注,sum(") +
            moneyUnits(QStringLiteral("借方发生")) + QLatin1Char('-') +
            moneyUnits(QStringLiteral("贷方发生")) +
            QStringLiteral(") as s,count(*) as n from 现金明细表 where 审核状态=1 group by 备注) m on "
                           "m.备注=a.账户名称 order by a.账户名称"));
        BookRuleTally& t = tally(BookRule::AccountBalance);
        for (const Row& r : rows) {
            // One for the account row, plus its audited ledger rows.
            t.rowsChecked += 1 + whole(r.value(4));
            const Decimal stored = fromMoneyUnits(r.value(2));
            const Decimal expected = fromMoneyUnits(r.value(1)) + fromMoneyUnits(r.value(3));
            if (stored == expected)
                continue;
            BookFinding f;
            f.rule = BookRule::AccountBalance;
            f.subjectKind = QStringLiteral("帐户");
            f.subject = r.value(0).toString();
            f.stored = moneyText(stored);
            f.expected = moneyText(expected);
            f.note = QStringLiteral("期未额不等于期初额加借方减贷方");
            f.documents << BookDocument{QStringLiteral("银行帐户表"), f.subject};
            found(std::move(f));
        }
    }

    void ledgerBalance()
    {
        BookRuleTally& t = tally(BookRule::LedgerBalance);
        // Counts every audited ledger row, although the join below compares only rows whose 备注
        // names an existing account.
        t.rowsChecked = m_db.scalar(QStringLiteral("select count(*) from 现金明细表 where 审核状态=1"))
                            .value_or(0)
                            .toLongLong();
        // The running balance in posting order (自动编码), from the account's 期初额.
        const QString running =
            QStringLiteral("select l.备注 as a,l.自动编码 as z,l.编码 as doc,") +
            moneyUnits(QStringLiteral("l.余额")) + QStringLiteral(" as s,") +
            moneyUnits(QStringLiteral("b.期初额")) + QStringLiteral("+sum(") +
            moneyUnits(QStringLiteral("l.借方发生")) + QLatin1Char('-') +
            moneyUnits(QStringLiteral("l.贷方发生")) +
            QStringLiteral(
                ") over (partition by l.备注 order by l.自动编码 rows between unbounded preceding and "
                "current row) as e from 现金明细表 l join 银行帐户表 b on b.账户名称=l.备注 where "
                "l.审核状态=1");
        // The first wrong row of each account and how many there are: a wrong amount makes
        // every later row of its account wrong.
        const Rows rows =
            m_db.query(QStringLiteral("select a,z,doc,s,e,n from (select a,z,doc,s,e,count(*) over "
                                      "(partition by a) as n,row_number() over (partition by a order "
                                      "by z) as k from (") +
                       running + QStringLiteral(") r where s<>e) w where k=1 order by a"));
        // n is the number of wrong rows in the account and z is the 自动编码 of the first one.
        // Example: 期初额 100 with rows of +50 and −30 expects balances of 150 and 120; if only the
        // first row is stored as 151, the finding has n=1 and that row's z.
        for (const Row& r : rows) {
            BookFinding f;
            f.rule = BookRule::LedgerBalance;
            f.subjectKind = QStringLiteral("帐户");
            f.subject = r.value(0).toString();
            f.stored = moneyText(fromMoneyUnits(r.value(3)));
            f.expected = moneyText(fromMoneyUnits(r.value(4)));
            f.note = QStringLiteral("%1 行的余额不是滚动余额,第一行 %2")
                         .arg(whole(r.value(5)))
                         .arg(r.value(1).toString());
            // The document is the 自动编码 of the first wrong row, not its 编码.
            f.documents << BookDocument{QStringLiteral("现金明细表"), r.value(1).toString()};
            found(std::move(f));
        }
    }

    // Where each numbered document lives: bill headers and the money documents.
    QList<std::pair<QString, QString>> numberedTables()
    {
        // Header tables shared by several kinds are listed once, each numbered by 单号. The money
        // documents follow, each with its own number column.
        QList<std::pair<QString, QString>> tables;
        QSet<QString> seen;
        for (const BillKind* k : BooksCheck::billKinds()) {
            if (seen.contains(k->id.headerTable))
                continue;
            seen.insert(k->id.headerTable);
            tables.append({k->id.headerTable, QStringLiteral("单号")});
        }
        tables.append({ReceivablesConfig().payTable, ReceivablesConfig().payCode});
        tables.append({PayablesConfig().payTable, PayablesConfig().payCode});
        tables.append({QStringLiteral("存取款表"), QStringLiteral("单据")});
        tables.append({QStringLiteral("其它费用收入表"), QStringLiteral("编码")});
        tables.append({QStringLiteral("其它费用支出表"), QStringLiteral("编码")});
        // Tables absent from the database are dropped, so the union below reads only existing
        // tables.
        QList<std::pair<QString, QString>> present;
        for (const auto& t : tables)
            if (m_db.tableExists(t.first))
                present.append(t);
        return present;
    }

    void duplicateNumbers()
    {
        const auto tables = numberedTables();
        QStringList parts;
        QVariantList values;
        for (const auto& [table, column] : tables) {
            // Each part tags its numbers with its table name, bound as ?. NULL and '' numbers are
            // skipped, so blank numbers never count as duplicates.
            parts << QStringLiteral("select ? as t,") + quoteIdentifier(column) +
                         QStringLiteral(" as n from ") + quoteIdentifier(table) + QStringLiteral(" where ") +
                         quoteIdentifier(column) + QStringLiteral(" is not null and ") +
                         quoteIdentifier(column) + QStringLiteral("<>''");
            values << table;
        }
        const QString all = parts.join(QStringLiteral(" union all "));
        // rowsChecked counts every non-blank number across all the tables.
        tally(BookRule::DuplicateNumber).rowsChecked =
            m_db.scalar(QStringLiteral("select count(*) from (") + all + QStringLiteral(") u"), values)
                .value_or(0)
                .toLongLong();
        // all appears twice in this query, so values are bound twice. Any number seen more than
        // once, whether across tables or within one table, returns all of its rows, ordered by
        // number and then table.
        const Rows rows = m_db.query(QStringLiteral("select u.n,u.t from (") + all +
                                         QStringLiteral(") u where u.n in (select n from (") + all +
                                         QStringLiteral(") v group by n having count(*)>1) order by u.n,u.t"),
                                     values + values);
        // std::map keeps the findings in number order. Each entry's documents name the table of
        // each row holding that number.
        std::map<QString, QList<BookDocument>> byNumber;
        for (const Row& r : rows)
            byNumber[r.value(0).toString()].append(
                BookDocument{r.value(1).toString(), r.value(0).toString()});
        for (const auto& [number, documents] : byNumber) {
            BookFinding f;
            f.rule = BookRule::DuplicateNumber;
            f.subjectKind = QStringLiteral("单据");
            f.subject = number;
            f.stored = QStringLiteral("%1 张单据").arg(documents.size());
            f.expected = QStringLiteral("1 张单据");
            QStringList where;
            for (const BookDocument& d : documents)
                where << d.kind;
            f.note = QStringLiteral("同一号码出现在: ") + where.join(QStringLiteral("、"));
            f.documents = documents;
            found(std::move(f));
        }
    }

    void orphanLines()
    {
        // A line table shared by several kinds is checked once, against the header table of the
        // first kind in billKinds that uses it. Line tables absent from the database are skipped.
        QSet<QString> seen;
        BookRuleTally& t = tally(BookRule::OrphanLines);
        for (const BillKind* k : BooksCheck::billKinds()) {
            if (seen.contains(k->id.lineTable) || !m_db.tableExists(k->id.lineTable))
                continue;
            seen.insert(k->id.lineTable);
            const QString lines = quoteIdentifier(k->id.lineTable);
            t.rowsChecked +=
                m_db.scalar(QStringLiteral("select count(*) from ") + lines).value_or(0).toLongLong();
            // Lines whose 单号 has no header row are grouped per number, giving one finding per
            // number with its line count.
            const Rows rows = m_db.query(
                QStringLiteral("select l.单号,count(*) from ") + lines +
                QStringLiteral(" l where not exists (select 1 from ") + quoteIdentifier(k->id.headerTable) +
                QStringLiteral(" h where h.单号=l.单号) group by l.单号 order by l.单号"));
            for (const Row& r : rows) {
                BookFinding f;
                f.rule = BookRule::OrphanLines;
                f.subjectKind = QStringLiteral("单据");
                f.subject = k->id.lineTable + QLatin1Char(' ') + r.value(0).toString();
                f.stored = QStringLiteral("%1 行明细").arg(whole(r.value(1)));
                f.expected = QStringLiteral("0 行明细");
                f.note = QStringLiteral("明细没有对应的单据主表记录(") + k->id.headerTable + QLatin1Char(')');
                f.documents << BookDocument{k->id.lineTable, r.value(0).toString()};
                found(std::move(f));
            }
        }
    }

    void counterSales()
    {
        // The counter's sales are the audited headers numbered with the POS kind's prefix, matched
        // through LikeLiteral with '!' as the escape.
        const BillKind& k = posSaleKind();
        const QString header = quoteIdentifier(k.id.headerTable);
        const SettlementConfig& c = ReceivablesConfig();
        const QString pattern = LikeLiteral(k.id.prefix) + QLatin1Char('%');
        tally(BookRule::CounterSale).rowsChecked =
            m_db.scalar(QStringLiteral("select count(*) from ") + header +
                            QStringLiteral(" where 审核标志=1 and 单号 like ? escape '!'"),
                        {pattern})
                .value_or(0)
                .toLongLong();
        // For each sale, settled counts its debt rows that are paid off (付清状态 bound as 已付清) with
        // owed 0, audited counts its audited receipts, and receipts counts all its receipts. A
        // sale is flagged when a positive total lacks exactly one settled debt, or when it has
        // other than exactly one audited receipt or other than exactly one receipt. The
        // placeholders are 付清状态 first, then the pattern.
        const QString sql =
            QStringLiteral("select n,total,settled,audited,receipts from (select h.单号 as n,") +
            moneyUnits(QStringLiteral("h.金额合计")) + QStringLiteral(" as total,(select count(*) from ") +
            quoteIdentifier(c.debtTable) +
            QStringLiteral(" d where d.处理单据=h.单号 and d.付清状态=? and ") +
            moneyUnits(QStringLiteral("d.") + quoteIdentifier(c.owed)) +
            QStringLiteral("=0) as settled,(select count(*) from ") + quoteIdentifier(c.payTable) +
            QStringLiteral(" r where r.") + quoteIdentifier(c.payDocument) +
            QStringLiteral("=h.单号 and r.审核标志=1) as audited,(select count(*) from ") +
            quoteIdentifier(c.payTable) + QStringLiteral(" r where r.") + quoteIdentifier(c.payDocument) +
            QStringLiteral("=h.单号) as receipts from ") + header +
            QStringLiteral(
                " h where h.审核标志=1 and h.单号 like ? escape '!') s where (total>0 and settled<>1) or "
                "audited<>1 or receipts<>1 order by n");
        for (const Row& r : m_db.query(sql, {QStringLiteral("已付清"), pattern})) {
            const bool owesDebt = whole(r.value(1)) > 0;
            BookFinding f;
            f.rule = BookRule::CounterSale;
            f.subjectKind = QStringLiteral("单据");
            f.subject = k.id.caption + QLatin1Char(' ') + r.value(0).toString();
            f.stored = QStringLiteral("已付清应收 %1, 已审核收款 %2, 收款 %3")
                           .arg(whole(r.value(2)))
                           .arg(whole(r.value(3)))
                           .arg(whole(r.value(4)));
            // A total of zero or less expects no settled debt row.
            f.expected = QStringLiteral("已付清应收 %1, 已审核收款 1, 收款 1").arg(owesDebt ? 1 : 0);
            f.note = QStringLiteral("已收银的前台销售缺少已付清的应收款或唯一的已审核收款单");
            f.documents << BookDocument{k.id.key, r.value(0).toString()};
            found(std::move(f));
        }
    }

    // Taken by reference; the options must outlive the Runner, which Run's temporary Runner
    // satisfies.
    Database& m_db;
    const BooksCheckOptions& m_o;
    BooksCheckResult m_result;
    // Read once at the start; warehouseJournal, stockTotals and warehouseUnion all work from this
    // list.
    QStringList m_warehouses;
    // Set by readJournalStart before any bill is checked.
    QString m_journalStart;
};

// Writes the text to the operation log under the session's computer, operator and job number,
// marked 重要.
void writeLog(Session& s, const QString& text)
{
    WriteOperationLog(s.db, s.login.ComputerName, s.login.OperatorName, s.login.JobNo, QStringLiteral("重要"),
                      text);
}

} // namespace

const QList<BookRule>& AllBookRules()
{
    // The rules in the same order in which steps checks them.
    static const QList<BookRule> rules{
        BookRule::WarehouseJournal, BookRule::StockTotals,  BookRule::PackText,       BookRule::BillJournal,
        BookRule::BillDebt,         BookRule::PartyBalance, BookRule::AccountBalance, BookRule::LedgerBalance,
        BookRule::DuplicateNumber,  BookRule::OrphanLines,  BookRule::CounterSale};
    return rules;
}

QString BookRuleTitle(BookRule rule)
{
    switch (rule) {
    case BookRule::WarehouseJournal:
        return QStringLiteral("仓库库存=库存流水");
    case BookRule::StockTotals:
        return QStringLiteral("库存=各仓库合计");
    case BookRule::PackText:
        return QStringLiteral("组合库存");
    case BookRule::BillJournal:
        return QStringLiteral("单据=库存流水");
    case BookRule::BillDebt:
        return QStringLiteral("单据=应收应付");
    case BookRule::PartyBalance:
        return QStringLiteral("往来余额");
    case BookRule::AccountBalance:
        return QStringLiteral("帐户期未额");
    case BookRule::LedgerBalance:
        return QStringLiteral("现金明细余额");
    case BookRule::DuplicateNumber:
        return QStringLiteral("单号重复");
    case BookRule::OrphanLines:
        return QStringLiteral("无主明细");
    case BookRule::CounterSale:
        return QStringLiteral("前台收银");
    }
    return {};
}

// The full count from the tally, which can exceed the findings kept under findingLimit; 0 for a
// rule that never ran.
int BooksCheckResult::findingsOf(BookRule rule) const
{
    const BookRuleTally* t = tallyOf(rule);
    return t ? t->findings : 0;
}

const BookRuleTally* BooksCheckResult::tallyOf(BookRule rule) const
{
    for (const BookRuleTally& t : tallies)
        if (t.rule == rule)
            return &t;
    return nullptr;
}

// Produces one tab-separated line per kept finding, then one line per tally with its rows checked
// and findings, noting the listed count when the limit shortened the list, then a closing verdict.
QStringList BooksCheckResult::textLines() const
{
    QStringList lines;
    for (const BookFinding& f : findings) {
        QStringList docs;
        for (const BookDocument& d : f.documents)
            docs << d.kind + QLatin1Char(':') + d.number;
        lines << QStringLiteral("不符\t%1\t%2 %3\t记录: %4\t应为: %5\t%6\t%7")
                     .arg(BookRuleTitle(f.rule), f.subjectKind, f.subject, f.stored, f.expected, f.note,
                          docs.join(QLatin1Char(' ')));
    }
    for (const BookRuleTally& t : tallies) {
        const int listed = int(std::count_if(findings.cbegin(), findings.cend(),
                                             [&](const BookFinding& f) { return f.rule == t.rule; }));
        lines << QStringLiteral("规则\t%1\t检查 %2 行\t不符 %3 处%4")
                     .arg(BookRuleTitle(t.rule))
                     .arg(t.rowsChecked)
                     .arg(t.findings)
                     .arg(t.findings > listed ? QStringLiteral("(列出 %1 处)").arg(listed) : QString());
    }
    // The verdict counts only the kept findings. A cancel takes precedence, because some rules did
    // not run.
    if (cancelled)
        lines << QStringLiteral("校验已取消,结果不完整");
    else if (findings.isEmpty())
        lines << QStringLiteral("数据校验通过: 所有规则都相符");
    else
        lines << QStringLiteral("数据校验发现 %1 处不符").arg(findings.size());
    return lines;
}

const QList<const BillKind*>& BooksCheck::billKinds()
{
    // Twelve kinds. Their order sets the order of the per-kind steps and decides which header
    // table orphanLines pairs with a shared line table.
    static const QList<const BillKind*> kinds{
        &otherReceiptKind(),   &otherIssueKind(),    &stockTakeKind(),     &stockTransferKind(),
        &salesOutboundKind(),  &salesReturnKind(),   &posSaleKind(),       &goodsReceiptKind(),
        &purchaseReturnKind(), &customerOrderKind(), &purchaseOrderKind(), &lendingKind()};
    return kinds;
}

BooksCheckResult BooksCheck::Run(const BooksCheckOptions& options)
{
    // A fresh Runner per call, so no result carries over between runs.
    return Runner(m_db, options).run();
}

int BooksCheck::RepairStockTotals(Session& s)
{
    // Returns -1 when the user declines or the repair fails; otherwise the number of 库存 rows
    // updated.
    if (!s.prompter.ask(QStringLiteral("将按各仓库的库存重新计算库存表每种商品的数量、金额和组合库存,"
                                       "单据不会改动。\n确定要修复吗?"),
                        QStringLiteral("数据校验")))
        return -1;
    try {
        TransactionGuard tx(s.db);
        Database& db = s.db;
        const QStringList warehouses = warehouseTables(db);
        // Postings move a warehouse row before 库存: the warehouses are held first, so that
        // every posting under way has finished and none starts until the commit.
        for (const QString& w : warehouses)
            if (const QString lock = db.dialect().lockTable(quoteIdentifier(w), false); !lock.isEmpty())
                db.exec(lock);
        // 库存 is locked after the warehouses, in the order that postings take them. An empty lock
        // statement means the dialect has nothing to run, and the step is skipped.
        if (const QString lock = db.dialect().lockTable(QStringLiteral("库存"), true); !lock.isEmpty())
            db.exec(lock);
        QStringList parts;
        for (const QString& w : warehouses)
            parts << QStringLiteral("select 编码,") + quantityUnits(QStringLiteral("数量")) +
                         QStringLiteral(" as q,") + moneyUnits(QStringLiteral("金额")) +
                         QStringLiteral(" as a from ") + quoteIdentifier(w);
        // Every 库存 row is compared with the summed warehouses for its code, with a missing code
        // counting as 0. With no warehouse tables, a single row of zeros keeps the subquery valid,
        // so every nonzero 库存 row is set to 0. Goods held in a warehouse but absent from 库存 get no
        // row, since the query starts from 库存.
        QString sql =
            QStringLiteral(
                "select k.编码,coalesce(t.q,0),coalesce(t.a,0),g.柜组,g.换算数 from 库存 k left join 商品 g "
                "on g.编码=k.编码 left join (select 编码,sum(q) as q,sum(a) as a from (") +
            (parts.isEmpty() ? QStringLiteral("select '' as 编码,0 as q,0 as a")
                             : parts.join(QStringLiteral(" union all "))) +
            QStringLiteral(") u group by 编码) t on t.编码=k.编码 where ") +
            quantityUnits(QStringLiteral("k.数量")) + QStringLiteral("<>coalesce(t.q,0) or ") +
            moneyUnits(QStringLiteral("k.金额")) + QStringLiteral("<>coalesce(t.a,0)");
        const Rows rows = db.query(sql);
        Statement update(db, QStringLiteral("update 库存 set 数量=?,金额=?,组合库存=? where 编码=?"));
        int changed = 0;
        for (const Row& r : rows) {
            // Figures come back in units and are written as Decimal. The pack text is rebuilt from
            // the new quantity, taking 柜组 and 换算数 from the left join to 商品.
            const Decimal q = fromQuantityUnits(r.value(1));
            const Decimal a = fromMoneyUnits(r.value(2));
            // changed adds up the row count that each update reports.
            changed +=
                update.exec({q.toVariant(), a.toVariant(),
                             StockPackText(q, r.value(3).toString(), r.value(4).toString()), r.value(0)});
        }
        // The log entry is written inside the transaction, so it commits together with the change.
        writeLog(s, QStringLiteral("数据校验:按各仓库重算库存,修正 %1 种商品").arg(changed));
        tx.commit();
        s.prompter.message(QStringLiteral("库存已按各仓库重新计算,修正了 %1 种商品。").arg(changed),
                           QStringLiteral("数据校验"));
        return changed;
    } catch (...) {
        ShowFailure(s.prompter);
        return -1;
    }
}

int BooksCheck::RepairPackTexts(Session& s)
{
    if (!s.prompter.ask(QStringLiteral("将按库存数量重新写出库存表的组合库存,单据不会改动。\n确定要修复吗?"),
                        QStringLiteral("数据校验")))
        return -1;
    try {
        TransactionGuard tx(s.db);
        Database& db = s.db;
        if (const QString lock = db.dialect().lockTable(QStringLiteral("库存"), true); !lock.isEmpty())
            db.exec(lock);
        Statement update(db, QStringLiteral("update 库存 set 组合库存=? where 编码=?"));
        int changed = 0;
        for (const Row& r : db.query(
                 QStringLiteral("select k.编码,k.数量,k.组合库存,g.柜组,g.换算数 from 库存 k join 商品 g "
                                "on g.编码=k.编码"))) {
            const QString text =
                StockPackText(Decimal::fromVariant(r.value(1)), r.value(3).toString(), r.value(4).toString());
            // Uses the same trimmed comparison as packTexts, so the rows that check reports are
            // the ones rewritten here.
            if (text != r.value(2).toString().trimmed())
                changed += update.exec({text, r.value(0)});
        }
        writeLog(s, QStringLiteral("数据校验:重写组合库存,修正 %1 种商品").arg(changed));
        tx.commit();
        s.prompter.message(QStringLiteral("组合库存已重新写出,修正了 %1 种商品。").arg(changed),
                           QStringLiteral("数据校验"));
        return changed;
    } catch (...) {
        ShowFailure(s.prompter);
        return -1;
    }
}

int BooksCheck::RepairAccountBalance(Session& s, const QString& account)
{
    if (!s.prompter.ask(
            QStringLiteral(
                "将按期初额和已审核的现金明细重新计算帐户 [%1] 的期未额,单据不会改动。\n确定要修复吗?")
                .arg(account),
            QStringLiteral("数据校验")))
        return -1;
    try {
        TransactionGuard tx(s.db);
        Database& db = s.db;
        // Postings move 期未额 under the money lock.
        LockMoney(db);
        // The sum runs in units, as in the check, so repair and check arrive at the same figure.
        // With no audited rows the sum is NULL, which counts as 0.
        const auto sum = db.scalar(QStringLiteral("select sum(") + moneyUnits(QStringLiteral("借方发生")) +
                                       QLatin1Char('-') + moneyUnits(QStringLiteral("贷方发生")) +
                                       QStringLiteral(") from 现金明细表 where 审核状态=1 and 备注=?"),
                                   {account});
        const auto opening =
            db.scalar(QStringLiteral("select 期初额 from 银行帐户表 where 账户名称=?"), {account});
        // A missing account throws ActionRefusal; the catch below shows it through ShowFailure and
        // returns -1.
        if (!opening)
            throw ActionRefusal(QStringLiteral("帐户 [%1] 已经不存在!").arg(account));
        // 期初额 is rounded to four places to match the money scale of the check. Example: 期初额 1000
        // with debits of 300 and credits of 120 gives 1180.
        const Decimal balance =
            Decimal::fromVariant(*opening).round(4) + fromMoneyUnits(sum.value_or(QVariant()));
        // changed is the number of account rows the update touched.
        const int changed = db.exec(QStringLiteral("update 银行帐户表 set 期未额=? where 账户名称=?"),
                                    {balance.toVariant(), account});
        writeLog(
            s, QStringLiteral("数据校验:重算帐户期未额,帐户 %1,期未额 %2").arg(account, moneyText(balance)));
        tx.commit();
        s.prompter.message(
            QStringLiteral("帐户 [%1] 的期未额已重新计算为 %2。").arg(account, moneyText(balance)),
            QStringLiteral("数据校验"));
        return changed;
    } catch (...) {
        ShowFailure(s.prompter);
        return -1;
    }
}

} // namespace mzt
