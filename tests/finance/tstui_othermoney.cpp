/*
 * Drives the other-money income and expense windows through Qt Test on a TestSession database
 * seeded by fillOtherMoneyLists: the entry dialog, the list window and the query window. The
 * helpers in the anonymous namespace turn an OtherMoneyKind into the income or expense class of
 * each window, so most cases run once per kind through the rows addOtherMoneyKindRows adds.
 * Records are seeded through the OtherMoney logic, not through the windows, and each window under
 * test is then judged by the prompter's collected texts, its grids and boxes, and the records read
 * back with Load. Every test builds its own TestSession, so nothing carries over from one test to
 * the next.
 */
#include "testdb.h"

#include "datagrid.h"
#include "other_input_loc_frm.h"
#include "other_money_inadd_frm.h"
#include "other_money_input_frm.h"
#include "other_money_out_frm.h"
#include "other_money_outadd_frm.h"
#include "other_out_loc_frm.h"
#include "othermoneytestkit.h"
#include "prompter.h"
#include "reportpainter.h"
#include "reportpreview.h"

#include <QLabel>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace mzt;
using namespace mzt::test;

namespace {

// A reference to the test kit's cash account name, not a copy; the tests compare the account box
// and the account balance against it.
const QString& cash = otherMoneyCash;

// Income gets Tfrm_other_money_inadd and every other kind the expense dialog. With no record the
// dialog starts empty; the tests pass the result of OtherMoney::BeginChange to open an existing
// record, whose save then answers 修改成功! rather than 增加成功!.
std::unique_ptr<OtherMoneyEntryDialog>
entryDialog(Session& s, OtherMoneyKind kind, const std::optional<OtherMoneyRecord>& record = std::nullopt)
{
    if (kind == OtherMoneyKind::Income)
        return std::make_unique<Tfrm_other_money_inadd>(s, record);
    return std::make_unique<Tfrm_other_money_outadd>(s, record);
}

// Same kind-to-class choice for the list window: anything that is not Income falls to the expense
// list.
std::unique_ptr<OtherMoneyListWindow> listWindow(Session& s, OtherMoneyKind kind)
{
    if (kind == OtherMoneyKind::Income)
        return std::make_unique<Tfrm_other_money_input>(s);
    return std::make_unique<Tfrm_other_money_out>(s);
}

// Same kind-to-class choice for the query window.
std::unique_ptr<OtherMoneyQueryWindow> queryWindow(Session& s, OtherMoneyKind kind)
{
    if (kind == OtherMoneyKind::Income)
        return std::make_unique<Tfrm_other_input_loc>(s);
    return std::make_unique<Tfrm_other_out_loc>(s);
}

// Saves a record of today through the logic; audited when asked.
QString addRecord(Session& s, OtherMoneyKind kind, const QString& amount, bool audited, int item = 0)
{
    // A fresh OtherMoney for each call, so each record is saved, and audited if asked, through its
    // own logic object for the kind.
    OtherMoney logic(s, kind);
    OtherMoneyRecord r = otherMoneyEntry(kind, amount, QDate::currentDate());
    // The item number goes through otherMoneyItem, so callers can give two records different items
    // while 0 stays the default.
    r.item = otherMoneyItem(kind, item);
    // The save's result carries the new code; the audit needs that code, so it can only follow the
    // save.
    const QString code = logic.SaveRecord(r).value();
    if (audited)
        logic.AuditRecord(code);
    return code;
}

// Shows the widget, waits until it is exposed and checks it fits within 1024×768 on every
// database. QVERIFY in a helper returns from the helper only, so a failure here is recorded and
// the calling test then carries on.
void shoot(QWidget& w, const QString& name)
{
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.width() <= 1024 && w.height() <= 768);
    // On Postgres the size check still runs, but no picture is written.
    if (onPostgres())
        return;
    QDir().mkpath(QStringLiteral("/tmp/shots"));
    QVERIFY(w.grab().save(QStringLiteral("/tmp/shots/othermoney_%1.png").arg(name)));
}

