/*
 * Drives the lending windows with real key presses and clicks against a test database. The bill
 * window Tfrm_spjcgh_new is tested for choosing a borrower, the question about goods not yet
 * returned, the header fields and the audit, and the right needed by 增加借货人. The borrower list
 * Tfrm_jhrzlgl and the query window Tfrm_spjcgh_new_locate are tested as well. Each slot fills a
 * fresh TestSession through fill, shows the window and reads the outcome from the widgets, the
 * prompter's recorded texts and the stored rows. Modal windows are handled by a handler registered
 * beforehand, and yes/no answers are queued in the prompter before the action that asks.
 */
#include "billtestkit.h"
#include "keyboard.h"
#include "modal.h"
#include "testdb.h"

#include "billlineeditor.h"
#include "borrowers.h"
#include "datagrid.h"
#include "jhrzlgl_frm.h"
#include "lendingbills.h"
#include "prompter.h"
#include "spjcgh_new_frm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

#include <utility>

using namespace mzt;
using namespace mzt::test;

namespace {

// Serves both as the login's default warehouse and as the warehouse of every posted line.
const QString warehouse = QStringLiteral("一号仓");
// The question expected when the chosen borrower still holds lent goods.
const QString question = QStringLiteral("此借货人已经有借出货物,并且没有归还,您是否要查看什么货物没有归还？");

// A warehouse that is the login's default, goods A01 … A03 and three borrowers, two of them
// named 张.
void fill(TestSession& s)
{
    addWarehouse(s.db(), warehouse);
    addPackedNamedGoods(s.db());
    // Making this the default lets fillDefaultWarehouse put it into a line in headerAndAudit.
    s.login().DefaultWarehouse = warehouse;
    Borrowers b(s.session());
    // B1 and B2 both start with 张, so typing 张 matches two borrowers; B3 has no phone, which
    // appears as an empty entry in the phone check of borrowerList.
    b.Save({QStringLiteral("B1"), QStringLiteral("张三"), QStringLiteral("138"), {}});
    b.Save({QStringLiteral("B2"), QStringLiteral("张四"), QStringLiteral("139"), {}});
    b.Save({QStringLiteral("B3"), QStringLiteral("李四"), {}, {}});
}

// A stored "借出" bill of B1 with one line; its number.
QString lendToB1(TestSession& s)
{
    // The header carries 帐户 = LentType, so this is B1's open bill that the outstanding-goods
    // question finds.
    return postBill(s.session(), lendingKind(),
                    {{QStringLiteral("客户编码"), QStringLiteral("B1")},
                     {QStringLiteral("客户名称"), QStringLiteral("张三")},
                     {QStringLiteral("帐户"), LentType}},
                    {serviceLine(QStringLiteral("A01"), QStringLiteral("个"), 2, QStringLiteral("1"), warehouse)},
                    false);
}

// Types a borrower text into "借货人名" and presses Enter, as the user does.
void chooseBorrower(Tfrm_spjcgh_new& w, const QString& text)
{
    // Focus comes first so that the typed keys reach the name box, and clearing keeps earlier text
    // from prefixing the new one.
    w.borrowerNameBox()->setFocus();
    w.borrowerNameBox()->clear();
    typeText(text);
    // Enter is what starts the borrower lookup.
    press(Qt::Key_Return);
}

} // namespace

