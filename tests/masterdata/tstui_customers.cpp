/*
 * Qt Test cases for the customer and supplier windows, browse lists, pick lists, the delete/sort
 * dialog, export and print rights, and the customer print preview. Each test opens a fresh
 * test::TestSession, seeds rows with the addCustomer/addSupplier helpers, drives the widgets with
 * QTest clicks and keys, and checks the grid through column(), the database and the prompter's
 * recorded texts. The prompter can be given queued answers before a question and is cleared
 * between steps, so each check sees only the prompts of the step before it. revoke() removes a
 * right mid-test so the next action shows the refusal text, and closeNextModal() dismisses a modal
 * window opened by the code under test.
 */
#include "testdb.h"
#include "modal.h"

#include "check_khzl_frm.h"
#include "customerpicklist.h"
#include "datagrid.h"
#include "delete_cous_frm.h"
#include "gyshz_check_frm.h"
#include "khzl_frm.h"
#include "prvice_frm.h"
#include "reportpainter.h"
#include "reportpreview.h"
#include "supplierpicklist.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPainter>

#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>
#include <memory>

using namespace mzt;
using mzt::test::closeNextModal;
using mzt::test::onNextModal;

namespace {

// Inserts one customer row. Only 编码, 公司名, 电话一 and 性质 come from the arguments, in that order, so
// the address argument is stored in 电话一 and the price class in 性质; every other column gets a fixed
// literal, e.g. 传真 is always '13900000000'.
void addCustomer(Database& db, const QString& code, const QString& name, const QString& address,
                 const QString& priceClass = QStringLiteral("售价"))
{
    db.exec(QStringLiteral(
                "insert into 客户(编码,公司名,电话一,性质,电话二,负责人,传真,联系人,银行账号,结账方式,结账日,"
                "行业类别,所处片区,邮件地址,所处街区) values(?,?,?,?,'0571-8888','0571-6666','13900000000',"
                "'王经理','6222 0000','月结','25','百货','城东','a@b.cn','0')"),
            {code, name, address, priceClass});
}

// Inserts one supplier row. The three arguments fill 编码, 公司名 and 联系人; the rest are fixed literals.
// An empty code is allowed, and supplierBrowse uses one for a codeless supplier.
void addSupplier(Database& db, const QString& code, const QString& name, const QString& contact = {})
{
    db.exec(
        QStringLiteral(
            "insert into 供应商(编码,公司名,联系人,电话一,电话二,电话,手机,邮箱,银行账户,行业类别,期初应付)"
            " values(?,?,?,'杭州市文三路','0571-1','0571-2','138','s@x.cn','6228','食品','0')"),
        {code, name, contact});
}

// Collects one field of every grid row as text, in display order, so a test can compare the whole
// visible list at once.
QStringList column(const DataGrid* grid, const QString& field)
{
    QStringList out;
    for (int i = 0; i < grid->rowCount(); ++i)
        out << grid->rowValue(i, field).toString();
    return out;
}

// Clicks the centre of column 1 of the given row in the grid's viewport, the way a user picks a
// row.
void clickRow(DataGrid* grid, int row)
{
    QTableView* view = grid->view();
    const QRect r = view->visualRect(view->model()->index(row, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

// Sends a single click before the double-click, so the row is selected when the double-click
// arrives at the same point.
void doubleClickRow(DataGrid* grid, int row)
{
    QTableView* view = grid->view();
    const QRect r = view->visualRect(view->model()->index(row, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, r.center());
}

// Sets one right column to '0' in the 权限密码 row for 工号 '888'. The right name is passed through
// quoteIdentifier because it is used as a column name. The actions checked after this call expect
// noRightText().
void revoke(Database& db, const QString& right)
{
    db.exec(QStringLiteral("update 权限密码 set ") + quoteIdentifier(right) +
            QStringLiteral("='0' where 工号='888'"));
}

// Shows the widget and processes pending events so it is laid out and painted before the grab. The
// screenshot is written to a PNG under /tmp only when the run is not on Postgres.
void shoot(QWidget& w, const QString& name)
{
    w.show();
    QApplication::processEvents();
    if (!test::onPostgres())
        w.grab().save(QStringLiteral("/tmp/h6-") + name + QStringLiteral(".png"));
}


} // namespace

// Test class whose private slots QtTest runs as cases; each slot named X_data supplies rows for
// the slot X.
class TestCustomerWindows final : public QObject
{
    Q_OBJECT
private slots:
    // Seeds two named customers and K03, which has an empty company name. The opening list leaves
    // K03 out, while query mode lists all three.
    void customerWindowModes()
    {
        test::TestSession s;
        addCustomer(s.db(), QStringLiteral("K01"), QStringLiteral("张三商店"), QStringLiteral("北京路1号"));
        addCustomer(s.db(), QStringLiteral("K02"), QStringLiteral("李四'S 商行"),
                    QStringLiteral("上海路50%街"), QStringLiteral("批价"));
        // K03 has no company name, and its address text lands in 电话一.
        addCustomer(s.db(), QStringLiteral("K03"), QString(), QStringLiteral("无名"));
        Tfrm_khzl w(s.session());
        QCOMPARE(w.windowTitle(), QStringLiteral("客户信息管理"));
        // Opening: the named customers, boxes and save closed.
        QCOMPARE(column(w.grid(), QStringLiteral("编码")), (QStringList{"K01", "K02"}));
        QVERIFY(!w.lineEdit(QStringLiteral("编码"))->isEnabled());
        QVERIFY(!w.comboBox(QStringLiteral("性质"))->isEnabled());
        QVERIFY(!w.button(QStringLiteral("保存客户资料"))->isEnabled());
        QVERIFY(!w.button(QStringLiteral("客户资料排序"))->isVisibleTo(&w));
        shoot(w, QStringLiteral("khzl"));

        // A row click fills the boxes for changing that customer.
        clickRow(w.grid(), 1);
        QCOMPARE(w.mode(), ListMode::Edit);
        QCOMPARE(w.boxText(QStringLiteral("公司名")), QStringLiteral("李四'S 商行"));
        QCOMPARE(w.boxText(QStringLiteral("性质")), QStringLiteral("批价"));
        // 传真 holds the fixed literal from addCustomer, not anything passed in.
        QCOMPARE(w.boxText(QStringLiteral("传真")), QStringLiteral("13900000000"));
        QVERIFY(w.lineEdit(QStringLiteral("公司名"))->isEnabled());
        QVERIFY(w.button(QStringLiteral("保存客户资料"))->isEnabled());
        QVERIFY(w.chosenCustomer());
        QCOMPARE(w.chosenCustomer()->code, QStringLiteral("K02"));
        shoot(w, QStringLiteral("khzl-edit"));
        // 月结 is the fixed 结账方式 value that addCustomer writes.
        QCOMPARE(w.chosenCustomer()->account, QStringLiteral("月结"));

        // Query mode: the boxes empty, typing filters literally.
        w.startFind();
        QCOMPARE(w.mode(), ListMode::Query);
        QCOMPARE(w.boxText(QStringLiteral("公司名")), QString());
        QCOMPARE(w.boxText(QStringLiteral("性质")), QString());
        QCOMPARE(w.grid()->rowCount(), 3);
        // "'s" matches "李四'S 商行", so the filter ignores case and keeps the quote as plain text.
        QTest::keyClicks(w.lineEdit(QStringLiteral("公司名")), QStringLiteral("'s"));
        QCOMPARE(column(w.grid(), QStringLiteral("编码")), QStringList{"K02"});
        w.lineEdit(QStringLiteral("公司名"))->clear();
        // K02's address went into 电话一, so "50%" finds it with % taken literally.
        QTest::keyClicks(w.lineEdit(QStringLiteral("电话一")), QStringLiteral("50%"));
        QCOMPARE(column(w.grid(), QStringLiteral("编码")), QStringList{"K02"});
        w.lineEdit(QStringLiteral("电话一"))->setText(QStringLiteral("%%"));
        // "%%" matches no row, since no field contains two percent signs.
        QCOMPARE(w.grid()->rowCount(), 0);
        // None of the filtering above may raise a prompt.
        QVERIFY(s.prompter().shown.isEmpty());
    }

    // Covers a new save, a refused save with a required box empty, and a rename that needs a
    // confirming answer.
    void customerWindowSaves()
    {
        test::TestSession s;
        addCustomer(s.db(), QStringLiteral("K01"), QStringLiteral("张三商店"), QStringLiteral("北京路1号"));
        Tfrm_khzl w(s.session());

        // New customer with an existing code under another name: a second customer.
        QTest::mouseClick(w.button(QStringLiteral("新增客户资料")), Qt::LeftButton);
        // K01 is already used by 张三商店. A different company name makes this a second customer
        // rather than a change to the first.
        w.setBoxText(QStringLiteral("编码"), QStringLiteral("K01"));
        w.setBoxText(QStringLiteral("公司名"), QStringLiteral("张三分店"));
        w.setBoxText(QStringLiteral("性质"), QStringLiteral("价格6"));
        // Enter in the last box saves.
        QTest::keyClick(w.lineEdit(QStringLiteral("所处街区")), Qt::Key_Return);
        QCOMPARE(s.prompter().texts(), (QStringList{"是否保存此客户？", "保存成功！"}));
        // Both rows now exist under code K01.
        QCOMPARE(s.db().countRows(QStringLiteral("客户")), 2);
        // The list shows the customers of the saved name; the boxes are closed.
        QCOMPARE(column(w.grid(), QStringLiteral("公司名")), QStringList{"张三分店"});
        QVERIFY(!w.lineEdit(QStringLiteral("编码"))->isEnabled());
        QVERIFY(!w.button(QStringLiteral("保存客户资料"))->isEnabled());

        // A required box left empty keeps everything as it was.
        s.prompter().clear();
        w.startNew();
        w.setBoxText(QStringLiteral("编码"), QStringLiteral("K05"));
        w.setBoxText(QStringLiteral("公司名"), QStringLiteral("王五"));
        w.save();
        // The message names the missing box after a newline; nothing is saved and the boxes stay
        // open.
        QCOMPARE(s.prompter().texts(), QStringList{"请你确保带 [*] 的资料不为空!\n未填写: 性质/价格"});
        QVERIFY(w.lineEdit(QStringLiteral("编码"))->isEnabled());
        // The focus waits in the box that is missing.
        QCOMPARE(w.focusWidget(), w.box(QStringLiteral("性质")));

        // Rename of the clicked row, after the question.
        s.prompter().clear();
        // Reloading before the click brings back the full list, so row 0 can be picked for the
        // rename.
        w.reload();
        clickRow(w.grid(), 0);
        w.setBoxText(QStringLiteral("公司名"), QStringLiteral("张三百货"));
        // Queues "yes" for the existing-code question, which is asked before the change is
        // written.
        s.prompter().answers = {true};
        w.save();
        QCOMPARE(
            s.prompter().texts(),
            (QStringList{
                "此客户编码已经存在,你是否要修改此编码的客户资料呢?如果不要，请你重新输入其它的客户编码!",
                "修改成功！"}));
        // Ordered by ID, the first inserted row carries the new name and the second row is
        // untouched.
        QCOMPARE(s.db().column(QStringLiteral("select 公司名 from 客户 order by ID")),
                 (QStringList{"张三百货", "张三分店"}));
        QCOMPARE(column(w.grid(), QStringLiteral("公司名")), (QStringList{"张三百货", "张三分店"}));
    }

    // The opening amounts take a number only, whatever is typed.
    void openingAmountBoxTakesNumbers_data()
    {
        // Each row names the window kind, the amount box, the typed keys and the text expected in
        // the box afterwards.
        QTest::addColumn<bool>("supplier");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        // Trace of "a1b.2.3-": the letters are dropped, the first dot is kept, the second dot is
        // dropped, and the trailing minus is dropped, giving "1.23".
        QTest::newRow("customer letters") << false << "所处街区"
                                          << "a1b.2.3-"
                                          << "1.23";
        // A leading minus is kept, and "x" is dropped between the digits, so "-5x0" becomes "-50".
        QTest::newRow("customer negative") << false << "所处街区"
                                           << "-5x0"
                                           << "-50";
        QTest::newRow("supplier letters") << true << "期初应付"
                                          << "abc12.5"
                                          << "12.5";
    }
    // Both windows are used through the MasterListWindow base pointer, so the same
    // startNew/lineEdit/boxText calls test either one.
    void openingAmountBoxTakesNumbers()
    {
        QFETCH(bool, supplier);
        QFETCH(QString, field);
        QFETCH(QString, keys);
        QFETCH(QString, shown);
        test::TestSession s;
        std::unique_ptr<MasterListWindow> w;
        if (supplier)
            w = std::make_unique<Tfrm_prvice>(s.session());
        else
            w = std::make_unique<Tfrm_khzl>(s.session());
        // startNew opens the boxes; keys typed into a disabled box would not arrive.
        w->startNew();
        QTest::keyClicks(w->lineEdit(field), keys);
        QCOMPARE(w->boxText(field), shown);
    }

    // Checks that an empty list blocks export before any right check, and that revoked rights
    // block export and print with no log row and no preview.
    void customerExportAndPrintRights()
    {
        test::TestSession s;
        Tfrm_khzl w(s.session());
        // Printing the list is out of the delivered layout, as is sorting.
        QVERIFY(w.button(QStringLiteral("打印客户资料"))->isHidden());
        QVERIFY(w.button(QStringLiteral("客户资料排序"))->isHidden());
        w.exportList();
        // With no customers the "no data" message comes first.
        QCOMPARE(s.prompter().texts(), QStringList{"当前无数据可导出!"});

        addCustomer(s.db(), QStringLiteral("K01"), QStringLiteral("张三商店"), QStringLiteral("北京路1号"));
        // After the insert the list is reloaded so export has a row; only then can the missing
        // right be what stops it.
        w.reload();
        s.prompter().clear();
        revoke(s.db(), QStringLiteral("导出数据到excel"));
        w.exportList();
        QCOMPARE(s.prompter().texts(), QStringList{noRightText()});

        s.prompter().clear();
        revoke(s.db(), QStringLiteral("客户资料打印"));
        w.printList();
        QCOMPARE(s.prompter().texts(), QStringList{noRightText()});
        // A refused print writes no 日志 row and creates no ReportPreview child.
        QCOMPARE(s.db().countRows(QStringLiteral("日志")), 0);
        QVERIFY(!w.findChild<ReportPreview*>());
    }

    // The report template is copied from the source tree, found relative to this file, into the
    // session folder's zcfrf directory, where printList looks for it.
    void customerPrintPreview()
    {
        test::TestSession s;
        addCustomer(s.db(), QStringLiteral("K01"), QStringLiteral("张三商店"), QStringLiteral("北京路1号"));
        const QString shipped =
            QFileInfo(QStringLiteral(__FILE__))
                .dir()
                .absoluteFilePath(QStringLiteral("../../templates/zcfrf/khzl_report.frf"));
        // The zcfrf folder must exist before QFile::copy, which does not create directories.
        QVERIFY(QDir(s.folder()).mkpath(QStringLiteral("zcfrf")));
        QVERIFY(QFile::copy(shipped, s.folder() + QStringLiteral("/zcfrf/khzl_report.frf")));
        Tfrm_khzl w(s.session());
        w.printList();
        auto* preview = w.findChild<ReportPreview*>();
        QVERIFY(preview);
        QCOMPARE(preview->pages().size(), 1);
        QVERIFY(preview->pages().first().texts().contains(QStringLiteral("张三商店")));
        if (!test::onPostgres()) {
            // The first page is painted into a white 794×1123 image with a scale of 794/210, so
            // 210 report units span the image width, and the picture is saved for inspection.
            QImage page(QSize(794, 1123), QImage::Format_RGB32);
            page.fill(Qt::white);
            QPainter painter(&page);
            PaintReportPage(painter, preview->pages().first(), 794 / 210.0);
            painter.end();
            page.save(QStringLiteral("/tmp/h6-khzl_report.png"));
        }
        // A successful print logs exactly one 一般 entry with this text.
        QCOMPARE(s.db().column(QStringLiteral("select 操作内容 from 日志 where 性质='一般'")),
                 QStringList{"打印客户资料"});
        // The preview is closed explicitly at the end of the test.
        preview->close();
    }

    // The three-argument constructor builds the delete dialog for one customer; the one-argument
    // constructor builds the sort dialog.
    void deleteDialog()
    {
        test::TestSession s;
        addCustomer(s.db(), QStringLiteral("K01"), QStringLiteral("张三商店"), QStringLiteral("北京路1号"));
        // A 客户售价 row for K01 gives the price option something to delete.
        s.db().exec(QStringLiteral("insert into 客户售价(客户编码,商品编码) values('K01','G1')"));
        CustomerList logic(s.session());
        TFrm_delete_cous d(logic, QStringLiteral("K01"), QStringLiteral("张三商店"));
        QCOMPARE(d.windowTitle(), QStringLiteral("删除客户资料条件"));
        shoot(d, QStringLiteral("delete_cous"));
        // Confirming with no option ticked only prompts and leaves the dialog Rejected.
        d.confirm();
        QCOMPARE(s.prompter().texts(), QStringList{"请选择要删除的项目!"});
        QCOMPARE(d.result(), int(QDialog::Rejected));

        s.prompter().clear();
        d.lastPricesBox()->setChecked(true);
        d.confirm();
        QCOMPARE(s.prompter().texts(), (QStringList{"确定删除此客户？", "删除成功！"}));
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // The customer row itself remains; only the ticked price rows are removed.
        QCOMPARE(s.db().countRows(QStringLiteral("客户")), 1);
        QCOMPARE(s.db().countRows(QStringLiteral("客户售价")), 0);

        // Sort mode of the same dialog class.
        TFrm_delete_cous sort(logic);
        QCOMPARE(sort.windowTitle(), QStringLiteral("客户资料排序条件选择"));
        sort.sortFieldBox()->setCurrentText(QStringLiteral("编码"));
        sort.sortDirectionBox()->setCurrentText(QStringLiteral("降序"));
        // K02 is added after the sort dialog is built but before confirm, and it still appears, so
        // the rows are read at confirm time.
        addCustomer(s.db(), QStringLiteral("K02"), QStringLiteral("李四"), QString());
        sort.confirm();
        QCOMPARE(sort.sortedRows().size(), 2);
        // With descending order on 编码, K02 comes before K01.
        QCOMPARE(sort.sortedRows().first().value(QStringLiteral("编码")).toString(), QStringLiteral("K02"));
    }

    // Browse list: the trade radio button filters by price class, and Enter in a filter box
    // accepts only when one row is left.
    void customerBrowse()
    {
        test::TestSession s;
        addCustomer(s.db(), QStringLiteral("K01"), QStringLiteral("张三商店"), QStringLiteral("北京路1号"));
        addCustomer(s.db(), QStringLiteral("K02"), QStringLiteral("李四'商行"), QStringLiteral("上海路"),
                    QStringLiteral("批价"));
        Tfrm_check_khzl list(s.session());
        QCOMPARE(list.windowTitle(), QStringLiteral("客户档案浏览"));
        QCOMPARE(list.grid()->rowCount(), 2);
        shoot(list, QStringLiteral("check_khzl"));

        list.tradeButton()->setChecked(true);
        // Only K02 has 批价, so the trade button leaves just that row.
        QCOMPARE(column(list.grid(), QStringLiteral("编码")), QStringList{"K02"});
        list.allButton()->setChecked(true);
        // With several rows Enter in a filter goes to the list; with one it takes it.
        list.show();
        QCOMPARE(list.grid()->rowCount(), 2);
        // With two rows Enter does not accept; result stays 0.
        QTest::keyClick(list.nameBox(), Qt::Key_Return);
        QCOMPARE(list.result(), 0);
        // A bare quote narrows the list to K02, whose name contains one.
        QTest::keyClicks(list.nameBox(), QStringLiteral("'"));
        QCOMPARE(column(list.grid(), QStringLiteral("编码")), QStringList{"K02"});
        QTest::keyClick(list.nameBox(), Qt::Key_Return);
        // With one row left, Enter accepts and returns that customer's code, name and price class.
        QCOMPARE(list.result(), int(QDialog::Accepted));
        QVERIFY(list.chosenCustomer());
        QCOMPARE(list.chosenCustomer()->code, QStringLiteral("K02"));
        QCOMPARE(list.chosenCustomer()->name, QStringLiteral("李四'商行"));
        QCOMPARE(list.chosenCustomer()->priceClass, QStringLiteral("批价"));
        QVERIFY(s.prompter().shown.isEmpty());
    }

    // An empty browse list answers a double-click with a message. addCustomer opens the customer
    // window, which closeNextModal dismisses, then reloads the list; without 客户资料查询 it refuses.
    void customerBrowseEmptyAndAdd()
    {
        test::TestSession s;
        Tfrm_check_khzl list(s.session());
        list.show();
        // The double-click is sent to a fixed point in the viewport because there is no row to aim
        // at.
        QTest::mouseDClick(list.grid()->view()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        QCOMPARE(s.prompter().texts(), QStringList{"对不起当前无客户资料!"});
        QVERIFY(!list.chosenCustomer());

        // The customer window opens from the list and the list is read again afterwards.
        s.prompter().clear();
        addCustomer(s.db(), QStringLiteral("K01"), QStringLiteral("张三商店"), QString());
        // Arms the dismissal of the next modal, so the window opened by list.addCustomer returns
        // and the test goes on.
        closeNextModal();
        list.addCustomer();
        // The customer inserted before the window opened shows because the list is read again
        // after it closes.
        QCOMPARE(list.grid()->rowCount(), 1);

        revoke(s.db(), QStringLiteral("客户资料查询"));
        list.addCustomer();
        QCOMPARE(s.prompter().texts(), QStringList{noRightText()});
    }

    // findAndPick returns nullopt and prompts when nothing matches, and returns the single match
    // directly. With several matches, Return on a grid row picks it.
    void customerPickList()
    {
        test::TestSession s;
        addCustomer(s.db(), QStringLiteral("ZS01"), QStringLiteral("张三商店"), QString(),
                    QStringLiteral("批价"));
        addCustomer(s.db(), QStringLiteral("ZS02"), QStringLiteral("张三分店"), QString());
        QVERIFY(!CustomerPickList::findAndPick(s.session(), QStringLiteral("无此人")));
        QCOMPARE(s.prompter().texts(), QStringList{"没有此客户资料!"});
        const std::optional<CustomerChoice> one =
            CustomerPickList::findAndPick(s.session(), QStringLiteral("zs01"));
        QVERIFY(one);
        QCOMPARE(one->name, QStringLiteral("张三商店"));
        QCOMPARE(one->priceClass, QStringLiteral("批价"));

        // FindCustomers("张三") returns both customers, so the pick list is built with two rows.
        CustomerPickList list(CustomerLookup(s.db()).FindCustomers(QStringLiteral("张三")));
        QCOMPARE(list.grid()->rowCount(), 2);
        shoot(list, QStringLiteral("customerpick"));
        // Row 1 is made current before Return, so ZS02 is the one picked.
        list.grid()->setCurrentRow(1);
        QTest::keyClick(list.grid()->view(), Qt::Key_Return);
        QVERIFY(list.pickedCustomer());
        QCOMPARE(list.pickedCustomer()->code, QStringLiteral("ZS02"));
        QCOMPARE(list.result(), int(QDialog::Accepted));
    }

    // The supplier list starts in insertion order (G2 then G1); after a save or rename it lists by
    // company name, as the checks below show.
    void supplierWindow()
    {
        test::TestSession s;
        addSupplier(s.db(), QStringLiteral("G2"), QStringLiteral("b 联华超市"), QStringLiteral("李工"));
        addSupplier(s.db(), QStringLiteral("G1"), QStringLiteral("a 华联批发"), QStringLiteral("王工"));
        Tfrm_prvice w(s.session());
        QCOMPARE(w.windowTitle(), QStringLiteral("供应商信息管理"));
        QCOMPARE(column(w.grid(), QStringLiteral("编码")), (QStringList{"G2", "G1"}));
        QVERIFY(!w.lineEdit(QStringLiteral("编码"))->isEnabled());
        shoot(w, QStringLiteral("prvice"));

        // Saving with closed boxes starts a new supplier first: the boxes are empty.
        w.save();
        QCOMPARE(s.prompter().texts(), QStringList{"请你确保:带[*]号的资料不为空!\n未填写: 商号(拼音码)"});
        QVERIFY(w.lineEdit(QStringLiteral("编码"))->isEnabled());

        // Enter before the fax box moves on, from it onwards it saves.
        s.prompter().clear();
        w.setBoxText(QStringLiteral("编码"), QStringLiteral("G3"));
        w.setBoxText(QStringLiteral("公司名"), QStringLiteral("c 100% O'Hara"));
        // Enter here only moves focus and raises no prompt.
        QTest::keyClick(w.lineEdit(QStringLiteral("电话一")), Qt::Key_Return);
        QVERIFY(s.prompter().shown.isEmpty());
        QTest::keyClick(w.lineEdit(QStringLiteral("电话二")), Qt::Key_Return);
        QCOMPARE(s.prompter().texts(), (QStringList{"是否保存此客户？", "保存成功！"}));
        // G1, G2, G3 follows the names "a …", "b …", "c …".
        QCOMPARE(column(w.grid(), QStringLiteral("编码")), (QStringList{"G1", "G2", "G3"}));
        // After a save the boxes are emptied.
        QCOMPARE(w.boxText(QStringLiteral("编码")), QString());

        // Rename the clicked supplier: no question.
        s.prompter().clear();
        // Row 1 is G2, whose contact is 李工.
        clickRow(w.grid(), 1);
        QCOMPARE(w.boxText(QStringLiteral("联系人")), QStringLiteral("李工"));
        w.setBoxText(QStringLiteral("公司名"), QStringLiteral("d 联华超市"));
        w.save();
        // Unlike the customer window, a supplier rename asks no question before it saves.
        QCOMPARE(s.prompter().texts(), QStringList{"修改成功！"});
        // The renamed "d 联华超市" now sorts last.
        QCOMPARE(column(w.grid(), QStringLiteral("公司名")),
                 (QStringList{"a 华联批发", "c 100% O'Hara", "d 联华超市"}));
        QCOMPARE(w.boxText(QStringLiteral("公司名")), QStringLiteral("d 联华超市"));

        // Delete takes the supplier the boxes show.
        s.prompter().clear();
        // Deletes G2, the supplier the boxes show after the rename.
        w.removeCurrent();
        QCOMPARE(s.prompter().texts(), (QStringList{"是否删除当前供应商？", "删除成功！"}));
        QCOMPARE(column(w.grid(), QStringLiteral("编码")), (QStringList{"G1", "G3"}));

        // Query mode filters as the user types, "%" literally.
        w.startFind();
        QCOMPARE(w.mode(), ListMode::Query);
        // "%" matches only "c 100% O'Hara", so it is taken literally.
        QTest::keyClicks(w.lineEdit(QStringLiteral("公司名")), QStringLiteral("%"));
        QCOMPARE(column(w.grid(), QStringLiteral("编码")), QStringList{"G3"});

        s.prompter().clear();
        revoke(s.db(), QStringLiteral("导出数据到excel"));
        w.exportList();
        QCOMPARE(s.prompter().texts(), QStringList{noRightText()});
    }

    void supplierBrowse_data()
    {
        // mode is passed as an int and cast back to SupplierPickMode inside the test.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("takesCodeless");
        QTest::newRow("code and name caller") << int(SupplierPickMode::CodeAndName) << false;
        // Only the name-only caller accepts a supplier with no code.
        QTest::newRow("name only caller") << int(SupplierPickMode::NameOnly) << true;
    }
    void supplierBrowse()
    {
        QFETCH(int, mode);
        QFETCH(bool, takesCodeless);
        test::TestSession s;
        // The codeless supplier is inserted first, so it is row 0 when the list opens.
        addSupplier(s.db(), QString(), QStringLiteral("无码批发"), QStringLiteral("赵工"));
        addSupplier(s.db(), QStringLiteral("G1"), QStringLiteral("华联批发"), QStringLiteral("王工"));
        Tfrm_gyshz_check list(s.session(), SupplierPickMode(mode));
        QCOMPARE(list.windowTitle(), QStringLiteral("供应商档案浏览"));
        QCOMPARE(list.grid()->rowCount(), 2);
        if (mode == int(SupplierPickMode::CodeAndName))
            shoot(list, QStringLiteral("gyshz_check"));
        list.show();

        // In CodeAndName mode the double-click on the codeless row neither accepts nor picks and
        // raises no prompt.
        doubleClickRow(list.grid(), 0);
        QCOMPARE(list.result() == QDialog::Accepted, takesCodeless);
        QCOMPARE(bool(list.chosenSupplier()), takesCodeless);
        QVERIFY(s.prompter().shown.isEmpty());

        // Setting the contact filter to "王" leaves only G1, which is then accepted in either mode.
        list.contactBox()->setText(QStringLiteral("王"));
        QCOMPARE(column(list.grid(), QStringLiteral("编码")), QStringList{"G1"});
        doubleClickRow(list.grid(), 0);
        QCOMPARE(list.result(), int(QDialog::Accepted));
        QCOMPARE(list.chosenSupplier()->code, QStringLiteral("G1"));
        QCOMPARE(list.chosenSupplier()->name, QStringLiteral("华联批发"));
    }

    // addSupplier opens the supplier window, dismissed by closeNextModal, and refuses without the
    // 供应商信息管理 right. Supplier lookup and picking behave like the customer ones.
    void supplierBrowseAddAndPick()
    {
        test::TestSession s;
        Tfrm_gyshz_check list(s.session());
        closeNextModal();
        list.addSupplier();
        QVERIFY(s.prompter().shown.isEmpty());
        revoke(s.db(), QStringLiteral("供应商信息管理"));
        list.addSupplier();
        QCOMPARE(s.prompter().texts(), QStringList{noRightText()});

        addSupplier(s.db(), QStringLiteral("HL01"), QStringLiteral("华联批发"));
        addSupplier(s.db(), QStringLiteral("HL02"), QStringLiteral("华联超市"));
        // With no match findAndPick returns nullopt.
        QVERIFY(!SupplierPickList::findAndPick(s.session(), QStringLiteral("无此")));
        const std::optional<SupplierChoice> one =
            SupplierPickList::findAndPick(s.session(), QStringLiteral("hl02"));
        QVERIFY(one);
        QCOMPARE(one->name, QStringLiteral("华联超市"));
        SupplierPickList pick(SupplierLookup(s.db()).FindSuppliers(QStringLiteral("华联")));
        QCOMPARE(pick.grid()->rowCount(), 2);
        shoot(pick, QStringLiteral("supplierpick"));
        // takeRow(1) picks the second of the two 华联 matches without any key or mouse event.
        pick.takeRow(1);
        QCOMPARE(pick.pickedSupplier()->code, QStringLiteral("HL02"));
    }
};

// Runs the class through the project's test main macro. The .moc include that follows is needed
// because a Q_OBJECT class is declared in this .cpp file.
MZT_TEST_MAIN(TestCustomerWindows)
#include "tstui_customers.moc"