// Looks a row up by its 编码 value and returns its index, or -1 when no row matches. The grid can be
// re-sorted, so tests find rows by code rather than by position.
int rowOf(const DataGrid* grid, const QString& code)
{
    for (int r = 0; r < grid->rowCount(); ++r) {
        if (grid->rowValue(r, QStringLiteral("编码")).toString() == code)
            return r;
    }
    return -1;
}

} // namespace

// Each private slot is one Qt Test case; a slot with a matching _data slot runs once per data row
// and reads its kind with QFETCH.
class TestOtherMoneyWindows final : public QObject
{
    Q_OBJECT

private slots:
    // A record entered by keyboard alone: the amount refuses letters and a second point, the
    // lists are chosen with the arrow keys and Enter moves on.
    void entryByKeyboard_data() { addOtherMoneyKindRows(); }
    void entryByKeyboard()
    {
        QFETCH(OtherMoneyKind, kind);
        TestSession s;
        fillOtherMoneyLists(s.db());
        const auto d = entryDialog(s.session(), kind);
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        // Before any key is pressed the caption comes from the kind's config and the date box
        // holds today.
        QCOMPARE(d->windowTitle(), otherMoneyConfig(kind).entryCaption);
        QCOMPARE(d->dateBox()->date(), QDate::currentDate());

        // Enter in the date box must move focus to the amount box.
        d->dateBox()->setFocus();
        QTest::keyClick(d->dateBox(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), d->amountBox());
        // Worked example: typing 12a.3.45x6 keeps 1, 2, the first point, 3, 4, 5 and 6, dropping a
        // and x and refusing the second point, which leaves 12.3456; Backspace then leaves 12.345.
        QTest::keyClicks(d->amountBox(), QStringLiteral("12a.3.45x6"));
        QCOMPARE(d->amountBox()->text(), QStringLiteral("12.3456"));
        QTest::keyClick(d->amountBox(), Qt::Key_Backspace);
        QCOMPARE(d->amountBox()->text(), QStringLiteral("12.345"));

        // Nothing is chosen in a new record's lists: the required fields are refused.
        d->button(QStringLiteral("保存单据"))->click();
        // The session's prompter collects the messages, so the refusal is checked by its exact
        // text, and the dialog has to stay open after it.
        QCOMPARE(s.prompter().texts(), QStringList{"请确保：带红色*号的资料不为空!"});
        QVERIFY(d->isVisible());

        // Enter walks the lists in the order item, method, account, handler: in each, Down must
        // select index 0 and Enter must hand focus to the next box.
        QTest::keyClick(d->amountBox(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), d->itemBox());
        for (QComboBox* box : {d->itemBox(), d->methodBox(), d->accountBox(), d->handlerBox()}) {
            QCOMPARE(QApplication::focusWidget(), box);
            QTest::keyClick(box, Qt::Key_Down);
            QCOMPARE(box->currentIndex(), 0);
            QTest::keyClick(box, Qt::Key_Return);
        }
        // After the handler, focus reaches the related-document box; its Enter passes on to the
        // remark box, which is typed into without a focus check.
        QCOMPARE(QApplication::focusWidget(), d->relatedBox());
        QTest::keyClicks(d->relatedBox(), QStringLiteral("XS9"));
        QTest::keyClick(d->relatedBox(), Qt::Key_Return);
        QTest::keyClicks(d->remarkBox(), QStringLiteral("R1"));

        // The earlier refusal is dropped so that only the save's message is compared.
        s.prompter().clear();
        d->button(QStringLiteral("保存单据"))->click();
        QCOMPARE(s.prompter().texts(), QStringList{"增加成功!"});
        QVERIFY(!d->isVisible());
        // savedCode gives the code the dialog stored, and loading it back checks the database
        // rather than the boxes: the amount typed as 12.345 must come back as 12.35.
        const OtherMoneyRecord stored = OtherMoney(s.session(), kind).Load(d->savedCode()).value();
        // Money is kept to the cent.
        QCOMPARE(stored.amount, QStringLiteral("12.35"));
        // The stored item and account are the first entries the Down keys chose.
        QCOMPARE(stored.item, d->itemBox()->itemText(0));
        QCOMPARE(stored.account, d->accountBox()->itemText(0));
        QCOMPARE(stored.related, QStringLiteral("XS9"));
        QCOMPARE(stored.remark, QStringLiteral("R1"));
    }

