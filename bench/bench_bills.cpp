// Figures of a bill's audit and un-audit at a distributor's size: 100,000 goods, 20 warehouses
// and an other receipt of 200 lines. The engine (BillEngine::AuditBill / UnauditBill) is set
// against the floor, the statements of the posting rule as plain prepared SQL in one transaction,
// and against those statements each committed on its own. The sales bill: save (lines and the
// customer's price history) and audit (stock out and the receivable) of 200 lines against the
// floor of the same statements in one transaction; opening the sales window over 5,000
// unaudited bills; the query window's 30-day range over 100,000 bills. Runs on SQLite, then on
// PostgreSQL when MZT_TEST_PG is set. Arguments: [goods] [lines] [rounds] [figures …].
#include "benchkit.h"
#include "testdb.h"

#include "billengine.h"
#include "decimal.h"
#include "otherbills.h"
#include "salesbills.h"
#include "stocktables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace mzt;
using mzt::bench::median;
using mzt::bench::report;

namespace {

// Gives a two-digit, zero-padded warehouse name, so warehouseName(3) is "仓库03". build registers 1
// to `warehouses`, and fillLines and buildSales only pick names in that range.
QString warehouseName(int w)
{
    return QStringLiteral("仓库%1").arg(w, 2, 10, QLatin1Char('0'));
}

// Puts six padded digits after a fixed prefix, so goodsCode(42) is "B0101000042". build,
// buildSales and fillLines all derive codes this way, so their codes name the same goods rows.
QString goodsCode(int i)
{
    return QStringLiteral("B0101%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Loads the goods list and its stock rows in one transaction, so the load does not commit once per
// row. Its time is reported but belongs to none of the figures.
void build(Database& db, int goods, int warehouses)
{
    QElapsedTimer t;
    t.start();
    TransactionGuard tx(db);
    // Each goods row has 大包装 '件' and 小包装 288 at 进价 1.5. The sales floor's factor of 288 for a 件
    // and its cost of 1.5 per base unit rest on these values.
    Statement goodsRow(
        db, QStringLiteral("insert into 商品 (编码, 条码, 品名, 单位, 大包装, 小包装, 进价, 批价, 售价, "
                           "淘汰否, 柜组, 换算数, 备注) values (?, ?, ?, '包*24', '件', 288, ?, 2, "
                           "2.5, '否', '1件*12袋*24包', '件袋包', ?)"));
    // 库存 and 库存2 start every goods item at quantity 1000 and amount 1500, so each posting's
    // updates find an existing row by code.
    Statement total(db, QStringLiteral("insert into 库存 (货位,编码,数量,金额,日期,标记,组合库存) "
                                       "values ('库存',?,1000,1500,'2026-01-01',0,'0')"));
    Statement copy(db, QStringLiteral("insert into 库存2 (货位,编码,数量,金额,日期,标记,组合库存) "
                                      "values ('库存2',?,1000,1500,'2026-01-01',0,'0')"));
    for (int i = 0; i < goods; ++i) {
        const QString code = goodsCode(i);
        // "69" followed by eleven padded digits makes a 13-character barcode, which is stored in
        // both 条码 and 备注.
        const QString barcode = QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0'));
        goodsRow.exec(
            {code, barcode, QStringLiteral("商品%1号 可乐").arg(i), QStringLiteral("1.5"), barcode});
        total.exec({code});
        copy.exec({code});
    }
    for (int w = 1; w <= warehouses; ++w) {
        db.exec(QStringLiteral("insert into 货位 (货位编码, 货位名称) values (?, ?)"),
                {QString::number(w), warehouseName(w)});
        StockTables::CreateWarehouseTable(db, warehouseName(w));
    }
    tx.commit();
    // On PostgreSQL, `analyze` refreshes the planner statistics after the bulk load, so the timed
    // statements are planned for the full tables.
    if (!db.dialect().isSqlite())
        db.exec(QStringLiteral("analyze"));
    report(QStringLiteral("build %1 goods with %2 stock rows each").arg(goods).arg(warehouses + 2),
           t.nsecsElapsed());
}

// One stored line as the floor posts it.
struct FloorLine
{
    QString warehouse;
    QString code;
    // Quantity and amount are as stored on the line. floorPostLines negates both for an un-audit.
    Decimal quantity;
    Decimal amount;
};

// Statements prepared once per key within one posting.
class StatementCache
{
public:
    // Keeps a reference to the database, which must outlive the cache and every statement it hands
    // out.
    explicit StatementCache(Database& db) : m_db(db) {}
    // Returns the statement prepared for `key`, preparing it from `sql` on first use. Later calls
    // with the same key return the cached statement and ignore `sql`, so each key must stand for
    // one text only. A cache lives for a single floorPostLines call, so every posting pays for its
    // own preparations.
    std::shared_ptr<Statement> operator()(const QString& key, const QString& sql)
    {
        auto it = m_statements.find(key);
        if (it == m_statements.end())
            it = m_statements.insert(key, std::make_shared<Statement>(m_db, sql));
        return *it;
    }

private:
    Database& m_db;
    // shared_ptr lets the hash store and hand out Statements without copying the prepared
    // statements themselves.
    QHash<QString, std::shared_ptr<Statement>> m_statements;
};

// The statements of the posting rule for an audit (sign +1) or un-audit (-1) as plain
// prepared SQL: per line the goods with the warehouse row, the warehouse row's update, the
// goods with the 库存 row, the updates of 库存 and 库存2. With bare set, only the three
// updates per line (no reads): a floor below any real posting. Every line but a bare one also
// writes its stock journal row. floorPost turns the other
// receipt's flag first.
void floorPostLines(Database& db, const std::vector<FloorLine>& lines, int sign, bool bare = false)
{
    StatementCache statement(db);
    // Updates are keyed by table name. The update of each warehouse, of 库存 and of 库存2 is prepared
    // once, however many lines reach it.
    auto update = [&](const QString& table) {
        return statement(QStringLiteral("u:") + table,
                         QStringLiteral("update ") + quoteIdentifier(table) +
                             QStringLiteral(" set 数量=数量+?,金额=金额+?,组合库存=? where 编码=?"));
    };
    for (const FloorLine& l : lines) {
        // The signed values bind in the update's placeholder order: quantity, amount, 组合库存 as "0",
        // then the code for the where clause.
        const QVariantList values{(sign > 0 ? l.quantity : -l.quantity).toVariant(),
                                  (sign > 0 ? l.amount : -l.amount).toVariant(), QStringLiteral("0"), l.code};
        if (!bare) {
            const QString w = quoteIdentifier(l.warehouse);
            // The read joins 商品 with the line's own warehouse table on the code. Its rows are
            // fetched and dropped: only its cost is measured.
            statement(QStringLiteral("r:") + l.warehouse,
                      QStringLiteral("select 进价,小包装,") + w +
                          QStringLiteral(".数量,柜组,换算数,单位,大包装,小包装 from 商品,") + w +
                          QStringLiteral(" where ") + w + QStringLiteral(".编码=商品.编码 and ") + w +
                          QStringLiteral(".编码=?"))
                ->query({l.code});
        }
        // The warehouse update follows its read and comes before 库存's read and updates, in the
        // order the posting rule's statements are listed.
        update(l.warehouse)->exec(values);
        if (!bare)
            statement(QStringLiteral("r:库存"),
                      QStringLiteral(
                          "select 进价,小包装,库存.数量,柜组,换算数 from 商品,库存 where 库存.编码=商品.编码 "
                          "and 库存.编码=?"))
                ->query({l.code});
        update(QStringLiteral("库存"))->exec(values);
        update(QStringLiteral("库存2"))->exec(values);
        // Every posting writes its stock journal row.
        if (!bare)
            statement(QStringLiteral("j"),
                      QStringLiteral("insert into 库存流水(编码,仓库,单据类型,单号,序号,数量,金额,时间,操作员) "
                                     "values(?,?,'OJ','',0,?,?,'2024-01-01 00:00:00','')"))
                ->exec({l.code, l.warehouse, values.at(0), values.at(1)});
    }
}

void floorPost(Database& db, const QString& number, const std::vector<FloorLine>& lines, int sign,
               bool bare = false)
{
    // The flag only turns from the opposite state: an audit sets 1 where it is 0, an un-audit sets
    // 0 where it is 1. The count of changed rows is not checked, so the lines are posted either
    // way.
    db.exec(QStringLiteral("update 其它入库主 set 审核标志=? where 单号=? and 审核标志=?"),
            {sign > 0 ? 1 : 0, number, sign > 0 ? 0 : 1});
    floorPostLines(db, lines, sign, bare);
}

// customerCode(7) is "K00007". customerName uses the same five padded digits, so a code and a name
// of one index belong together.
QString customerCode(int i)
{
    return QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0'));
}

QString customerName(int i)
{
    return QStringLiteral("客户%1商店").arg(i, 5, 10, QLatin1Char('0'));
}

// Customers, a price history of the first one for every tenth goods item, salespersons and
// accounts; `bills` sales bills of two lines each, `perDay` a day from 2023-01-01 on, the last
// `unaudited` of them not yet audited.
void buildSales(Database& db, int goods, int bills, int perDay, int unaudited)
{
    QElapsedTimer t;
    t.start();
    TransactionGuard tx(db);
    Statement customer(
        db, QStringLiteral("insert into 客户(编码,公司名,性质,结账方式) values(?,?,'批价','现金')"));
    // 1000 customers are inserted, but the bills only use customers 0 to 996, because they cycle
    // with b % 997.
    for (int i = 0; i < 1000; ++i)
        customer.exec({customerCode(i), customerName(i)});
    Statement price(db, QStringLiteral("insert into 客户售价(商品编码,客户编码,最近售价) values(?,?,2.2)"));
    // Every tenth goods item gets a price-history row for customer 0 only, at 2.2. With 100,000
    // goods that is 10,000 rows. The sales floor's upsert then meets both existing and new pairs.
    for (int i = 0; i < goods; i += 10)
        price.exec({goodsCode(i), customerCode(0)});
    for (int i = 0; i < 20; ++i)
        db.exec(QStringLiteral("insert into 业务员(业务员姓名,电话) values(?,'0571-1')"),
                {QStringLiteral("业务员%1").arg(i)});
    for (const char* account : {"现金", "农行", "工行"})
        db.exec(QStringLiteral("insert into 银行账户(科目名称) values(?)"), {QString::fromUtf8(account)});
    Statement header(db,
                     QStringLiteral("insert into 销售主(单号,发票号,货位,客户编码,客户名称,数量合计,金额合计,"
                                    "审核标志,日期,时间,操作员,业务员,帐户,本次收款,摘要,备注,预发生款,"
                                    "发票号码,结算标志) values(?,'','',?,?,'0',?,?,?,?,'系统管理员',"
                                    "'业务员1','现金',0,'','',0,'','未付清')"));
    Statement line(db,
                   QStringLiteral("insert into 销售子(序号,单号,编码,品名,单位,售价,数量,金额,大单位,件数量,"
                                  "进率,件售价,原售价,出货仓库,备注,成本价,客户编码,有效期) values(?,?,?,"
                                  "?,'包',0,24,60,'袋',1,1,60,0,?,'',1.5,?,'')"));
    const QDate first(2023, 1, 1);
    for (int b = 0; b < bills; ++b) {
        const QString number = QStringLiteral("X%1").arg(b, 10, 10, QLatin1Char('0'));
        // The bills cycle through 997 customers: bill 1000 goes to customer 3.
        const int c = b % 997;
        // `perDay` bills share a day. With 100 per day, bill 99999 falls 999 days after
        // 2023-01-01, the day on which the query window's range ends.
        const QDate day = first.addDays(b / perDay);
        // The last `unaudited` bills get flag 0. With 100,000 bills and 5,000 unaudited, these are
        // bills 95000 to 99999. Times start at 08:00 in 30-second steps within a day, so the
        // hundredth bill of a day is at 08:49:30.
        header.exec({number, customerCode(c), customerName(c), QStringLiteral("120"),
                     b >= bills - unaudited ? 0 : 1, day.toString(QStringLiteral("yyyy-MM-dd")),
                     QTime(8, 0).addSecs(b % perDay * 30).toString(QStringLiteral("HH:mm:ss"))});
        for (int l = 1; l <= 2; ++l) {
            // A line's goods is (b*7 + l) % goods, so bill 2 gets goods 15 and 16. Line l ships
            // from warehouseName(l), that is 仓库01 or 仓库02.
            const int g = (b * 7 + l) % goods;
            line.exec({QString::number(l), number, goodsCode(g), QStringLiteral("商品%1号 可乐").arg(g),
                       warehouseName(l), customerCode(c)});
        }
    }
    tx.commit();
    if (!db.dialect().isSqlite())
        db.exec(QStringLiteral("analyze"));
    report(QStringLiteral("build 1,000 customers and %1 sales bills of 2 lines").arg(bills),
           t.nsecsElapsed());
}

// Lines on the engine: goods spread over the list, units 包 and 件 in turn, warehouses in
// turn, the price of a 件 and of a 包.
void fillLines(BillEngine& engine, int lines, int goods, int warehouses, const QString& casePrice,
               const QString& packPrice)
{
    BillLineModel& m = engine.lines();
    const LineLayout& layout = engine.kind().lines.editor.layout;
    for (int row = 0; row < lines; ++row) {
        // Each row after the first is added with NextLine on the row before it, then its cells are
        // set.
        if (row > 0)
            m.NextLine(row - 1);
        // Stepping by 499 spreads the codes over the list. With 100,000 goods, rows 0 to 199 get
        // 0, 499, and so on up to 99301, all distinct.
        m.setCell(row, layout.columnOf(LineRole::Code), goodsCode(row * 499 % goods));
        // Odd rows are in 件 and get casePrice; even rows are in 包 and get packPrice. The sales
        // figure passes 720 and 2.5, since one 件 of 288 包 at 2.5 costs 720.
        m.setCell(row, layout.columnOf(LineRole::Unit),
                  row % 2 ? QStringLiteral("件") : QStringLiteral("包"));
        // Quantities cycle from 1 to 7. Warehouses cycle from 仓库01 to the last one built, and each
        // row gets a discount of 1.
        m.setCell(row, layout.columnOf(LineRole::Quantity), QString::number(row % 7 + 1));
        m.setCell(row, layout.columnOf(LineRole::Warehouse), warehouseName(row % warehouses + 1));
        m.setCell(row, layout.columnOf(LineRole::Discount), QStringLiteral("1"));
        m.setCell(row, layout.columnOf(LineRole::Price), row % 2 ? casePrice : packPrice);
    }
}

// A sales line as the floor saves it, read back from the 销售子 rows the engine stored.
struct SalesFloorLine
{
    QString code;
    QString unit;
    Decimal quantity; // in the line's unit
    Decimal price;    // per line unit
    QString warehouse;
};

// The statements of a sales bill's save as plain prepared SQL: header, per line the goods'
// units and the line, the price history's upsert.
void floorSaveSale(Database& db, const QString& number, const QString& customer, const QString& name,
                   const std::vector<SalesFloorLine>& lines)
{
    db.exec(QStringLiteral(
                "insert into 销售主(单号,发票号,货位,客户编码,客户名称,数量合计,金额合计,审核标志,日期,"
                "时间,操作员,业务员,帐户,本次收款,摘要,备注,预发生款,发票号码,结算标志) values(?,'','',"
                "?,?,'0',?,0,'2026-03-02','09:00:00','系统管理员','','现金',0,'','',0,'','未付清')"),
            {number, customer, name, QStringLiteral("1000")});
    Statement goods(db, QStringLiteral("select 单位,大包装,小包装,进价 from 商品 where 编码=?"));
    Statement line(
        db, QStringLiteral("insert into 销售子(序号,单号,编码,品名,单位,售价,数量,金额,大单位,件数量,"
                           "进率,件售价,原售价,出货仓库,备注,成本价,客户编码,有效期) values(?,?,?,?,?,0,"
                           "?,?,?,?,1,?,0,?,'',?,?,'')"));
    Statement history(
        db, QStringLiteral("insert into 客户售价(商品编码,客户编码,最近售价) values(?,?,?) on "
                           "conflict (客户编码,商品编码) do update set 最近售价=excluded.最近售价"));
    int sequence = 0;
    for (const SalesFloorLine& l : lines) {
        const Rows g = goods.query({l.code});
        // A 件 counts 288 base units and any other unit counts one, matching build's 小包装.
        const Decimal factor = l.unit == QStringLiteral("件") ? Decimal(288) : Decimal(1);
        const Decimal amount = l.quantity * l.price;
        // The values bind in placeholder order: the base quantity goes to 数量, the line amount to
        // 金额, and the goods' 进价 to 成本价 (null when the code has no goods row). For 3 件 at 720, 数量
        // is 864 and 金额 is 2160.
        line.exec({QString::number(++sequence), number, l.code, QStringLiteral("可乐"), l.unit,
                   (l.quantity * factor).toVariant(), amount.toVariant(), l.unit, l.quantity.toVariant(),
                   l.price.toVariant(), l.warehouse, g.isEmpty() ? QVariant() : g.first().value(3),
                   customer});
        // The history keeps the price per base unit, so 720 per 件 becomes 2.5. A pair already
        // present has its 最近售价 replaced; a new pair is inserted.
        history.exec({l.code, customer, (l.price / factor).toVariant()});
    }
}

// The statements of a sales bill's audit: the flag, per line the goods with the warehouse row
// and its update, the goods with the 库存 row and the updates of 库存 and 库存2, then the
// receivable.
void floorAuditSale(Database& db, const QString& number, const QString& name,
                    const std::vector<FloorLine>& lines)
{
    // Sets the audit date together with the flag, and only on a bill still unaudited.
    db.exec(QStringLiteral("update 销售主 set 审核标志=1,日期=? where 单号=? and 审核标志=0"),
            {QStringLiteral("2026-03-05"), number});
    // A sale takes stock out, so the lines post with sign -1 and their quantities and amounts are
    // subtracted.
    floorPostLines(db, lines, -1);
    // The look-up for an existing receivable runs for its cost only; its answer is not used.
    db.exists(QStringLiteral("select 1 from 销售应收款表 where 处理单据=?"), {number});
    // The receivable is a fixed 1000, fully owed, with its code built as "YS" plus the bill
    // number.
    db.exec(
        QStringLiteral(
            "insert into 销售应收款表(订单号,处理单据,客户名称,应收款编码,发生日期,收款日期,应收款,去零头,"
            "已收款,欠款,录入日期,付清状态,发票号) values('',?,?,?,?,?,1000,0,0,1000,?,'未付清','')"),
        {number, name, QString(QStringLiteral("YS") + number), QStringLiteral("2026-03-05"),
         QStringLiteral("2026-03-05"), QStringLiteral("2026-03-05")});
}

class BillsBench final : public QObject
{
    Q_OBJECT
public:
    BillsBench(int goods, int lines, int rounds) : m_goods(goods), m_lines(lines), m_rounds(rounds) {}

private slots:
    void auditAndUnaudit()
    {
        std::printf("%s\n", qPrintable(test::backendName()));
        test::TestSession s;
        Database& db = s.db();
        const int warehouses = 20;
        build(db, m_goods, warehouses);

        // Builds one other receipt through the engine. Its save is timed once, outside the rounds.
        BillEngine engine(s.session(), otherReceiptKind());
        engine.open();
        engine.NewBill(QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0)));
        fillLines(engine, m_lines, m_goods, warehouses, QStringLiteral("12.5"), QStringLiteral("12.5"));
        QElapsedTimer t;
        t.start();
        if (!engine.SaveBill()) {
            std::printf("the bill was not saved: %s\n", qPrintable(s.prompter().last()));
            return;
        }
        report(QStringLiteral("SaveBill, %1 lines").arg(m_lines), t.nsecsElapsed());
        const QString number = engine.number();

        std::vector<FloorLine> lines;
        // The floor posts the saved lines as stored, in 序号 order, so both sides touch the same
        // rows in the same order.
        for (const Row& r : db.query(
                 QStringLiteral("select 入库仓库,编码,数量,金额 from 其它入库子 where 单号=? order by 序号"),
                 {number}))
            lines.push_back({r.value(0).toString(), r.value(1).toString(), Decimal::fromVariant(r.value(2)),
                             Decimal::fromVariant(r.value(3))});

        std::vector<qint64> engineAudit, engineUnaudit, floorAudit, floorUnaudit, bareAudit, autoAudit,
            autoUnaudit, ledger;
        for (int round = 0; round < m_rounds; ++round) {
            // The bill is reopened before each engine call, so the reopening stays outside the
            // timed audit and un-audit.
            engine.openFromQuery(number, true);
            t.restart();
            const bool audited = engine.AuditBill();
            engineAudit.push_back(t.nsecsElapsed());
            engine.openFromQuery(number, false);
            t.restart();
            const bool unaudited = engine.UnauditBill();
            engineUnaudit.push_back(t.nsecsElapsed());
            // Audit and un-audit are both timed before the check. A refusal ends the figure with
            // the prompter's last message.
            if (!audited || !unaudited) {
                std::printf("the engine refused: %s\n", qPrintable(s.prompter().last()));
                return;
            }

            // Each audit is followed by its un-audit, which returns the flag and the stock rows to
            // their start. So the floor's audit finds the flag 0 that UnauditBill left, and every
            // round starts the same way.
            t.restart();
            {
                TransactionGuard tx(db);
                floorPost(db, number, lines, +1);
                tx.commit();
            }
            floorAudit.push_back(t.nsecsElapsed());
            t.restart();
            {
                TransactionGuard tx(db);
                floorPost(db, number, lines, -1);
                tx.commit();
            }
            floorUnaudit.push_back(t.nsecsElapsed());
            t.restart();
            {
                TransactionGuard tx(db);
                floorPost(db, number, lines, +1, true);
                floorPost(db, number, lines, -1, true);
                tx.commit();
            }
            // The bare variant runs audit and un-audit together, so halving gives the time of one
            // direction.
            bareAudit.push_back(t.nsecsElapsed() / 2);

            // The stock ledger alone over the same lines, there and back, in one transaction.
            t.restart();
            {
                TransactionGuard tx(db);
                // The ledger step posts through StockPoster with the other receipt's rule. It runs
                // an audit and then an un-audit over every line, taking the stored quantity as the
                // base quantity.
                StockPoster poster(db);
                const StockRule& rule = otherReceiptKind().stock.effect->rule;
                for (const StockDirection dir : {StockDirection::Audit, StockDirection::Unaudit}) {
                    for (const FloorLine& l : lines) {
                        StockLine sl;
                        sl.warehouse = l.warehouse;
                        sl.code = l.code;
                        sl.amount = l.amount;
                        sl.baseQuantity = l.quantity;
                        poster.PostStockLine(rule, dir, sl);
                    }
                }
                tx.commit();
            }
            ledger.push_back(t.nsecsElapsed());

            t.restart();
            // There is no TransactionGuard here, so each statement commits on its own. That is the
            // cost the second ratio sets against the engine.
            floorPost(db, number, lines, +1);
            autoAudit.push_back(t.nsecsElapsed());
            t.restart();
            floorPost(db, number, lines, -1);
            autoUnaudit.push_back(t.nsecsElapsed());
        }

        // Each figure is the median of its m_rounds samples, which damps single slow rounds.
        const qint64 ea = median(engineAudit), eu = median(engineUnaudit);
        const qint64 fa = median(floorAudit), fu = median(floorUnaudit);
        const qint64 aa = median(autoAudit), au = median(autoUnaudit);
        const QString per = QStringLiteral(", %1 lines (median of %2)").arg(m_lines).arg(m_rounds);
        report(QStringLiteral("engine AuditBill") + per, ea);
        report(QStringLiteral("engine UnauditBill") + per, eu);
        report(QStringLiteral("floor: the rule's statements in one transaction, audit"), fa);
        report(QStringLiteral("floor: the rule's statements in one transaction, un-audit"), fu);
        report(QStringLiteral("below the floor: only the 3 updates per line, one way"), median(bareAudit));
        report(QStringLiteral("StockPoster alone, there and back in one transaction"), median(ledger));
        report(QStringLiteral("the rule's statements each autocommitted, audit"), aa);
        report(QStringLiteral("the rule's statements each autocommitted, un-audit"), au);
        // Two ratios are printed: the engine against the floor, with a goal of at most twice, and
        // autocommit against the engine, with a goal of at least twenty times.
        std::printf("ratio engine / floor:          audit %.2f, un-audit %.2f   (goal <= 2)\n",
                    double(ea) / fa, double(eu) / fu);
        std::printf("ratio autocommitted / engine:  audit %.1f, un-audit %.1f   (goal >= 20)\n",
                    double(aa) / ea, double(au) / eu);
        std::fflush(stdout);
    }

    void salesBill()
    {
        std::printf("%s\n", qPrintable(test::backendName()));
        test::TestSession s;
        Database& db = s.db();
        const int warehouses = 20;
        build(db, m_goods, warehouses);
        const int bills = 100000;
        const int perDay = 100;
        const int unaudited = 5000;
        buildSales(db, m_goods, bills, perDay, unaudited);
        const QString customer = customerCode(0);
        const QString name = customerName(0);

        // Save and audit of a sales bill against the floor of the same statements.
        std::vector<qint64> engineSave, engineAudit, floorSave, floorAudit, reopen;
        QElapsedTimer t;
        for (int round = 0; round < m_rounds; ++round) {
            // A fresh engine is built each round. NewBill's time is one second later per round, so
            // each round's bill gets its own time.
            BillEngine engine(s.session(), salesOutboundKind());
            engine.NewBill(QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0)).addSecs(round));
            engine.setHeaderValue(QStringLiteral("客户编码"), customer);
            engine.setHeaderValue(QStringLiteral("客户名称"), name);
            engine.setHeaderValue(QStringLiteral("帐户"), QStringLiteral("现金"));
            fillLines(engine, m_lines, m_goods, warehouses, QStringLiteral("720"), QStringLiteral("2.5"));
            t.start();
            if (!engine.SaveBill()) {
                std::printf("the sales bill was not saved: %s\n", qPrintable(s.prompter().last()));
                return;
            }
            engineSave.push_back(t.nsecsElapsed());
            const QString number = engine.number();
            // What the save does after its transaction: the unaudited list read again and the
            // saved bill shown from it.
            t.restart();
            engine.open();
            reopen.push_back(t.nsecsElapsed());
            // The reopened list must show the bill just saved; otherwise the audit below would act
            // on another bill.
            if (engine.number() != number) {
                std::printf("the saved bill is not the last unaudited one\n");
                return;
            }
            // Queues one yes for the prompter, for any question the audit asks through it.
            s.prompter().answers = {true};
            t.restart();
            if (!engine.AuditBill(QDate(2026, 3, 5))) {
                std::printf("the sales bill was not audited: %s\n", qPrintable(s.prompter().last()));
                return;
            }
            engineAudit.push_back(t.nsecsElapsed());

            std::vector<SalesFloorLine> saleLines;
            std::vector<FloorLine> postLines;
            for (const Row& r :
                 db.query(QStringLiteral("select 编码,大单位,件数量,件售价,出货仓库,数量,成本价 from 销售子 "
                                         "where 单号=? order by 序号"),
                          {number})) {
                saleLines.push_back({r.value(0).toString(), r.value(1).toString(),
                                     Decimal::fromVariant(r.value(2)), Decimal::fromVariant(r.value(3)),
                                     r.value(4).toString()});
                // The posting lines take 数量, the base quantity, and an amount of 数量 × 成本价. For
                // example, 864 × 1.5 gives 1296.
                postLines.push_back({r.value(4).toString(), r.value(0).toString(),
                                     Decimal::fromVariant(r.value(5)),
                                     Decimal::fromVariant(r.value(5)) * Decimal::fromVariant(r.value(6))});
            }
            // The floor uses its own number per round, so its header never meets the engine's bill
            // or an earlier round's.
            const QString floorNumber = QStringLiteral("F%1").arg(round);
            t.restart();
            {
                TransactionGuard tx(db);
                floorSaveSale(db, floorNumber, customer, name, saleLines);
                tx.commit();
            }
            floorSave.push_back(t.nsecsElapsed());
            t.restart();
            {
                TransactionGuard tx(db);
                floorAuditSale(db, floorNumber, name, postLines);
                tx.commit();
            }
            floorAudit.push_back(t.nsecsElapsed());
        }
        const QString per = QStringLiteral(", %1 lines (median of %2)").arg(m_lines).arg(m_rounds);
        const qint64 es = median(engineSave), ea = median(engineAudit);
        const qint64 fs = median(floorSave), fa = median(floorAudit);
        report(QStringLiteral("sales SaveBill with price history") + per, es);
        report(QStringLiteral("sales AuditBill with receivable") + per, ea);
        report(QStringLiteral("floor: the save's statements in one transaction"), fs);
        report(QStringLiteral("floor: the audit's statements in one transaction"), fa);
        std::printf("ratio engine / floor:          save %.2f, audit %.2f, both %.2f   (goal <= 2)\n",
                    double(es) / fs, double(ea) / fa, double(es + ea) / (fs + fa));
        const qint64 ro = median(reopen);
        report(QStringLiteral("of the save: the unaudited list reopened on the saved bill"), ro);
        std::printf("ratio engine / floor, the save without the reopened list: %.2f\n", double(es - ro) / fs);

