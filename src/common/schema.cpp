#include "schema.h"

#include "database.h"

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
        writeVersion(db, it.key());
        tx.commit();
        version = it.key();
    }
    return version;
}

} // namespace mzt
