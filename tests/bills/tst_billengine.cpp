/*
 * Checks toolbarFor with a data table. For each bill state, the enabled buttons must be exactly
 * the row's list, checked over all fourteen buttons in both directions. Exactly one of the audit
 * and un-audit buttons must be visible.
 */
#include "testdb.h"

#include "billengine.h"

using namespace mzt;

// Lets a BillState be stored in a QTest data column.
Q_DECLARE_METATYPE(mzt::BillState)

namespace {

using B = BillButton;

// Every toolbar button, so that each row checks the disabled buttons as well as the enabled ones.
const QList<BillButton> everyButton{B::New,   B::Modify, B::Save, B::Cancel, B::Delete, B::Print,   B::First,
                                    B::Prior, B::Next,   B::Last, B::Query,  B::Audit,  B::Unaudit, B::Exit};

} // namespace

class TestBillEngine final : public QObject
{
    Q_OBJECT

private slots:
    void toolbarOfEachState_data()
    {
        QTest::addColumn<BillState>("state");
        QTest::addColumn<QList<BillButton>>("enabled");
        QTest::addColumn<bool>("unauditShown");
        // The four move buttons are enabled in every state except Editing.
        const QList<BillButton> moves{B::First, B::Prior, B::Next, B::Last};
        QTest::newRow("empty: after opening, an abandon or an audit")
            << BillState::Empty << (QList<BillButton>{B::New, B::Query, B::Exit} + moves) << false;
        QTest::newRow("browsing") << BillState::Browsing
                                  << (QList<BillButton>{B::New, B::Modify, B::Delete, B::Print, B::Audit,
                                                        B::Query, B::Exit} +
                                      moves)
                                  << false;
        QTest::newRow("audit mode") << BillState::AuditMode
                                    << (QList<BillButton>{B::New, B::Modify, B::Delete, B::Print, B::Audit,
                                                          B::Query, B::Exit} +
                                        moves)
                                    << false;
        QTest::newRow("un-audit mode")
            << BillState::UnauditMode
            << (QList<BillButton>{B::New, B::Print, B::Unaudit, B::Query, B::Exit} + moves) << true;
        // While editing, only Save and Cancel work; moving, querying and exiting are all off.
        QTest::newRow("editing") << BillState::Editing << QList<BillButton>{B::Save, B::Cancel} << false;
    }
    void toolbarOfEachState()
    {
        QFETCH(BillState, state);
        QFETCH(QList<BillButton>, enabled);
        QFETCH(bool, unauditShown);
        const ToolbarState t = toolbarFor(state);
        // A button missing from the row's list must be disabled; the failure message gives the
        // button's number.
        for (BillButton b : everyButton)
            QVERIFY2(t.isEnabled(b) == enabled.contains(b), qPrintable(QString::number(int(b))));
        QCOMPARE(t.unauditVisible, unauditShown);
        // Audit is shown exactly when Unaudit is hidden.
        QCOMPARE(t.auditVisible, !unauditShown);
    }
};

MZT_TEST_MAIN(TestBillEngine)
#include "tst_billengine.moc"
