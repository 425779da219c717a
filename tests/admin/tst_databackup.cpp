/*
 * Exercises DataBackup and DataInit on a TestSession or TestDatabase, on SQLite files or on
 * Postgres. Backups are restored in full. A copy taken while another connection writes holds whole
 * transactions. Each chosen file that cannot be used is refused or fails while the live database
 * stays as it was. Old schemas are upgraded on restore, and a restore killed at any moment leaves
 * either the old or the new database. Initialisation empties the books, keeps what the options
 * ask, and rolls back entirely on failure. The local helpers add unaudited sales and read files
 * through sqlite3 directly.
 */
#include "databackup.h"
#include "datainit.h"
#include "schema.h"
#include "stocktables.h"
#include "testdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sqlite3.h>
#include <unistd.h>

#include <atomic>

using namespace mzt;
using namespace mzt::test;

namespace {

// Reads one numeric value as a rounded integer. No result counts as 0, and reading through double
// also accepts sums the engine returns as decimals.
qint64 count(Database& db, const QString& sql, const QVariantList& values = {})
{
    return qRound64(db.scalar(sql, values).value_or(QVariant(0)).toDouble());
}

// An unaudited sale of fixed content, whose number is the only thing that varies.
void addBill(Database& db, const QString& number)
{
    db.exec(QStringLiteral("insert into 销售主(单号,客户名称,审核标志,日期,时间,金额合计) values(?,'甲',0,'2026-12-01','10:00:00',5)"),
            {number});
}

// Numbers sorted, so a comparison does not depend on the order rows were stored in.
QStringList bills(Database& db)
{
    return db.column(QStringLiteral("select 单号 from 销售主 order by 单号"));
}

// A SQLite file's integrity and schema version, read without the program's connection.
QString integrity(const QString& path)
{
    sqlite3* db = nullptr;
    // sqlite3_open_v2 can hand back a handle even when opening fails, so it is closed on that path
    // too.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return QStringLiteral("cannot open");
    }
    sqlite3_stmt* st = nullptr;
    QString out = QStringLiteral("error");
    // The first row of integrity_check is "ok" on a sound file. "error" stays when the statement
    // cannot be prepared or yields no row.
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Creates the warehouse's own table and adds a 货位 row whose code and name are both the warehouse
// name.
void addWarehouse(Database& db, const QString& name)
{
    StockTables::CreateWarehouseTable(db, name);
    db.exec(QStringLiteral("insert into 货位(货位编码,货位名称) values(?,?)"), {name, name});
}

// On Postgres a restore keeps the replaced database under the name returned in DataResult::path.
// It is dropped here so that runs do not pile up databases. On SQLite this does nothing.
void dropKeptDatabase(Database& db, const QString& name)
{
    if (!onPostgres() || name.isEmpty())
        return;
    db.exec(QStringLiteral("drop database if exists ") + quoteIdentifier(name));
}

} // namespace

class TestDataBackup final : public QObject
{
    Q_OBJECT

private slots:
    // A backup restored gives back every bill as it was; the database stays usable and the one
    // it replaced is kept.
    void roundTrip()
    {
        TestSession s;
        addBill(s.db(), QStringLiteral("X1"));
        addBill(s.db(), QStringLiteral("X2"));
        QTemporaryDir dir;
        DataBackup backup(s.session());
        // The file takes the suffix DataBackup reports, so the name matches what Backup and
        // Restore expect for this engine.
        const QString file = dir.filePath(QStringLiteral("备份.") + backup.Suffix());
        const DataResult made = backup.Backup(file);
        QVERIFY2(made.done(), qPrintable(made.text));
        QCOMPARE(made.text, QStringLiteral("数据备份成功!"));
        QVERIFY(QFileInfo(file).size() > 0);

        // After the backup, X1 is deleted and X3 added. Getting exactly X1 and X2 back shows that
        // the restore replaced the data rather than merging it.
        s.db().exec(QStringLiteral("delete from 销售主 where 单号='X1'"));
        addBill(s.db(), QStringLiteral("X3"));
        const DataResult back = backup.Restore(file);
        QVERIFY2(back.done(), qPrintable(back.text));
        QVERIFY(back.text.startsWith(QStringLiteral("数据还原成功!")));
        QCOMPARE(bills(s.db()), (QStringList{QStringLiteral("X1"), QStringLiteral("X2")}));
        // Still usable for writing, and the replaced database is kept.
        addBill(s.db(), QStringLiteral("X4"));
        QCOMPARE(bills(s.db()).size(), 3);
        // On Postgres the kept database must exist by name before it is dropped. On SQLite the
        // kept file must pass integrity_check.
        if (onPostgres()) {
            QVERIFY(s.db().exists(QStringLiteral("select 1 from pg_database where datname=?"), {back.path}));
            dropKeptDatabase(s.db(), back.path);
        } else {
            QCOMPARE(integrity(back.path), QStringLiteral("ok"));
        }
    }

