#pragma once

// The counter while the server is away: the till sells on a local copy of what a sale reads,
// queues each paid sale in the same local file, and posts the queue on the server when it is
// back, each sale exactly once, by its number.
//
//   PosLocalCopy        data/pos_local.db in the program folder: a database with the program's
//                       own schema (so PosSale runs on it unchanged, PosMode::Offline), holding a
//                       copy of the goods, members, discounts, defaults, warehouses, accounts,
//                       salespeople, users and the walk-in customer, plus the queue.
//   RefreshPosLocalCopy the copy brought up to date (full, or only the rows that changed).
//   QueuePaidPosSale    what PayPosSale does offline: the local sale marked paid and queued.
//   PostPaidPosSale     one queued sale posted on the server (idempotent by its number).
//   UploadQueuedSales   the queue posted in order; refusals kept as exceptions (离线单据异常).
//   ConnectionLost, ServerReachable, ReconnectServer: telling an outage and its end.
//
// How a counter uses it: at start (server reachable) RefreshPosLocalCopy, and again now and
// then on a worker thread (the overload taking ConnectionSettings). When a statement of the
// counter fails with ConnectionLost (or the server cannot be reached at start), the counter
// builds a Session over PosLocalCopy::db() (same prompter, login and settings, the same
// program folder) and a PosSale on it with PosMode::Offline, and sells as before; the banner
// counts pendingCount() and exceptionCount(). Meanwhile it tries ServerReachable now and then;
// when it answers: ReconnectServer, UploadQueuedSales (on a worker thread if it likes, with
// connections of its own), and back to the PosSale on the server. Sales parked offline stay
// on the copy (a PosSale in PosMode::Offline reopens them). The exception list is
// QueuedPosSales(…, PosQueueState::Exception).

#include "billservice.h"
#include "database.h"
#include "decimal.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace mzt {

struct Session;

// ---- The till and its numbers -------------------------------------------------------------

// The till's code: posset.ini's 收银机号 ([currensys]) with everything but letters and digits
// left out, else the machine's name made so (upper case, at most 10 characters), else "POS".
// Tills sharing a machine name (copied disk images) must each be given their own 收银机号.
QString PosTillCode(const QString& programFolder);
// Stores 收银机号; false when posset.ini cannot be written or the code has no letter or digit.
bool SavePosTillCode(const QString& programFolder, const QString& code);
// "POS" + yyyyMMddHHmmss + "-" + till + "(" + site + ")": a counter number (lists and reports
// still find it by "POS…" and its site), never equal to one the server makes ("POS…(site)")
// nor to another till's.
QString OfflinePosNumber(const QDateTime& moment, const QString& till, const QString& site);

// ---- The local copy -------------------------------------------------------------------------

// The local file, opened (and made, with the program's schema and the queue's tables, on first
// use) on a connection of its own. Throws DbError when it cannot be opened.
class PosLocalCopy final
{
public:
    explicit PosLocalCopy(const QString& programFolder, const QString& connectionName = {});
    ~PosLocalCopy();
    PosLocalCopy(const PosLocalCopy&) = delete;
    PosLocalCopy& operator=(const PosLocalCopy&) = delete;

    // <program folder>/data/pos_local.db
    static QString filePath(const QString& programFolder);
    // The SQLite settings of the local file, for a connection of another thread.
    static ConnectionSettings settingsFor(const QString& programFolder);

    Database& db() { return *m_db; }
    const QString& programFolder() const { return m_folder; }

    // When the copy was last brought up to date completely; invalid before the first time
    // (the counter cannot sell offline then: it has no goods).
    QDateTime lastRefresh();
    // Whether the copy holds goods and the counter's defaults (a first refresh happened).
    bool usable();
    // Sales waiting for the server, and sales refused by it (离线单据异常).
    int pendingCount();
    int exceptionCount();

private:
    QString m_folder;
    std::unique_ptr<Database> m_db;
};

// Makes a local file usable by PosLocalCopy: the program's schema (its goods search triggers
// left out: the copy is written in bulk), the queue and the copy's bookkeeping. Idempotent.
void PreparePosLocalFile(Database& local);

