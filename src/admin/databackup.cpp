/*
 * Backs up and restores the business database, taking the SQLite or PostgreSQL path from the
 * session's dialect. A backup is first written to a hidden ".part-<pid>" file in the target's
 * folder and checked: SQLite gets an integrity and schema check, PostgreSQL gets a pg_restore
 * listing. Only then is it renamed over the target, so a failed backup leaves an existing target
 * as it was. A SQLite restore checks a copy of the chosen file, keeps the current database with
 * VACUUM INTO, then copies the file into the open connection with SQLite's backup API. A
 * PostgreSQL restore fills a fresh database, checks its schema version and swaps database names
 * through a maintenance connection. Either restore runs the schema installer when the restored
 * version is older than the latest.
 */
#include "databackup.h"

#include "database.h"
#include "schema.h"
#include "session.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace mzt {

namespace {

// Local time to the second, so two calls within one second give the same text; it names automatic
// backups and the kept pre-restore file.
QString stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

// The process id keeps the temporary files of two running copies of the program apart.
QString pid()
{
    return QString::number(QCoreApplication::applicationPid());
}

// Two names of one file (links and relative names included).
bool sameFile(const QString& a, const QString& b)
{
    // canonicalFilePath() is empty for a missing file, so two different missing files would
    // compare equal; cleaned absolute paths are compared instead whenever either one is missing.
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (!fa.exists() || !fb.exists())
        return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
    return fa.canonicalFilePath() == fb.canonicalFilePath();
}

// Replaces target by file in one step (a read-only target too: the folder decides).
QString renameOver(const QString& file, const QString& target)
{
    // Returns empty on success, otherwise the C library's text for errno.
    if (std::rename(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) == 0)
        return {};
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The outcome of checkSqliteFile; version is set only once the integrity check and the 架构版本 read
// have passed.
struct SqliteCheck
{
    QString problem; // empty: a sound database of this program
    int version = 0;
};

// SQLite's texts of what a bad file is, in the user's words.
QString sqliteProblem(const QString& text)
{
    // For example, a message containing "not a database" becomes 文件不是数据库; any other text passes
    // through unchanged.
    if (text.contains(QLatin1String("not a database")))
        return QStringLiteral("文件不是数据库");
    if (text.contains(QLatin1String("malformed")) || text.contains(QLatin1String("corrupt")))
        return QStringLiteral("数据库文件已损坏");
    return text;
}

// Opens a SQLite file read-only with nothing of the program's own settings (nothing is
// written to it) and checks that it is a whole database holding this program's schema.
SqliteCheck checkSqliteFile(const QString& path)
{
    SqliteCheck check;
    sqlite3* db = nullptr;
    const QByteArray name = QFile::encodeName(path);
    // A failed open can still leave a handle that must be closed; sqlite3_close accepts a null
    // pointer.
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        check.problem = QString::fromUtf8(db ? sqlite3_errmsg(db) : "cannot open");
        sqlite3_close(db);
        return check;
    }
    // From here every return closes the handle through the guard.
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> guard(db, sqlite3_close);
    // Runs sql and copies the first column of the first row into *out, leaving *out untouched when
    // there is no row; returns SQLite's error text, or empty when the statement ran.
    auto firstText = [db](const char* sql, QString* out) -> QString {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            return QString::fromUtf8(sqlite3_errmsg(db));
        const int rc = sqlite3_step(st);
        QString problem;
        if (rc == SQLITE_ROW)
            *out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        else if (rc != SQLITE_DONE)
            problem = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        return problem;
    };
    QString result;
    check.problem = sqliteProblem(firstText("PRAGMA integrity_check", &result));
    if (check.problem.isEmpty() && result != QLatin1String("ok"))
        check.problem = QStringLiteral("数据库文件已损坏: ") + result;
    if (!check.problem.isEmpty())
        return check;
    QString version;
    // An error (no such table) and an empty 版本 (no row) both mean the file is not this program's.
    if (!firstText("select 版本 from 架构版本", &version).isEmpty() || version.isEmpty()) {
        check.problem = QStringLiteral("文件中没有本程序的数据结构");
        return check;
    }
    // toInt() gives 0 for text that is not a number.
    check.version = version.toInt();
    // Only whether the statement runs matters, which proves 权限密码 exists; the count itself is not
    // used.
    if (!firstText("select count(*) from 权限密码", &result).isEmpty())
        check.problem = QStringLiteral("文件中没有本程序的数据结构");
    return check;
}

struct ToolRun
{
    bool ok = false;
    QString output;
};

// A set ToolFolder takes priority even when the tool is missing from it; otherwise PATH is
// searched, and failing that the bare name goes to QProcess. The password travels in PGPASSWORD
// rather than on the command line, and PGCONNECT_TIMEOUT caps the connection wait at 10 seconds.
// Merged channels put error messages into output as well. The wait for the end has no time limit.
// ok needs both a normal exit and exit code 0.
ToolRun runTool(const QString& tool, const QStringList& args, const ConnectionSettings& c)
{
    QString program = tool;
    if (!DataBackup::ToolFolder().isEmpty())
        program = QDir(DataBackup::ToolFolder()).filePath(tool);
    else if (const QString found = QStandardPaths::findExecutable(tool); !found.isEmpty())
        program = found;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), c.password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ToolRun run;
    if (!p.waitForStarted(10000)) {
        run.output = tool + QStringLiteral(" 无法启动(请安装 postgresql-client): ") + p.errorString();
        return run;
    }
    p.waitForFinished(-1);
    run.output = QString::fromLocal8Bit(p.readAll()).trimmed();
    run.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return run;
}

