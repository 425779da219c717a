/*
 * Drives the point-of-sale counter window by keyboard against a test database. It covers whole
 * sales paid through the cash dialog, selling on when the server connection drops, the customer
 * display and receipt reprints, member lookup, and a cancelled payment. fill seeds one counter
 * warehouse, one cash account holding 100 and two goods with barcodes, and each test builds its
 * own TestSession and window. Because the cash dialog is modal, a zero-delay timer is queued
 * before the key that opens it, and the queued code works the dialog inside its event loop while
 * that key press waits.
 */
#include "testdb.h"
#include "keyboard.h"
#include "fakedisplay.h"

#include "billlineeditor.h"
#include "datagrid.h"
#include "decimal.h"
#include "locate_sell_frm.h"
#include "pos.h"
#include "posoffline.h"
#include "sell_pos_frm.h"
#include "stocktables.h"
#include "xjshouk_frm.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTimer>

#include <functional>

using namespace mzt;
using namespace mzt::test;

namespace {

// The counter's warehouse 门店 and account 前台现金 (holding 100) as its defaults, and two
// goods: G1 (包, barcode 6901, 售价 0.9) and G2 (个, barcode 6902, 售价 12.5).
void fill(TestSession& s)
{
    Database& d = s.db();
    StockTables::CreateWarehouseTable(d, QStringLiteral("门店"));
    d.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values('门店','门店')"));
    d.exec(QStringLiteral(
        "insert into 银行帐户表(编号,账户名称,期初额,期未额) values('01','前台现金',100,100)"));
    d.exec(QStringLiteral(
        "insert into 默认资料表(指针,POS仓库,收款去向,POS打印小票) values('商场POS','门店','前台现金',0)"));
    // One insert statement serves both goods. Its last parameter fills 备注, which holds each item's
    // barcode (6901, 6902), while 条码 repeats the item code.
    const QString goods = QStringLiteral(
        "insert into 商品(编码,条码,品名,单位,大包装,小包装,柜组,换算数,进价,批价,售价,淘汰否,备注) "
        "values(?,?,?,?,?,?,?,?,?,?,?,'否',?)");
    d.exec(goods, {QStringLiteral("G1"), QStringLiteral("G1"), QStringLiteral("方便面"),
                   QStringLiteral("包*24"), QStringLiteral("件"), 288, QStringLiteral("1件*12袋*24包"),
                   QStringLiteral("件袋包"), 0.5, 0.8, 0.9, QStringLiteral("6901")});
    d.exec(goods, {QStringLiteral("G2"), QStringLiteral("G2"), QStringLiteral("保温杯"), QStringLiteral("个"),
                   QStringLiteral("个"), 1, QStringLiteral("1个"), QStringLiteral("个"), 8, 10, 12.5,
                   QStringLiteral("6902")});
    // Each item gets its stock-table rows before the counter's stock is set to 1000 units worth
    // 5000.
    StockTables::AddGoodsRows(d, QStringLiteral("G1"));
    StockTables::AddGoodsRows(d, QStringLiteral("G2"));
    d.exec(QStringLiteral("update 门店 set 数量=1000, 金额=5000"));
    // The member with card VIP1 and the 会员活动 discount row serve the member test.
    d.exec(QStringLiteral(
        "insert into 会员(快捷码,持卡人姓名,卡号,会员售价) values('ZS','张三','VIP1','普通会员')"));
    d.exec(QStringLiteral("insert into 会员活动(会员类型,折扣) values('普通会员折扣',0.9)"));
}

// Saves a picture of a widget only when MZT_SHOTS names a folder; otherwise it returns at once, so
// plain runs write no files.
void saveShot(QWidget& w, const QString& name)
{
    const QString folder = qEnvironmentVariable("MZT_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    QVERIFY(w.grab().save(folder + QStringLiteral("/pos_") + name + QStringLiteral(".png")));
}

} // namespace

class TestPosWindow final : public QObject
{
    Q_OBJECT

private slots:
    void aWholeSaleByKeyboard()
    {
        TestSession s;
        fill(s);
        Tfrm_sell_pos w(s.session());
        showActive(&w);
        // The window opens with the barcode box focused, so typed text goes straight into a scan.
        QCOMPARE(focused(), w.barcodeBox());

        // Each scan clears the box and keeps focus there. Scanning 6902 twice adds to one line, so
        // G2 has quantity 2 and G1 has 1, giving a total of 2 × 12.5 + 0.9 = 25.90.
        for (const QString& code : {QStringLiteral("6902"), QStringLiteral("6901"), QStringLiteral("6902")}) {
            typeText(code);
            press(Qt::Key_Return);
            QCOMPARE(w.barcodeBox()->text(), QString());
            QCOMPARE(focused(), w.barcodeBox());
        }
        BillLineModel& m = w.sale().lines();
        QCOMPARE(m.cell(0, LineRole::Quantity), QStringLiteral("2"));
        QCOMPARE(m.cell(1, LineRole::Quantity), QStringLiteral("1"));
        QCOMPARE(w.totalLabel()->text(), QStringLiteral("25.90"));

        // Tab into the grid, up to the 方便面 line, right to its quantity: 5 instead of 1.
        for (int i = 0; i < 12 && focused() != w.grid()->view(); ++i)
            press(Qt::Key_Tab);
        // The Tab loop stops after 12 presses, so a tab order that never reaches the grid fails at
        // this check instead of looping forever.
        QCOMPARE(focused(), w.grid()->view());
        press(Qt::Key_Up);
        press(Qt::Key_Right);
        press(Qt::Key_Right);
        QCOMPARE(w.grid()->currentRow(), 1);
        QCOMPARE(w.grid()->currentColumn(), 3);
        // Five packs of G1 raise the total to 25 + 5 × 0.9 = 29.50.
        typeText(QStringLiteral("5"));
        press(Qt::Key_Return);
        QCOMPARE(m.cell(1, LineRole::Quantity), QStringLiteral("5"));
        saveShot(w, QStringLiteral("sale"));

        // F8: the cash dialog; 100 tendered, Enter moves to 确定收银 with the change shown,
        // Enter pays.
        QString change;
        // These are set inside the dialog code and checked after F8 returns, because a failed
        // QVERIFY in the lambda only leaves the lambda.
        bool payFocused = false;
        // This is queued before F8 because the cash dialog blocks that key press until it closes;
        // the lambda runs inside the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* cash = qobject_cast<Tfrm_xjshouk*>(QApplication::activeModalWidget());
            QVERIFY(cash);
            // A failed step leaves no dialog open behind it.
            const auto closeLeftOpen = qScopeGuard([cash] {
                if (cash->isVisible())
                    cash->reject();
            });
            QApplication::setActiveWindow(cash);
            QVERIFY(QTest::qWaitForWindowActive(cash));
            QCOMPARE(focused(), cash->tenderedBox());
            typeText(QStringLiteral("100"));
            press(Qt::Key_Return);
            // Enter after the amount moves focus to the pay button and shows 100 − 29.50 = 70.5 as
            // change.
            payFocused = focused() == cash->payButton();
            change = cash->changeLabel()->text();
            saveShot(*cash, QStringLiteral("cash"));
            press(Qt::Key_Return);
            // A second press finds the sale paid and does nothing.
            cash->pay();
        });
        press(Qt::Key_F8);
        QVERIFY(payFocused);
        QCOMPARE(change, QStringLiteral("70.5"));

