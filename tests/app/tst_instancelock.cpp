/*
 * Tests that only one program copy holds the lock for a folder. Data rows cover no other copy, a
 * live holder, a lock file left behind by a copy that ended, and a missing folder. They also check
 * that server names depend on the folder path, not its spelling.
 */
#include "testdb.h"

#include "instancelock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace mzt;

class TestInstanceLock final : public QObject
{
    Q_OBJECT
private slots:
    void oneCopyPerFolder_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("acquired");
        QTest::addColumn<bool>("error");
        // Columns: the state set up beforehand, whether the second lock is acquired, and whether
        // an error is reported.
        QTest::newRow("no other copy") << "" << true << false;
        QTest::newRow("another copy runs") << "running" << false << false;
        // A copy that ended without removing its lock (a crash, the power cut).
        QTest::newRow("lock left by a copy that ended") << "ended" << true << false;
        QTest::newRow("folder missing") << "missing" << false << true;
    }
    void oneCopyPerFolder()
    {
        QFETCH(QString, before);
        QFETCH(bool, acquired);
        QFETCH(bool, error);
        QTemporaryDir dir;
        QString folder = dir.path();
        std::unique_ptr<InstanceLock> first;
        if (before == QStringLiteral("running")) {
            first = std::make_unique<InstanceLock>(folder);
            QVERIFY(first->acquire());
        } else if (before == QStringLiteral("ended")) {
            // The lock file's own layout: process id, program name, host name.
            QFile f(QDir(folder).filePath(InstanceLock::fileName()));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("2147483000\nmingzetong\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        } else if (before == QStringLiteral("missing")) {
            // Never created under the temporary folder, so acquiring fails with an error rather
            // than a plain refusal.
            folder = QDir(folder).filePath(QStringLiteral("gone/away"));
        }
        InstanceLock second(folder);
        QCOMPARE(second.acquire(), acquired);
        QCOMPARE(!second.error().isEmpty(), error);
        if (first) {
            // Once the first copy ends, a new one starts.
            first.reset();
            QVERIFY(second.acquire());
        }
    }

    void serverNamePerFolder()
    {
        QTemporaryDir a;
        QTemporaryDir b;
        // The path is normalised, so a trailing /. names the same folder, while two distinct
        // folders get distinct names.
        QCOMPARE(InstanceLock::serverName(a.path()),
                 InstanceLock::serverName(a.path() + QStringLiteral("/.")));
        QVERIFY(InstanceLock::serverName(a.path()) != InstanceLock::serverName(b.path()));
    }
};

MZT_TEST_MAIN(TestInstanceLock)
#include "tst_instancelock.moc"