// What a refresh did.
struct PosCopyRefresh
{
    bool done = false;
    QString text; // why it failed (the server's or the file's message)
    bool connectionLost = false;
    int tablesChanged = 0; // tables in which at least one row changed
    qint64 rowsCopied = 0; // rows written (new or changed)
    qint64 rowsRemoved = 0;
    QDateTime at; // when it finished (lastRefresh)
};

// Brings the local copy up to date from the server. Each table is compared first by one
// fingerprint of all its rows (PostgreSQL computes it; a SQLite server's rows are read and
// hashed here), then, when that differs, by the fingerprint of each row against the one kept
// locally: only new and changed rows are read and written, rows gone from the server (or
// retired goods) are removed. full: every row is read again. The local writes go in short
// transactions of a few thousand rows, so that a sale on the same file waits at most for one
// of them; the sales, the queue and anything the counter wrote itself are never touched.
PosCopyRefresh RefreshPosLocalCopy(Database& server, Database& local, bool full = false);
// The same on connections of its own, for a worker thread: nothing of the caller's
// connections is used.
PosCopyRefresh RefreshPosLocalCopy(const ConnectionSettings& server, const QString& programFolder,
                                   bool full = false);

// ---- The queue --------------------------------------------------------------------------------

// One line as sold.
struct PosSaleLine
{
    int sequence = 0; // 序号 in the local sale
    QString code;
    QString name;
    QString unit; // the unit it was sold in
    Decimal quantity;
    Decimal price;    // per that unit, as sold (never the server's price)
    Decimal discount; // 1.00, or the member's
    Decimal amount;
};

// A paid counter sale as the till made it: everything its posting needs.
struct PosSaleValues
{
    QString number;
    QDateTime moment; // the sale's 日期 and 时间
    QDateTime paidAt;
    QString till;
    QString site;
    QString jobNo;
    QString operatorName;
    QString customerCode; // the walk-in customer
    QString customerName;
    QString memberCard;  // 发票号
    QString memberLevel; // the lines' 客户编码
    QString salesperson;
    QString invoiceNumber; // 发票号码
    QString warehouse;
    QString account;
    Decimal total;    // 金额合计
    Decimal forgiven; // 本次收款 (去零头)
    Decimal tendered; // cash taken
    QList<PosSaleLine> lines;

    Decimal due() const { return total - forgiven; }
};

enum class PosQueueState
{
    Pending,   // 待上传
    Posted,    // 已上传
    Exception, // 异常: refused by the server, kept until a manager corrects and posts it
};

struct QueuedPosSale
{
    PosSaleValues sale;
    PosQueueState state = PosQueueState::Pending;
    QString text; // the server's refusal (Exception), or how it was posted
    int attempts = 0;
    QDateTime postedAt;
};

// What PayPosSale does on the local copy (PosMode::Offline), in one local transaction: the
// stored sale's 审核标志 0→1 (exactly one row; its total less what it forgives must still be
// due) and its queue row (till, site, operator, warehouse, account, due, tendered, time).
// Throws BillRefusal ("此单据已经收银,不能重复收银!" …) or DbError.
void QueuePaidPosSale(Session& local, const QString& number, const Decimal& due, const Decimal& tendered,
                      const QString& warehouse, const QString& account,
                      const QDateTime& paidAt = QDateTime::currentDateTime());

// A queued sale read back from the local file; nullopt when the number is not queued.
std::optional<QueuedPosSale> ReadQueuedPosSale(Database& local, const QString& number);
// The queued sales in one state, in the order they were paid.
QList<QueuedPosSale> QueuedPosSales(Database& local, PosQueueState state);

// ---- Posting on the server ----------------------------------------------------------------------

enum class PosPostOutcome
{
    Posted,        // stored, audited, stock out, receivable settled, receipt and cash booked
    AlreadyPosted, // its number was handed out on the server before: nothing written
    Refused,       // text says why; nothing written
    Failed,        // a database failure (text is the server's message); nothing written
};