// The host, port and user shared by pg_dump and pg_restore; each caller appends its own options
// and the database name.
QStringList serverArgs(const ConnectionSettings& c)
{
    return {QStringLiteral("-h"), c.host, QStringLiteral("-p"), QString::number(c.port), QStringLiteral("-U"), c.user};
}

// Opens its own connection with the given settings. It returns 0 with *problem set when either
// table is missing or the server refuses. It returns 0 with *problem untouched when 架构版本 has no
// row.
int schemaVersionOf(const ConnectionSettings& c, QString* problem)
{
    try {
        Database other(c);
        if (!other.tableExists(QStringLiteral("架构版本")) || !other.tableExists(QStringLiteral("权限密码"))) {
            *problem = QStringLiteral("文件中没有本程序的数据结构");
            return 0;
        }
        return other.scalar(QStringLiteral("select 版本 from 架构版本")).value_or(QVariant(0)).toInt();
    } catch (const DbError& e) {
        *problem = e.message();
        return 0;
    }
}

} // namespace

DataBackup::DataBackup(Session& session) : m_s(session) {}

// A function-local static shared by every DataBackup and empty until someone assigns through the
// returned reference; runTool reads it.
QString& DataBackup::ToolFolder()
{
    static QString folder;
    return folder;
}

QString DataBackup::Suffix() const
{
    return m_s.db.dialect().isSqlite() ? QStringLiteral("db") : QStringLiteral("dump");
}

QString DataBackup::FileFilter() const
{
    return m_s.db.dialect().isSqlite() ? QStringLiteral("数据库备份文件 (*.db)")
                                       : QStringLiteral("数据库备份文件 (*.dump)");
}

// With reason "X" this gives <programFolder>/backup/X-yyyyMMdd-HHmmss.db, or .dump for PostgreSQL;
// the backup folder is not created here.
QString DataBackup::AutomaticBackupPath(const QString& reason) const
{
    return QDir(m_s.programFolder).filePath(QStringLiteral("backup/") + reason + QLatin1Char('-') + stamp() +
                                            QLatin1Char('.') + Suffix());
}

QStringList DataBackup::OtherConnections()
{
    if (m_s.db.dialect().isSqlite())
        return {};
    // The session's reader connection is closed first; its backend can linger in the list for a
    // moment, hence the polling below.
    m_s.db.closeReader();
    QStringList out;
    const QString sql = QStringLiteral(
        "select coalesce(nullif(application_name,''),'?'),coalesce(host(client_addr),'本机'),usename "
        "from pg_stat_activity where datname=current_database() and pid<>pg_backend_pid() "
        "and backend_type='client backend'");
    Rows rows = m_s.db.query(sql);
    // A connection this program has just closed leaves the list a moment later.
    for (int wait = 0; !rows.isEmpty() && wait < 10; ++wait) {
        // Polls at most 10 times at 100 ms, about one second, stopping as soon as the list is
        // empty; whatever remains is returned.
        QThread::msleep(100);
        rows = m_s.db.query(sql);
    }
    // Each entry reads "application host (user)"; an empty application name shows as "?" and a
    // missing client address as 本机.
    for (const Row& r : rows)
        out << r.value(0).toString() + QLatin1Char(' ') + r.value(1).toString() + QStringLiteral(" (") +
                   r.value(2).toString() + QLatin1Char(')');
    return out;
}