    // A changed record shows its stored texts though a list no longer has them; a change of
    // any list leaves listed entries only.
    void storedTextsUntilAListChanges_data() { addOtherMoneyKindRows(); }
    void storedTextsUntilAListChanges()
    {
        QFETCH(OtherMoneyKind, kind);
        TestSession s;
        fillOtherMoneyLists(s.db());
        // One unaudited record of 80 with the default item.
        const QString code = addRecord(s.session(), kind, QStringLiteral("80"), false);
        const OtherMoneyConfig& c = otherMoneyConfig(kind);
        // The item column is overwritten straight in the table, with table and column names from
        // the kind's config so the same statement serves both kinds; the code is bound as a
        // parameter.
        s.db().exec(QStringLiteral("update ") + c.table + QStringLiteral(" set ") + c.itemColumn +
                        QStringLiteral("='旧项目' where 编码=?"),
                    {code});
        OtherMoney logic(s.session(), kind);
        // The dialog is built on BeginChange's record but is never shown for this first save; only
        // its boxes and save() are used.
        const auto d = entryDialog(s.session(), kind, logic.BeginChange(code));
        QCOMPARE(d->itemBox()->currentText(), QStringLiteral("旧项目"));
        QCOMPARE(d->accountBox()->currentText(), cash);
        QCOMPARE(d->amountBox()->text(), QStringLiteral("80"));
        // Stored as it shows, unchanged.
        s.prompter().clear();
        // save() is called directly, not through the button; the old item text must survive it.
        d->save();
        QCOMPARE(s.prompter().texts(), QStringList{"修改成功!"});
        QCOMPARE(logic.Load(code)->item, QStringLiteral("旧项目"));

        // A second dialog on the same record: Down in the handler box counts as a change of a
        // list, after which the item box holds only listed entries and so has no current item.
        const auto again = entryDialog(s.session(), kind, logic.BeginChange(code));
        again->show();
        again->handlerBox()->setFocus();
        QTest::keyClick(again->handlerBox(), Qt::Key_Down);
        QCOMPARE(again->itemBox()->findText(QStringLiteral("旧项目")), -1);
        QCOMPARE(again->itemBox()->currentIndex(), -1);
        QCOMPARE(again->accountBox()->currentText(), cash);
        s.prompter().clear();
        // With the item now empty, the required-field refusal comes back and nothing is saved.
        again->save();
        QCOMPARE(s.prompter().texts(), QStringList{"请确保：带红色*号的资料不为空!"});
    }

    // Withdraws the 银行账户信息增加 right for 工号 888 in 权限密码; all four add-to-list buttons of the entry
    // dialog must then answer with the no-right text. The dialog is never shown, and click() fires
    // each button all the same.
    void listButtonsNeedTheRight()
    {
        TestSession s;
        fillOtherMoneyLists(s.db());
        s.db().exec(QStringLiteral("update 权限密码 set 银行账户信息增加='0' where 工号='888'"));
        const auto d = entryDialog(s.session(), OtherMoneyKind::Income);
        // The prompter is cleared before each click, so every button has to give exactly one
        // refusal of its own.
        for (const char* caption : {"增加项目>>", "增加方式>>", "增加账户>>", "增加经手人>"}) {
            s.prompter().clear();
            d->button(QString::fromUtf8(caption))->click();
            QCOMPARE(s.prompter().texts(), QStringList{noRightText()});
        }
    }