class TestLendingWindows final : public QObject
{
    Q_OBJECT

private slots:
    // Enter in "借货人名": one match fills name and code, several are offered, none empties both.
    void borrowerChoice_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("pick"); // the list row taken; -1: the list is closed
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("texts");
        // "李" matches only 李四 and "b2" finds B2 by its code despite the lowercase; a single match
        // reports that the borrower owes nothing.
        QTest::newRow("one by name") << "李" << -1 << "B3" << "李四" << QStringList{"此人没有欠货!"};
        QTest::newRow("one by code") << "b2" << -1 << "B2" << "张四" << QStringList{"此人没有欠货!"};
        // 张 matches 张三 and 张四, so a pick list opens and taking its row 1 gives B2.
        QTest::newRow("several, the second taken") << "张" << 1 << "B2" << "张四" << QStringList{"此人没有欠货!"};
        // Closing the list keeps the typed text as the name, leaves the code empty and shows no
        // prompt.
        QTest::newRow("several, none taken") << "张" << -1 << "" << "张" << QStringList{};
        // No match empties both boxes and reports that the borrower is unknown.
        QTest::newRow("none") << "王" << -1 << "" << "" << QStringList{"没有此借货人资料!"};
    }
    void borrowerChoice()
    {
        QFETCH(QString, typed);
        QFETCH(int, pick);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QStringList, texts);
        TestSession s;
        fill(s);
        Tfrm_spjcgh_new w(s.session());
        showActive(&w);
        w.action(BillButton::New)->trigger();
        QString listClass;
        // The handler must be in place before Enter, because the pick list is modal and would
        // block the test; it records the class name so the test can tell whether a list opened.
        onNextModal([pick, &listClass](QWidget* m) {
            listClass = QString::fromLatin1(m->metaObject()->className());
            auto* list = qobject_cast<BorrowerPickList*>(m);
            if (list && pick >= 0)
                list->takeRow(pick);
            else
                m->close();
        });
        chooseBorrower(w, typed);
        // Only the typed text 张, with its two matches, may open a list.
        QCOMPARE(listClass.isEmpty(), typed != u"张");
        QCOMPARE(w.borrowerCodeBox()->text(), code);
        QCOMPARE(w.borrowerNameBox()->text(), name);
        QCOMPARE(s.prompter().texts(), texts);
        // Choosing a borrower never leaves the editing state, whatever the outcome.
        QCOMPARE(w.engine().state(), BillState::Editing);
        // Typing over the name lets go of the code.
        if (!code.isEmpty()) {
            // A code is tied to the exact name, so any edit of the name must clear it.
            QTest::keyClicks(w.borrowerNameBox(), QStringLiteral("x"));
            QVERIFY(w.borrowerCodeBox()->text().isEmpty());
        }
    }

    // A borrower who still holds goods: Yes gives up the bill being entered and pages through
    // that borrower's open bills; No keeps the bill; without "欠货提示" nothing is asked.
    void outstandingGoods_data()
    {
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true << true;
        QTest::newRow("no") << true << false;
        QTest::newRow("not ticked") << false << true;
    }
    void outstandingGoods()
    {
        QFETCH(bool, ticked);
        QFETCH(bool, answer);
        TestSession s;
        fill(s);
        // B1's open bill; the second bill belongs to B3, so a list size of 1 later shows that only
        // B1's bills are paged.
        const QString open = lendToB1(s);
        postBill(s.session(), lendingKind(),
                 {{QStringLiteral("客户编码"), QStringLiteral("B3")}, {QStringLiteral("客户名称"), QStringLiteral("李四")}},
                 {serviceLine(QStringLiteral("A02"), QStringLiteral("个"), 1, QStringLiteral("1"), warehouse)}, false);
        Tfrm_spjcgh_new w(s.session());
        showActive(&w);
        // 欠货提示 starts ticked, so the question is asked unless the user unticks it.
        QVERIFY(w.outstandingBox()->isChecked());
        w.outstandingBox()->setChecked(ticked);
        w.action(BillButton::New)->trigger();
        // The answer is queued before the borrower is chosen, because the question comes up during
        // the Enter in chooseBorrower.
        s.prompter().answers = {answer};
        chooseBorrower(w, QStringLiteral("B1"));
        if (!ticked) {
            QVERIFY(s.prompter().texts().isEmpty());
            QCOMPARE(w.engine().state(), BillState::Editing);
            return;
        }
        QCOMPARE(s.prompter().texts(), QStringList{question});
        QCOMPARE(s.prompter().shown.first().title, QStringLiteral("借货管理"));
        if (!answer) {
            QCOMPARE(w.engine().state(), BillState::Editing);
            QCOMPARE(w.borrowerCodeBox()->text(), QStringLiteral("B1"));
            return;
        }
        // Yes drops the new bill and switches to browsing B1's open bill with its header and line.
        QCOMPARE(w.engine().state(), BillState::Browsing);
        QCOMPARE(w.numberField()->text(), open);
        QCOMPARE(w.borrowerNameBox()->text(), QStringLiteral("张三"));
        QCOMPARE(w.typeBox()->currentText(), LentType);
        QCOMPARE(w.engine().listSize(), 1);
        QCOMPARE(w.engine().lines().cell(0, LineRole::Code), QStringLiteral("A01"));
    }

    // The header fields land in their columns; the type on screen decides whether the bill
    // may be audited.
    void headerAndAudit()
    {
        TestSession s;
        fill(s);
        Tfrm_spjcgh_new w(s.session());
        showActive(&w);
        // The window must fit a screen 1024 pixels wide.
        QVERIFY(w.minimumSizeHint().width() <= 1024);
        w.action(BillButton::New)->trigger();
        // A new bill starts as LentType.
        QCOMPARE(w.typeBox()->currentText(), LentType);
        w.invoiceBox()->setText(QStringLiteral("F-7"));
        chooseBorrower(w, QStringLiteral("李"));
        w.remarkBox()->setCurrentText(QStringLiteral("已经损坏"));
        w.returnByBox()->setCurrentText(QStringLiteral("五天内"));
        BillLineModel& m = w.engine().lines();
        // Fills the line as the user would: code first, then quantity, then the default warehouse;
        // leaving the quantity cell fills in price and discount.
        m.FillLine(0, QStringLiteral("A02"), true);
        m.setCell(0, m.config().layout.columnOf(LineRole::Quantity), QStringLiteral("2"));
        m.fillDefaultWarehouse(0);
        m.LeaveQuantityCell(0);
        // 售价 2.5 a 个, shown with two places.
        QCOMPARE(m.cell(0, LineRole::Price), QStringLiteral("2.50"));
        QCOMPARE(m.cell(0, LineRole::Discount), QStringLiteral("1.00"));
        QCOMPARE(m.cell(0, LineRole::Warehouse), warehouse);
        w.action(BillButton::Save)->trigger();
        QCOMPARE(w.engine().state(), BillState::Browsing);
        const QString n = w.numberField()->text();
        // The bill is stored in 归还主 even while it is a lent bill. The remark box lands in 摘要 and
        // the return-by box lands in 备注, the same pairing that the query window titles show.
        const Rows stored = s.db().query(
            QStringLiteral("select 发票号,客户编码,客户名称,帐户,摘要,备注,本次收款 from 归还主 where 单号=?"), {n});
        QCOMPARE(stored.size(), 1);
        const Row& h = stored.first();
        QCOMPARE(h.value(QStringLiteral("发票号")).toString(), QStringLiteral("F-7"));
        QCOMPARE(h.value(QStringLiteral("客户编码")).toString(), QStringLiteral("B3"));
        QCOMPARE(h.value(QStringLiteral("客户名称")).toString(), QStringLiteral("李四"));
        QCOMPARE(h.value(QStringLiteral("帐户")).toString(), LentType);
        QCOMPARE(h.value(QStringLiteral("摘要")).toString(), QStringLiteral("已经损坏"));
        QCOMPARE(h.value(QStringLiteral("备注")).toString(), QStringLiteral("五天内"));
        QCOMPARE(Decimal::fromVariant(h.value(QStringLiteral("本次收款"))), Decimal(0));

        // Clearing the prompter leaves only the texts caused by the audit attempt.
        s.prompter().clear();
        w.action(BillButton::Audit)->trigger();
        // A bill still marked LentType is refused with a message, and its audit flag stays 0.
        QCOMPARE(s.prompter().texts(), QStringList{QStringLiteral("如果你要审核单据请你先将管理性质设为：归还!")});
        QCOMPARE(auditFlag(s.db(), lendingKind(), n), 0);

        w.action(BillButton::Modify)->trigger();
        // After Modify, the type is switched to ReturnedType and the bill saved again; the audit
        // is then allowed.
        w.typeBox()->setCurrentIndex(w.typeBox()->findText(ReturnedType));
        w.action(BillButton::Save)->trigger();
        QCOMPARE(w.typeBox()->currentText(), ReturnedType);
        // Saving the modified bill keeps both combo texts.
        QCOMPARE(w.remarkBox()->currentText(), QStringLiteral("已经损坏"));
        QCOMPARE(w.returnByBox()->currentText(), QStringLiteral("五天内"));
        s.prompter().clear();
        w.action(BillButton::Audit)->trigger();
        // The audit asks for confirmation; the flag of 1 shows the bill was audited.
        QCOMPARE(s.prompter().texts(), QStringList{QStringLiteral("单据审核后将不能修改数据,您确实要审核单据吗？？")});
        QCOMPARE(auditFlag(s.db(), lendingKind(), n), 1);
        // Once the bill is audited, Print is disabled.
        QVERIFY(!w.action(BillButton::Print)->isEnabled());
    }

    // "增加借货人" opens the borrower list only for users who hold "增加借货人信息".
    void addBorrowerNeedsRight_data()
    {
        QTest::addColumn<int>("right");
        QTest::newRow("with the right") << 1;
        QTest::newRow("without") << 0;
    }
    void addBorrowerNeedsRight()
    {
        QFETCH(int, right);
        TestSession s;
        fill(s);
        // Sets the 增加借货人信息 right of 工号 888 to the row's value before the window is built.
        s.db().exec(QStringLiteral("update 权限密码 set 增加借货人信息=? where 工号='888'"), {right});
        Tfrm_spjcgh_new w(s.session());
        showActive(&w);
        QString opened;
        // The closer is registered only when the list is expected to open, so without the right
        // the name stays empty.
        if (right)
            closeNextModal(&opened);
        w.addBorrowerButton()->click();
        // Compared by class name, the list opened is the borrower window.
        QCOMPARE(opened, right ? QStringLiteral("mzt::Tfrm_jhrzlgl") : QString());
        QCOMPARE(s.prompter().texts(), right ? QStringList{} : QStringList{noRightText()});
    }

    // The borrower list by keyboard: start, type, Enter through the fields saves; a row clicked
    // is changed; delete asks first.
    void borrowerList()
    {
        TestSession s;
        fill(s);
        Tfrm_jhrzlgl w(s.session());
        showActive(&w);
        QVERIFY(w.minimumSizeHint().width() <= 1024);
        QCOMPARE(w.windowTitle(), QStringLiteral("借货人资料管理"));
        // The grid holds the three borrowers from fill.
        QCOMPARE(w.grid()->rowCount(), 3);
        // The fields and 保存 stay disabled until 开始 is pressed.
        QVERIFY(!w.codeBox()->isEnabled());
        QVERIFY(!w.button(QStringLiteral("保  存"))->isEnabled());

        w.button(QStringLiteral("开  始"))->setFocus();
        press(Qt::Key_Return);
        QVERIFY(w.codeBox()->hasFocus());
        QVERIFY(w.button(QStringLiteral("保  存"))->isEnabled());
        typeText(QStringLiteral("B9"));
        press(Qt::Key_Return);
        // Enter walks through the fields even with an empty name; the Enter in the address tries
        // to save, is refused, and puts focus back on the name.
        press(Qt::Key_Return); // no name yet
        press(Qt::Key_Return);
        press(Qt::Key_Return); // Enter in the address saves
        QCOMPARE(s.prompter().last(), QStringLiteral("对不起,请您先正确输入<编码>和<借货人>资料才能保存!"));
        QVERIFY(w.nameBox()->hasFocus());
        typeText(QStringLiteral("赵六"));
        press(Qt::Key_Return);
        typeText(QStringLiteral("555"));
        press(Qt::Key_Return);
        typeText(QStringLiteral("三路"));
        press(Qt::Key_Return);
        // The save succeeds, the grid grows to four rows, and the code box is emptied and focused
        // for the next entry.
        QCOMPARE(s.prompter().last(), QStringLiteral("保存成功！"));
        QCOMPARE(w.grid()->rowCount(), 4);
        QVERIFY(w.codeBox()->text().isEmpty() && w.codeBox()->hasFocus());

        // A row clicked fills the fields; saving it changes that borrower only.
        int row = -1;
        // B1's row is searched for rather than assumed, since the grid order is not fixed by the
        // test.
        for (int r = 0; r < w.grid()->rowCount(); ++r) {
            if (w.grid()->rowValue(r, QStringLiteral("编码")).toString() == u"B1")
                row = r;
        }
        QTableView* view = w.grid()->view();
        // Clicking a cell in column 1 selects the row and copies its values into the fields.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 1)).center());
        QCOMPARE(w.grid()->currentRow(), row);
        QCOMPARE(w.nameBox()->text(), QStringLiteral("张三"));
        QCOMPARE(w.phoneBox()->text(), QStringLiteral("138"));
        w.phoneBox()->setText(QStringLiteral("137"));
        w.button(QStringLiteral("保  存"))->click();
        QCOMPARE(s.prompter().last(), QStringLiteral("修改成功！"));
        // Ordered by code (B1, B2, B3, B9), the list shows that only B1's phone changed to 137.
        QCOMPARE(s.db().column(QStringLiteral("select 电话 from 借货人表 order by 编码")),
                 (QStringList{QStringLiteral("137"), QStringLiteral("139"), QString(), QStringLiteral("555")}));

        // 完成 ends editing and disables the fields and 保存 again.
        w.button(QStringLiteral("完  成"))->click();
        QVERIFY(!w.codeBox()->isEnabled());
        QVERIFY(!w.button(QStringLiteral("保  存"))->isEnabled());

        // Delete: No keeps the borrower, Yes removes it.
        w.grid()->setCurrentRow(0);
        const QString first = w.grid()->rowValue(0, QStringLiteral("编码")).toString();
        s.prompter().clear();
        // The first delete is answered No and the second Yes.
        s.prompter().answers = {false, true};
        w.button(QStringLiteral("删  除"))->click();
        // No keeps all four borrowers.
        QCOMPARE(w.grid()->rowCount(), 4);
        QCOMPARE(s.prompter().shown.first().title, QStringLiteral("删除提示"));
        w.grid()->setCurrentRow(0);
        w.button(QStringLiteral("删  除"))->click();
        // Each delete asks once, and the Yes is followed by the success message.
        QCOMPARE(s.prompter().texts(), (QStringList{QStringLiteral("是否删除当前借货人？"),
                                                    QStringLiteral("是否删除当前借货人？"), QStringLiteral("删除成功!")}));
        QCOMPARE(w.grid()->rowCount(), 3);
        QVERIFY(!s.db().exists(QStringLiteral("select 编码 from 借货人表 where 编码=?"), {first}));

        // With the table emptied and the grid reloaded, delete reports that there is nothing to
        // remove.
        s.db().exec(QStringLiteral("delete from 借货人表"));
        w.reload();
        s.prompter().clear();
        w.button(QStringLiteral("删  除"))->click();
        QCOMPARE(s.prompter().texts(), QStringList{QStringLiteral("对不起当前无记录可删除!")});
    }

    // The query window names the borrower columns, filters by borrower and sorts by the
    // borrower's code or name (by name when no sort is chosen).
    void queryWindow_data()
    {
        QTest::addColumn<QString>("sort");
        QTest::addColumn<QStringList>("codes");
        // Sorting by code puts A9 before B1; sorting by name puts Bob (B1) before Carl (A9), and
        // the empty sort gives the same order.
        QTest::newRow("借货人编码") << "借货人编码" << QStringList{"A9", "B1"};
        QTest::newRow("借货人名") << "借货人名" << QStringList{"B1", "A9"};
        QTest::newRow("none chosen") << "" << QStringList{"B1", "A9"};
    }
    void queryWindow()
    {
        QFETCH(QString, sort);
        QFETCH(QStringList, codes);
        TestSession s;
        fill(s);
        // The two bills get names whose order differs from their codes' order, so the sort column
        // can be seen in the result.
        for (const auto& [code, name] : {std::pair{QStringLiteral("A9"), QStringLiteral("Carl")},
                                         std::pair{QStringLiteral("B1"), QStringLiteral("Bob")}})
            postBill(s.session(), lendingKind(),
                     {{QStringLiteral("客户编码"), code}, {QStringLiteral("客户名称"), name}},
                     {serviceLine(QStringLiteral("A02"), QStringLiteral("个"), 1, QStringLiteral("1"), warehouse)},
                     false);
        Tfrm_spjcgh_new_locate q(s.session());
        QCOMPARE(q.windowTitle(), QStringLiteral("商品借出归还查询"));
        QStringList titles;
        // Collects, in grid order, the titles of the five header fields that this window renames
        // for borrowers.
        for (const GridColumn& c : q.headerGrid()->columns()) {
            if (c.field == u"帐户" || c.field == u"摘要" || c.field == u"备注" || c.field == u"客户编码" ||
                c.field == u"客户名称")
                titles << c.title;
        }
        QCOMPARE(titles, (QStringList{QStringLiteral("借货人编码"), QStringLiteral("借货人名"), QStringLiteral("管理性质"),
                                      QStringLiteral("备注"), QStringLiteral("归还日期")}));
        // Lists 客户编码 of each row in the order the grid shows them.
        const auto found = [&q] {
            QStringList out;
            for (int r = 0; r < q.headerGrid()->rowCount(); ++r)
                out << q.headerGrid()->rowValue(r, QStringLiteral("客户编码")).toString();
            return out;
        };
        q.sortBox()->setCurrentIndex(q.sortBox()->findText(sort));
        q.runQuery();
        QCOMPARE(found(), codes);
        // The lowercase "car" must still find Carl, and only A9.
        q.partnerNameFilter()->setText(QStringLiteral("car"));
        q.runQuery();
        QCOMPARE(found(), QStringList{QStringLiteral("A9")});
    }
};

MZT_TEST_MAIN(TestLendingWindows)
#include "tstui_lending.moc"