// Empty or unusable paths come back as refused; a running transaction or a database error comes
// back as failed. Relative paths resolve against the working directory.
DataResult DataBackup::Backup(const QString& target)
{
    const QString t = target.trimmed();
    if (t.isEmpty())
        return DataResult::refused(QStringLiteral("请选择正确的备份路径!"));
    if (m_s.db.inTransaction())
        return DataResult::failed(QStringLiteral("数据备份失败!\n另一个操作还没有结束"));
    const QString absolute = QFileInfo(t).absoluteFilePath();
    // The target's folder must already exist; it is never created.
    if (!QFileInfo(absolute).absoluteDir().exists())
        return DataResult::refused(QStringLiteral("备份路径不存在: ") + QFileInfo(absolute).absolutePath());
    if (QFileInfo(absolute).isDir())
        return DataResult::refused(QStringLiteral("请选择正确的备份路径!"));
    return m_s.db.dialect().isSqlite() ? backupSqlite(absolute) : backupPostgres(absolute);
}

DataResult DataBackup::backupSqlite(const QString& target)
{
    const QString live = m_s.db.settings().sqliteFile;
    if (!QFileInfo::exists(live))
        return DataResult::refused(QStringLiteral("原数据库文件不存在！文件备份失败!"));
    // Writing onto the live file would overwrite the database in use.
    if (sameFile(target, live))
        return DataResult::refused(QStringLiteral("不能备份到正在使用的数据库文件上,请选择其它文件名!"));
    const QFileInfo info(target);
    // For target "a.db" this gives ".a.db.part-<pid>" in the same folder, so the final rename
    // stays within one directory.
    const QString part = info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".part-") + pid());
    QFile::remove(part);
    try {
        // VACUUM INTO writes a compacted, consistent copy from the open connection and fails on an
        // existing file, hence the removal just above.
        m_s.db.exec(QStringLiteral("VACUUM INTO ?"), {part});
    } catch (const DbError& e) {
        QFile::remove(part);
        return DataResult::failed(QStringLiteral("数据备份失败!\n") + e.message());
    }
    // The copy is checked before it can replace an older backup at the target.
    const SqliteCheck check = checkSqliteFile(part);
    if (!check.problem.isEmpty()) {
        QFile::remove(part);
        return DataResult::failed(QStringLiteral("数据备份失败!\n") + check.problem);
    }
    if (const QString problem = renameOver(part, target); !problem.isEmpty()) {
        QFile::remove(part);
        return DataResult::failed(QStringLiteral("数据备份失败!\n") + problem);
    }
    return DataResult::ok(QStringLiteral("数据备份成功!"), target);
}

DataResult DataBackup::backupPostgres(const QString& target)
{
    const ConnectionSettings& c = m_s.db.settings();
    const QFileInfo info(target);
    const QString part = info.absoluteDir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".part-") + pid());
    QFile::remove(part);
    // -Fc writes the custom archive format that pg_restore reads back.
    const ToolRun run = runTool(QStringLiteral("pg_dump"),
                                serverArgs(c) + QStringList{QStringLiteral("-Fc"), QStringLiteral("-f"), part, c.name}, c);
    if (!run.ok) {
        QFile::remove(part);
        return DataResult::failed(QStringLiteral("数据备份失败!\n") + run.output);
    }
    // pg_restore -l only reads the archive's table of contents; a failure means the written file
    // is not a readable archive.
    const ToolRun list = runTool(QStringLiteral("pg_restore"), {QStringLiteral("-l"), part}, c);
    if (!list.ok) {
        QFile::remove(part);
        return DataResult::failed(QStringLiteral("数据备份失败!\n") + list.output);
    }
    if (const QString problem = renameOver(part, target); !problem.isEmpty()) {
        QFile::remove(part);
        return DataResult::failed(QStringLiteral("数据备份失败!\n") + problem);
    }
    return DataResult::ok(QStringLiteral("数据备份成功!"), target);
}