    // A backup taken while another connection keeps writing is one consistent database.
    void backupWhileAnotherConnectionWrites()
    {
        // The session is built by hand on a TestDatabase, so that the writer's second connection
        // comes from the same database.
        TestDatabase t;
        ScriptedPrompter prompter;
        LoginContext login;
        BdChangeSettings settings(t.folder());
        Session session{t.db(), prompter, login, settings, t.folder()};
        std::atomic<bool> stop = false;
        std::atomic<int> written = 0;
        // A connection is used by the thread that made it: the writer makes its own.
        QThread* thread = QThread::create([&] {
            const std::unique_ptr<Database> writer = t.secondConnection();
            for (int i = 0; !stop; ++i) {
                TransactionGuard tx(*writer);
                // Each transaction adds a pair of bills numbered with six zero-padded digits, for
                // example i = 7 gives W000007a and W000007b. A copy holding half a transaction
                // would show an odd count.
                addBill(*writer, QStringLiteral("W%1a").arg(i, 6, 10, QLatin1Char('0')));
                addBill(*writer, QStringLiteral("W%1b").arg(i, 6, 10, QLatin1Char('0')));
                tx.commit();
                ++written;
            }
        });
        thread->start();
        // Waiting for 20 committed transactions means at least 40 bills exist before the backup
        // starts.
        while (written < 20)
            QThread::msleep(5);
        QTemporaryDir dir;
        DataBackup backup(session);
        const QString file = dir.filePath(QStringLiteral("busy.") + backup.Suffix());
        const DataResult made = backup.Backup(file);
        QVERIFY2(made.done(), qPrintable(made.text));
        // The copy holds whole transactions only: the two bills of each come together.
        qint64 copied = 0;
        if (onPostgres()) {
            const DataResult back = backup.Restore(file);
            // The writer is still connected: the restore is refused, naming it.
            QCOMPARE(back.status, DataResult::Status::Refused);
            QVERIFY(back.text.startsWith(QStringLiteral("以下工作站正连接着数据库")));
        }
        // The writer is stopped and joined before the restore or before opening the copy, so
        // nothing writes during the final count.
        stop = true;
        thread->wait();
        delete thread;
        if (onPostgres()) {
            const DataResult again = backup.Restore(file);
            QVERIFY2(again.done(), qPrintable(again.text));
            copied = count(t.db(), QStringLiteral("select count(*) from 销售主"));
            dropKeptDatabase(t.db(), again.path);
        } else {
            QCOMPARE(integrity(file), QStringLiteral("ok"));
            // On SQLite the backup file itself is opened as a database and counted.
            ConnectionSettings c;
            c.sqliteFile = file;
            Database copy(c);
            copied = count(copy, QStringLiteral("select count(*) from 销售主"));
        }
        // The copy holds at least the 40 bills written before the backup started, and an even
        // count, so no pair was split.
        QVERIFY(copied >= 40);
        QCOMPARE(copied % 2, 0);
    }

