// Several workstations posting at once: the parent fills a small pool (10 goods, 2
// warehouses, a few customers and suppliers, 2 accounts, opening stock through an audited
// other receipt), then starts worker processes of this program, each on its own connection.
// For the given seconds every worker saves other receipts, goods receipts and sales of 2–8
// lines in random order through the bill service, audits, un-audits and deletes random bills,
// pays part of a receivable or payable at the desk and audits the payment, and moves money
// between the two accounts. Afterwards the parent runs the program's check of the books
// (BooksCheck: stock rows against the journal, bills against their journal rows and debts,
// accounts against their ledgers, numbers), sets every stock row against the audited bills'
// lines, every debt against its bill and its payments, and every transfer and payment against
// the money it moved, and prints actions per second, outcomes, refusals, deadlocks, lost and
// double postings. The exit status is 0 only when nothing was lost, doubled, out of balance,
// deadlocked or failed. Runs on SQLite, then on PostgreSQL when MZT_TEST_PG is set.
// Arguments: [processes] [seconds] (8 and 20); MZT_STRESS_SEED fixes the random choices.
#include "benchkit.h"
#include "billtestkit.h"
#include "testdb.h"

#include "billservice.h"
#include "bookscheck.h"
#include "cashledger.h"
#include "decimal.h"
#include "otherbills.h"
#include "purchasebills.h"
#include "salesbills.h"
#include "settlement.h"
#include "transfers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <cstdio>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

using namespace mzt;
using mzt::bench::report;

namespace {

// This prefix marks the line of JSON that a worker prints on stdout. The parent parses only lines
// that begin with it.
const QString resultPrefix = QStringLiteral("STRESS-RESULT ");
// The connection password reaches the workers through this environment variable, not through their
// command-line arguments.
const QString passwordVariable = QStringLiteral("MZT_STRESS_PASSWORD");
// Both warehouses get their own table, which readStockRows reads one by one.
const QStringList warehouses{QStringLiteral("一号仓"), QStringLiteral("二号仓")};
// Sales always name the first account. Transfers go between index 0 and index 1, and payments pick
// either one.
const QStringList accounts{QStringLiteral("现金"), QStringLiteral("工商银行")};
// changeBill skips bills whose 备注 is this text, so workers never audit, un-audit or delete the
// opening receipt.
const QString openingRemark = QStringLiteral("期初库存");
constexpr int goodsCount = 10;
constexpr int customerCount = 4;
constexpr int supplierCount = 3;

QString goodsCode(int i)
{
    // Codes run P01 to P10 for i = 0 to 9.
    return QStringLiteral("P%1").arg(i + 1, 2, 10, QLatin1Char('0'));
}

QString customerCode(int i)
{
    // Customers are K1 to K4; supplierCode gives S1 to S3 in the same way.
    return QStringLiteral("K%1").arg(i + 1);
}

QString customerName(int i)
{
    return QStringLiteral("客户%1商店").arg(i + 1);
}

QString supplierCode(int i)
{
    return QStringLiteral("S%1").arg(i + 1);
}

QString supplierName(int i)
{
    return QStringLiteral("供应商%1公司").arg(i + 1);
}

// The purchase price of one 个 of a pool goods item.
Decimal poolCost(int i)
{
    // The cost is 0.5 plus 0.15 per index: goods 0 costs 0.5, goods 9 costs 1.85.
    return Decimal::fromText(QStringLiteral("0.5")) + Decimal::fromText(QStringLiteral("0.15")) * Decimal(i);
}

QString refusalName(BillRefusalKind k)
{
    // Gives the names used in the outcome keys, such as refused:Stale. A value outside the switch
    // gives "?".
    switch (k) {
    case BillRefusalKind::None:
        return QStringLiteral("None");
    case BillRefusalKind::Invalid:
        return QStringLiteral("Invalid");
    case BillRefusalKind::NoRight:
        return QStringLiteral("NoRight");
    case BillRefusalKind::NoLines:
        return QStringLiteral("NoLines");
    case BillRefusalKind::Audited:
        return QStringLiteral("Audited");
    case BillRefusalKind::NotAudited:
        return QStringLiteral("NotAudited");
    case BillRefusalKind::Deleted:
        return QStringLiteral("Deleted");
    case BillRefusalKind::Stale:
        return QStringLiteral("Stale");
    case BillRefusalKind::NumberTaken:
        return QStringLiteral("NumberTaken");
    case BillRefusalKind::Debt:
        return QStringLiteral("Debt");
    case BillRefusalKind::Goods:
        return QStringLiteral("Goods");
    case BillRefusalKind::Other:
        return QStringLiteral("Other");
    }
    return QStringLiteral("?");
}

// A failure that a retry could have passed: PostgreSQL's deadlock or serialisation failure.
bool isDeadlockText(const QString& text)
{
    // Also matches the PostgreSQL SQLSTATE codes 40P01 (deadlock detected) and 40001
    // (serialization failure), in case the message text differs.
    return text.contains(QStringLiteral("deadlock"), Qt::CaseInsensitive) ||
           text.contains(QStringLiteral("could not serialize"), Qt::CaseInsensitive) ||
           text.contains(QStringLiteral("40P01")) || text.contains(QStringLiteral("40001"));
}

// The text padded with spaces to a column width on a terminal: CJK characters take two columns.
QByteArray padded(const QString& text, int width)
{
    // For example, 客户1商店 uses 2+2+1+2+2 = 9 columns, so at width 14 it gets 5 spaces. Text already
    // wider than the width gets no spaces and is not cut.
    int used = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The ranges cover Hangul jamo, the CJK and Yi blocks, Hangul syllables, compatibility
        // ideographs, vertical forms and fullwidth forms. Each UTF-16 unit outside them, including
        // each half of a surrogate pair, counts as one column.
        const bool wide = (u >= 0x1100 && u <= 0x115f) || (u >= 0x2e80 && u <= 0xa4cf) ||
                          (u >= 0xac00 && u <= 0xd7a3) || (u >= 0xf900 && u <= 0xfaff) ||
                          (u >= 0xfe30 && u <= 0xfe4f) || (u >= 0xff00 && u <= 0xff60) ||
                          (u >= 0xffe0 && u <= 0xffe6);
        used += wide ? 2 : 1;
    }
    return (text + QString(std::max(0, width - used), QLatin1Char(' '))).toUtf8();
}

bool isAudited(const QVariant& flag)
{
    // The flag is compared as a Decimal, so 1, "1" and 1.0 all count as audited.
    return Decimal::fromVariant(flag) == Decimal(1);
}

// The bill kinds the workers save, with what the checks need to know of them.
struct PoolKind
{
    // Points at the program's static kind object; saveBill compares addresses to tell the kinds
    // apart.
    const BillKind* kind;
    // The caption forms the second word of every action name, such as "audit 进货".
    QString caption;
};

const std::vector<PoolKind>& poolKinds()
{
    // Built once on first use. Its order matters, because poolKind falls back to the first entry,
    // the other receipt, for an unknown key.
    static const std::vector<PoolKind> kinds{{&otherReceiptKind(), QStringLiteral("其它入库")},
                                             {&goodsReceiptKind(), QStringLiteral("进货")},
                                             {&salesOutboundKind(), QStringLiteral("销售")}};
    return kinds;
}

const PoolKind& poolKind(const QString& key)
{
    // Looks the kind up by its id key, as changeBill and the checks read it back from query rows.
    for (const PoolKind& k : poolKinds())
        if (k.kind->id.key == key)
            return k;
    return poolKinds().front();
}