    // "审核记录" shows for an unaudited row, "反审核记录" for an audited one, as the selection moves.
    void toolbarFollowsTheRow_data() { addOtherMoneyKindRows(); }
    void toolbarFollowsTheRow()
    {
        QFETCH(OtherMoneyKind, kind);
        TestSession s;
        fillOtherMoneyLists(s.db());
        // An unaudited record of 200 and an audited one of 30 with item 1, so the footer sum is
        // 200 + 30 = 230.00 and the 编码 footer carries the total's label.
        const QString open = addRecord(s.session(), kind, QStringLiteral("200"), false);
        const QString done = addRecord(s.session(), kind, QStringLiteral("30"), true, 1);
        const auto w = listWindow(s.session(), kind);
        w->show();
        QCOMPARE(w->windowTitle(), otherMoneyConfig(kind).listCaption);
        QCOMPARE(w->grid()->rowCount(), 2);
        QCOMPARE(w->grid()->footerText(QStringLiteral("金额")), QStringLiteral("230.00"));
        QCOMPARE(w->grid()->footerText(QStringLiteral("编码")), QStringLiteral("合计："));
        // 审核状态 reads in words, sorted still by the stored flag; the item filter names the kind's item.
        const int audit = w->grid()->columnIndex(QStringLiteral("审核状态"));
        QCOMPARE(w->grid()->cellText(rowOf(w->grid(), done), audit), QStringLiteral("已审核"));
        QCOMPARE(w->grid()->cellText(rowOf(w->grid(), open), audit), QStringLiteral("未审核"));
        // The audited record must lead in descending order of the status column.
        w->grid()->sortByColumn(audit, Qt::DescendingOrder);
        QCOMPARE(w->grid()->rowValue(0, QStringLiteral("编码")).toString(), done);
        // Every QLabel of the window is gathered so the item filter's caption can be checked:
        // income must name 收款项目 and never 付款项目, expense the reverse.
        QStringList labels;
        for (const QLabel* l : w->findChildren<QLabel*>())
            labels << l->text();
        const bool income = kind == OtherMoneyKind::Income;
        QVERIFY(labels.contains(income ? QStringLiteral("收款项目") : QStringLiteral("付款项目")));
        QVERIFY(!labels.contains(income ? QStringLiteral("付款项目") : QStringLiteral("收款项目")));

        // True only when exactly one of the two buttons shows, and it is the expected one: audit
        // for an unaudited row, un-audit for an audited one.
        const auto showsAudit = [&w](bool audit) {
            return w->auditButton()->isVisible() == audit && w->unauditButton()->isVisible() == !audit;
        };
        // Setting the current row is enough to switch the buttons; no click is needed.
        w->grid()->setCurrentRow(rowOf(w->grid(), done));
        QVERIFY(showsAudit(false));
        w->grid()->setCurrentRow(rowOf(w->grid(), open));
        QVERIFY(showsAudit(true));

        // The audit posts and the row, still selected, now offers the un-audit.
        const Decimal before = accountBalance(s.db(), cash);
        w->auditButton()->click();
        QCOMPARE(w->currentCode(), open);
        QVERIFY(w->isAuditedRow(w->grid()->currentRow()));
        QVERIFY(showsAudit(false));
        const Decimal moved = kind == OtherMoneyKind::Income ? Decimal(200) : Decimal(-200);
        QCOMPARE(accountBalance(s.db(), cash), before + moved);

        // An audited row is neither changed nor deleted.
        s.prompter().clear();
        // Both clicks are refused, and the prompter keeps the two messages in click order.
        w->button(QStringLiteral("修改单据"))->click();
        w->button(QStringLiteral("删除当前记录"))->click();
        QCOMPARE(s.prompter().texts(), (QStringList{"审核记录，不能修改!", "审核单据，不能删除!"}));

        // Un-auditing swaps the buttons back and takes the 200 out again, returning the balance to
        // where it was.
        w->unauditButton()->click();
        QVERIFY(showsAudit(true));
        QCOMPARE(accountBalance(s.db(), cash), before);

        // The status filter lists again at once.
        w->statusFilter()->setCurrentText(QStringLiteral("已审核"));
        // Filtering on 已审核 leaves only the record of 30, which becomes current, so the un-audit
        // button shows.
        QCOMPARE(w->grid()->rowCount(), 1);
        QCOMPARE(w->currentCode(), done);
        QVERIFY(showsAudit(false));
    }

