#include "billengine.h"
#include "billservice.h"
#include "billtestkit.h"
#include "borrowers.h"
#include "lendingbills.h"
#include "report.h"
#include "testdb.h"

#include <QTest>

using namespace mzt;
using namespace mzt::test;

namespace {

const QString store = QStringLiteral("一号仓");
const QString other = QStringLiteral("二号仓");
const QStringList stockTables{store, other, QStringLiteral("库存"), QStringLiteral("库存2")};

// Two warehouses with cola in stock, the first the login's default; borrowers B1 and B2.
struct Lending
{
    TestSession t;
    Database& db = t.db();

    Lending()
    {
        addWarehouse(db, store);
        addWarehouse(db, other);
        addGoods(db, colaGoods());
        setStock(db, stockTables, 100, 150);
        t.login().DefaultWarehouse = store;
        Borrowers b(t.session());
        b.Save({QStringLiteral("B1"), QStringLiteral("张三"), QStringLiteral("138"), QStringLiteral("一路")});
        b.Save({QStringLiteral("B2"), QStringLiteral("李四"), QStringLiteral("139"), QStringLiteral("二路")});
    }

    Session& session() { return t.session(); }

    BillDraft draft(const QString& code, const QString& name, const QString& type, int pieces = 2)
    {
        BillDraft d;
        d.header = {{QStringLiteral("客户编码"), code},
                    {QStringLiteral("客户名称"), name},
                    {QStringLiteral("帐户"), type},
                    {QStringLiteral("摘要"), QStringLiteral("其它")},
                    {QStringLiteral("备注"), QStringLiteral("三天内")}};
        BillLineInput l;
        l.code = QStringLiteral("G1");
        l.unit = QStringLiteral("件");
        l.quantity = Decimal(pieces);
        d.lines = {l};
        return d;
    }

    BillResult save(const BillDraft& d) { return BillService(session(), lendingKind()).Save(d); }

    // A stored bill of B1 ("张三") of the type; its number.
    QString lend(const QString& type, const QString& code = QStringLiteral("B1"),
                 const QString& name = QStringLiteral("张三"))
    {
        const BillResult r = save(draft(code, name, type));
        if (!r.done())
            qFatal("save: %s", qPrintable(r.text));
        return r.number;
    }

    Row header(const QString& number)
    {
        const Rows rows = db.query(QStringLiteral("select * from 归还主 where 单号=?"), {number});
        return rows.isEmpty() ? Row() : rows.first();
    }

    // What a lending bill must never touch: stock, the stock journal, receivables.
    QString untouched()
    {
        return stockPrint(db, stockTables) + QStringLiteral(" journal:") +
               QString::number(db.countRows(QStringLiteral("库存流水"))) + QStringLiteral(" debts:") +
               QString::number(db.countRows(QStringLiteral("销售应收款表")));
    }

    // Nature and content of the log rows whose content is like the pattern, sorted.
    QStringList logTexts(const QString& like)
    {
        QStringList out;
        for (const Row& r : db.query(QStringLiteral("select 性质,操作内容 from 日志 where 操作内容 like ?"), {like}))
            out << r.value(0).toString() + QLatin1Char(':') + r.value(1).toString();
        out.sort();
        return out;
    }
};

} // namespace