        // Opening the sales window: the unaudited list with its last bill, the salespersons
        // and the accounts.
        std::vector<qint64> opening;
        int listed = 0;
        for (int round = 0; round < m_rounds; ++round) {
            t.restart();
            // Building the engine is inside the timing, since opening the window includes it.
            BillEngine engine(s.session(), salesOutboundKind());
            engine.open();
            db.query(QStringLiteral("select 业务员姓名 from 业务员 order by 业务员姓名"));
            db.query(QStringLiteral("select 科目名称 from 银行账户"));
            opening.push_back(t.nsecsElapsed());
            // Keeps the list size of the last round's engine for the report.
            listed = engine.listSize();
        }
        report(QStringLiteral("open Tfrm_sell over %1 unaudited bills (median)").arg(listed),
               median(opening));
        std::vector<qint64> listing;
        // The list query uses the navigation's own columns and order, so it times the list part of
        // opening on its own.
        const QString list = QStringLiteral("select ") +
                             salesOutboundKind().header.navigationColumns.join(QLatin1Char(',')) +
                             QStringLiteral(" from 销售主 where 审核标志=0 order by 日期,时间,单号");
        for (int round = 0; round < m_rounds; ++round) {
            t.restart();
            db.query(list);
            listing.push_back(t.nsecsElapsed());
        }
        report(QStringLiteral("of it: the unaudited list alone (median)"), median(listing));