struct PosPostResult
{
    PosPostOutcome outcome = PosPostOutcome::Failed;
    BillRefusalKind refusal = BillRefusalKind::None;
    QString text;
    bool connectionLost = false; // Failed because the server is away
    bool done() const
    {
        return outcome == PosPostOutcome::Posted || outcome == PosPostOutcome::AlreadyPosted;
    }
};

// One paid counter sale posted on the server in one transaction, with no window and no
// question: stored under its own number as a POS sale with its lines at the prices and
// discounts it was sold at, then the payment of an online sale (PostPosPayment): audited out
// of its warehouse without a stock check (stock may go negative for goods already sold),
// receivable settled, audited receipt, cash booked, all dated the sale's day. Its number is
// handed out (IssueNumber) in the same transaction: a number handed out before means the
// sale was posted already (its reply lost), and nothing is written; a bill under that number
// that is not this sale (another date, time or total) is refused as a till code used twice.
// A line whose goods item was deleted or retired meanwhile, a unit the item no longer has or
// a total the server works out differently is refused with its text.
PosPostResult PostPaidPosSale(Session& server, const PosSaleValues& sale);

struct PosUploadResult
{
    int posted = 0;
    int alreadyPosted = 0;
    int refused = 0; // moved to the exceptions by this run
    int failed = 0;  // left queued (retried next time; the third failure makes it an exception)
    int pending = 0; // still queued afterwards
    int exceptions = 0;
    bool connectionLost = false; // stopped because the server went away
    QString text;                // the last failure
};

// Posts the queued sales in the order they were paid, each through PostPaidPosSale, and marks
// each in the local file only after the server's answer: posted (or found posted already) →
// 已上传; refused → 异常 with the refusal; a lost connection stops the run with the rest still
// queued. A sale whose commit reached the server but whose answer never came is found posted
// by its number on the next run. progress (optional) hears of each sale before it is marked;
// returning false stops after it. Never throws: a failure of the local file stops the run
// with its text.
PosUploadResult
UploadQueuedSales(Session& server, Database& local,
                  const std::function<bool(const QString& number, const PosPostResult&)>& progress = {});

// ---- Correcting an exception (a manager's) -----------------------------------------------

// The right that corrects and posts an exception: the counter sale's audit right.
QString PosExceptionRight();
// A line of an exception given another goods item (active on the server, read there; unit,
// quantity, price and amount stay as sold), or removed (the sale's total and due follow; the
// cash taken stays as it was). Empty, or the refusal's text (no right, not an exception, no
// such line, the last line, goods unknown or retired). Each is one local transaction.
QString ReplaceQueuedLineGoods(Session& server, Database& local, const QString& number, int sequence,
                               const QString& goodsCode);
QString RemoveQueuedLine(Session& server, Database& local, const QString& number, int sequence);
// The exception posted again now (PostPaidPosSale), and marked posted or kept with the new
// refusal. Refused without the right or when the number is not an exception.
PosPostResult RepostQueuedSale(Session& server, Database& local, const QString& number);

// ---- The outage ------------------------------------------------------------------------------

// Whether a failed statement failed because the connection is gone (server stopped or
// restarting, network down, connection dropped), as opposed to an error of the statement.
bool ConnectionLost(const DbError& error);
// The same, or the connection the statement ran on is closed (the driver closes it after a
// fatal error and the next statements fail without a message).
bool ConnectionLost(const DbError& error, Database& db);
// After a failure: one look on the connection itself ("select 1"); true when it fails because
// the connection is gone, false when it works or fails for another reason. Never throws.
bool ConnectionGone(Database& db);
// A cheap look at the server: its port answers within timeoutMs, and a new connection runs
// "select 1". A SQLite database: its file exists. Never throws.
bool ServerReachable(const ConnectionSettings& server, int timeoutMs = 1500);
// The connection opened again when the server is reachable; true when it works now.
bool ReconnectServer(Database& server, int timeoutMs = 1500);

} // namespace mzt