class TestLending final : public QObject
{
    Q_OBJECT

private slots:
    // Header and lines as stored: the borrower, the type and both remarks in their columns,
    // the line at the goods' 售价 with discount 1 out of the login's default warehouse.
    void storedBill()
    {
        Lending f;
        const BillResult r = f.save(f.draft(QStringLiteral("B1"), QStringLiteral("张三"), LentType));
        QVERIFY2(r.done(), qPrintable(r.text));
        QVERIFY(r.number.startsWith(QStringLiteral("JC")));
        const Row h = f.header(r.number);
        QCOMPARE(h.value(QStringLiteral("客户编码")).toString(), QStringLiteral("B1"));
        QCOMPARE(h.value(QStringLiteral("客户名称")).toString(), QStringLiteral("张三"));
        QCOMPARE(h.value(QStringLiteral("帐户")).toString(), LentType);
        QCOMPARE(h.value(QStringLiteral("摘要")).toString(), QStringLiteral("其它"));
        QCOMPARE(h.value(QStringLiteral("备注")).toString(), QStringLiteral("三天内"));
        QCOMPARE(h.value(QStringLiteral("审核标志")).toInt(), 0);
        // 售价 3 a 个, 12 个 to the 件: 2 件 are 24 个 at 36 a 件.
        QCOMPARE(Decimal::fromVariant(h.value(QStringLiteral("金额合计"))), Decimal(72));
        QCOMPARE(Decimal::fromVariant(h.value(QStringLiteral("数量合计"))), Decimal(0));
        const Rows lines = f.db.query(
            QStringLiteral("select 单位,数量,大单位,件数量,进率,件售价,金额,出货仓库,成本价,客户编码 from 归还子 where 单号=?"),
            {r.number});
        QCOMPARE(lines.size(), 1);
        const Row& l = lines.first();
        QCOMPARE(l.value(QStringLiteral("单位")).toString(), QStringLiteral("个"));
        QCOMPARE(Decimal::fromVariant(l.value(QStringLiteral("数量"))), Decimal(24));
        QCOMPARE(l.value(QStringLiteral("大单位")).toString(), QStringLiteral("件"));
        QCOMPARE(Decimal::fromVariant(l.value(QStringLiteral("件数量"))), Decimal(2));
        QCOMPARE(Decimal::fromVariant(l.value(QStringLiteral("进率"))), Decimal(1));
        QCOMPARE(Decimal::fromVariant(l.value(QStringLiteral("件售价"))), Decimal(36));
        QCOMPARE(Decimal::fromVariant(l.value(QStringLiteral("金额"))), Decimal(72));
        QCOMPARE(l.value(QStringLiteral("出货仓库")).toString(), store);
        QCOMPARE(Decimal::fromVariant(l.value(QStringLiteral("成本价"))), Decimal::fromText(QStringLiteral("1.5")));
        QCOMPARE(l.value(QStringLiteral("客户编码")).toString(), QStringLiteral("B1"));
        QCOMPARE(f.logTexts(QStringLiteral("%借出归还%")),
                 QStringList{QStringLiteral("重要:新增借出归还单据,单据号为:") + r.number});
    }