// ---- the worker -------------------------------------------------------------------------

struct WorkerOptions
{
    // The index, seed, start time and folder all come from the parent's command line through
    // runWorker.
    int index = 0;
    int seconds = 20;
    quint64 seed = 1;
    // All workers share one start time, so their loops begin together.
    qint64 startAt = 0; // ms since the epoch
    QString folder;
    ConnectionSettings connection;
};

class Worker final
{
public:
    // The 64-bit seed is folded into 32 bits by XOR-ing its high half into its low half. The
    // parent spaces worker seeds 7,919 apart, so each worker makes different choices.
    Worker(Database& db, const WorkerOptions& o)
        : m_db(db), m_o(o), m_ws(db, o.folder), m_rng(quint32(o.seed ^ (o.seed >> 32)))
    {
    }

    void run()
    {
        // Each worker sleeps until the common start. One that arrives late starts at once.
        const qint64 wait = m_o.startAt - QDateTime::currentMSecsSinceEpoch();
        if (wait > 0)
            QThread::msleep(static_cast<unsigned long>(wait));
        // Steps keep starting until the end time, so a step begun just before the end finishes
        // after it.
        const qint64 end = m_o.startAt + qint64(m_o.seconds) * 1000;
        while (QDateTime::currentMSecsSinceEpoch() < end) {
            QElapsedTimer t;
            t.start();
            const QString action = step();
            // A step that found nothing to act on returns an empty name. Its time is dropped and
            // it adds nothing to any count.
            if (!action.isEmpty()) {
                m_ns[action] += t.nsecsElapsed();
                ++m_timed[action];
            }
        }
    }

    QJsonObject result() const
    {
        // The key names here must match the ones the parent's add lambda reads: counts, ns, timed
        // and refusalTexts.
        QJsonObject counts, ns, texts, timed;
        for (auto it = m_counts.cbegin(); it != m_counts.cend(); ++it)
            counts.insert(it.key(), it.value());
        for (auto it = m_ns.cbegin(); it != m_ns.cend(); ++it)
            ns.insert(it.key(), it.value());
        for (auto it = m_timed.cbegin(); it != m_timed.cend(); ++it)
            timed.insert(it.key(), it.value());
        for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
            texts.insert(it.key(), it.value());
        return QJsonObject{{QStringLiteral("worker"), m_o.index},
                           {QStringLiteral("counts"), counts},
                           {QStringLiteral("ns"), ns},
                           {QStringLiteral("timed"), timed},
                           {QStringLiteral("refusalTexts"), texts},
                           {QStringLiteral("failures"), QJsonArray::fromStringList(m_failures)}};
    }

private:
    // One random action; its name, or empty when there was nothing to act on.
    QString step()
    {
        // Roll shares out of 100: other receipt 8, goods receipt 10, sale 16, audit 24, un-audit
        // 10, delete 8, payment 12, transfer 12.
        const int roll = int(m_rng.bounded(100));
        try {
            if (roll < 8)
                return saveBill(otherReceiptKind());
            if (roll < 18)
                return saveBill(goodsReceiptKind());
            if (roll < 34)
                return saveBill(salesOutboundKind());
            if (roll < 58)
                return changeBill(QStringLiteral("audit"), 0);
            if (roll < 68)
                return changeBill(QStringLiteral("unaudit"), 1);
            if (roll < 76)
                return changeBill(QStringLiteral("delete"), 0);
            if (roll < 88)
                return pay();
            return transfer();
        } catch (const DbError& e) {
            // A read that picks what to act on failed.
            failed(QStringLiteral("pick"), e.message() + QLatin1Char(' ') + e.code());
            // A failed pick is counted under the action "pick" and returned, so its time is also
            // added under that name.
            return QStringLiteral("pick");
        }
    }

    void count(const QString& action, const QString& outcome)
    {
        // Keys take the form "action|outcome", for example "save 销售|done". The parent splits them
        // at the '|'.
        ++m_counts[action + QLatin1Char('|') + outcome];
    }

    void failed(const QString& action, const QString& text)
    {
        // A deadlock is counted as failed and, in addition, as deadlock, so the parent leaves
        // deadlock keys out of its action totals.
        count(action, QStringLiteral("failed"));
        if (isDeadlockText(text))
            count(action, QStringLiteral("deadlock"));
        // Only the first 20 texts travel back in the result, but every failure is printed on
        // stderr.
        if (m_failures.size() < 20)
            m_failures << action + QStringLiteral(": ") + text;
        std::fprintf(stderr, "worker %d: %s failed: %s\n", m_o.index, qPrintable(action), qPrintable(text));
    }

    void record(const QString& action, const BillResult& r)
    {
        switch (r.outcome) {
        case BillOutcome::Done:
            count(action, QStringLiteral("done"));
            break;
        case BillOutcome::Refused:
            // Each refusal is keyed by its kind, and its text is tallied separately for the list
            // of most common refusals.
            count(action, QStringLiteral("refused:") + refusalName(r.refusal));
            ++m_texts[r.text];
            break;
        case BillOutcome::Failed:
            failed(action, r.text);
            break;
        }
    }

    // What a money action left in the prompter: done, refused with its warning, or failed
    // with its error.
    void recordMoney(const QString& action, bool ok)
    {
        // This relies on the prompter being cleared before the money call, which pay and transfer
        // both do. Only the first error that is not a question counts as a failure; otherwise the
        // first warning becomes the refusal text.
        if (ok) {
            count(action, QStringLiteral("done"));
            return;
        }
        QString warning;
        for (const auto& shown : m_ws.prompter.shown) {
            if (shown.kind == MessageKind::Error && !shown.question) {
                failed(action, shown.text);
                return;
            }
            if (shown.kind == MessageKind::Warning && warning.isEmpty())
                warning = shown.text;
        }
        count(action, QStringLiteral("refused:money"));
        ++m_texts[warning.isEmpty() ? QStringLiteral("(没有提示)") : warning];
    }

    template <typename T> const T& pick(const QList<T>& list)
    {
        // Gives a uniform pick; callers check for an empty list before calling.
        return list.at(int(m_rng.bounded(int(list.size()))));
    }

    // The token is unique within a run, for example W3-17. Stored as 备注, it lets pay find the
    // payment it has just taken.
    QString token() { return QStringLiteral("W%1-%2").arg(m_o.index).arg(++m_sequence); }