    // Nothing the user can choose destroys the database: each case is refused or fails with
    // its message, and the database is as it was and usable.
    void failuresLeaveTheDatabase_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text"); // the beginning of the message
        QTest::newRow("restore a file that is not there") << "missing" << int(DataResult::Status::Refused) << "数据库文件不存在！文件恢复失败!";
        QTest::newRow("restore a text file") << "text" << int(DataResult::Status::Refused) << "所选文件不是";
        QTest::newRow("restore a corrupt database") << "corrupt" << int(DataResult::Status::Refused) << "所选文件不是";
        QTest::newRow("restore another program's database") << "foreign" << int(DataResult::Status::Refused) << "所选文件不是";
        QTest::newRow("restore a newer program's database") << "newer" << int(DataResult::Status::Refused) << "所选文件来自更新版本";
        QTest::newRow("restore the database itself") << "itself" << int(DataResult::Status::Refused) << "所选文件就是正在使用的数据库";
        QTest::newRow("back up over the database itself") << "backupItself" << int(DataResult::Status::Refused) << "不能备份到正在使用的数据库文件上";
        QTest::newRow("back up into a read-only folder") << "readOnlyFolder" << int(DataResult::Status::Failed) << "数据备份失败!";
        QTest::newRow("back up where the copy cannot be written") << "blocked" << int(DataResult::Status::Failed) << "数据备份失败!";
        QTest::newRow("back up with no name") << "noName" << int(DataResult::Status::Refused) << "请选择正确的备份路径!";
    }
    void failuresLeaveTheDatabase()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, text);
        // Some cases need the database to be a file: corrupting it, editing its version table, or
        // naming the live file. They are skipped on Postgres.
        const bool sqliteOnly = kind == QLatin1String("corrupt") || kind == QLatin1String("foreign") ||
                                kind == QLatin1String("newer") || kind == QLatin1String("itself") ||
                                kind == QLatin1String("backupItself");
        if (onPostgres() && sqliteOnly)
            QSKIP("a case of the database file");
        // Root can write into a folder without write permission, so that case could not fail.
        if (kind == QLatin1String("readOnlyFolder") && ::geteuid() == 0)
            QSKIP("root writes into read-only folders");
        TestSession s;
        addBill(s.db(), QStringLiteral("X1"));
        QTemporaryDir dir;
        DataBackup backup(s.session());
        const QString live = s.db().settings().sqliteFile;
        QString file = dir.filePath(QStringLiteral("chosen.") + backup.Suffix());
        bool isBackup = false;
        // none.db is never created.
        if (kind == QLatin1String("missing")) {
            file = dir.filePath(QStringLiteral("none.db"));
        } else if (kind == QLatin1String("text")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("这不是数据库\n");
        } else if (kind == QLatin1String("corrupt") || kind == QLatin1String("foreign") || kind == QLatin1String("newer")) {
            // The corrupt, foreign and newer files all start as a real backup of the live
            // database, so only the one change made afterwards makes them unusable.
            QVERIFY(backup.Backup(file).done());
            if (kind == QLatin1String("corrupt")) {
                QFile f(file);
                QVERIFY(f.open(QIODevice::ReadWrite));
                const qint64 size = f.size();
                f.seek(size / 2);
                // Overwrites from the middle of the file up to a quarter of its size, capped at
                // 65536 bytes. For example, a 204800-byte file gets 51200 bytes written from
                // offset 102400.
                f.write(QByteArray(int(qMin<qint64>(size / 4, 65536)), '\xA5'));
            } else {
                ConnectionSettings c;
                c.sqliteFile = file;
                Database other(c);
                // Without 架构版本 the file is treated as another program's database; with version 999
                // it is treated as coming from a newer program.
                if (kind == QLatin1String("foreign"))
                    other.exec(QStringLiteral("drop table 架构版本"));
                else
                    other.exec(QStringLiteral("update 架构版本 set 版本=999"));
            }
        } else if (kind == QLatin1String("itself") || kind == QLatin1String("backupItself")) {
            file = live;
            isBackup = kind == QLatin1String("backupItself");
        } else if (kind == QLatin1String("readOnlyFolder")) {
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
            isBackup = true;
        } else if (kind == QLatin1String("blocked")) {
            // The copy's place is taken by a folder, as a full or broken disk would refuse it.
            QVERIFY(QDir(dir.path()).mkpath(QStringLiteral(".chosen.") + backup.Suffix() + QStringLiteral(".part-") +
                                            QString::number(QCoreApplication::applicationPid())));
            isBackup = true;
        } else if (kind == QLatin1String("noName")) {
            // A name made of blanks only must be refused as no path.
            file = QStringLiteral("  ");
            isBackup = true;
        }
        const DataResult r = isBackup ? backup.Backup(file) : backup.Restore(file);
        // Write permission is given back before any comparison can return early, so the temporary
        // folder can still be removed.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(int(r.status), status);
        QVERIFY2(r.text.startsWith(text), qPrintable(r.text));
        // The database is untouched and usable.
        QCOMPARE(bills(s.db()), QStringList{QStringLiteral("X1")});
        addBill(s.db(), QStringLiteral("X2"));
        QCOMPARE(bills(s.db()).size(), 2);
        if (!onPostgres()) {
            QCOMPARE(integrity(live), QStringLiteral("ok"));
            // No copy is left half-written beside the database or the target.
            QCOMPARE(QDir(QFileInfo(live).absolutePath()).entryList({QStringLiteral(".还原中-*")}, QDir::Files | QDir::Hidden),
                     QStringList());
        }
        QCOMPARE(QDir(dir.path()).entryList({QStringLiteral(".*.part-*")}, QDir::Files | QDir::Hidden), QStringList());
        // A failed backup must not leave a file at the chosen path.
        if (isBackup && r.status == DataResult::Status::Failed)
            QVERIFY(!QFileInfo(file).isFile());
    }

    // A database of an older version of the program is brought up to date when restored.
    void olderSchemaIsUpgraded()
    {
        if (onPostgres())
            QSKIP("the same installer runs on both engines; the file case is enough");
        TestSession s;
        addBill(s.db(), QStringLiteral("X1"));
        QTemporaryDir dir;
        DataBackup backup(s.session());
        const QString file = dir.filePath(QStringLiteral("old.db"));
        // A real backup is turned into an older one: one table is dropped and the version set back
        // to 5.
        QVERIFY(backup.Backup(file).done());
        {
            ConnectionSettings c;
            c.sqliteFile = file;
            Database old(c);
            old.exec(QStringLiteral("drop table 往来核销"));
            old.exec(QStringLiteral("update 架构版本 set 版本=5"));
        }
        // Deleting the live bills means that finding X1 afterwards shows the data came from the
        // upgraded file.
        s.db().exec(QStringLiteral("delete from 销售主"));
        const DataResult r = backup.Restore(file);
        QVERIFY2(r.done(), qPrintable(r.text));
        QVERIFY(r.text.contains(QStringLiteral("已升级")));
        QCOMPARE(SchemaInstaller::currentVersion(s.db()), SchemaInstaller::latestVersion());
        QVERIFY(s.db().tableExists(QStringLiteral("往来核销")));
        QCOMPARE(bills(s.db()), QStringList{QStringLiteral("X1")});
    }

    // An existing backup file is replaced, also when it is read-only.
    void backupReplacesAReadOnlyFile()
    {
        TestSession s;
        QTemporaryDir dir;
        DataBackup backup(s.session());
        const QString file = dir.filePath(QStringLiteral("old.") + backup.Suffix());
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        // The existing file is read-only, yet Backup must replace it: "old" is 3 bytes, and the
        // new file is larger.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner));
        addBill(s.db(), QStringLiteral("X1"));
        const DataResult r = backup.Backup(file);
        QVERIFY2(r.done(), qPrintable(r.text));
        QVERIFY(QFileInfo(file).size() > 3);
    }

    // A restore killed at any moment leaves the database whole: the old one or the new one,
    // never a mixture.
    void killedRestoreLeavesAWholeDatabase()
    {
        if (onPostgres())
            QSKIP("the file case");
        // A helper program beside the test binary runs the restore of the live file from the
        // source, so it can be killed part-way.
        const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/admin_restore_child");
        QVERIFY(QFileInfo::exists(child));
        for (const int delay : {0, 5, 15, 30, 60, 100, 200, 400}) {
            TestDatabase t;
            Database& db = t.db();
            db.exec(QStringLiteral("create table 标记 (值 TEXT)"));
            db.exec(QStringLiteral("insert into 标记 values ('新')"));
            // Enough rows that the copy takes a while.
            db.exec(QStringLiteral("create table 填充 (x TEXT)"));
            {
                // 300 rows of 2000 characters each, in one transaction, make the restore take long
                // enough to be killed at the later delays.
                TransactionGuard tx(db);
                for (int i = 0; i < 300; ++i)
                    db.exec(QStringLiteral("insert into 填充 values (?)"), {QString(2000, QLatin1Char('x'))});
                tx.commit();
            }
            const QString source = QDir(t.folder()).filePath(QStringLiteral("new.db"));
            // The source file holds 新 and 300 fill rows. The live file is then changed to 旧 and 0
            // rows, so each outcome can be told apart.
            db.exec(QStringLiteral("VACUUM INTO ?"), {source});
            db.exec(QStringLiteral("update 标记 set 值='旧'"));
            db.exec(QStringLiteral("delete from 填充"));
            const QString live = db.settings().sqliteFile;

            QProcess p;
            p.start(child, {live, source});
            QVERIFY(p.waitForStarted());
            // The child writes once the database is open. The delay is counted from that point,
            // from 0 to 400 ms.
            QVERIFY(p.waitForReadyRead(10000)); // "ready": the database is open
            QThread::msleep(delay);
            p.kill();
            p.waitForFinished();

            QCOMPARE(integrity(live), QStringLiteral("ok"));
            ConnectionSettings c;
            c.sqliteFile = live;
            Database after(c);
            const QStringList marks = after.column(QStringLiteral("select 值 from 标记"));
            QCOMPARE(marks.size(), 1);
            const qint64 fill = count(after, QStringLiteral("select count(*) from 填充"));
            // Only the whole old state (旧, 0 rows) or the whole new state (新, 300 rows) is
            // accepted. The message records the delay that produced anything else.
            QVERIFY2((marks.first() == QStringLiteral("旧") && fill == 0) ||
                         (marks.first() == QStringLiteral("新") && fill == 300),
                     qPrintable(QStringLiteral("%1 %2 after %3 ms").arg(marks.first()).arg(fill).arg(delay)));
            // The surviving database must also accept a write.
            after.exec(QStringLiteral("insert into 标记 values ('可写')"));
        }
    }

    // The rules between the options of the window.
    void optionRules()
    {
        using O = InitOption;
        // Clearing KeepCategories unchecks and disables goods, stock and customer prices, while
        // customers stay checked. Setting it again checks and enables all three. After that,
        // clearing customers unchecks and disables customer prices, and setting customers again
        // checks them. Clearing goods unchecks and disables stock but leaves categories checked.
        InitOptions o;
        o.set(O::KeepCategories, false);
        for (O d : {O::KeepGoods, O::KeepStock, O::KeepCustomerPrices}) {
            QVERIFY(!o.checked(d));
            QVERIFY(!o.enabled(d));
        }
        QVERIFY(o.checked(O::KeepCustomers));
        o.set(O::KeepCustomers, false);
        QVERIFY(!o.checked(O::KeepCustomerPrices)); // still cleared with the goods
        o.set(O::KeepCategories, true);
        for (O d : {O::KeepGoods, O::KeepStock, O::KeepCustomerPrices}) {
            QVERIFY(o.checked(d));
            QVERIFY(o.enabled(d));
        }
        QVERIFY(o.checked(O::KeepCustomers));
        o.set(O::KeepCustomers, false);
        QVERIFY(!o.checked(O::KeepCustomerPrices));
        QVERIFY(!o.enabled(O::KeepCustomerPrices));
        o.set(O::KeepCustomers, true);
        QVERIFY(o.checked(O::KeepCustomerPrices));
        o.set(O::KeepGoods, false);
        QVERIFY(!o.checked(O::KeepStock));
        QVERIFY(!o.enabled(O::KeepStock));
        QVERIFY(o.checked(O::KeepCategories));
    }

    // Initialisation empties the books and keeps what is asked, after a backup, in one
    // transaction; balances stay consistent with their ledgers.
    void initialise_data()
    {
        QTest::addColumn<QString>("cleared"); // the option cleared, empty: all kept
        QTest::newRow("everything kept") << "";
        QTest::newRow("categories cleared") << "categories";
        QTest::newRow("stock set to zero") << "stock";
        QTest::newRow("users cleared") << "users";
        QTest::newRow("warehouses cleared") << "warehouses";
    }
    void initialise()
    {
        QFETCH(QString, cleared);
        TestSession s;
        Database& db = s.db();
        // The seeded books: one warehouse holding G1 at 10 worth 20 in its own table, 库存 and 库存2,
        // plus user 101, one account, one money movement, one sale with its receivable and one log
        // row.
        addWarehouse(db, QStringLiteral("一号仓"));
        db.exec(QStringLiteral("insert into 类别(编码,类名) values('01','饮料')"));
        db.exec(QStringLiteral("insert into 商品(编码,条码,品名,单位,大包装,小包装,柜组,换算数,进价,淘汰否) "
                               "values('G1','G1','水','瓶*1','瓶',1,'1瓶','瓶',2,'否')"));
        StockTables::AddGoodsRows(db, QStringLiteral("G1"));
        db.exec(QStringLiteral("update ") + quoteIdentifier(QStringLiteral("一号仓")) + QStringLiteral(" set 数量=10,金额=20"));
        db.exec(QStringLiteral("update 库存 set 数量=10,金额=20"));
        db.exec(QStringLiteral("update 库存2 set 数量=10,金额=20"));
        db.exec(QStringLiteral("insert into 权限密码(工号,姓名,密码) values('101','张三','')"));
        // 期未额 350 is the opening 100 plus the 250 of movement C1. With the movement gone, the
        // balance must fall back to 100.
        db.exec(QStringLiteral("insert into 银行帐户表(编号,账户名称,期初额,期未额) values('01','现金',100,350)"));
        db.exec(QStringLiteral("insert into 存取款表(单据,金额) values('C1',250)"));
        addBill(db, QStringLiteral("X1"));
        db.exec(QStringLiteral("insert into 销售应收款表(处理单据,客户名称,应收款编码,应收款,欠款,付清状态) values('X1','甲','YS1',5,5,'未付清')"));
        db.exec(QStringLiteral("insert into 日志(日期,时间,操作内容) values('2026-12-01','10:00:00','旧')"));

        InitOptions o;
        if (cleared == QLatin1String("categories"))
            o.set(InitOption::KeepCategories, false);
        else if (cleared == QLatin1String("stock"))
            o.set(InitOption::KeepStock, false);
        else if (cleared == QLatin1String("users"))
            o.set(InitOption::KeepUsers, false);
        else if (cleared == QLatin1String("warehouses"))
            o.set(InitOption::KeepWarehouses, false);
        // The returned path is the backup taken before initialising. The message names it and the
        // file is not empty.
        const DataResult r = DataInit(s.session()).Initialise(o, QDate(2026, 12, 13));
        QVERIFY2(r.done(), qPrintable(r.text));
        QVERIFY(r.text.contains(r.path));
        QVERIFY(QFileInfo(r.path).size() > 0);

        for (const QString& t : {QStringLiteral("销售主"), QStringLiteral("销售应收款表"), QStringLiteral("存取款表")})
            QCOMPARE(db.countRows(t), 0);
        // The seeded log row is gone; only the initialisation's own message remains.
        QCOMPARE(db.column(QStringLiteral("select 操作内容 from 日志")), QStringList{QStringLiteral("成功操作初始化系统工作!")});
        QCOMPARE(count(db, QStringLiteral("select count(*) from 库存2 where 数量<>0")), 0);
        // The account's balance returns to its opening with its ledger gone.
        QCOMPARE(db.scalar(QStringLiteral("select 期未额 from 银行帐户表"))->toDouble(), 100.0);
        QCOMPARE(count(db, QStringLiteral("select count(*) from 权限密码 where 工号='101'")), cleared == QLatin1String("users") ? 0 : 1);
        // User 888 exists afterwards in every case, including when users are cleared.
        QCOMPARE(count(db, QStringLiteral("select count(*) from 权限密码 where 工号='888'")), 1);

        // Goods and categories stay together: both are kept unless categories are cleared.
        const bool goods = cleared != QLatin1String("categories");
        QCOMPARE(db.countRows(QStringLiteral("商品")), goods ? 1 : 0);
        QCOMPARE(db.countRows(QStringLiteral("类别")), goods ? 1 : 0);
        QCOMPARE(db.tableExists(QStringLiteral("一号仓")), cleared != QLatin1String("warehouses"));
        // The kept stock is 10 unless goods go with the categories or stock is set to zero.
        const qint64 kept = goods && cleared != QLatin1String("stock") ? 10 : 0;
        QCOMPARE(count(db, QStringLiteral("select coalesce(sum(数量),0) from 库存")), kept);
        // The stock journal holds the stock that is kept, as its opening.
        QCOMPARE(count(db, QStringLiteral("select coalesce(sum(数量),0) from 库存流水 where 仓库<>''")),
                 cleared == QLatin1String("warehouses") ? 0 : kept);
        QCOMPARE(count(db, QStringLiteral("select coalesce(sum(数量),0) from 库存流水")), kept);
    }

    // A failure half-way changes nothing; another workstation connected refuses it at once.
    void initialiseIsAllOrNothing()
    {
        TestSession s;
        Database& db = s.db();
        addBill(db, QStringLiteral("X1"));
        db.exec(QStringLiteral("insert into 供应商(编码,公司名) values('S1','乙')"));
        if (onPostgres()) {
            // A trigger that aborts any delete from 供应商 makes initialisation fail part-way, once
            // the option asks to clear suppliers.
            db.exec(QStringLiteral("create function 不许删() returns trigger language plpgsql as "
                                   "$$ begin raise exception '不许删除供应商'; end $$"));
            db.exec(QStringLiteral("create trigger 不许删 before delete on 供应商 for each row execute function 不许删()"));
        } else {
            db.exec(QStringLiteral("create trigger 不许删 before delete on 供应商 begin select raise(abort,'不许删除供应商'); end"));
        }
        InitOptions o;
        o.set(InitOption::KeepSuppliers, false);
        const DataResult r = DataInit(s.session()).Initialise(o);
        // The failure carries the trigger's message. The earlier deletes were undone too, since
        // bill X1 and the supplier both remain.
        QCOMPARE(r.status, DataResult::Status::Failed);
        QVERIFY2(r.text.contains(QStringLiteral("不许删除供应商")), qPrintable(r.text));
        QCOMPARE(bills(db), QStringList{QStringLiteral("X1")});
        QCOMPARE(db.countRows(QStringLiteral("供应商")), 1);
    }

    void initialiseRefusedWhileAnotherWorkstationIsConnected()
    {
        // On SQLite the database file is held by one program per folder, so this case exists only
        // on Postgres.
        if (!onPostgres())
            QSKIP("one program per folder holds the file");
        TestDatabase t;
        ScriptedPrompter prompter;
        LoginContext login;
        BdChangeSettings settings(t.folder());
        Session session{t.db(), prompter, login, settings, t.folder()};
        addBill(t.db(), QStringLiteral("X1"));
        // The open second connection counts as another workstation. Initialisation is refused and
        // the bill stays.
        const std::unique_ptr<Database> other = t.secondConnection();
        const DataResult r = DataInit(session).Initialise(InitOptions());
        QCOMPARE(r.status, DataResult::Status::Refused);
        QVERIFY(r.text.startsWith(QStringLiteral("以下工作站正连接着数据库")));
        QCOMPARE(bills(t.db()), QStringList{QStringLiteral("X1")});
    }
};

MZT_TEST_MAIN(TestDataBackup)
#include "tst_databackup.moc"
