/*
 * Checks that a party's opening figure, saved through the customer or supplier list, becomes one
 * opening debt row on that side's debt table. It also checks that later saves move, remove or
 * refuse to change that row depending on whether a payment was taken on it. Each case builds a
 * fresh Side with its own session, list logic and cash account, saves the party, may pay at the
 * desk and may save again as an edit. It then compares the save result, every debt row as a
 * pipe-joined line, the stored figure, any refusal prompt and the row's code. openRow builds the
 * expected line, so the cases only give amount, paid, owed and name.
 */
#include "testdb.h"

#include "billdebts.h"
#include "customers.h"
#include "decimal.h"
#include "ledgertestkit.h"
#include "settlement.h"
#include "suppliers.h"

#include <QDate>

#include <memory>

using namespace mzt;
using namespace mzt::test;

namespace {

const QString cash = QStringLiteral("现金");
const QString code = QStringLiteral("K01");
const QString name = QStringLiteral("甲商店");
// debts() compares both date columns of a debt row against this string, so a row reads "today"
// only when both match it.
const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));

// One side: the party window's logic, its figure's column and the desk of its debts.
struct Side
{
    bool receivables;
    // Declared before list, so the list logic is destroyed before the session it was built on.
    TestSession s;
    std::unique_ptr<MasterListLogic> list;
    // For customers the figure lives in column 所处街区, for suppliers in 期初应付.
    const SettlementConfig& c;
    QString figureField;

    explicit Side(bool r)
        : receivables(r), c(r ? ReceivablesConfig() : PayablesConfig()),
          figureField(r ? QStringLiteral("所处街区") : QStringLiteral("期初应付"))
    {
        if (r)
            list = std::make_unique<CustomerList>(s.session());
        else
            list = std::make_unique<SupplierList>(s.session());
        // Gives pay() an account to post the desk payment to.
        addAccount(s.db(), cash, QStringLiteral("1000"));
    }

    // Saves the party with the figure; editing: the party's stored row is being changed.
    SaveResult save(const QString& figure, bool editing, const QString& as = name)
    {
        FieldValues boxes;
        // Every configured field starts empty so the save sees a full set of boxes; the named
        // fields are inserted over them below.
        for (const QString& f : list->config().fields())
            boxes.insert(f, QString());
        boxes.insert(QStringLiteral("编码"), code);
        boxes.insert(QStringLiteral("公司名"), as);
        if (receivables)
            boxes.insert(QStringLiteral("性质"), QStringLiteral("批价"));
        boxes.insert(figureField, figure);
        // An edit names the stored row by its original code and name. A rename therefore passes
        // the new name in the boxes but still 甲商店 here.
        const std::optional<FieldValues> row =
            editing ? std::optional<FieldValues>{{{QStringLiteral("编码"), code},
                                                  {QStringLiteral("公司名"), name}}}
                    : std::nullopt;
        // The list is held through its base type, so the side decides which concrete save to call.
        if (receivables)
            return static_cast<CustomerList&>(*list).SaveCustomer(boxes, row);
        return static_cast<SupplierList&>(*list).SaveSupplier(boxes, row);
    }

    // Pays on the opening row at the desk, unaudited.
    void pay(const QString& amount)
    {
        Settlement desk(s.session(), c);
        const Rows open = desk.OpenDebts(name, false);
        // The only open debt must be the opening row, or the key below would point at the wrong
        // debt.
        QCOMPARE(open.size(), 1);
        const DebtKey key{open.first().value(QStringLiteral("处理单据")).toString(),
                          open.first().value(c.debtCode).toString()};
        const auto figures = desk.OpenCashier(name, key);
        QVERIFY(figures);
        DeskHeader h;
        h.date = QDate::currentDate();
        h.method = cash;
        h.account = cash;
        // The cases pay 200 on a 500 figure, which leaves owed at 300 in the expected rows.
        QCOMPARE(desk.TakePayment(h, name, *figures, amount), TakeResult::Paid);
    }