    // A new bill of 2–8 lines of the pool, the goods in random order (now and then one twice),
    // warehouses and units at random.
    QString saveBill(const BillKind& kind)
    {
        // Each new bill gets a fresh token as 备注. Sales carry a customer and the first account,
        // goods receipts a supplier, and other receipts neither.
        const QString action = QStringLiteral("save ") + poolKind(kind.id.key).caption;
        BillDraft draft;
        const bool sale = &kind == &salesOutboundKind();
        if (sale) {
            const int c = int(m_rng.bounded(customerCount));
            draft.header.insert(QStringLiteral("客户编码"), customerCode(c));
            draft.header.insert(QStringLiteral("客户名称"), customerName(c));
            draft.header.insert(QStringLiteral("帐户"), accounts.first());
        } else if (&kind == &goodsReceiptKind()) {
            const int s = int(m_rng.bounded(supplierCount));
            draft.header.insert(QStringLiteral("供应商"), supplierCode(s));
            draft.header.insert(QStringLiteral("公司名"), supplierName(s));
        }
        draft.header.insert(QStringLiteral("备注"), token());

        QList<int> order;
        for (int i = 0; i < goodsCount; ++i)
            order << i;
        // A Fisher–Yates shuffle of the ten goods indices.
        for (int i = goodsCount - 1; i > 0; --i)
            order.swapItemsAt(i, int(m_rng.bounded(i + 1)));
        // Lines number between 2 and 8, so order.at(l) never passes the tenth goods.
        const int lines = 2 + int(m_rng.bounded(7));
        for (int l = 0; l < lines; ++l) {
            // After the first line, one time in eight repeats the goods of a line already used.
            // bounded(l) only gives indices below l.
            const int g = l > 0 && m_rng.bounded(8) == 0 ? order.at(int(m_rng.bounded(l))) : order.at(l);
            BillLineInput in;
            in.code = goodsCode(g);
            in.warehouse = warehouses.at(int(m_rng.bounded(int(warehouses.size()))));
            Decimal factor(1);
            // 件 holds 120 smallest units and 盒 holds 10, matching the 1件*12盒*10个 in fillPool's
            // names. The last case leaves the unit empty, with a factor of 1.
            switch (m_rng.bounded(4)) {
            case 0:
                in.unit = QStringLiteral("件");
                factor = Decimal(120);
                break;
            case 1:
                in.unit = QStringLiteral("盒");
                factor = Decimal(10);
                break;
            case 2:
                in.unit = QStringLiteral("个");
                break;
            default:
                break; // the smallest unit by default
            }
            // 件 lines take 1 or 2 units; all other lines take 1 to 9.
            in.quantity = Decimal(1 + int(m_rng.bounded(in.unit == QStringLiteral("件") ? 2 : 9)));
            // Receipts at about the cost, sales above it; cents at random.
            const Decimal cents = Decimal::fromText(QStringLiteral("0.01")) * Decimal(int(m_rng.bounded(40)));
            // The price per smallest unit is cost, plus 0.6 on sales, plus 0 to 0.39 in cents,
            // then scaled to the unit. For example, goods 2 sold by the 件 with 0.05 cents is (0.8
            // + 0.6 + 0.05) × 120 = 174.00.
            const Decimal each =
                poolCost(g) + (sale ? Decimal::fromText(QStringLiteral("0.6")) : Decimal()) + cents;
            in.price = (each * factor).round(2);
            draft.lines << in;
        }
        BillService service(*m_ws.session, kind);
        const BillResult saved = service.Save(draft);
        // A save reported as done that stored nothing counts as a failure, not as done.
        if (saved.done() && !saved.stored)
            failed(action, QStringLiteral("every line of the bill was dropped, nothing was kept"));
        else
            record(action, saved);
        return action;
    }

    // Audit (from 0) or un-audit (from 1) or delete (from 0) one random bill of the pool.
    QString changeBill(const QString& verb, int fromFlag)
    {
        // The kind key is written into each select as a literal, so every row of the union tells
        // which header table it came from. Only bills with the flag are listed: 0 for audit and
        // delete, 1 for un-audit.
        QStringList parts;
        for (const PoolKind& k : poolKinds())
            parts << QStringLiteral("select '") + k.kind->id.key + QStringLiteral("',单号 from ") +
                         quoteIdentifier(k.kind->id.headerTable) + QStringLiteral(" where 审核标志=") +
                         QString::number(fromFlag) + QStringLiteral(" and (备注 is null or 备注<>'") +
                         openingRemark + QStringLiteral("')");
        // The query runs straight on the connection, outside any service; if it throws, step
        // counts a failed pick.
        const Rows rows = m_db.query(parts.join(QStringLiteral(" union all ")));
        // With no bill in that state there is nothing to do, and the empty name keeps the step out
        // of the timings.
        if (rows.isEmpty())
            return {};
        const Row& chosen = rows.at(int(m_rng.bounded(int(rows.size()))));
        const PoolKind& k = poolKind(chosen.value(0).toString());
        const QString number = chosen.value(1).toString();
        const QString action = verb + QLatin1Char(' ') + k.caption;
        BillService service(*m_ws.session, *k.kind);
        if (verb == QStringLiteral("audit"))
            record(action, service.Audit(number));
        else if (verb == QStringLiteral("unaudit"))
            record(action, service.Unaudit(number));
        else
            record(action, service.Delete(number));
        return action;
    }

    // Part of an open receivable (or, less often, payable) paid at the desk and audited.
    QString pay()
    {
        // Receivables are chosen seven times in ten, payables otherwise.
        const bool receivable = m_rng.bounded(10) < 7;
        const SettlementConfig& c = receivable ? ReceivablesConfig() : PayablesConfig();
        const QString action = receivable ? QStringLiteral("pay receivable") : QStringLiteral("pay payable");
        // Only rows still marked 未付清 and owing more than zero are candidates.
        const Rows open = m_db.query(
            QStringLiteral("select 处理单据,") + quoteIdentifier(c.debtCode) + QLatin1Char(',') +
            quoteIdentifier(c.debtParty) + QStringLiteral(" from ") + quoteIdentifier(c.debtTable) +
            QStringLiteral(" where 付清状态='未付清' and ") + quoteIdentifier(c.owed) + QStringLiteral(">0"));
        if (open.isEmpty())
            return {};
        const Row& row = open.at(int(m_rng.bounded(int(open.size()))));
        const QString party = row.value(2).toString();
        const DebtKey key{row.value(0).toString(), row.value(1).toString()};
        // The prompter is cleared so recordMoney reads only what OpenCashier shows.
        m_ws.prompter.clear();
        Settlement desk(*m_ws.session, c);
        const std::optional<CashierFigures> figures = desk.OpenCashier(party, key);
        if (!figures) {
            recordMoney(action, false);
            return action;
        }
        const Decimal owed = figures->owedNow.round(2);
        // A figure that rounds to nothing owed is skipped without being counted.
        if (owed <= Decimal())
            return {};
        // The payment is 10% to 69% of what is owed: 174.00 at 25% gives 43.50. If a small debt
        // rounds to 0.00, as 0.01 at 10% does, the whole debt is paid instead.
        Decimal amount = (owed * Decimal(10 + int(m_rng.bounded(60))) / Decimal(100)).round(2);
        if (amount <= Decimal())
            amount = owed;
        DeskHeader header;
        header.date = QDate::currentDate();
        // The account is chosen at random between the two, and the method follows it.
        header.account = pick(accounts);
        header.method = header.account;
        header.remark = token();
        const TakeResult taken = desk.TakePayment(header, party, *figures, amount.toFixed(2));
        if (taken != TakeResult::Paid) {
            recordMoney(action, taken != TakeResult::Refused);
            return action;
        }
        // The payment is found by the token just written as its 备注. If it is not stored, that
        // counts as a failure.
        const QString code =
            m_db.scalar(QStringLiteral("select ") + quoteIdentifier(c.payCode) + QStringLiteral(" from ") +
                            quoteIdentifier(c.payTable) + QStringLiteral(" where 备注=?"),
                        {header.remark})
                .value_or(QVariant())
                .toString();
        if (code.isEmpty()) {
            failed(action, QStringLiteral("the payment just taken is not stored (") + header.remark +
                               QLatin1Char(')'));
            return action;
        }
        // The prompter is cleared again so the audit's messages are judged alone.
        m_ws.prompter.clear();
        recordMoney(action, desk.AuditPayment(code));
        return action;
    }

