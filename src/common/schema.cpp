#include "schema.h"

#include "database.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>

#include <optional>

namespace mzt {

namespace {

// The files of every step, in the order they run. A step is one file for both engines, or a
// file per engine ("002_x.sqlite.sql", "002_x.postgres.sql") where they need different
// statements; without a dialect every engine's files are listed (for the version numbers).
QMap<int, QStringList> stepFiles(const Dialect* dialect = nullptr)
{
    QMap<int, QStringList> steps;
    const QDir dir(QStringLiteral(":/schema"));
    static const QRegularExpression re(QStringLiteral("^(\\d+)_.*?(?:\\.(sqlite|postgres))?\\.sql$"));
    for (const QString& f : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        const auto m = re.match(f);
        if (!m.hasMatch())
            continue;
        const QString engine = m.captured(2);
        if (dialect && !engine.isEmpty() && (engine == QLatin1String("sqlite")) != dialect->isSqlite())
            continue;
        steps[m.captured(1).toInt()].append(dir.filePath(f));
    }
    return steps;
}

QString stepText(Database& db, const QStringList& files)
{
    QString text;
    for (const QString& file : files) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("无法读取数据库结构文件 ") + file);
        text += db.dialect().expandTypes(QString::fromUtf8(f.readAll())) + QLatin1Char('\n');
    }
    return text;
}

// The tables, indexes and triggers a step creates, and those it drops.
struct StepObjects
{
    QStringList created;
    QStringList dropped;
};

StepObjects objectsOf(const QString& text)
{
    static const QRegularExpression create(
        QStringLiteral(
            "^create\\s+(?:unique\\s+|virtual\\s+)?(?:table|index|trigger)\\s+(?:if\\s+not\\s+exists\\s+)?"
            "\"?([^\\s(\"]+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression drop(
        QStringLiteral("^drop\\s+(?:table|index|trigger)\\s+(?:if\\s+exists\\s+)?\"?([^\\s;\"]+)"),
        QRegularExpression::CaseInsensitiveOption);
    StepObjects out;
    for (const QString& statement : SchemaInstaller::splitStatements(text)) {
        if (const auto m = create.match(statement); m.hasMatch())
            out.created.append(m.captured(1));
        else if (const auto d = drop.match(statement); d.hasMatch())
            out.dropped.append(d.captured(1));
    }
    return out;
}

bool objectExists(Database& db, const QString& name)
{
    return db.exists(db.dialect().objectExistsQuery(), {name});
}

// The version row, or nothing when the table or its row is missing.
std::optional<int> storedVersion(Database& db)
{
    if (!db.tableExists(QStringLiteral("架构版本")))
        return std::nullopt;
    const auto v = db.scalar(QStringLiteral("select max(版本) from 架构版本"));
    if (!v || v->isNull())
        return std::nullopt;
    return v->toInt();
}

// A database whose tables were made without the version row: the steps whose objects are
// all there, counted from the first. An object that a step or a later one drops again proves
// nothing.
int existingVersion(Database& db, const QMap<int, QStringList>& steps)
{
    QList<StepObjects> objects;
    for (const QStringList& files : steps)
        objects.append(objectsOf(stepText(db, files)));
    int version = 0;
    int index = 0;
    for (auto it = steps.cbegin(); it != steps.cend(); ++it, ++index) {
        QStringList left = objects.at(index).created;
        for (qsizetype later = index; later < objects.size(); ++later)
            for (const QString& name : objects.at(later).dropped)
                left.removeAll(name);
        if (left.isEmpty())
            break;
        for (const QString& name : left)
            if (!objectExists(db, name))
                return version;
        version = it.key();
    }
    return version;
}

// The stock journal begins with what the stock rows hold when it is made: one opening row per
// warehouse row that is not zero, and one without a warehouse for what 库存 holds beyond its
// warehouses (a warehouse removed with stock in it), so that every row equals its journal.
} // namespace

