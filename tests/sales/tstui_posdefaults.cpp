// The defaults window "默认资料设置": stored rows shown in the lists, "保  存" stores what is
// chosen and closes, a refusal keeps the window open, "放  弃" stores nothing. With a picture
// of the window in /tmp/shots/pos_default.png.

#include "testdb.h"

#include "default_frm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QPushButton>

using namespace mzt;
using namespace mzt::test;

namespace {

// Adds two warehouses in 货位 and two accounts for the window's lists to offer.
void fill(Database& db)
{
    for (const QString& w : {QStringLiteral("门市仓"), QStringLiteral("总仓")})
        db.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values(?,?)"), {w, w});
    for (const QString& a : {QStringLiteral("收银现金"), QStringLiteral("工商银行")})
        db.exec(QStringLiteral("insert into 银行帐户表(编号,账户名称,期初额,期未额) values(?,?,0,0)"),
                {a, a});
}

// Reads one stored defaults row by its 指针 key as warehouse|account|print flag. A null field shows
// as empty text, and a missing row as (none).
QString stored(Database& db, const QString& key)
{
    const Rows rows =
        db.query(QStringLiteral("select POS仓库,收款去向,POS打印小票 from 默认资料表 where 指针=?"), {key});
    if (rows.isEmpty())
        return QStringLiteral("(none)");
    const Row& r = rows.first();
    return QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString()}.join(
        QLatin1Char('|'));
}

} // namespace

class TestDefaultWindow final : public QObject
{
    Q_OBJECT
private slots:
    void showsStoredRows()
    {
        TestSession s;
        fill(s.db());
        // Inserts three rows: the counter with printing on, sales with printing null, and
        // receiving with a warehouse that is not in 货位 and no account.
        s.db().exec(QStringLiteral("insert into 默认资料表(指针,POS仓库,收款去向,POS打印小票) values "
                                   "('商场POS','门市仓','收银现金',1),('销售管理','总仓','工商银行',null),"
                                   "('进货管理','已撤仓',null,null)"));
        Tfrm_Default w(s.session());
        QCOMPARE(w.windowTitle(), QStringLiteral("默认资料设置"));
        // Neither POS list is editable, so only listed entries can be chosen.
        QVERIFY(!w.posWarehouseBox()->isEditable());
        QVERIFY(!w.posAccountBox()->isEditable());
        QCOMPARE(w.posWarehouseBox()->currentText(), QStringLiteral("门市仓"));
        QCOMPARE(w.posAccountBox()->currentText(), QStringLiteral("收银现金"));
        // A stored 1 shows as a checked print box.
        QVERIFY(w.printReceiptBox()->isChecked());
        QCOMPARE(w.salesWarehouseBox()->currentText(), QStringLiteral("总仓"));
        QCOMPARE(w.salesAccountBox()->currentText(), QStringLiteral("工商银行"));
        // A warehouse that is gone is not offered again.
        QCOMPARE(w.receiptWarehouseBox()->currentText(), QString());
        QCOMPARE(w.findChildren<QGroupBox*>().first()->title(), QStringLiteral("前台POS 销售默认设置"));
        QCOMPARE(w.saveButton()->text(), QStringLiteral("保  存"));
        QCOMPARE(w.cancelButton()->text(), QStringLiteral("放  弃"));
        QVERIFY(s.prompter().shown.isEmpty());

        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The picture is taken only when the test is not running on PostgreSQL.
        if (!onPostgres()) {
            QDir().mkpath(QStringLiteral("/tmp/shots"));
            QVERIFY(w.grab().save(QStringLiteral("/tmp/shots/pos_default.png")));
        }
    }

    void saveStoresChoiceAndCloses()
    {
        TestSession s;
        fill(s.db());
        Tfrm_Default w(s.session());
        // With no stored row, nothing is chosen and the index is -1.
        QCOMPARE(w.posWarehouseBox()->currentIndex(), -1);
        w.show();
        // Nothing chosen: refused, the window stays.
        w.saveButton()->click();
        QCOMPARE(s.prompter().texts(), QStringList{QStringLiteral("请选择默认出货仓库!")});
        QVERIFY(w.isVisible());
        // The refusal wrote no row for the counter.
        QCOMPARE(stored(s.db(), QStringLiteral("商场POS")), QStringLiteral("(none)"));

        s.prompter().clear();
        w.posWarehouseBox()->setCurrentText(QStringLiteral("门市仓"));
        w.posAccountBox()->setCurrentText(QStringLiteral("收银现金"));
        w.printReceiptBox()->setChecked(true);
        // Save writes all three rows: unset choices are stored empty and an unchecked print box as
        // 0, so receiving gets 总仓 and sales gets nothing.
        w.receiptWarehouseBox()->setCurrentText(QStringLiteral("总仓"));
        w.saveButton()->click();
        QCOMPARE(s.prompter().texts(), QStringList{QStringLiteral("保存设置成功！")});
        // A successful save confirms, hides the window and accepts the dialog.
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(stored(s.db(), QStringLiteral("商场POS")), QStringLiteral("门市仓|收银现金|1"));
        QCOMPARE(stored(s.db(), QStringLiteral("进货管理")), QStringLiteral("总仓||0"));
        QCOMPARE(stored(s.db(), QStringLiteral("销售管理")), QStringLiteral("||0"));
    }

    void cancelStoresNothing()
    {
        TestSession s;
        fill(s.db());
        Tfrm_Default w(s.session());
        w.show();
        w.posWarehouseBox()->setCurrentText(QStringLiteral("门市仓"));
        w.posAccountBox()->setCurrentText(QStringLiteral("收银现金"));
        // Cancel rejects the dialog, writes no row and shows no prompt.
        w.cancelButton()->click();
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QCOMPARE(s.db().countRows(QStringLiteral("默认资料表")), 0);
        QVERIFY(s.prompter().shown.isEmpty());
    }
};

MZT_TEST_MAIN(TestDefaultWindow)
#include "tstui_posdefaults.moc"