    // A transfer between the two accounts saved and audited; now and then one of another
    // workstation's transfers audited or un-audited instead.
    QString transfer()
    {
        BankTransfers transfers(*m_ws.session);
        m_ws.prompter.clear();
        const int roll = int(m_rng.bounded(100));
        // Rolls of 70 and up act on an existing transfer: 70 to 84 audit an unaudited one, 85 to
        // 99 un-audit an audited one, 15% each. Below 70, a new transfer is saved and audited.
        if (roll >= 70) {
            const bool audit = roll < 85;
            const QStringList numbers =
                m_db.column(QStringLiteral("select 单据 from 存取款表 where 审核状态=?"), {audit ? 0 : 1});
            if (numbers.isEmpty())
                return {};
            const QString number = pick(numbers);
            const QString action =
                audit ? QStringLiteral("transfer audit") : QStringLiteral("transfer unaudit");
            recordMoney(action, audit ? transfers.AuditTransfer(number) : transfers.UnauditTransfer(number));
            return action;
        }
        const QString action = QStringLiteral("transfer");
        TransferEntry e;
        // The direction is chosen at random. The amount runs from 0.01 to 200.00 in steps of one
        // cent.
        const bool forward = m_rng.bounded(2) == 0;
        e.from = accounts.at(forward ? 0 : 1);
        e.to = accounts.at(forward ? 1 : 0);
        e.amount = (Decimal(1 + int(m_rng.bounded(20000))) / Decimal(100)).toFixed(2);
        e.handler = QStringLiteral("W%1").arg(m_o.index);
        e.remark = token();
        const QString number = transfers.SaveTransfer(e);
        // An empty number means the save did not go through, and recordMoney then reads the
        // prompter to decide between refused and failed.
        if (number.isEmpty()) {
            recordMoney(action, false);
            return action;
        }
        m_ws.prompter.clear();
        recordMoney(action, transfers.AuditTransfer(number));
        return action;
    }

    Database& m_db;
    // This refers to the caller's options, which must outlive the worker; runWorker keeps them on
    // its stack around it.
    const WorkerOptions& m_o;
    // The workstation supplies the session that every service uses and the prompter that the money
    // actions read.
    test::Workstation m_ws;
    QRandomGenerator m_rng;
    int m_sequence = 0;
    // Keyed by "action|outcome", with counts summed over the whole run.
    QHash<QString, qint64> m_counts;
    // Total nanoseconds per action name; m_timed holds how many steps make up that total, and the
    // parent divides one by the other for the mean.
    QHash<QString, qint64> m_ns;
    QHash<QString, qint64> m_timed;
    // How many times each refusal text was seen.
    QHash<QString, qint64> m_texts;
    QStringList m_failures;
};

QString argumentAfter(const QStringList& args, const QString& name)
{
    // Gives the value after the flag, or empty text when the flag is missing or last. Numeric
    // fields then read 0.
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : QString();
}