    // "新增单据" opens the entry dialog; after the save the list shows the new record selected.
    void newRecordFromTheList()
    {
        TestSession s;
        fillOtherMoneyLists(s.db());
        const auto w = listWindow(s.session(), OtherMoneyKind::Income);
        w->show();
        // The entry dialog runs modally inside the click below, so this zero-delay timer fires
        // from within it. The lambda accepts only the income dialog class, fills the amount and
        // first entries of the four lists, saves, and rejects the dialog if the save left it open,
        // so that the click can return.
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<Tfrm_other_money_inadd*>(QApplication::activeModalWidget());
            QVERIFY(d);
            d->amountBox()->setText(QStringLiteral("66"));
            for (QComboBox* box : {d->itemBox(), d->methodBox(), d->accountBox(), d->handlerBox()})
                box->setCurrentIndex(0);
            d->save();
            if (d->isVisible())
                d->reject();
        });
        // The click returns only after the modal dialog has closed; by then the list holds the new
        // record as current, with a footer of 66.00.
        w->button(QStringLiteral("新增单据"))->click();
        QCOMPARE(s.prompter().texts(), QStringList{"增加成功!"});
        QCOMPARE(w->grid()->rowCount(), 1);
        QVERIFY(w->currentCode().startsWith(QStringLiteral("IN")));
        QCOMPARE(w->grid()->footerText(QStringLiteral("金额")), QStringLiteral("66.00"));

        // The printout lists the records in the shipped template.
        QVERIFY(QDir(s.folder()).mkpath(QStringLiteral("zcfrf")));
        // QFINDTESTDATA resolves the template in the source tree, and the copy goes into the
        // session folder's zcfrf, where the print looks for it.
        QVERIFY(QFile::copy(QFINDTESTDATA("../../templates/zcfrf/other_fy_report1.frf"),
                            s.folder() + QStringLiteral("/zcfrf/other_fy_report1.frf")));
        s.prompter().clear();
        // printPreview leaves a ReportPreview child under the window; the texts of its first page
        // are searched for the title, the current code and the amount.
        w->printPreview();
        auto* preview = w->findChild<ReportPreview*>();
        QVERIFY(preview);
        const QStringList printed = preview->pages().first().texts();
        QVERIFY(printed.contains(QStringLiteral("其它费用收入管理报表")));
        QVERIFY(printed.contains(w->currentCode()));
        QVERIFY(printed.contains(QStringLiteral("66.00")));
        const ReportPage& page = preview->pages().first();
        // The paper is wider than it is high: landscape.
        QVERIFY(page.paperSize.width() > page.paperSize.height());
        // Off Postgres, the page is painted onto a white 1123×794 image, scaled by 1123 over the
        // paper width so that the page fills the image's width, and saved.
        if (!onPostgres()) {
            QImage picture(QSize(1123, 794), QImage::Format_RGB32);
            picture.fill(Qt::white);
            QPainter painter(&picture);
            PaintReportPage(painter, page, 1123 / page.paperSize.width());
            painter.end();
            QDir().mkpath(QStringLiteral("/tmp/shots"));
            picture.save(QStringLiteral("/tmp/shots/othermoney_print.png"));
        }
        // The print itself must have raised no prompt.
        QVERIFY(s.prompter().shown.isEmpty());
        // With the grid emptied, the export refuses with its no-data text.
        w->grid()->clear();
        w->exportList();
        QCOMPARE(s.prompter().texts(), QStringList{"当前无数据可导出!"});
    }

    // Both query windows list the chosen view at once; print and export belong to the detail.
    void queryViews_data() { addOtherMoneyKindRows(); }
    void queryViews()
    {
        QFETCH(OtherMoneyKind, kind);
        TestSession s;
        fillOtherMoneyLists(s.db());
        // Two audited records, 10 and 5.5, and one unaudited 99; the detail view lists only the
        // audited two, so its footer is 10 + 5.5 = 15.50.
        addRecord(s.session(), kind, QStringLiteral("10"), true);
        addRecord(s.session(), kind, QStringLiteral("5.5"), true);
        addRecord(s.session(), kind, QStringLiteral("99"), false);
        const auto w = queryWindow(s.session(), kind);
        w->show();
        QCOMPARE(w->windowTitle(), otherMoneyConfig(kind).queryCaption);
        // queryCount counts the queries the window has run: one on opening, then one for each
        // change of view.
        QCOMPARE(w->queryCount(), 1);
        QCOMPARE(w->detailGrid()->rowCount(), 2);
        QCOMPARE(w->detailGrid()->footerText(QStringLiteral("金额")), QStringLiteral("15.50"));

        // The summary folds both records into one row, with 15.50 in its second column; print and
        // export are disabled while it shows.
        w->summaryButton()->click();
        QCOMPARE(w->queryCount(), 2);
        QVERIFY(w->summaryGrid()->isVisible());
        QCOMPARE(w->summaryGrid()->rowCount(), 1);
        QCOMPARE(w->summaryGrid()->cellText(0, 1), QStringLiteral("15.50"));
        QVERIFY(!w->button(QStringLiteral("打印预览"))->isEnabled());
        QVERIFY(!w->button(QStringLiteral("导出EXCEL"))->isEnabled());

        // Going back to the detail is the third query and enables printing again.
        w->detailButton()->click();
        QCOMPARE(w->queryCount(), 3);
        QVERIFY(w->button(QStringLiteral("打印预览"))->isEnabled());
        // A range without records lists nothing; printing says so.
        w->fromDate()->setDate(QDate::currentDate().addDays(1));
        w->toDate()->setDate(QDate::currentDate().addDays(2));
        // Setting each date requeries at once, and a range of tomorrow and the day after holds no
        // records, so print and export each answer with their own message.
        QCOMPARE(w->detailGrid()->rowCount(), 0);
        s.prompter().clear();
        w->printPreview();
        w->exportList();
        QCOMPARE(s.prompter().texts(), (QStringList{"当前没有记录可打印！", "当前无数据可导出!"}));
    }

    // Pictures the income list with three records (one audited, one with item 1), the entry dialog
    // opened for change on the record in row 1, and the expense query window; shoot checks each
    // one's size even where no picture is saved.
    void screenshots()
    {
        TestSession s;
        fillOtherMoneyLists(s.db());
        addRecord(s.session(), OtherMoneyKind::Income, QStringLiteral("3500"), true);
        addRecord(s.session(), OtherMoneyKind::Income, QStringLiteral("120.5"), false, 1);
        addRecord(s.session(), OtherMoneyKind::Income, QStringLiteral("800"), false);
        const auto w = listWindow(s.session(), OtherMoneyKind::Income);
        // Row 1 is made current before the window is shown, and the same row's code is read again
        // to open the entry dialog.
        w->grid()->setCurrentRow(1);
        shoot(*w, QStringLiteral("list"));
        OtherMoney logic(s.session(), OtherMoneyKind::Income);
        const auto d =
            entryDialog(s.session(), OtherMoneyKind::Income,
                        logic.BeginChange(w->grid()->rowValue(1, QStringLiteral("编码")).toString()));
        shoot(*d, QStringLiteral("entry"));
        const auto q = queryWindow(s.session(), OtherMoneyKind::Expense);
        shoot(*q, QStringLiteral("query"));
    }
};

// MZT_TEST_MAIN builds the test program's main; the moc file included after it supplies the
// Q_OBJECT code of the test class declared in this source file.
MZT_TEST_MAIN(TestOtherMoneyWindows)
#include "tstui_othermoney.moc"