        // The query window: the last 30 days of 100,000 bills in its default order, and the
        // lines of the first bill found.
        std::vector<qint64> querying;
        qsizetype found = 0;
        BillQuery query(s.session(), salesOutboundKind());
        BillQueryFilter filter;
        // The range ends 999 days after 2023-01-01, on the day of the last bill built, and starts
        // 30 days before.
        filter.to = QDate(2023, 1, 1).addDays(bills / perDay - 1);
        filter.from = filter.to.addDays(-30);
        for (int round = 0; round < m_rounds; ++round) {
            t.restart();
            const Rows rows = query.run(filter);
            if (!rows.isEmpty())
                query.lines(rows.first().value(0).toString());
            querying.push_back(t.nsecsElapsed());
            found = rows.size();
        }
        report(QStringLiteral("Tfrm_locate_sell 30 days of %1 bills: %2 found, with lines (median)")
                   .arg(bills)
                   .arg(found),
               median(querying));
        // "00042" is the padded number inside customerName(42), one of the 997 customers that the
        // bills use.
        filter.partnerName = QStringLiteral("00042");
        std::vector<qint64> byCustomer;
        for (int round = 0; round < m_rounds; ++round) {
            t.restart();
            found = query.run(filter).size();
            byCustomer.push_back(t.nsecsElapsed());
        }
        report(QStringLiteral("the same range and a customer name: %1 found (median)").arg(found),
               median(byCustomer));
        std::printf("goals: open < 300 ms, query < 300 ms\n");
        std::fflush(stdout);
    }

private:
    int m_goods;
    int m_lines;
    int m_rounds;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Defaults are 100,000 goods, 200 lines and 5 rounds.
    const int goods = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int lines = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 200;
    const int rounds = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 5;
    BillsBench bench(goods, lines, rounds);
    // Building 100,000 goods on a busy PostgreSQL takes minutes: no watchdog.
    qputenv("QTEST_FUNCTION_TIMEOUT", "86400000");
    // Further arguments name the figures wanted (auditAndUnaudit, salesBill); none: all.
    std::vector<char*> args{argv[0]};
    // Arguments from the fifth on follow argv[0], so the test runner sees them as the figures to
    // run.
    for (int i = 4; i < argc; ++i)
        args.push_back(argv[i]);
    return test::runOnEveryBackend(&bench, int(args.size()), args.data());
}

#include "bench_bills.moc"
