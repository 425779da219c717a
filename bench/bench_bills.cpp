// Figures of a bill's audit and un-audit at a distributor's size: 100,000 goods, 20 warehouses
// and an other receipt of 200 lines. The engine (BillEngine::AuditBill / UnauditBill) is set
// against the floor, the statements of the posting rule as plain prepared SQL in one transaction,
// and against those statements each committed on its own. Runs on SQLite, then on PostgreSQL when
// MZT_TEST_PG is set. Arguments: [goods] [lines] [rounds].
#include "testdb.h"

#include "billengine.h"
#include "decimal.h"
#include "otherbills.h"
#include "stocktables.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace mzt;

namespace {

void report(const QString& what, qint64 ns)
{
    std::printf("%-64s %10.3f ms\n", qPrintable(what), ns / 1e6);
    std::fflush(stdout);
}

QString warehouseName(int w)
{
    return QStringLiteral("仓库%1").arg(w, 2, 10, QLatin1Char('0'));
}

QString goodsCode(int i)
{
    return QStringLiteral("B0101%1").arg(i, 6, 10, QLatin1Char('0'));
}

void build(Database& db, int goods, int warehouses)
{
    QElapsedTimer t;
    t.start();
    TransactionGuard tx(db);
    Statement goodsRow(
        db, QStringLiteral("insert into 商品 (编码, 条码, 品名, 单位, 大包装, 小包装, 进价, 批价, 售价, "
                           "淘汰否, 柜组, 换算数, 备注) values (?, ?, ?, '包*24', '件', 288, ?, 2, "
                           "2.5, '否', '1件*12袋*24包', '件袋包', ?)"));
    Statement total(db, QStringLiteral("insert into 库存 (货位,编码,数量,金额,日期,标记,组合库存) "
                                       "values ('库存',?,1000,1500,'2026-01-01',0,'0')"));
    Statement copy(db, QStringLiteral("insert into 库存2 (货位,编码,数量,金额,日期,标记,组合库存) "
                                      "values ('库存2',?,1000,1500,'2026-01-01',0,'0')"));
    for (int i = 0; i < goods; ++i) {
        const QString code = goodsCode(i);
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
    Decimal quantity;
    Decimal amount;
};

// The statements of the posting rule for an audit (sign +1) or un-audit (-1) as plain
// prepared SQL: the header's flag, then per line the goods with the warehouse row, the
// warehouse row's update, the goods with the 库存 row, the updates of 库存 and 库存2. With
// bare set, only the three updates per line (no reads): a floor below any real posting.
void floorPost(Database& db, const QString& number, const std::vector<FloorLine>& lines, int sign,
               bool bare = false)
{
    db.exec(QStringLiteral("update 其它入库主 set 审核标志=? where 单号=? and 审核标志=?"),
            {sign > 0 ? 1 : 0, number, sign > 0 ? 0 : 1});
    QHash<QString, std::shared_ptr<Statement>> statements;
    auto statement = [&](const QString& key, const QString& sql) {
        auto it = statements.find(key);
        if (it == statements.end())
            it = statements.insert(key, std::make_shared<Statement>(db, sql));
        return *it;
    };
    auto update = [&](const QString& table) {
        return statement(QStringLiteral("u:") + table,
                         QStringLiteral("update ") + quoteIdentifier(table) +
                             QStringLiteral(" set 数量=数量+?,金额=金额+?,组合库存=? where 编码=?"));
    };
    for (const FloorLine& l : lines) {
        const QVariantList values{(sign > 0 ? l.quantity : -l.quantity).toVariant(),
                                  (sign > 0 ? l.amount : -l.amount).toVariant(), QStringLiteral("0"), l.code};
        if (!bare) {
            const QString w = quoteIdentifier(l.warehouse);
            statement(QStringLiteral("r:") + l.warehouse,
                      QStringLiteral("select 进价,小包装,") + w +
                          QStringLiteral(".数量,柜组,换算数,单位,大包装,小包装 from 商品,") + w +
                          QStringLiteral(" where ") + w + QStringLiteral(".编码=商品.编码 and ") + w +
                          QStringLiteral(".编码=?"))
                ->query({l.code});
        }
        update(l.warehouse)->exec(values);
        if (!bare)
            statement(QStringLiteral("r:库存"),
                      QStringLiteral(
                          "select 进价,小包装,库存.数量,柜组,换算数 from 商品,库存 where 库存.编码=商品.编码 "
                          "and 库存.编码=?"))
                ->query({l.code});
        update(QStringLiteral("库存"))->exec(values);
        update(QStringLiteral("库存2"))->exec(values);
    }
}

qint64 median(std::vector<qint64> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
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

        BillEngine engine(s.session(), otherReceiptKind());
        engine.open();
        engine.NewBill(QDateTime(QDate(2026, 3, 2), QTime(9, 0, 0)));
        BillLineModel& m = engine.lines();
        const LineLayout& layout = otherReceiptKind().layout;
        for (int row = 0; row < m_lines; ++row) {
            if (row > 0)
                m.NextLine(row - 1);
            m.setCell(row, layout.columnOf(LineRole::Code), goodsCode(row * 499 % m_goods));
            m.setCell(row, layout.columnOf(LineRole::Unit),
                      row % 2 ? QStringLiteral("件") : QStringLiteral("包"));
            m.setCell(row, layout.columnOf(LineRole::Quantity), QString::number(row % 7 + 1));
            m.setCell(row, layout.columnOf(LineRole::Warehouse), warehouseName(row % warehouses + 1));
            m.setCell(row, layout.columnOf(LineRole::Discount), QStringLiteral("1"));
            m.setCell(row, layout.columnOf(LineRole::Price), QStringLiteral("12.5"));
        }
        QElapsedTimer t;
        t.start();
        if (!engine.SaveBill()) {
            std::printf("the bill was not saved: %s\n", qPrintable(s.prompter().last()));
            return;
        }
        report(QStringLiteral("SaveBill, %1 lines").arg(m_lines), t.nsecsElapsed());
        const QString number = engine.number();

        std::vector<FloorLine> lines;
        for (const Row& r : db.query(
                 QStringLiteral("select 入库仓库,编码,数量,金额 from 其它入库子 where 单号=? order by 序号"),
                 {number}))
            lines.push_back({r.value(0).toString(), r.value(1).toString(), Decimal::fromVariant(r.value(2)),
                             Decimal::fromVariant(r.value(3))});

        std::vector<qint64> engineAudit, engineUnaudit, floorAudit, floorUnaudit, bareAudit, autoAudit,
            autoUnaudit, ledger;
        for (int round = 0; round < m_rounds; ++round) {
            engine.openFromQuery(number, true);
            t.restart();
            const bool audited = engine.AuditBill();
            engineAudit.push_back(t.nsecsElapsed());
            engine.openFromQuery(number, false);
            t.restart();
            const bool unaudited = engine.UnauditBill();
            engineUnaudit.push_back(t.nsecsElapsed());
            if (!audited || !unaudited) {
                std::printf("the engine refused: %s\n", qPrintable(s.prompter().last()));
                return;
            }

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
            bareAudit.push_back(t.nsecsElapsed() / 2);

            // The stock ledger alone over the same lines, there and back, in one transaction.
            t.restart();
            {
                TransactionGuard tx(db);
                StockPoster poster(db);
                const StockRule& rule = *otherReceiptKind().stock;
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
            floorPost(db, number, lines, +1);
            autoAudit.push_back(t.nsecsElapsed());
            t.restart();
            floorPost(db, number, lines, -1);
            autoUnaudit.push_back(t.nsecsElapsed());
        }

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
        std::printf("ratio engine / floor:          audit %.2f, un-audit %.2f   (goal <= 2)\n",
                    double(ea) / fa, double(eu) / fu);
        std::printf("ratio autocommitted / engine:  audit %.1f, un-audit %.1f   (goal >= 20)\n",
                    double(aa) / ea, double(au) / eu);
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
    const int goods = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int lines = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 200;
    const int rounds = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 5;
    BillsBench bench(goods, lines, rounds);
    char* args[] = {argv[0], nullptr};
    return test::runOnEveryBackend(&bench, 1, args);
}

#include "bench_bills.moc"
