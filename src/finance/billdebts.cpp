/*
 * Writes, checks and takes back the debt rows that audited bills and party opening balances leave
 * in the receivable or payable table. tablesOf maps a DebtSide to its table and column names, so
 * each statement is put together once for both sides. BillDebtRefusal and readOpeningRow lock the
 * rows with the dialect's forUpdate suffix and judge whether they still look as their writer left
 * them; RemoveBillDebt, OpeningDebtRefusal and WriteOpeningDebt act on that judgement. Every
 * statement runs in the caller's transaction, so those locks last until it ends.
 */
#include "billdebts.h"

#include "cashledger.h"
#include "database.h"
#include "numbers.h"
#include "refusal.h"

#include <QDate>

#include <optional>

namespace mzt {

namespace {

// Where one side keeps its rows.
struct DebtTables
{
    QString table;         // 销售应收款表
    QString party;         // its party column
    QString code;          // 应收款编码
    QString prefix;        // "YS"
    QString due;           // 应收款
    QString paid;          // 已收款
    QString owed;          // 欠款
    QString settlement;    // 销售收款表
    QString settlementRef; // the settlement's column naming the bill
    // headerParty and headerRounding are keys of the bill's header hash, not columns of the debt
    // table.
    QString headerParty;   // 客户名称
    QString headerRounding; // 本次收款
};

// Both sets are function-local statics built on the first call; any side but Receivable gets the
// payable set, and the returned reference stays valid for the program's life.
const DebtTables& tablesOf(DebtSide side)
{
    static const DebtTables receivable{QStringLiteral("销售应收款表"), QStringLiteral("客户名称"),
                                       QStringLiteral("应收款编码"),   QStringLiteral("YS"),
                                       QStringLiteral("应收款"),       QStringLiteral("已收款"),
                                       QStringLiteral("欠款"),         QStringLiteral("销售收款表"),
                                       QStringLiteral("处理单号"),     QStringLiteral("客户名称"),
                                       QStringLiteral("本次收款")};
    static const DebtTables payable{QStringLiteral("采购应付款表"), QStringLiteral("供应商"),
                                    QStringLiteral("应付款编码"),   QStringLiteral("YF"),
                                    QStringLiteral("应付金额"),     QStringLiteral("已付金额"),
                                    QStringLiteral("还欠进货款"),   QStringLiteral("采购付款表"),
                                    QStringLiteral("处理单据"),     QStringLiteral("公司名"),
                                    QStringLiteral("本次付款")};
    return side == DebtSide::Receivable ? receivable : payable;
}

// A column missing from the header gives an empty string, as an invalid QVariant converts to empty
// text.
QString text(const QHash<QString, QVariant>& header, const QString& column)
{
    return header.value(column).toString().trimmed();
}

} // namespace

void WriteBillDebt(Database& db, const BillDebtRule& rule, const QString& number,
                   const QHash<QString, QVariant>& header, DebtState state, const QString* party)
{
    const DebtTables& t = tablesOf(rule.side);
    const Decimal total = Decimal::fromVariant(header.value(QStringLiteral("金额合计")));
    // A non-positive total writes nothing, so a credit bill (sign -1) must carry a positive 金额合计;
    // only the stored due turns negative.
    if (total <= Decimal())
        return;
    // The check on 处理单据 makes a second call for the same bill number write nothing.
    if (db.exists(QStringLiteral("select 1 from ") + t.table + QStringLiteral(" where 处理单据=?"), {number}))
        return;
    const Decimal sign(rule.sign < 0 ? -1 : 1);
    // Example: sign -1, total 100, rounding 0.5 gives due -100 and rounding -0.5; an open row then
    // owes -99.5 with 0 paid, a settled row has -99.5 paid and 0 owed.
    const Decimal due = sign * total;
    const Decimal rounding = sign * Decimal::fromVariant(header.value(t.headerRounding));
    const bool settled = state == DebtState::Settled;
    const QString date = text(header, QStringLiteral("日期"));
    // A rule with namesOrder false leaves 订单号 empty.
    const QString order = rule.namesOrder ? text(header, QStringLiteral("发票号")) : QString();
    // The header's 日期 fills the occurrence date, the receipt or payment date and the entry date
    // alike; the debt code comes from MakeBillNumber with the side's prefix.
    db.exec(QStringLiteral("insert into ") + t.table + QStringLiteral("(订单号,处理单据,") + t.party +
                QLatin1Char(',') + t.code + QStringLiteral(",发生日期,") +
                (rule.side == DebtSide::Receivable ? QStringLiteral("收款日期") : QStringLiteral("付款日期")) +
                QLatin1Char(',') + t.due + QStringLiteral(",去零头,") + t.paid + QLatin1Char(',') + t.owed +
                QStringLiteral(",录入日期,付清状态,发票号) values(?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {order, number, party ? *party : text(header, t.headerParty), MakeBillNumber(t.prefix), date, date,
             due.toVariant(), rounding.toVariant(), (settled ? due - rounding : Decimal()).toVariant(),
             (settled ? Decimal() : due - rounding).toVariant(), date,
             settled ? QStringLiteral("已付清") : QStringLiteral("未付清"), text(header, QStringLiteral("发票号码"))});
}

QString BillDebtRefusal(Database& db, const BillDebtRule& rule, const QString& number)
{
    const DebtTables& t = tablesOf(rule.side);
    const bool receivable = rule.side == DebtSide::Receivable;
    // The settlement check comes first, so a bill named by a receipt or payment gets that text
    // even when its debt row has also changed.
    if (db.exists(QStringLiteral("select 1 from ") + t.settlement + QStringLiteral(" where ") + t.settlementRef +
                      QStringLiteral("=?"),
                  {number}))
        return receivable ? receiptExistsText() : paymentExistsText();
    // The rows stay locked, so nothing can change them between this check and a delete in the same
    // transaction.
    const Rows rows = db.query(QStringLiteral("select ") + t.due + QStringLiteral(",去零头,") + t.paid +
                                   QLatin1Char(',') + t.owed + QStringLiteral(",付清状态 from ") + t.table +
                                   QStringLiteral(" where 处理单据=?") + db.dialect().forUpdate(),
                               {number});
    for (const Row& r : rows) {
        const Decimal due = Decimal::fromVariant(r.value(0));
        const Decimal rounding = Decimal::fromVariant(r.value(1));
        const Decimal paid = Decimal::fromVariant(r.value(2));
        const Decimal owed = Decimal::fromVariant(r.value(3));
        // A row passes only as WriteBillDebt leaves an open one: nothing paid, owed equal to due
        // minus rounding, status 未付清. Example: due 100, rounding 0.5, owed 99.5 passes; owed 50 is
        // refused. A row written settled always fails here.
        if (!paid.isZero() || owed != due - rounding || r.value(4).toString().trimmed() != QStringLiteral("未付清"))
            return receivable ? receivableTouchedText() : payableTouchedText();
    }
    // No debt row at all also yields empty, so a bill that never made a debt may be taken back.
    return {};
}

void RemoveBillDebt(Database& db, const BillDebtRule& rule, const QString& number)
{
    if (const QString why = BillDebtRefusal(db, rule, number); !why.isEmpty())
        throw ActionRefusal(why);
    // Deletes every row of the bill number, after the refusal check has locked them.
    db.exec(QStringLiteral("delete from ") + tablesOf(rule.side).table + QStringLiteral(" where 处理单据=?"),
            {number});
}

QString OpeningDebtDocument(const QString& partyCode)
{
    // The code is trimmed, so surrounding spaces never make a second opening document for the same
    // party.
    return QStringLiteral("期初") + partyCode.trimmed();
}

namespace {

// code picks the one row that later updates and deletes touch; amount is the stored due.
struct OpeningRow
{
    QString code;
    Decimal amount;
    bool touched = false;
};

// The party's opening row, locked; touched when anything but its writer moved it.
std::optional<OpeningRow> readOpeningRow(Database& db, DebtSide side, const QString& document,
                                         const QString& party)
{
    const DebtTables& t = tablesOf(side);
    // The row is looked up by document and by the party name it carries, so a name that no longer
    // matches finds no row.
    const Rows rows =
        db.query(QStringLiteral("select ") + t.code + QLatin1Char(',') + t.due + QStringLiteral(",去零头,") +
                     t.paid + QLatin1Char(',') + t.owed + QStringLiteral(",付清状态 from ") + t.table +
                     QStringLiteral(" where 处理单据=? and ") + t.party + QStringLiteral("=?") +
                     db.dialect().forUpdate(),
                 {document, party});
    if (rows.isEmpty())
        return std::nullopt;
    // Only the first row is read; more than one row counts as touched below.
    const Row& r = rows.first();
    OpeningRow out;
    out.code = r.value(0).toString();
    out.amount = Decimal::fromVariant(r.value(1));
    const Decimal rounding = Decimal::fromVariant(r.value(2));
    const Decimal paid = Decimal::fromVariant(r.value(3));
    const Decimal owed = Decimal::fromVariant(r.value(4));
    // Untouched means exactly what WriteOpeningDebt inserts: a single row, no payment or rounding,
    // owing its whole amount, 未付清, with no settlement naming the document and no 往来核销 entry for
    // this table, document and debt code.
    out.touched =
        rows.size() > 1 || !paid.isZero() || !rounding.isZero() || owed != out.amount ||
        r.value(5).toString().trimmed() != QStringLiteral("未付清") ||
        db.exists(QStringLiteral("select 1 from ") + t.settlement + QStringLiteral(" where ") +
                      t.settlementRef + QStringLiteral("=?"),
                  {document}) ||
        db.exists(QStringLiteral("select 1 from 往来核销 where 往来表=? and 处理单据=? and 债务编码=?"),
                  {t.table, document, out.code});
    return out;
}

} // namespace

QString OpeningDebtRefusal(Database& db, DebtSide side, const QString& partyCode, const QString& party,
                           const Decimal& amount)
{
    const auto row = readOpeningRow(db, side, OpeningDebtDocument(partyCode), party.trimmed());
    // Example: a stored 100.00 and a typed 100.004 round equal, so no refusal even when the row
    // was touched.
    if (!row || row->amount == amount.round(2) || !row->touched)
        return {};
    return side == DebtSide::Receivable ? openingReceivableTouchedText() : openingPayableTouchedText();
}

void WriteOpeningDebt(Database& db, DebtSide side, const QString& partyCode, const QString& party,
                      const QString& newParty, const Decimal& rawAmount)
{
    // The money lock is taken before the row is read, so the decisions below rest on a state no
    // other writer can change meanwhile.
    LockMoney(db);
    const DebtTables& t = tablesOf(side);
    const QString document = OpeningDebtDocument(partyCode);
    const Decimal amount = rawAmount.round(2);
    const auto row = readOpeningRow(db, side, document, party.trimmed());
    if (row && row->amount == amount) {
        // With the amount unchanged only a rename is carried, and only onto an untouched row; a
        // touched row keeps its old name.
        if (party.trimmed() != newParty.trimmed() && !row->touched)
            db.exec(QStringLiteral("update ") + t.table + QStringLiteral(" set ") + t.party +
                        QStringLiteral("=? where 处理单据=? and ") + t.code + QStringLiteral("=?"),
                    {newParty.trimmed(), document, row->code});
        return;
    }
    // No row and a zero amount: there is nothing to write or remove.
    if (!row && amount.isZero())
        return;
    if (row && row->touched)
        throw ActionRefusal(side == DebtSide::Receivable ? openingReceivableTouchedText()
                                                         : openingPayableTouchedText());
    // An untouched row set to zero is deleted rather than kept owing nothing.
    if (row && amount.isZero()) {
        db.exec(QStringLiteral("delete from ") + t.table + QStringLiteral(" where 处理单据=? and ") + t.code +
                    QStringLiteral("=?"),
                {document, row->code});
        return;
    }
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString dueDate =
        side == DebtSide::Receivable ? QStringLiteral("收款日期") : QStringLiteral("付款日期");
    if (row) {
        // Due and owed both move to the new amount and all three dates to today; the 付清状态 guard
        // plus the count check refuses a row whose status changed after it was read.
        const int n = db.exec(QStringLiteral("update ") + t.table + QStringLiteral(" set ") + t.party +
                                  QStringLiteral("=?,") + t.due + QStringLiteral("=?,") + t.owed +
                                  QStringLiteral("=?,发生日期=?,") + dueDate +
                                  QStringLiteral("=?,录入日期=? where 处理单据=? and ") + t.code +
                                  QStringLiteral("=? and 付清状态='未付清'"),
                              {newParty.trimmed(), amount.toVariant(), amount.toVariant(), today, today,
                               today, document, row->code});
        if (n != 1)
            throw ActionRefusal(side == DebtSide::Receivable ? openingReceivableTouchedText()
                                                             : openingPayableTouchedText());
        return;
    }
    // MakeMoneyCode probes this table's code column, so the new code sorts after every code issued
    // in the same second.
    const QString code = MakeMoneyCode(db, t.prefix, {t.table + QLatin1Char('.') + t.code});
    // A fresh row owes its whole amount with nothing paid or rounded off; 备注 marks it as an
    // opening debt.
    db.exec(QStringLiteral("insert into ") + t.table + QStringLiteral("(订单号,处理单据,") + t.party +
                QLatin1Char(',') + t.code + QStringLiteral(",发生日期,") + dueDate + QLatin1Char(',') +
                t.due + QStringLiteral(",去零头,") + t.paid + QLatin1Char(',') + t.owed +
                QStringLiteral(",录入日期,付清状态,备注) values(?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {QString(), document, newParty.trimmed(), code, today, today, amount.toVariant(),
             Decimal().toVariant(), Decimal().toVariant(), amount.toVariant(), today,
             QStringLiteral("未付清"),
             side == DebtSide::Receivable ? QStringLiteral("期初应收") : QStringLiteral("期初应付")});
}

// The opening texts serve OpeningDebtRefusal and WriteOpeningDebt; the four bill texts below serve
// BillDebtRefusal, picked by side.
QString openingReceivableTouchedText()
{
    return QStringLiteral("对不起,此客户的期初应收款已经有收款或调整,不能再修改期初应收!");
}

QString openingPayableTouchedText()
{
    return QStringLiteral("对不起,此供应商的期初应付款已经有付款或结账发生,不能再修改期初应付!");
}

QString receiptExistsText()
{
    return QStringLiteral("对不起,此单据已经有对应的收款业务发生,不能反审单据,如果你一定要反审,\r"
                          "请您先将此单据对应的收款单据删除后再反审!");
}

QString receivableTouchedText()
{
    return QStringLiteral("对不起,此单据的应收款已经有收款或调整,不能反审单据!");
}

QString paymentExistsText()
{
    return QStringLiteral("对不起,此单据已经有对应的付款业务发生,不能反审单据,如果你一定要反审,\r "
                          "请您先将此单据对应的付款单据删除后再反审!");
}

QString payableTouchedText()
{
    return QStringLiteral("对不起,此单据的应付款已经有付款或结账发生,不能反审单据!");
}

} // namespace mzt