    // Every debt row as "处理单据|party|amount|paid|owed|state|dates today|code of the side".
    QStringList debts()
    {
        QStringList out;
        for (const Row& r : s.db().query(
                 QStringLiteral("select 处理单据,") + quoteIdentifier(c.debtParty) + QLatin1Char(',') +
                 quoteIdentifier(c.amount) + QLatin1Char(',') + quoteIdentifier(c.paid) + QLatin1Char(',') +
                 quoteIdentifier(c.owed) + QStringLiteral(",付清状态,发生日期,录入日期,") +
                 quoteIdentifier(c.debtCode) + QStringLiteral(" from ") + quoteIdentifier(c.debtTable))) {
            // Amounts pass through Decimal, so stored and typed forms compare alike. Dates
            // collapse to today or other day, and the code is checked only for the side's prefix,
            // so the expectations depend on neither the run date nor the generated number.
            out << QStringList{r.value(0).toString(),
                               r.value(1).toString(),
                               Decimal::fromVariant(r.value(2)).toString(),
                               Decimal::fromVariant(r.value(3)).toString(),
                               Decimal::fromVariant(r.value(4)).toString(),
                               r.value(5).toString(),
                               r.value(6).toString() == today && r.value(7).toString() == today
                                   ? QStringLiteral("today")
                                   : QStringLiteral("other day"),
                               r.value(8).toString().startsWith(c.debtPrefix) ? QStringLiteral("code")
                                                                              : QStringLiteral("bad code")}
                       .join(QLatin1Char('|'));
        }
        return out;
    }

    // Each Side holds one party, so the single scalar is that party's figure.
    QString storedFigure()
    {
        const QString table = receivables ? QStringLiteral("客户") : QStringLiteral("供应商");
        return s.db()
            .scalar(QStringLiteral("select ") + quoteIdentifier(figureField) + QStringLiteral(" from ") +
                    table)
            .value_or(QVariant())
            .toString();
    }

    // Empty when no debt row exists; openingFigure relies on that to skip its code check.
    QString debtCode()
    {
        return s.db()
            .scalar(QStringLiteral("select ") + quoteIdentifier(c.debtCode) + QStringLiteral(" from ") +
                    quoteIdentifier(c.debtTable))
            .value_or(QVariant())
            .toString();
    }
};

// For example, openRow("500", "200", "300") gives 期初K01|甲商店|500|200|300|未付清|today|code.
QString openRow(const QString& amount, const QString& paid, const QString& owed, const QString& as = name)
{
    return QStringLiteral("期初K01|%1|%2|%3|%4|未付清|today|code").arg(as, amount, paid, owed);
}

} // namespace

// Lets QTest keep SaveResult in a data column and QFETCH it.
Q_DECLARE_METATYPE(mzt::SaveResult)

class TestOpeningDebts final : public QObject
{
    Q_OBJECT

private slots:
    void openingFigure_data();
    void openingFigure();
};