int runWorker(const QStringList& args)
{
    WorkerOptions o;
    o.index = argumentAfter(args, QStringLiteral("--worker")).toInt();
    o.seconds = argumentAfter(args, QStringLiteral("--seconds")).toInt();
    o.seed = argumentAfter(args, QStringLiteral("--seed")).toULongLong();
    o.startAt = argumentAfter(args, QStringLiteral("--start")).toLongLong();
    o.folder = argumentAfter(args, QStringLiteral("--folder"));
    o.connection.driver = argumentAfter(args, QStringLiteral("--driver"));
    o.connection.sqliteFile = argumentAfter(args, QStringLiteral("--file"));
    o.connection.host = argumentAfter(args, QStringLiteral("--host"));
    o.connection.port = argumentAfter(args, QStringLiteral("--port")).toInt();
    o.connection.name = argumentAfter(args, QStringLiteral("--name"));
    o.connection.user = argumentAfter(args, QStringLiteral("--user"));
    // An unset variable gives an empty password.
    o.connection.password = qEnvironmentVariable(qPrintable(passwordVariable));
    std::unique_ptr<Database> db;
    try {
        // A worker that cannot connect exits with status 2 and prints no result line, so the
        // parent counts it as lost.
        db = std::make_unique<Database>(o.connection);
    } catch (const DbError& e) {
        std::fprintf(stderr, "worker %d: no connection: %s\n", o.index, qPrintable(e.message()));
        return 2;
    }
    QJsonObject result;
    {
        // The worker lives only inside this block. Its result is copied out before it goes, and
        // the line is printed afterwards.
        Worker worker(*db, o);
        worker.run();
        result = worker.result();
    }
    std::printf("%s%s\n", qPrintable(resultPrefix),
                QJsonDocument(result).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    return 0;
}

// ---- the checks -------------------------------------------------------------------------

// 数量 and 金额 of one stock row or one document's movement.
struct Amounts
{
    // quantity and value sum movements with their signs, so an audit and its un-audit cancel.
    Decimal quantity;
    Decimal value;
    void add(const Decimal& q, const Decimal& v)
    {
        quantity += q;
        value += v;
    }
};

using RowKey = std::pair<QString, QString>;                    // warehouse, code
using DocKey = std::tuple<QString, QString, QString, QString>; // kind, number, warehouse, code

// Reads every table after the workers have ended. Disagreements go into three counters — lost,
// doubled and unbalanced — which the test requires to be zero; cost drift is only reported.
class Checks final
{
public:
    explicit Checks(Database& db) : m_db(db) {}

    int lost = 0;
    int doubled = 0;
    int unbalanced = 0;
    int costDrift = 0; // sales given back at a cost other than the one they went out at
    Decimal costDriftValue;

    // readBills and readStockRows fill the maps that every later comparison reads, so they must
    // come first.
    void run()
    {
        readBills();
        readStockRows();
        booksCheck();
        documentsAgainstJournal();
        stockAgainstBills();
        debts();
        payments();
        transfers();
    }

private:
    // Prints one disagreement; the first 40 of each kind are shown.
    void problem(int& counter, const QString& kind, const QString& text)
    {
        // The counter rises for every problem. Printing is limited per kind: the first 40 are
        // printed, the 41st prints an ellipsis, and the rest are silent.
        ++counter;
        if (++m_shown[kind] <= 40)
            std::printf("  %s %s\n", padded(kind, 14).constData(), qPrintable(text));
        else if (m_shown[kind] == 41)
            std::printf("  %s …\n", padded(kind, 14).constData());
    }

    // A movement that should have been `expected` but was `actual`: nothing where something
    // was due is lost; more than was due, or a movement the wrong way, is double.
    void classify(const QString& what, const Decimal& expected, const Decimal& actual, const QString& kind)
    {
        // For example, expected 5 and found 0 or 3 is lost; found 10 or −5 is double; expected 0
        // and found 2 is double.
        if (expected == actual)
            return;
        const QString text =
            what + QStringLiteral(": expected %1, found %2").arg(expected.toString(), actual.toString());
        // A found value of zero counts as the same way, so a missing movement is classed as lost.
        const bool sameWay = (expected.isNegative() == actual.isNegative()) || actual.isZero();
        if (!expected.isZero() && sameWay && actual.abs() < expected.abs())
            problem(lost, QStringLiteral("lost ") + kind, text);
        else
            problem(doubled, QStringLiteral("double ") + kind, text);
    }

    void readBills()
    {
        // Builds m_headers, the expected movement of each audited bill's lines per document and
        // warehouse row, and the journal's sums per document.
        for (const PoolKind& pk : poolKinds()) {
            const BillKind& k = *pk.kind;
            for (const Row& r : m_db.query(QStringLiteral("select 单号,审核标志,金额合计 from ") +
                                           quoteIdentifier(k.id.headerTable)))
                m_headers[{k.id.key, r.value(0).toString()}] = {isAudited(r.value(1)),
                                                                Decimal::fromVariant(r.value(2))};
            // The stored smallest-unit quantity and the line amount: what the audit posts.
            const int sign = k.stock.effect->rule.auditSign;
            // The sign turns each stored quantity into the direction of the audit's movement: with
            // −1, a line of 24 becomes −24. The amount is rounded to four places before the sign
            // is applied.
            const StockLineColumns& c = k.stock.columns;
            for (const Row& r : m_db.query(QStringLiteral("select 单号,") + quoteIdentifier(c.warehouse) +
                                           QStringLiteral(",编码,") + quoteIdentifier(c.baseQuantity) +
                                           QLatin1Char(',') + quoteIdentifier(c.amount) +
                                           QStringLiteral(" from ") + quoteIdentifier(k.id.lineTable))) {
                const QString number = r.value(0).toString();
                const auto header = m_headers.find({k.id.key, number});
                // A line whose bill header is gone is out of balance and adds to no expectation.
                if (header == m_headers.end()) {
                    problem(unbalanced, QStringLiteral("orphan line"),
                            k.id.lineTable + QLatin1Char(' ') + number);
                    continue;
                }
                // Lines of unaudited bills are expected to have moved nothing, so they add
                // nothing.
                if (!header->second.first)
                    continue;
                const Decimal q = Decimal::fromVariant(r.value(3)) * Decimal(sign);
                const Decimal a = Decimal::fromVariant(r.value(4)).round(4) * Decimal(sign);
                const QString w = r.value(1).toString();
                const QString code = r.value(2).toString().trimmed();
                m_expectedDocs[{k.id.key, number, w, code}].add(q, a);
                // Row expectations hold quantities only; the opening receipt is included, since it
                // is an audited other receipt.
                m_expectedRows[{w, code}].quantity += q;
            }
        }
        // All journal rows of a document are summed, so an audit followed by an un-audit nets to
        // zero.
        for (const Row& r :
             m_db.query(QStringLiteral("select 单据类型,单号,仓库,编码,数量,金额 from 库存流水"))) {
            const QString w = r.value(2).toString();
            const QString code = r.value(3).toString();
            const Decimal q = Decimal::fromVariant(r.value(4));
            const Decimal a = Decimal::fromVariant(r.value(5));
            m_journalDocs[{r.value(0).toString(), r.value(1).toString(), w, code}].add(q, a);
            ++m_journalCount;
        }
    }

    // The warehouse rows for the comparison with the bills; 库存2 follows 库存.
    void readStockRows()
    {
        // Each warehouse table is read into m_stockRows. The 库存2 check then compares 数量 exactly
        // and 金额 to four places. A code found only in 库存2 is compared against zeros; codes found
        // only in 库存 are not visited.
        for (const QString& w : warehouses)
            for (const Row& r : m_db.query(QStringLiteral("select 编码,数量 from ") + quoteIdentifier(w)))
                m_stockRows[{w, r.value(0).toString()}] = Decimal::fromVariant(r.value(1));
        std::map<QString, std::pair<Decimal, Decimal>> totals;
        for (const Row& r : m_db.query(QStringLiteral("select 编码,数量,金额 from 库存")))
            totals[r.value(0).toString()] = {Decimal::fromVariant(r.value(1)),
                                             Decimal::fromVariant(r.value(2))};
        for (const Row& r : m_db.query(QStringLiteral("select 编码,数量,金额 from 库存2"))) {
            const QString code = r.value(0).toString();
            const auto t = totals.find(code);
            const std::pair<Decimal, Decimal> total =
                t == totals.end() ? std::pair<Decimal, Decimal>() : t->second;
            if (Decimal::fromVariant(r.value(1)) != total.first ||
                Decimal::fromVariant(r.value(2)).round(4) != total.second.round(4))
                problem(unbalanced, QStringLiteral("库存2≠库存"),
                        QStringLiteral("%1: 数量/金额 %2/%3, 库存 %4/%5")
                            .arg(code, r.value(1).toString(), r.value(2).toString(), total.first.toString(),
                                 total.second.toString()));
        }
    }

    // The program's own check of the books: every stock row against its journal, 库存 against
    // the warehouses, every bill against its journal rows and its debt, each party's and
    // account's balance, each ledger row's running balance, numbers named twice, lines
    // without a header, paid counter sales.
    void booksCheck()
    {
        // Every finding of the books check becomes one out-of-balance problem.
        const BooksCheckResult result = BooksCheck(m_db).Run();
        for (const BookFinding& f : result.findings)
            problem(unbalanced, QStringLiteral("books ") + BookRuleTitle(f.rule),
                    QStringLiteral("%1 %2: %3, the rule gives %4 (%5)")
                        .arg(f.subjectKind, f.subject, f.stored, f.expected, f.note));
        // A rule whose tally counts more findings than the result lists adds one further problem
        // that states the total.
        for (const BookRuleTally& t : result.tallies)
            if (t.findings > 0 && t.findings > result.findingsOf(t.rule))
                problem(unbalanced, QStringLiteral("books ") + BookRuleTitle(t.rule),
                        QStringLiteral("%1 findings in all").arg(t.findings));
        // The rows checked by all rules are added up for the parent's report line.
        m_booksRows = 0;
        for (const BookRuleTally& t : result.tallies)
            m_booksRows += t.rowsChecked;
    }

    // Each document's journal rows against its stored lines: an audited bill moved its lines
    // once, an unaudited or deleted one moved nothing (what went in came back out).
    void documentsAgainstJournal()
    {
        // The keys of both sides are merged, and a side with no entry stays at zero. So journal
        // movement for a document with no expected lines is compared against nothing due.
        std::map<DocKey, std::pair<Amounts, Amounts>> all;
        for (const auto& [key, a] : m_expectedDocs)
            all[key].first = a;
        for (const auto& [key, a] : m_journalDocs)
            all[key].second = a;
        for (const auto& [key, pair] : all) {
            const auto& [kind, number, w, code] = key;
            const Amounts& expected = pair.first;
            const Amounts& found = pair.second;
            const QString what = QStringLiteral("%1 %2 %3 %4 数量").arg(kind, number, w, code);
            classify(what, expected.quantity, found.quantity, QStringLiteral("stock"));
            const auto header = m_headers.find({kind, number});
            const bool audited = header != m_headers.end() && header->second.first;
            const PoolKind& pk = poolKind(kind);
            // 金额 is checked only for kinds valued at the line amount. For the others, an unaudited
            // document whose quantities net to zero but whose 金额 does not is counted as drift, not
            // as an error.
            if (pk.kind->stock.effect->rule.value == StockValue::LineAmount) {
                classify(QStringLiteral("%1 %2 %3 %4 金额").arg(kind, number, w, code), expected.value,
                         found.value.round(4), QStringLiteral("stock"));
            } else if (!audited && expected.quantity == found.quantity && !found.value.isZero()) {
                // Out at the cost of its audit, back at the cost of its un-audit.
                ++costDrift;
                costDriftValue += found.value;
            }
        }
    }

    // Every stock row against what the audited bills' lines say it must hold.
    void stockAgainstBills()
    {
        // A row with no audited lines is expected to hold 0, and expected lines with no row are
        // compared against 0. Only quantities are compared.
        std::map<RowKey, std::pair<Decimal, Decimal>> all;
        for (const auto& [key, a] : m_expectedRows)
            all[key].first = a.quantity;
        for (const auto& [key, q] : m_stockRows)
            all[key].second = q;
        for (const auto& [key, pair] : all)
            if (pair.first != pair.second)
                problem(unbalanced, QStringLiteral("row≠bills"),
                        QStringLiteral("%1 %2: 数量 %3, the audited bills' lines say %4")
                            .arg(key.first, key.second, pair.second.toString(), pair.first.toString()));
    }

    // An audited sale or goods receipt with a total above zero has exactly one debt, an
    // unaudited or deleted one none; each debt's figures add up and its paid part is what its
    // payments say.
    void debts()
    {
        // Receivables are checked against sales and payables against goods receipts, each through
        // its own settlement columns.
        for (const bool receivable : {true, false}) {
            const SettlementConfig& c = receivable ? ReceivablesConfig() : PayablesConfig();
            const BillKind& k = receivable ? salesOutboundKind() : goodsReceiptKind();
            std::map<QString, Decimal> paidBy;
            // paidBy sums every payment row of each document, whatever its 审核标志.
            for (const Row& r : m_db.query(QStringLiteral("select ") + quoteIdentifier(c.payDocument) +
                                           QLatin1Char(',') + quoteIdentifier(c.payAmount) +
                                           QStringLiteral(" from ") + quoteIdentifier(c.payTable)))
                paidBy[r.value(0).toString()] += Decimal::fromVariant(r.value(1));
            std::map<QString, int> rows;
            for (const Row& r : m_db.query(QStringLiteral("select 处理单据,") + quoteIdentifier(c.amount) +
                                           QStringLiteral(",去零头,") + quoteIdentifier(c.paid) +
                                           QLatin1Char(',') + quoteIdentifier(c.owed) +
                                           QStringLiteral(" from ") + quoteIdentifier(c.debtTable))) {
                const QString document = r.value(0).toString();
                ++rows[document];
                const Decimal due = Decimal::fromVariant(r.value(1));
                const Decimal rounding = Decimal::fromVariant(r.value(2));
                const Decimal paid = Decimal::fromVariant(r.value(3));
                const Decimal owed = Decimal::fromVariant(r.value(4));
                const auto header = m_headers.find({k.id.key, document});
                // 应收款 must equal the bill's 金额合计 rounded to four places, for bills still stored.
                if (header != m_headers.end() && due != header->second.second.round(4))
                    problem(unbalanced, QStringLiteral("debt"),
                            QStringLiteral("%1 %2: %3 %4, the bill's total %5")
                                .arg(c.debtTable, document, c.amount, due.toString(),
                                     header->second.second.toString()));
                // The figures must add up: 174.00 due, 0 去零头 and 43.50 paid must leave 130.50
                // owed.
                if (due - rounding - paid != owed)
                    problem(unbalanced, QStringLiteral("debt"),
                            QStringLiteral("%1 %2: %3 − 去零头 − %4 ≠ %5")
                                .arg(c.debtTable, document, c.amount, c.paid, c.owed));
                const Decimal payments = paidBy.count(document) ? paidBy.at(document) : Decimal();
                if (paid != payments)
                    problem(unbalanced, QStringLiteral("debt"),
                            QStringLiteral("%1 %2: %3 %4, its payments %5")
                                .arg(c.debtTable, document, c.paid, paid.toString(), payments.toString()));
            }
            for (const auto& [key, header] : m_headers) {
                if (key.first != k.id.key)
                    continue;
                // One debt row is due only for an audited bill whose total is above zero. An
                // audited sale of 174 with no row is lost, and with two rows is double. An
                // unaudited sale with one row is double.
                const int expected = header.first && header.second > Decimal() ? 1 : 0;
                const int found = rows.count(key.second) ? rows.at(key.second) : 0;
                classify(c.debtTable + QLatin1Char(' ') + key.second + QStringLiteral(" rows"),
                         Decimal(expected), Decimal(found), QStringLiteral("debt"));
            }
            // Debt rows whose bill no longer exists are compared against nothing due, so they
            // count as double.
            for (const auto& [document, n] : rows)
                if (!m_headers.count({k.id.key, document}))
                    classify(c.debtTable + QLatin1Char(' ') + document +
                                 QStringLiteral(" (no such bill) rows"),
                             Decimal(), Decimal(n), QStringLiteral("debt"));
        }
    }

    // The posted ledger rows of one document, net into the account (借方 − 贷方), per account.
    std::map<QString, std::map<QString, Decimal>> postedByDocument()
    {
        // Only posted rows with 审核状态 = 1 count. The inner key is 备注, which payments and transfers
        // compare with an account name.
        std::map<QString, std::map<QString, Decimal>> net;
        for (const Row& r : m_db.query(
                 QStringLiteral("select 编码,备注,借方发生,贷方发生 from 现金明细表 where 审核状态=1")))
            net[r.value(0).toString()][r.value(1).toString()] +=
                Decimal::fromVariant(r.value(2)) - Decimal::fromVariant(r.value(3));
        return net;
    }

    // An audited receipt brought its amount into its account once (a payment took it out
    // once); an unaudited one moved nothing.
    void payments()
    {
        const auto net = postedByDocument();
        for (const bool receivable : {true, false}) {
            const SettlementConfig& c = receivable ? ReceivablesConfig() : PayablesConfig();
            for (const Row& r :
                 m_db.query(QStringLiteral("select ") + quoteIdentifier(c.payCode) + QLatin1Char(',') +
                            quoteIdentifier(c.payAmount) + QLatin1Char(',') + quoteIdentifier(c.payAccount) +
                            QStringLiteral(",审核标志 from ") + quoteIdentifier(c.payTable))) {
                const QString code = r.value(0).toString();
                const QString account = r.value(2).toString();
                const Decimal amount = Decimal::fromVariant(r.value(1));
                // An audited receipt is due +amount and an audited payment −amount on its own
                // account. An unaudited one is due nothing.
                const Decimal expected = isAudited(r.value(3)) ? (receivable ? amount : -amount) : Decimal();
                const auto doc = net.find(code);
                Decimal found;
                if (doc != net.end()) {
                    // Money moved on any account other than the payment's own counts as double.
                    for (const auto& [a, v] : doc->second) {
                        if (a == account)
                            found = v;
                        else if (!v.isZero())
                            problem(doubled, QStringLiteral("double money"),
                                    QStringLiteral("%1 moved %2 on %3, not its account")
                                        .arg(code, v.toString(), a));
                    }
                }
                classify(c.payTable + QLatin1Char(' ') + code + QLatin1Char(' ') + account, expected, found,
                         QStringLiteral("money"));
            }
        }
    }

    // An audited transfer moved its amount out of one account and into the other once; an
    // unaudited one has its two pending rows and moved nothing, a deleted one moved nothing.
    void transfers()
    {
        // Pending rows, those with 审核状态 = 0, are counted per 编码.
        const auto net = postedByDocument();
        std::map<QString, int> pending;
        for (const Row& r : m_db.query(
                 QStringLiteral("select 编码,count(*) from 现金明细表 where 审核状态=0 group by 编码")))
            pending[r.value(0).toString()] = r.value(1).toInt();
        QSet<QString> stored;
        for (const Row& r :
             m_db.query(QStringLiteral("select 单据,金额,转出帐户,转入帐户,审核状态 from 存取款表"))) {
            const QString number = r.value(0).toString();
            stored.insert(number);
            const Decimal amount = Decimal::fromVariant(r.value(1));
            const bool audited = isAudited(r.value(4));
            const auto doc = net.find(number);
            auto moved = [&](const QString& account) {
                if (doc == net.end())
                    return Decimal();
                const auto it = doc->second.find(account);
                return it == doc->second.end() ? Decimal() : it->second;
            };
            classify(QStringLiteral("存取款表 %1 out of %2").arg(number, r.value(2).toString()),
                     audited ? -amount : Decimal(), moved(r.value(2).toString()), QStringLiteral("money"));
            classify(QStringLiteral("存取款表 %1 into %2").arg(number, r.value(3).toString()),
                     audited ? amount : Decimal(), moved(r.value(3).toString()), QStringLiteral("money"));
            const int rows = pending.count(number) ? pending.at(number) : 0;
            // An unaudited transfer must keep exactly two pending rows, and an audited one none.
            if (rows != (audited ? 0 : 2))
                problem(unbalanced, QStringLiteral("pending"),
                        QStringLiteral("存取款表 %1 (%2): %3 pending ledger rows")
                            .arg(number, audited ? QStringLiteral("audited") : QStringLiteral("unaudited"))
                            .arg(rows));
        }
        // Ledger documents whose 编码 starts with BK but is missing from 存取款表 are treated as deleted
        // transfers, and each must net to zero on every account.
        for (const auto& [document, accounts] : net) {
            if (!document.startsWith(QStringLiteral("BK")) || stored.contains(document))
                continue;
            for (const auto& [account, v] : accounts)
                classify(QStringLiteral("deleted transfer %1 on %2").arg(document, account), Decimal(), v,
                         QStringLiteral("money"));
        }
    }

    Database& m_db;
    // Keyed by kind key and 单号, holding the audited flag and 金额合计. readBills fills it;
    // documentsAgainstJournal and debts read it.
    std::map<std::pair<QString, QString>, std::pair<bool, Decimal>>
        m_headers; // (kind, number): audited, total
    std::map<DocKey, Amounts> m_expectedDocs;
    std::map<DocKey, Amounts> m_journalDocs;
    std::map<RowKey, Amounts> m_expectedRows;
    std::map<RowKey, Decimal> m_stockRows;
    std::map<QString, int> m_shown;

public:
    // Both counters are public so the parent can print them with the time the checks took.
    qint64 m_journalCount = 0;
    qint64 m_booksRows = 0;
};

// ---- the parent -------------------------------------------------------------------------

// The pool: warehouses, goods, customers, suppliers, accounts and the opening stock, saved
// and audited as an other receipt so that the journal holds it.
void fillPool(Session& s)
{
    Database& db = s.db;
    {
        // The masters are committed before the opening bill is saved through the bill service.
        TransactionGuard tx(db);
        for (const QString& w : warehouses)
            test::addWarehouse(db, w);
        for (int i = 0; i < goodsCount; ++i)
            test::addBoxedGoods(db, goodsCode(i), QStringLiteral("商品%1[1件*12盒*10个]").arg(i + 1),
                                poolCost(i).toString(), QStringLiteral("3"), QStringLiteral("4"));
        for (int i = 0; i < customerCount; ++i)
            db.exec(QStringLiteral("insert into 客户(编码,公司名,性质,结账方式) values(?,?,'批价','现金')"),
                    {customerCode(i), customerName(i)});
        for (int i = 0; i < supplierCount; ++i)
            db.exec(QStringLiteral("insert into 供应商(编码,公司名) values(?,?)"),
                    {supplierCode(i), supplierName(i)});
        // Each account goes into 银行帐户表 with equal 期初额 and 期未额, 10,000 for the first and 50,000 for
        // the second, and into 银行账户 under the number i + 1.
        for (int i = 0; i < accounts.size(); ++i) {
            const QString opening = i == 0 ? QStringLiteral("10000") : QStringLiteral("50000");
            db.exec(
                QStringLiteral("insert into 银行帐户表(编号,账户名称,期初额,期未额) values(?,?,?,?)"),
                {QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')), accounts.at(i), opening, opening});
            db.exec(QStringLiteral("insert into 银行账户(科目编码,科目名称,期初额) values(?,?,0)"),
                    {QString::number(i + 1), accounts.at(i)});
        }
        tx.commit();
    }
    // The opening bill has 20 lines: 100 件 of each goods in both warehouses, priced at cost × 120
    // per 件. Goods 0 costs 60 and goods 9 costs 222.
    BillDraft opening;
    opening.header.insert(QStringLiteral("备注"), openingRemark);
    for (int i = 0; i < goodsCount; ++i) {
        for (const QString& w : warehouses) {
            BillLineInput in;
            in.code = goodsCode(i);
            in.unit = QStringLiteral("件");
            in.quantity = Decimal(100);
            in.price = poolCost(i) * Decimal(120);
            in.warehouse = w;
            opening.lines << in;
        }
    }
    BillService service(s, otherReceiptKind());
    const BillResult saved = service.Save(opening);
    // On failure, QVERIFY2 returns from fillPool; the caller checks QTest::currentTestFailed and
    // stops.
    QVERIFY2(saved.done() && saved.stored, qPrintable(saved.text));
    const BillResult audited = service.Audit(saved.number);
    QVERIFY2(audited.done(), qPrintable(audited.text));
}

class StressBench final : public QObject
{
    Q_OBJECT
public:
    StressBench(int processes, int seconds) : m_processes(processes), m_seconds(seconds) {}

private slots:
    void stress()
    {
        std::printf("%s: %d processes, %d s\n", qPrintable(test::backendName()), m_processes, m_seconds);
        std::fflush(stdout);
        test::TestSession s;
        Database& db = s.db();
        QElapsedTimer t;
        t.start();
        fillPool(s.session());
        if (QTest::currentTestFailed())
            return;
        report(QStringLiteral("fill the pool and post the opening stock"), t.nsecsElapsed());

        // The seed is printed, so a run can be repeated by setting MZT_STRESS_SEED to it.
        const quint64 seed = qEnvironmentVariableIsSet("MZT_STRESS_SEED")
                                 ? qEnvironmentVariable("MZT_STRESS_SEED").toULongLong()
                                 : quint64(QDateTime::currentMSecsSinceEpoch());
        std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
        const ConnectionSettings& c = db.settings();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(passwordVariable, c.password);
        // The common start lies 500 ms plus 100 ms per process ahead: 1,300 ms for 8 processes.
        // Workers that are up and connected by then begin together.
        const qint64 startAt = QDateTime::currentMSecsSinceEpoch() + 500 + 100 * m_processes;
        std::vector<std::unique_ptr<QProcess>> workers;
        for (int i = 0; i < m_processes; ++i) {
            auto p = std::make_unique<QProcess>();
            p->setProcessEnvironment(env);
            // Workers' stderr passes through to the parent's stderr, while stdout is captured for
            // the result line.
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            // Each worker is this program started with --worker first. Its seed is seed + i ×
            // 7919, and all workers share the session's folder and connection settings, so SQLite
            // workers open the same file.
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--worker"),  QString::number(i),
                      QStringLiteral("--seconds"), QString::number(m_seconds),
                      QStringLiteral("--seed"),    QString::number(seed + quint64(i) * 7919),
                      QStringLiteral("--start"),   QString::number(startAt),
                      QStringLiteral("--folder"),  s.folder(),
                      QStringLiteral("--driver"),  c.driver,
                      QStringLiteral("--file"),    c.sqliteFile,
                      QStringLiteral("--host"),    c.host,
                      QStringLiteral("--port"),    QString::number(c.port),
                      QStringLiteral("--name"),    c.name,
                      QStringLiteral("--user"),    c.user});
            workers.push_back(std::move(p));
        }

        QHash<QString, qint64> counts, ns, timed, texts;
        QStringList failures;
        int lostWorkers = 0;
        for (int i = 0; i < m_processes; ++i) {
            QProcess& p = *workers[size_t(i)];
            // Each worker is given its run time plus 180 s. One still running after that is killed
            // and given 5 s to end.
            const bool finished = p.waitForFinished((m_seconds + 180) * 1000);
            if (!finished) {
                p.kill();
                p.waitForFinished(5000);
            }
            bool reported = false;
            // stdout is read whole after the exit, and only lines with the result prefix are
            // parsed.
            for (const QByteArray& line : p.readAllStandardOutput().split('\n')) {
                const QString text = QString::fromUtf8(line);
                if (!text.startsWith(resultPrefix))
                    continue;
                const QJsonObject o =
                    QJsonDocument::fromJson(text.mid(resultPrefix.size()).toUtf8()).object();
                // Merges one JSON object into the totals, adding the integer values key by key.
                auto add = [&](const char* name, QHash<QString, qint64>& into) {
                    const QJsonObject m = o.value(QLatin1String(name)).toObject();
                    for (auto it = m.begin(); it != m.end(); ++it)
                        into[it.key()] += it.value().toInteger();
                };
                add("counts", counts);
                add("ns", ns);
                add("timed", timed);
                add("refusalTexts", texts);
                for (const QJsonValue& f : o.value(QStringLiteral("failures")).toArray())
                    failures << QStringLiteral("worker %1: ").arg(i) + f.toString();
                reported = true;
            }
            // A worker that timed out, crashed, exited with a non-zero status or printed no result
            // line is counted as lost and as a failure.
            if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !reported) {
                ++lostWorkers;
                failures << QStringLiteral("worker %1 ended without its counts (exit %2)")
                                .arg(i)
                                .arg(p.exitCode());
            }
        }
        // Wall time runs from the common start to the moment the last worker's output has been
        // read.
        const qint64 wall = QDateTime::currentMSecsSinceEpoch() - startAt;
        report(QStringLiteral("workers, from the common start to the last one's end"), wall * 1000000);

        // Outcomes per action, and refusals by kind over all actions.
        std::map<QString, std::map<QString, qint64>> byAction;
        std::map<QString, qint64> refusals;
        qint64 actions = 0, done = 0, refused = 0, failed = 0, deadlocks = 0;
        // A key such as "save 销售|refused:Stale" splits into the action "save 销售" and the outcome
        // "refused:Stale".
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            const QString action = it.key().section(QLatin1Char('|'), 0, 0);
            const QString outcome = it.key().section(QLatin1Char('|'), 1);
            byAction[action][outcome] += it.value();
            // Deadlocks are counted apart and left out of the totals, because the same failures
            // are already counted as failed.
            if (outcome == QStringLiteral("deadlock")) {
                deadlocks += it.value();
                continue;
            }
            actions += it.value();
            if (outcome == QStringLiteral("done"))
                done += it.value();
            else if (outcome == QStringLiteral("failed"))
                failed += it.value();
            else {
                refused += it.value();
                // The kind is the part after the colon: Stale from refused:Stale, or money from
                // refused:money.
                refusals[outcome.section(QLatin1Char(':'), 1)] += it.value();
            }
        }
        std::printf("%-22s %8s %8s %8s %8s   %s\n", "action", "done", "refused", "failed", "deadlock",
                    "mean");
        for (const auto& [action, outcomes] : byAction) {
            qint64 d = 0, r = 0, f = 0, x = 0;
            for (const auto& [outcome, n] : outcomes) {
                if (outcome == QStringLiteral("done"))
                    d += n;
                else if (outcome == QStringLiteral("failed"))
                    f += n;
                else if (outcome == QStringLiteral("deadlock"))
                    x += n;
                else
                    r += n;
            }
            // The mean is the total time divided by the number of timed steps; an action with none
            // shows 0.
            const qint64 n = timed.value(action);
            std::printf("%s %8lld %8lld %8lld %8lld   %.2f ms\n", padded(action, 22).constData(), d, r, f, x,
                        n ? ns.value(action) / 1e6 / double(n) : 0.0);
        }
        std::printf("actions: %lld in %.1f s, %.1f actions/s (done %lld, refused %lld, failed %lld)\n",
                    actions, wall / 1000.0, wall > 0 ? actions * 1000.0 / double(wall) : 0.0, done, refused,
                    failed);
        std::printf("refusals by kind:");
        for (const auto& [kind, n] : refusals)
            std::printf(" %s %lld", qPrintable(kind), n);
        std::printf("\n");
        // Sorted with the most common refusal texts first; newlines are flattened so each text
        // stays on one line.
        std::multimap<qint64, QString, std::greater<>> commonTexts;
        for (auto it = texts.cbegin(); it != texts.cend(); ++it)
            commonTexts.emplace(it.value(), it.key());
        for (const auto& [n, text] : commonTexts)
            std::printf("  %6lld × %s\n", n,
                        qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
        for (const QString& f : failures)
            std::printf("failure: %s\n", qPrintable(f));
        std::fflush(stdout);

        t.restart();
        // The checks run on the parent's connection after every worker has ended.
        Checks checks(db);
        checks.run();
        report(QStringLiteral("checks over %1 journal rows (the check of the books read %2 rows)")
                   .arg(checks.m_journalCount)
                   .arg(checks.m_booksRows),
               t.nsecsElapsed());
        // Cost drift is printed but does not fail the test.
        if (checks.costDrift > 0)
            std::printf(
                "sales un-audited at a cost other than their audit's: %d stock rows, 金额 left behind %s\n",
                checks.costDrift, qPrintable(checks.costDriftValue.toString()));
        std::printf("deadlocks: %lld\n", deadlocks);
        // Lost workers are counted among the failures.
        std::printf("failures: %lld\n", failed + lostWorkers);
        std::printf("lost: %d\n", checks.lost);
        std::printf("double: %d\n", checks.doubled);
        std::printf("out of balance: %d\n", checks.unbalanced);
        std::fflush(stdout);

        // The run fails if nothing was done, or if any deadlock, failure, lost posting, double
        // posting or imbalance was found.
        QVERIFY2(actions > 0, "the workers did nothing");
        QCOMPARE(deadlocks, qint64(0));
        QCOMPARE(failed + lostWorkers, qint64(0));
        QCOMPARE(checks.lost, 0);
        QCOMPARE(checks.doubled, 0);
        QCOMPARE(checks.unbalanced, 0);
    }

private:
    int m_processes;
    int m_seconds;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Worker mode is tested before the sizes are parsed, so worker flags are never read as sizes.
    if (args.size() > 1 && args.at(1) == QStringLiteral("--worker"))
        return runWorker(args);
    // Both sizes are at least 1; a non-number argument gives 1.
    const int processes = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 8;
    const int seconds = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 20;
    // Qt Test's per-function timeout is raised to 86,400,000 ms, so a long stress slot is not cut
    // off.
    qputenv("QTEST_FUNCTION_TIMEOUT", "86400000");
    StressBench bench(processes, seconds);
    // Arguments after the two sizes are passed on to the test runner.
    std::vector<char*> rest{argv[0]};
    for (int i = 3; i < argc; ++i)
        rest.push_back(argv[i]);
    return test::runOnEveryBackend(&bench, int(rest.size()), rest.data());
}

#include "bench_stress.moc"