        Database& d = s.db();
        // The sale leaves one audited bill and one receipt. The cash account rises from 100 to
        // 129.5, G1's stock falls from 1000 to 995, and no prompt appears.
        QCOMPARE(d.scalar(QStringLiteral("select count(*) from 销售主 where 审核标志=1"))->toInt(), 1);
        QCOMPARE(d.scalar(QStringLiteral("select count(*) from 销售收款表"))->toInt(), 1);
        QCOMPARE(Decimal::fromVariant(*d.scalar(QStringLiteral("select 期未额 from 银行帐户表"))),
                 Decimal::fromText(u"129.5"));
        QCOMPARE(Decimal::fromVariant(*d.scalar(QStringLiteral("select 数量 from 门店 where 编码='G1'"))),
                 Decimal(995));
        QCOMPARE(s.prompter().texts(), QStringList());
        // A new sale waits at the barcode box.
        QCOMPARE(w.totalLabel()->text(), QStringLiteral("0.00"));
        QCOMPARE(w.focusWidget(), w.barcodeBox());
    }

    // The server goes away while a sale is entered: the counter goes on on the till's copy with
    // the line it had and the item being scanned, says so in its banner instead of an error box,
    // queues the paid sale, and when the server answers again posts it once and sells there.
    void sellsOnWithoutItsServer()
    {
        TestSession s;
        fill(s);
        {
            // The till's local copy is filled from the server and released at the end of this
            // block, before the window is built.
            PosLocalCopy local(s.folder());
            QVERIFY(RefreshPosLocalCopy(s.db(), local.db(), true).done);
        }
        Tfrm_sell_pos w(s.session());
        w.setWindowModality(Qt::ApplicationModal); // as the main window opens it
        showActive(&w);
        typeText(QStringLiteral("6902"));
        press(Qt::Key_Return);
        // The first scan goes to the server, so there is no banner yet.
        QVERIFY(!w.offline());
        QVERIFY(!w.banner()->isVisible());

        // With the database closed, the next scan cannot reach the server. QTRY_VERIFY waits for
        // the switch to offline, which must raise no prompt.
        s.db().close();
        typeText(QStringLiteral("6901"));
        press(Qt::Key_Return);
        QTRY_VERIFY(w.offline());
        QCOMPARE(s.prompter().texts(), QStringList());
        QVERIFY(w.banner()->isVisible());
        QVERIFY2(w.banner()->text().startsWith(QStringLiteral("服务器连接中断,离线收银中: 0 笔待上传")),
                 qPrintable(w.banner()->text()));
        // The line scanned before the drop and the one scanned after it are both kept: 12.50 +
        // 0.90 = 13.40.
        BillLineModel& m = w.sale().lines();
        QCOMPARE(m.cell(0, LineRole::Code), QStringLiteral("G2"));
        QCOMPARE(m.cell(1, LineRole::Code), QStringLiteral("G1"));
        QCOMPARE(w.totalLabel()->text(), QStringLiteral("13.40"));

        // Payment goes through the sale's own calls rather than the dialog. The paid sale is
        // queued in the local copy, which is read here through a second handle.
        const PosCheckout c = w.sale().Checkout();
        QVERIFY(c.payable);
        QVERIFY(w.sale().PayPosSale(c.number, c.due, Decimal(20)));
        QCOMPARE(PosLocalCopy(s.folder(), QStringLiteral("look")).pendingCount(), 1);

        // Once the database is reopened, the first tryServer posts the queued sale and leaves
        // offline mode. The second must not post it again, which the counts of one per number
        // prove.
        s.db().reopen();
        w.tryServer();
        QVERIFY(!w.offline());
        w.tryServer();
        Database& d = s.db();
        QCOMPARE(d.scalar(QStringLiteral("select count(*) from 销售主 where 单号=? and 审核标志=1"), {c.number})
                     ->toInt(),
                 1);
        QCOMPARE(d.scalar(QStringLiteral("select count(*) from 销售收款表 where 处理单号=?"), {c.number})->toInt(), 1);
        // Posting applies the sale once: G1's stock goes 1000 − 1 = 999 and the account 100 + 13.4
        // = 113.4.
        QCOMPARE(Decimal::fromVariant(*d.scalar(QStringLiteral("select 数量 from 门店 where 编码='G1'"))),
                 Decimal(999));
        QCOMPARE(Decimal::fromVariant(*d.scalar(QStringLiteral("select 期未额 from 银行帐户表"))),
                 Decimal::fromText(u"113.4"));
        QVERIFY(w.banner()->text().startsWith(QStringLiteral("服务器已恢复,离线销售已上传: 1 笔")));
        // On the server again: the next scan is a sale of the server's.
        typeText(QStringLiteral("6902"));
        press(Qt::Key_Return);
        // This check relies on a server sale number having no '-' in it.
        QVERIFY(!w.sale().engine().number().contains(QLatin1Char('-')));
        QCOMPARE(s.prompter().texts(), QStringList());
    }

    // The display follows the keys: each scan, the cash as it is typed, the change, and F2 for
    // the next customer; F6 and the sales query print the paid receipt again, marked 重印.
    void displayAndReprintByKeyboard()
    {
        TestSession s;
        fill(s);
        FakeDisplay display;
        // The fake display must be open; its path becomes the display port.
        QVERIFY(display.ok());
        // An empty file in the session folder serves as the printer port, so the printed bytes can
        // be read back.
        const QString printer = s.folder() + QStringLiteral("/lp0");
        QFile(printer).open(QIODevice::WriteOnly);
        PosPrintSettings settings;
        settings.customerDisplay = true;
        settings.displayPort = display.path;
        settings.printerPort = printer;
        // The settings are saved before the window is built, so the window starts with the display
        // and printer already set.
        QVERIFY(SavePosPrintSettings(s.folder(), settings));
        Tfrm_sell_pos w(s.session());
        showActive(&w);
        for (const QString& code : {QStringLiteral("6902"), QStringLiteral("6901")}) {
            typeText(code);
            press(Qt::Key_Return);
        }
        // Each take returns the bytes the display received since the previous take; here that
        // covers the window opening and the two scans.
        QCOMPARE(display.take(), QByteArray("\x1B@\x0C\x1Bs0"
                                            "\x1Bs1\x1BQA12.50\r\x1Bs2\x1BQA12.50\r"
                                            "\x1Bs1\x1BQA0.90\r\x1Bs2\x1BQA13.40\r"));
        // Twenty is tendered and two Enter presses pay; the 13.40 sale leaves 6.60 change.
        QTimer::singleShot(0, [&] {
            auto* cash = qobject_cast<Tfrm_xjshouk*>(QApplication::activeModalWidget());
            QVERIFY(cash);
            const auto closeLeftOpen = qScopeGuard([cash] {
                if (cash->isVisible())
                    cash->reject();
            });
            QApplication::setActiveWindow(cash);
            QVERIFY(QTest::qWaitForWindowActive(cash));
            typeText(QStringLiteral("20"));
            press(Qt::Key_Return);
            press(Qt::Key_Return);
        });
        press(Qt::Key_F8);
        QCOMPARE(display.take(), QByteArray("\x1Bs3\x1BQA2.00\r\x1Bs3\x1BQA20.00\r\x1Bs4\x1BQA6.60\r"));
        // The sale window is made active again after the dialog closes, so F2 reaches it.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        press(Qt::Key_F2);
        QCOMPARE(display.take(), QByteArray("\x0C\x1Bs0"));
        QCOMPARE(s.prompter().texts(), QStringList());

        const QString number =
            s.db().scalar(QStringLiteral("select 单号 from 销售主 where 审核标志=1"))->toString();
        // The expected reprint is built from the stored sale with its reprint flag set and turned
        // into printer bytes, so it can be compared with the file byte for byte.
        PosReceipt again = StoredPosReceipt(s.db(), number, QString());
        again.reprint = true;
        const QByteArray reprinted = PosReceiptPrinterBytes(PosReceiptText(again, settings), true, false);
        QVERIFY(w.button(QStringLiteral("重印小票[F6]")));
        // F6 is pressed rather than the button clicked, so the shortcut itself is what gets
        // tested.
        press(Qt::Key_F6);
        QFile printed(printer);
        QVERIFY(printed.open(QIODevice::ReadOnly));
        QCOMPARE(printed.readAll(), reprinted);
        // The file is closed so it can be reopened and read from the start after the second
        // reprint.
        printed.close();
        QCOMPARE(s.prompter().texts(), QStringList());

        // The sales query finds the one paid sale, and its reprint button appends a second copy to
        // the same printer file.
        Tfrm_locate_sell query(s.session());
        query.runQuery();
        QCOMPARE(query.headerGrid()->rowCount(), 1);
        query.reprintButton()->click();
        QVERIFY(printed.open(QIODevice::ReadOnly));
        QCOMPARE(printed.readAll(), reprinted + reprinted);
        QCOMPARE(s.prompter().texts(), QStringList());
    }

    void memberDiscountWithoutAMemberAsksForTheCard()
    {
        TestSession s;
        fill(s);
        Tfrm_sell_pos w(s.session());
        showActive(&w);
        // A card code that no member has gives the not-found prompt and leaves the sale without a
        // member.
        typeText(QStringLiteral("[[VIP9"));
        press(Qt::Key_Return);
        QCOMPARE(s.prompter().texts(), QStringList{QStringLiteral("没有找到此会员!")});
        // Tabbing to the quantity and Backtabbing out of it asks for the card number and moves
        // focus into the card box, making two prompts in all.
        press(Qt::Key_Tab);
        QCOMPARE(focused(), w.quantityBox());
        press(Qt::Key_Backtab);
        QCOMPARE(s.prompter().last(), QStringLiteral("请输入会员的卡号!"));
        QCOMPARE(s.prompter().shown.size(), 2);
        QCOMPARE(focused(), w.cardBox());
        // A known card sends focus back to the barcode box. The next scan's line carries the
        // discount 0.90, and no new prompt appears.
        typeText(QStringLiteral("VIP1"));
        press(Qt::Key_Return);
        QCOMPARE(focused(), w.barcodeBox());
        typeText(QStringLiteral("6902"));
        press(Qt::Key_Return);
        QCOMPARE(w.sale().lines().cell(0, LineRole::Discount), QStringLiteral("0.90"));
        QCOMPARE(s.prompter().shown.size(), 2);
    }

    void cancelledCashDialogKeepsTheSaleParked()
    {
        TestSession s;
        fill(s);
        Tfrm_sell_pos w(s.session());
        showActive(&w);
        typeText(QStringLiteral("6902"));
        press(Qt::Key_Return);
        // The lambda presses Escape in the cash dialog and closes the dialog if Escape did not, so
        // the key press that opened it can return.
        QTimer::singleShot(0, [] {
            QWidget* cash = QApplication::activeModalWidget();
            QVERIFY(cash);
            QApplication::setActiveWindow(cash);
            QVERIFY(QTest::qWaitForWindowActive(cash));
            press(Qt::Key_Escape);
            if (cash->isVisible())
                cash->close();
        });
        typeText(QStringLiteral("//"));
        press(Qt::Key_Return);
        // The cancelled payment leaves the sale stored but unaudited, still being edited as an
        // existing bill with its one line of quantity 1.
        QCOMPARE(s.db().scalar(QStringLiteral("select count(*) from 销售主 where 审核标志=0"))->toInt(), 1);
        QCOMPARE(w.sale().engine().state(), BillState::Editing);
        QVERIFY(!w.sale().engine().isNewBill());
        QCOMPARE(w.sale().lines().cell(0, LineRole::Quantity), QStringLiteral("1"));
    }
};

MZT_TEST_MAIN(TestPosWindow)
#include "tstui_pos.moc"