void TestOpeningDebts::openingFigure_data()
{
    QTest::addColumn<bool>("receivables");
    QTest::addColumn<QString>("first");  // the figure the party is added with
    QTest::addColumn<QString>("paid");   // paid at the desk next; empty: nothing
    QTest::addColumn<bool>("saveAgain"); // the party's row is then saved again
    QTest::addColumn<QString>("second"); // with this figure
    QTest::addColumn<QString>("rename"); // and this name; empty: kept
    QTest::addColumn<SaveResult>("result");
    QTest::addColumn<QStringList>("debts");
    QTest::addColumn<QString>("figure"); // the party's stored figure afterwards

    // Every case runs once per side. The side prefix keeps the row names unique across both
    // passes.
    for (bool r : {true, false}) {
        const QByteArray side = r ? "customer: " : "supplier: ";
        // Starting each row already streams the receivables flag, so each case lists its columns
        // from first on.
        const auto row = [&](const char* what) -> QTestData& {
            return QTest::newRow(QByteArray(side + what).constData()) << r;
        };
        row("new party owes its opening figure")
            << "500"
            << "" << false << ""
            << "" << SaveResult::Inserted << QStringList{openRow("500", "0", "500")} << "500";
        row("an empty figure writes nothing") << ""
                                              << "" << false << ""
                                              << "" << SaveResult::Inserted << QStringList{} << "";
        // Zero, like an empty figure, writes no row, but the text "0" is still stored as the
        // figure.
        row("a zero figure writes nothing") << "0"
                                            << "" << false << ""
                                            << "" << SaveResult::Inserted << QStringList{} << "0";
        row("a negative figure is a credit")
            << "-80"
            << "" << false << ""
            << "" << SaveResult::Inserted << QStringList{openRow("-80", "0", "-80")} << "-80";
        // With nothing paid, a new figure rewrites the existing row instead of adding a second
        // one.
        row("changed before any payment moves the row")
            << "500"
            << "" << true << "800"
            << "" << SaveResult::Updated << QStringList{openRow("800", "0", "800")} << "800";
        row("entered later on an existing party")
            << ""
            << "" << true << "300"
            << "" << SaveResult::Updated << QStringList{openRow("300", "0", "300")} << "300";
        row("cleared before any payment removes the row") << "500"
                                                          << "" << true << ""
                                                          << "" << SaveResult::Updated << QStringList{} << "";
        row("set to zero before any payment removes the row")
            << "500"
            << "" << true << "0"
            << "" << SaveResult::Updated << QStringList{} << "0";
        // Once 200 is paid, a different figure is refused and both the row and the stored figure
        // stay as they were.
        row("changed after a payment is refused")
            << "500"
            << "200" << true << "800"
            << "" << SaveResult::Refused << QStringList{openRow("500", "200", "300")} << "500";
        row("cleared after a payment is refused")
            << "500"
            << "200" << true << ""
            << "" << SaveResult::Refused << QStringList{openRow("500", "200", "300")} << "500";
        // 500.00 equals the 500 already owed as an amount, so the save goes through after a
        // payment and keeps the text as typed.
        row("the same figure after a payment saves")
            << "500"
            << "200" << true << "500.00"
            << "" << SaveResult::Updated << QStringList{openRow("500", "200", "300")} << "500.00";
        row("a renamed party takes its untouched row along")
            << "500"
            << "" << true << "500"
            << "乙商店" << SaveResult::Updated
            << QStringList{openRow("500", "0", "500", QStringLiteral("乙商店"))} << "500";
    }
}

// The figure of the party window is the party's opening debt, written with the party and
// moved with it only while nobody has paid on it.
void TestOpeningDebts::openingFigure()
{
    QFETCH(bool, receivables);
    QFETCH(QString, first);
    QFETCH(QString, paid);
    QFETCH(bool, saveAgain);
    QFETCH(QString, second);
    QFETCH(QString, rename);
    QFETCH(SaveResult, result);
    QFETCH(QStringList, debts);
    QFETCH(QString, figure);

    Side side(receivables);
    SaveResult got = side.save(first, false);
    // Taken after the first save and before any payment or edit. It is empty when the first figure
    // wrote no row.
    const QString codeBefore = side.debtCode();
    if (!paid.isEmpty())
        side.pay(paid);
    if (saveAgain) {
        // Clears prompts from earlier steps so only those raised by the second save are compared.
        side.s.prompter().clear();
        got = side.save(second, true, rename.isEmpty() ? name : rename);
    }
    QCOMPARE(got, result);
    QCOMPARE(side.debts(), debts);
    QCOMPARE(side.storedFigure(), figure);
    // A refusal must show exactly one message, the opening-touched text of its side.
    if (result == SaveResult::Refused)
        QCOMPARE(side.s.prompter().texts(),
                 QStringList{receivables ? openingReceivableTouchedText() : openingPayableTouchedText()});
    // A moved row keeps its code: the desk's and the list's references stay good.
    if (!debts.isEmpty() && !codeBefore.isEmpty())
        QCOMPARE(side.debtCode(), codeBefore);
}

MZT_TEST_MAIN(TestOpeningDebts)
#include "tst_openingdebts.moc"