    // A picked goods item brings discount 1; one typed over is kept.
    void discount_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("none typed") << "" << "1";
        QTest::newRow("half") << "0.5" << "0.5";
    }
    void discount()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Lending f;
        BillDraft d = f.draft(QStringLiteral("B1"), QStringLiteral("张三"), LentType);
        if (!typed.isEmpty())
            d.lines.first().discount = Decimal::fromText(typed);
        const BillResult r = f.save(d);
        QVERIFY2(r.done(), qPrintable(r.text));
        const Row l = f.db.query(QStringLiteral("select 进率,金额 from 归还子 where 单号=?"), {r.number}).first();
        QCOMPARE(Decimal::fromVariant(l.value(0)), Decimal::fromText(stored));
        QCOMPARE(Decimal::fromVariant(l.value(1)), Decimal(72) * Decimal::fromText(stored));
    }

    // Without a borrower name nothing is written.
    void borrowerNameRequired_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "   ";
    }
    void borrowerNameRequired()
    {
        QFETCH(QString, name);
        Lending f;
        const BillResult r = f.save(f.draft(QStringLiteral("B1"), name, LentType));
        QCOMPARE(r.outcome, BillOutcome::Refused);
        QCOMPARE(r.text, QStringLiteral("请选择借货人!"));

        // The window's save says so and keeps the bill in editing.
        BillEngine e(f.session(), lendingKind());
        e.open();
        e.NewBill();
        e.setHeaderValue(QStringLiteral("客户名称"), name);
        setLine(e, 0, {.code = QStringLiteral("G1"), .unit = QStringLiteral("件"), .quantity = QStringLiteral("1"), .warehouse = store});
        QVERIFY(!e.SaveBill());
        QCOMPARE(f.t.prompter().last(), QStringLiteral("请选择借货人!"));
        QCOMPARE(e.state(), BillState::Editing);
        QCOMPARE(f.db.countRows(QStringLiteral("归还主")), 0);
        QCOMPARE(f.db.countRows(QStringLiteral("归还子")), 0);
    }

    // The life of a bill: lent, refused at audit, changed to returned, audited, un-audited
    // and audited again. Stock, its journal and the receivables never move.
    void lifecycleLeavesStockAlone()
    {
        Lending f;
        const QString before = f.untouched();
        BillService service(f.session(), lendingKind());
        const BillResult lent = f.save(f.draft(QStringLiteral("B1"), QStringLiteral("张三"), LentType));
        QVERIFY(lent.done());

        const BillResult refused = service.Audit(lent.number);
        QCOMPARE(refused.outcome, BillOutcome::Refused);
        QCOMPARE(refused.text, QStringLiteral("如果你要审核单据请你先将管理性质设为：归还!"));
        QCOMPARE(auditFlag(f.db, lendingKind(), lent.number), 0);

        BillDraft back = f.draft(QStringLiteral("B1"), QStringLiteral("张三"), ReturnedType);
        back.number = lent.number;
        back.version = lent.version();
        const BillResult returned = service.Save(back);
        QVERIFY2(returned.done(), qPrintable(returned.text));
        QCOMPARE(returned.number, lent.number);

        const QDate day(2024, 5, 6);
        const BillResult audited = service.Audit(lent.number, returned.version(), day);
        QVERIFY2(audited.done(), qPrintable(audited.text));
        QCOMPARE(auditFlag(f.db, lendingKind(), lent.number), 1);
        QCOMPARE(f.header(lent.number).value(QStringLiteral("日期")).toString(), QStringLiteral("2024-05-06"));
        QCOMPARE(f.untouched(), before);

        QVERIFY(service.Unaudit(lent.number).done());
        QCOMPARE(auditFlag(f.db, lendingKind(), lent.number), 0);
        QCOMPARE(f.untouched(), before);
        QVERIFY(service.Audit(lent.number).done());
        QCOMPARE(f.untouched(), before);
        QCOMPARE(f.logTexts(QStringLiteral("%审核借出归还%")),
                 (QStringList{QStringLiteral("重要:反审核借出归还单据,单据号为:") + lent.number,
                              QStringLiteral("重要:审核借出归还单据,单据号为:") + lent.number,
                              QStringLiteral("重要:审核借出归还单据,单据号为:") + lent.number}));
    }

    // The window checks the type on screen before asking; a "借出" bill is not audited.
    void windowRefusesLentBillAtAudit()
    {
        Lending f;
        const QString n = f.lend(LentType);
        BillEngine e(f.session(), lendingKind());
        e.open();
        QCOMPARE(e.number(), n);
        f.t.prompter().clear();
        QVERIFY(!e.AuditBill());
        QCOMPARE(f.t.prompter().texts(), QStringList{QStringLiteral("如果你要审核单据请你先将管理性质设为：归还!")});
        QVERIFY(e.ModifyBill());
        e.setHeaderValue(QStringLiteral("帐户"), ReturnedType);
        QVERIFY(e.SaveBill());
        f.t.prompter().clear();
        QVERIFY(e.AuditBill());
        // The question, and no done text.
        QCOMPARE(f.t.prompter().texts(),
                 QStringList{QStringLiteral("单据审核后将不能修改数据,您确实要审核单据吗？？")});
        QCOMPARE(auditFlag(f.db, lendingKind(), n), 1);
    }

    // A window that loaded the bill before another workstation changed it is refused.
    void staleVersionRefused_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("save") << "save";
        QTest::newRow("audit") << "audit";
        QTest::newRow("delete") << "delete";
    }
    void staleVersionRefused()
    {
        QFETCH(QString, action);
        Lending f;
        BillService service(f.session(), lendingKind());
        const BillResult first = f.save(f.draft(QStringLiteral("B1"), QStringLiteral("张三"), ReturnedType));
        BillDraft again = f.draft(QStringLiteral("B1"), QStringLiteral("张三"), ReturnedType, 3);
        again.number = first.number;
        again.version = first.version();
        QVERIFY(service.Save(again).done());

        BillResult r;
        if (action == u"save") {
            again.lines.first().quantity = Decimal(5);
            r = service.Save(again);
        } else if (action == u"audit") {
            r = service.Audit(first.number, first.version());
        } else {
            r = service.Delete(first.number, first.version());
        }
        QCOMPARE(r.outcome, BillOutcome::Refused);
        QCOMPARE(r.refusal, BillRefusalKind::Stale);
        QCOMPARE(auditFlag(f.db, lendingKind(), first.number), 0);
        QCOMPARE(Decimal::fromVariant(f.db.scalar(QStringLiteral("select 件数量 from 归还子 where 单号=?"), {first.number})
                                          .value_or(QVariant())),
                 Decimal(3));
    }

    // A borrower's open goods are the unaudited "借出" bills naming that borrower.
    void outstandingLoans()
    {
        Lending f;
        const QString open = f.lend(LentType);
        f.lend(ReturnedType); // returned, not yet audited
        const QString closed = f.lend(ReturnedType);
        QVERIFY(BillService(f.session(), lendingKind()).Audit(closed).done());
        const QString others = f.lend(LentType, QStringLiteral("B2"), QStringLiteral("李四"));

        const auto numbers = [&f](const QString& code) {
            QStringList out;
            for (const Row& r : OutstandingLoans(f.db, code))
                out << r.value(QStringLiteral("单号")).toString();
            return out;
        };
        QCOMPARE(numbers(QStringLiteral("B1")), QStringList{open});
        QCOMPARE(numbers(QStringLiteral("B2")), QStringList{others});
        QVERIFY(numbers(QStringLiteral("B3")).isEmpty());
        QVERIFY(numbers(QString()).isEmpty());
        // Once returned and audited, nothing is open any more.
        BillDraft back = f.draft(QStringLiteral("B1"), QStringLiteral("张三"), ReturnedType);
        back.number = open;
        QVERIFY(f.save(back).done());
        QVERIFY(BillService(f.session(), lendingKind()).Audit(open).done());
        QVERIFY(numbers(QStringLiteral("B1")).isEmpty());
    }

    // The bill window pages through the borrower's open bills only, until the list is read
    // again by a save.
    void navigationNarrowedToOpenLoans()
    {
        Lending f;
        const QString b1 = f.lend(LentType);
        f.lend(LentType, QStringLiteral("B2"), QStringLiteral("李四"));
        f.lend(ReturnedType);
        BillEngine e(f.session(), lendingKind());
        e.open();
        QCOMPARE(e.listSize(), 3);

        e.NewBill();
        const LoanCondition c = OutstandingLoansCondition(QStringLiteral("B1"));
        QVERIFY(!e.ShowNarrowedList(c.sql, c.values)); // not while a bill is being entered
        e.CancelEdit();
        QVERIFY(e.ShowNarrowedList(c.sql, c.values));
        QCOMPARE(e.listSize(), 1);
        QCOMPARE(e.number(), b1);
        QCOMPARE(e.state(), BillState::Browsing);
        e.Next();
        QCOMPARE(e.number(), b1);

        const LoanCondition none = OutstandingLoansCondition(QStringLiteral("B3"));
        QVERIFY(!e.ShowNarrowedList(none.sql, none.values));
        QCOMPARE(e.state(), BillState::Empty);
        QCOMPARE(e.listSize(), 0);

        const QString added = saveNewBill(e, {{.code = QStringLiteral("G1"), .unit = QStringLiteral("个"),
                                               .quantity = QStringLiteral("1"), .warehouse = store}},
                                          QDateTime::currentDateTime(),
                                          {{QStringLiteral("客户编码"), QStringLiteral("B2")},
                                           {QStringLiteral("客户名称"), QStringLiteral("李四")}});
        QVERIFY2(!added.isEmpty(), qPrintable(f.t.prompter().last()));
        QCOMPARE(e.listSize(), 4);
    }

    // Printing needs the borrower's code and name; getchm and getghrq give the borrower as
    // stored and the return date.
    void print_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("printed");
        QTest::newRow("borrower") << "B1" << "张三" << true;
        QTest::newRow("no code") << "" << "张三" << false;
        QTest::newRow("no name") << "B1" << "" << false;
    }
    void print()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(bool, printed);
        Lending f;
        QVERIFY(installTemplate(f.t.folder(), lendingKind().print.templateFile));
        const QString n = f.lend(LentType, code, QStringLiteral("张三"));
        f.db.exec(QStringLiteral("update 归还主 set 客户名称=? where 单号=?"), {name, n});
        BillEngine e(f.session(), lendingKind());
        e.open();
        f.t.prompter().clear();
        Report report;
        QCOMPARE(e.PreparePrint(report, n), printed);
        if (!printed) {
            QCOMPARE(f.t.prompter().texts(), QStringList{QStringLiteral("对不起你借货人资料没有正确输入，不能打印!")});
            return;
        }
        QVERIFY(f.t.prompter().texts().isEmpty());
        QCOMPARE(report.title(), QStringLiteral("商品借出归还信息报表"));
        QCOMPARE(report.dataSet().rows.size(), 1);
        QCOMPARE(report.evaluate(QStringLiteral("[联系人] [电话] [件数量]")), QStringLiteral("张三 138 2"));
        QCOMPARE(report.evaluate(QStringLiteral("[getchm()]|[getghrq()]")), QStringLiteral("张三|三天内"));
        QCOMPARE(report.evaluate(QStringLiteral("[getchm('王五')]")), QStringLiteral("王五"));
    }

    // ---- Borrowers ----------------------------------------------------------------------

    // Saving a known code changes that row only, values trimmed; a new code is added.
    void saveInsertsOrUpdates()
    {
        Lending f;
        Borrowers b(f.session());
        QCOMPARE(b.Save({QStringLiteral(" B1 "), QStringLiteral(" 张小三 "), QStringLiteral(" 137 "), QString()}),
                 BorrowerSave::Updated);
        QCOMPARE(b.Save({QStringLiteral("B3"), QStringLiteral("王五"), QString(), QString()}), BorrowerSave::Inserted);
        QStringList rows;
        for (const Row& r : b.List())
            rows << QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                                r.value(3).toString()}
                        .join(QLatin1Char('/'));
        QCOMPARE(rows, (QStringList{QStringLiteral("B1/张小三/137/"), QStringLiteral("B2/李四/139/二路"),
                                    QStringLiteral("B3/王五//")}));
        QCOMPARE(f.logTexts(QStringLiteral("%借货人资料%")),
                 (QStringList{QStringLiteral("一般:修改借货人资料,借货人名:张小三"),
                              QStringLiteral("一般:新增加借货人资料,借货人名:张三"),
                              QStringLiteral("一般:新增加借货人资料,借货人名:李四"),
                              QStringLiteral("一般:新增加借货人资料,借货人名:王五")}));
    }

    void saveNeedsCodeAndName_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("no code") << " " << "王五";
        QTest::newRow("no name") << "B3" << "";
    }
    void saveNeedsCodeAndName()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        Lending f;
        const qint64 logs = f.db.countRows(QStringLiteral("日志"));
        QCOMPARE(Borrowers(f.session()).Save({code, name, QString(), QString()}), BorrowerSave::Refused);
        QCOMPARE(f.db.countRows(QStringLiteral("借货人表")), 2);
        QCOMPARE(f.db.countRows(QStringLiteral("日志")), logs);
    }

    // A deleted borrower's bills stay as they were; deleting what is not stored writes nothing.
    void removeLeavesBills()
    {
        Lending f;
        const QString n = f.lend(LentType);
        Borrowers b(f.session());
        QVERIFY(b.Remove(QStringLiteral("B1"), QStringLiteral("张三")));
        QVERIFY(!b.Remove(QStringLiteral("B1"), QStringLiteral("张三")));
        QVERIFY(!b.Remove(QStringLiteral("B2"), QStringLiteral("张三"))); // code and name must both fit
        QCOMPARE(f.db.column(QStringLiteral("select 编码 from 借货人表")), QStringList{QStringLiteral("B2")});
        QCOMPARE(f.header(n).value(QStringLiteral("客户编码")).toString(), QStringLiteral("B1"));
        QCOMPARE(count(f.db, QStringLiteral("select count(*) from 归还子 where 单号=?"), {n}), 1);
        QCOMPARE(f.logTexts(QStringLiteral("删除借货人资料%")),
                 QStringList{QStringLiteral("重要:删除借货人资料,借货人名:张三")});
    }

    // The look-up matches part of the code or the name, letter case ignored and wildcards
    // taken literally, ordered by name.
    void find_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("part of a code, any case") << "x" << QStringList{"X1", "AX"};
        QTest::newRow("part of a name") << "三" << QStringList{"B1"};
        QTest::newRow("code or name") << "b" << QStringList{"B1", "B2"};
        QTest::newRow("wildcard literally") << "%" << QStringList{"P%"};
        QTest::newRow("none") << "不存在" << QStringList{};
    }
    void find()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, codes);
        Lending f;
        Borrowers b(f.session());
        b.Save({QStringLiteral("X1"), QStringLiteral("阿一"), {}, {}});
        b.Save({QStringLiteral("AX"), QStringLiteral("阿二"), {}, {}});
        b.Save({QStringLiteral("P%"), QStringLiteral("百分"), {}, {}});
        QStringList found;
        for (const Row& r : b.Find(text))
            found << r.value(QStringLiteral("编码")).toString();
        QCOMPARE(found, codes);
    }
};

MZT_TEST_MAIN(TestLending)

#include "tst_lending.moc"