DataResult DataBackup::Restore(const QString& source)
{
    const QString s = source.trimmed();
    // Both an empty name and a path that is not a regular file are refused with the same message.
    if (s.isEmpty() || !QFileInfo(s).isFile())
        return DataResult::refused(QStringLiteral("数据库文件不存在！文件恢复失败!"));
    if (m_s.db.inTransaction())
        return DataResult::failed(QStringLiteral("数据还原失败!\n另一个操作还没有结束"));
    const QString absolute = QFileInfo(s).absoluteFilePath();
    return m_s.db.dialect().isSqlite() ? restoreSqlite(absolute) : restorePostgres(absolute);
}

DataResult DataBackup::restoreSqlite(const QString& source)
{
    const QString live = m_s.db.settings().sqliteFile;
    if (!QFileInfo::exists(live))
        return DataResult::refused(QStringLiteral("请确保本程序目录下面有数据库文件！文件恢复失败!"));
    if (sameFile(source, live))
        return DataResult::refused(QStringLiteral("所选文件就是正在使用的数据库,不能还原!"));
    const QDir dataDir = QFileInfo(live).absoluteDir();

    // The chosen file is only read: its copy beside the database is checked and restored from.
    // Copies left by a restore that was killed are removed first.
    for (const QString& stale : dataDir.entryList({QStringLiteral(".还原中-*")}, QDir::Files | QDir::Hidden))
        QFile::remove(dataDir.filePath(stale));
    const QString copy = dataDir.filePath(QStringLiteral(".还原中-") + pid() + QStringLiteral(".db"));
    QFile::remove(copy);
    // QFile::copy does not overwrite an existing file, hence the removal just before.
    if (!QFile::copy(source, copy)) {
        QFile::remove(copy);
        QFile::remove(copy + QStringLiteral("-journal"));
        return DataResult::failed(QStringLiteral("数据还原失败!\n不能复制所选文件到 ") + dataDir.path());
    }
    // Deletes the copy together with any -wal, -shm or -journal file SQLite may have left beside
    // it.
    auto dropCopy = [&copy] {
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            QFile::remove(copy + suffix);
    };
    // The check runs on the copy, so the chosen file itself is only ever read.
    const SqliteCheck check = checkSqliteFile(copy);
    if (!check.problem.isEmpty()) {
        dropCopy();
        return DataResult::refused(QStringLiteral("所选文件不是有效的本程序数据库,不能还原!\n") + check.problem);
    }
    // A newer schema is refused; an older one is accepted and upgraded after the restore.
    if (check.version > SchemaInstaller::latestVersion()) {
        dropCopy();
        return DataResult::refused(QStringLiteral("所选文件来自更新版本的本程序,请先升级本程序后再还原!"));
    }

    // The database as it was is kept before anything of it changes.
    const QString kept = dataDir.filePath(QFileInfo(live).completeBaseName() + QStringLiteral("-还原前-") + stamp() +
                                          QStringLiteral(".db"));
    try {
        // A live file "data.db" is kept as "data-还原前-yyyyMMdd-HHmmss.db" beside it; a failure here
        // stops the restore before anything changes.
        m_s.db.exec(QStringLiteral("VACUUM INTO ?"), {kept});
    } catch (const DbError& e) {
        dropCopy();
        QFile::remove(kept);
        return DataResult::failed(QStringLiteral("数据还原失败!\n不能保留现有的数据库: ") + e.message());
    }

    // The whole file goes into the open database in one of its transactions: a failure or a
    // killed program leaves the database as it was.
    m_s.db.closeReader();
    // sqliteHandle() gives the open connection's raw handle; a null handle ends the restore as
    // failed.
    auto* dest = static_cast<sqlite3*>(m_s.db.sqliteHandle());
    sqlite3* src = nullptr;
    if (!dest || sqlite3_open_v2(QFile::encodeName(copy).constData(), &src, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(src);
        dropCopy();
        return DataResult::failed(QStringLiteral("数据还原失败!\n不能打开数据库"));
    }
    QString problem;
    if (sqlite3_backup* b = sqlite3_backup_init(dest, "main", src, "main")) {
        int rc = SQLITE_OK;
        // A step of -1 copies every page at once; BUSY or LOCKED is retried up to 150 times at 100
        // ms, about 15 seconds, and the last code is kept.
        for (int tries = 0; tries < 150; ++tries) {
            rc = sqlite3_backup_step(b, -1);
            if (rc != SQLITE_BUSY && rc != SQLITE_LOCKED)
                break;
            QThread::msleep(100);
        }
        sqlite3_backup_finish(b);
        // Any code other than SQLITE_DONE is a failure; sqlite3_errstr gives SQLite's general text
        // for that code.
        if (rc != SQLITE_DONE)
            problem = QString::fromUtf8(sqlite3_errstr(rc));
    } else {
        problem = QString::fromUtf8(sqlite3_errmsg(dest));
    }
    // The source handle and the copy are dropped whether the backup succeeded or not.
    sqlite3_close(src);
    dropCopy();
    if (!problem.isEmpty())
        return DataResult::failed(QStringLiteral("数据还原失败!\n") + problem);

    QString text = QStringLiteral("数据还原成功!\n还原前的数据库已保存为: ") + kept;
    // A failed upgrade still reports the restore as successful, with the upgrade error appended.
    if (check.version < SchemaInstaller::latestVersion()) {
        try {
            SchemaInstaller::install(m_s.db);
            text += QStringLiteral("\n所还原的数据已升级到本程序的数据结构。");
        } catch (const DbError& e) {
            text += QStringLiteral("\n数据结构升级失败: ") + e.message();
        }
    }
    return DataResult::ok(text, kept);
}

DataResult DataBackup::restorePostgres(const QString& source)
{
    const ConnectionSettings live = m_s.db.settings();
    // The archive is checked before the server is touched.
    const ToolRun list = runTool(QStringLiteral("pg_restore"), {QStringLiteral("-l"), source}, live);
    if (!list.ok)
        return DataResult::refused(QStringLiteral("所选文件不是本程序的备份文件,不能还原!\n") + list.output);
    try {
        if (const QStringList others = OtherConnections(); !others.isEmpty())
            return DataResult::refused(QStringLiteral("以下工作站正连接着数据库,请先让它们退出程序后再还原:\n") +
                                       others.join(QLatin1Char('\n')));
        // CREATEDB or superuser is needed to create the fresh database; when the role has no row,
        // this reads as false.
        const bool mayCreate = m_s.db.scalar(QStringLiteral("select rolcreatedb or rolsuper from pg_roles "
                                                             "where rolname=current_user"))
                                   .value_or(QVariant(false))
                                   .toBool();
        if (!mayCreate)
            return DataResult::refused(QStringLiteral("还原需要建立数据库的权限。请数据库管理员执行:\nALTER ROLE ") +
                                       quoteIdentifier(live.user) + QStringLiteral(" CREATEDB;"));
    } catch (const DbError& e) {
        return DataResult::failed(QStringLiteral("数据还原失败!\n") + e.message());
    }

    // Both new names share this timestamp; for live "books" they are "books_restore_<ts>" and
    // "books_before_restore_<ts>".
    const QString ts = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    ConnectionSettings fresh = live;
    fresh.name = live.name + QStringLiteral("_restore_") + ts;
    const QString keptName = live.name + QStringLiteral("_before_restore_") + ts;
    // Errors while dropping are ignored so the caller's original error is still reported.
    auto dropFresh = [this, &fresh] {
        try {
            m_s.db.exec(QStringLiteral("drop database if exists ") + quoteIdentifier(fresh.name));
        } catch (const DbError&) {
            // Left for the administrator: it holds only the failed restore.
        }
    };
    try {
        // template0 with UTF8 gives an empty database whatever template1 holds or uses as its
        // encoding.
        m_s.db.exec(QStringLiteral("create database ") + quoteIdentifier(fresh.name) +
                    QStringLiteral(" template template0 encoding 'UTF8'"));
    } catch (const DbError& e) {
        return DataResult::failed(QStringLiteral("数据还原失败!\n") + e.message());
    }
    // --no-owner and --no-privileges leave the objects with the restoring user; --exit-on-error
    // makes the first error end the run with a failing exit code.
    const ToolRun run = runTool(QStringLiteral("pg_restore"),
                                serverArgs(live) + QStringList{QStringLiteral("--no-owner"), QStringLiteral("--no-privileges"),
                                                               QStringLiteral("--exit-on-error"), QStringLiteral("-d"),
                                                               fresh.name, source},
                                live);
    if (!run.ok) {
        dropFresh();
        return DataResult::failed(QStringLiteral("数据还原失败!\n") + run.output);
    }
    QString problem;
    // Connects to the fresh database itself, not to the live one.
    const int version = schemaVersionOf(fresh, &problem);
    if (!problem.isEmpty() || version > SchemaInstaller::latestVersion()) {
        dropFresh();
        return DataResult::refused(problem.isEmpty()
                                       ? QStringLiteral("所选文件来自更新版本的本程序,请先升级本程序后再还原!")
                                       : QStringLiteral("所选文件不是有效的本程序数据库,不能还原!\n") + problem);
    }

    // The restored database takes the business database's name; the old one is kept renamed.
    // Renaming needs a connection to another database and no one on the two being renamed.
    ConnectionSettings maintenance = live;
    // The maintenance connection goes to "postgres", or to "template1" when that cannot be opened.
    maintenance.name = QStringLiteral("postgres");
    QString failure;
    try {
        m_s.db.closeReader();
        {
            std::unique_ptr<Database> admin;
            try {
                admin = std::make_unique<Database>(maintenance);
            } catch (const DbError&) {
                maintenance.name = QStringLiteral("template1");
                admin = std::make_unique<Database>(maintenance);
            }
            // Our own connection leaves the business database for the rename.
            const QString liveName = live.name;
            // Its destructor reopens the session's connection when the block is left, by normal
            // end or by a throw, and ignores errors; after a successful swap the same name opens
            // the restored data.
            struct Reconnect
            {
                Database& db;
                ~Reconnect()
                {
                    try {
                        db.reopen();
                    } catch (const DbError&) {
                    }
                }
            } reconnect{m_s.db};
            // The loop below waits up to 50 × 100 ms, about 5 seconds, for every backend on the
            // live name to leave, including other workstations, and then gives up with an error.
            m_s.db.close();
            // The server ends the backends of our closed connections a moment later.
            for (int wait = 0; admin->exists(QStringLiteral("select 1 from pg_stat_activity where datname=?"), {liveName});
                 ++wait) {
                if (wait == 50)
                    throw DbError(QStringLiteral("其他工作站刚刚连接了数据库,请稍后再试"));
                QThread::msleep(100);
            }
            // The live database is renamed away first; if the second rename fails, the first is
            // undone and the error rethrown, so the business name still names the old data.
            admin->exec(QStringLiteral("alter database ") + quoteIdentifier(liveName) + QStringLiteral(" rename to ") +
                        quoteIdentifier(keptName));
            try {
                admin->exec(QStringLiteral("alter database ") + quoteIdentifier(fresh.name) +
                            QStringLiteral(" rename to ") + quoteIdentifier(liveName));
            } catch (const DbError&) {
                admin->exec(QStringLiteral("alter database ") + quoteIdentifier(keptName) + QStringLiteral(" rename to ") +
                            quoteIdentifier(liveName));
                throw;
            }
        }
    } catch (const DbError& e) {
        failure = e.message();
    }
    // Any failure in the swap also drops the fresh database, which by then holds only the failed
    // restore.
    if (!failure.isEmpty()) {
        dropFresh();
        return DataResult::failed(QStringLiteral("数据还原失败!\n") + failure);
    }
    QString text = QStringLiteral("数据还原成功!\n还原前的数据库已保留为: ") + keptName;
    if (version < SchemaInstaller::latestVersion()) {
        try {
            // m_s.db has been reopened by Reconnect and now works on the restored data under the
            // business name.
            SchemaInstaller::install(m_s.db);
            text += QStringLiteral("\n所还原的数据已升级到本程序的数据结构。");
        } catch (const DbError& e) {
            text += QStringLiteral("\n数据结构升级失败: ") + e.message();
        }
    }
    // The second value is the name under which the old database is kept.
    return DataResult::ok(text, keptName);
}

} // namespace mzt
