#include "billtestkit.h"
#include "keyboard.h"
#include "testdb.h"

#include "billlineeditor.h"
#include "kcpd_frm.h"
#include "stocktake.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableView>

using namespace mzt;
using namespace mzt::test;

namespace {

const QString a = QStringLiteral("一号仓");
const QString b = QStringLiteral("二号仓");

void fill(TestSession& s)
{
    addWarehouse(s.db(), a);
    addWarehouse(s.db(), b);
    addGoods(s.db(), colaGoods());
    setStock(s.db(), {a}, 24, 36);
    setStock(s.db(), {b}, 5, 8);
}

} // namespace

class TestStockTakeWindow final : public QObject
{
    Q_OBJECT

private slots:
    // A new bill: the lines wait for the warehouse; an unknown name is refused; a listed one
    // unlocks the lines and is locked itself. The book figures of the line follow the
    // warehouse, the gain or loss is written at save.
    void warehouseFirstThenCount()
    {
        TestSession s;
        fill(s);
        Tfrm_kcpd_modi w(s.session());
        showActive(&w);
        QTest::keyClick(&w, Qt::Key_F2);
        QCOMPARE(w.engine().state(), BillState::Editing);
        QCOMPARE(focused(), w.warehouseBox());
        QVERIFY(!w.engine().lines().isEditing());

        typeText(QStringLiteral("三号仓"));
        press(Qt::Key_Return);
        QCOMPARE(s.prompter().texts().value(0), QStringLiteral("此货位不存在!"));
        QVERIFY(!w.engine().lines().isEditing());

        w.warehouseBox()->lineEdit()->clear();
        typeText(b);
        press(Qt::Key_Return);
        QVERIFY(w.engine().lines().isEditing());
        QVERIFY(!w.warehouseBox()->isEnabled() || !w.warehouseBox()->isEditable() ||
                w.warehouseBox()->lineEdit()->isReadOnly());
        press(Qt::Key_Return); // 备 注
        press(Qt::Key_Return); // 附加说明: on to the lines

        BillLineEditor* lines = w.lineEditor();
        QCOMPARE(lines->currentRow(), 0);
        QCOMPARE(lines->currentColumn(), 1);
        typeText(QStringLiteral("G1"));
        press(Qt::Key_Return);
        QCOMPARE(lines->currentColumn(), 2);
        typeText(QStringLiteral("2")); // 个
        typeText(QStringLiteral("8"));
        press(Qt::Key_Return);
        QCOMPARE(w.engine().lines().cell(0, 7), QStringLiteral("5个"));
        QCOMPARE(w.engine().lines().cell(0, 8), QStringLiteral("8.00"));

        press(Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(w.engine().state(), BillState::Browsing);
        const Rows stored = s.db().query(QStringLiteral("select 货位,盘存数量,帐面数量,盘点子.备注 from 盘点主 join 盘点子 on "
                                                        "盘点主.单号=盘点子.单号"));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.first().value(0).toString(), b);
        QCOMPARE(stored.first().value(1).toString(), QStringLiteral("8"));
        QCOMPARE(stored.first().value(2).toString(), QStringLiteral("5个"));
        QCOMPARE(stored.first().value(3).toString(), QStringLiteral("3个"));

        // Changing the bill keeps its warehouse.
        QTest::keyClick(&w, Qt::Key_F3);
        QCOMPARE(w.engine().state(), BillState::Editing);
        QCOMPARE(w.warehouseBox()->currentText(), b);
        QVERIFY(w.engine().lines().isEditing());
    }

    // Enter from the last header field with no warehouse says what comes first.
    void linesWaitForTheWarehouse()
    {
        TestSession s;
        fill(s);
        Tfrm_kcpd_modi w(s.session());
        showActive(&w);
        QTest::keyClick(&w, Qt::Key_F2);
        press(Qt::Key_Tab);
        press(Qt::Key_Tab);
        press(Qt::Key_Return);
        QVERIFY(s.prompter().texts().contains(QStringLiteral("请先选择您要盘点的仓库!")));
        QVERIFY(!w.engine().lines().isEditing());
        press(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(s.prompter().texts().contains(QStringLiteral("请选择货位")));
        QCOMPARE(s.db().countRows(QStringLiteral("盘点主")), 0);
    }
};

MZT_TEST_MAIN(TestStockTakeWindow)
#include "tstui_stocktake.moc"