void OpenStockJournal(Database& db)
{
    if (db.exists(QStringLiteral("select 1 from 库存流水")))
        return;
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString opening = QStringLiteral("期初");
    const Rows warehouses = db.query(QStringLiteral("select distinct 货位名称 from 货位 where 货位名称 is not null"));
    for (const Row& w : warehouses) {
        const QString name = w.value(0).toString();
        if (name.trimmed().isEmpty() || !Dialect::identifierProblem(name).isEmpty() || !db.tableExists(name) ||
            name == QStringLiteral("库存") || name == QStringLiteral("库存2"))
            continue;
        db.exec(QStringLiteral("insert into 库存流水(编码,仓库,单据类型,单号,序号,数量,金额,时间,操作员) "
                               "select 编码,?,?,'',0,coalesce(数量,0),coalesce(金额,0),?,'' from ") +
                    quoteIdentifier(name) + QStringLiteral(" where coalesce(数量,0)<>0 or coalesce(金额,0)<>0"),
                {name, opening, now});
    }
    db.exec(QStringLiteral("insert into 库存流水(编码,仓库,单据类型,单号,序号,数量,金额,时间,操作员) "
                           "select k.编码,'',?,'',0,coalesce(k.数量,0)-coalesce(j.q,0),"
                           "coalesce(k.金额,0)-coalesce(j.a,0),?,'' from 库存 k left join "
                           "(select 编码,sum(数量) as q,sum(金额) as a from 库存流水 group by 编码) j "
                           "on j.编码=k.编码 where coalesce(k.数量,0)<>coalesce(j.q,0) or "
                           "coalesce(k.金额,0)<>coalesce(j.a,0)"),
            {opening, now});
}

namespace {

// Every bill header carries 版本: each save, audit and un-audit moves it on, so that a window
// acts only on the bill it loaded. Added where it is missing, so that the step can run again.
void addBillVersions(Database& db)
{
    static const QStringList headers = QStringLiteral("销售主,销售退货主,进货主,退货主,其它入库主,其它出库主,"
                                                      "客户订单主,采购订单主,盘点主,库存调拨主,归还主")
                                           .split(QLatin1Char(','));
    for (const QString& table : headers) {
        if (!db.tableExists(table) || db.columns(table).contains(QStringLiteral("版本")))
            continue;
        db.exec(QStringLiteral("alter table ") + quoteIdentifier(table) +
                QStringLiteral(" add column 版本 INTEGER NOT NULL DEFAULT 0"));
    }
}

// Work a step needs beyond its statements, in the step's transaction.
void afterStep(Database& db, int step)
{
    if (step == 5) {
        addBillVersions(db);
        OpenStockJournal(db);
    }
}

void writeVersion(Database& db, int version)
{
    if (!db.tableExists(QStringLiteral("架构版本")))
        db.exec(QStringLiteral("create table 架构版本 (版本 INTEGER NOT NULL)"));
    db.exec(QStringLiteral("delete from 架构版本"));
    db.exec(QStringLiteral("insert into 架构版本 (版本) values (?)"), {version});
}

} // namespace

QStringList SchemaInstaller::splitStatements(const QString& text)
{
    QStringList out;
    QString current;
    bool inQuote = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (!inQuote && (line.isEmpty() || line.startsWith(QStringLiteral("--"))))
            continue;
        for (QChar c : raw)
            if (c == QLatin1Char('\''))
                inQuote = !inQuote;
        current += raw + QLatin1Char('\n');
        if (!inQuote && line.endsWith(QLatin1Char(';'))) {
            QString s = current.trimmed();
            s.chop(1);
            if (!s.trimmed().isEmpty())
                out.append(s.trimmed());
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        out.append(current.trimmed());
    return out;
}

int SchemaInstaller::latestVersion()
{
    const auto steps = stepFiles();
    return steps.isEmpty() ? 0 : steps.lastKey();
}

int SchemaInstaller::currentVersion(Database& db)
{
    if (!db.tableExists(QStringLiteral("架构版本")))
        return 0;
    const auto v = db.scalar(QStringLiteral("select max(版本) from 架构版本"));
    return v && !v->isNull() ? v->toInt() : 0;
}

int SchemaInstaller::install(Database& db)
{
    int version = currentVersion(db);
    const auto steps = stepFiles(&db.dialect());
    for (auto it = steps.cbegin(); it != steps.cend(); ++it) {
        if (it.key() <= version)
            continue;
        const QString text = stepText(db, it.value());
        // One installer at a time: workstations starting together wait here (SQLite's
        // transactions already hold the write lock), then see what the first one did.
        TransactionGuard tx(db);
        if (const QString lock = db.dialect().schemaInstallLock(); !lock.isEmpty())
            db.query(lock);
        const std::optional<int> stored = storedVersion(db);
        version = stored ? *stored : existingVersion(db, steps);
        if (it.key() <= version) {
            if (!stored)
                writeVersion(db, version);
            tx.commit();
            continue;
        }
        for (const QString& statement : splitStatements(text))
            db.exec(statement);
        afterStep(db, it.key());
        writeVersion(db, it.key());
        tx.commit();
        version = it.key();
    }
    return version;
}

} // namespace mzt
