// The counter through a real outage: a PostgreSQL cluster of the test's own (initdb in a
// temporary folder, pg_ctl on a free port) is stopped and started while tills sell and post.
// Skipped when the PostgreSQL 15 server programs are not installed; it runs once, whatever
// MZT_TEST_PG says, and never touches another server.
#include "posofflinekit.h"

#include "schema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace mzt;
using namespace mzt::test;

namespace {

// Both installed() and run() put this folder in front of the program name, so only PostgreSQL 15
// server programs in this place are found.
const QString pgBin = QStringLiteral("/usr/lib/postgresql/15/bin/");
// A fixed sale time, with later sales made by adding seconds, so each run makes the same sales.
const QDateTime morning(QDate(2026, 3, 2), QTime(9, 30, 0));

// Binding port 0 on loopback lets the kernel choose a free port, and getsockname reads it back.
// The socket is closed before returning, so the server can bind the port later. The result is 0 if
// bind or getsockname fails.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t length = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// A throwaway cluster: made at construction, stopped and removed at destruction.
class PrivateCluster final
{
public:
    // Checks only for the two programs that run() starts.
    static bool installed()
    {
        return QFileInfo::exists(pgBin + QStringLiteral("initdb")) &&
               QFileInfo::exists(pgBin + QStringLiteral("pg_ctl"));
    }

    // initdb uses trust authentication for local connections, so settings() can leave the password
    // empty. m_ready is true only when initdb and the first start both succeed, and && skips the
    // start when initdb fails.
    PrivateCluster()
    {
        m_port = freePort();
        // As root, run() works as the postgres user through runuser, and that user must own the
        // folder to create the data folder in it.
        if (::getuid() == 0)
            QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres"), m_dir.path()});
        m_ready = run(QStringLiteral("initdb"),
                      {QStringLiteral("-D"), data(), QStringLiteral("-A"), QStringLiteral("trust"),
                       QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-E"),
                       QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8")}) &&
                  start();
    }
    // The destructor body stops the server before m_dir is destroyed, so the folder is removed
    // only once no server is using it.
    ~PrivateCluster() { stop(); }

    bool ready() const { return m_ready; }
    int port() const { return m_port; }
    ConnectionSettings settings() const
    {
        ConnectionSettings c;
        c.driver = QStringLiteral("postgresql");
        c.host = QStringLiteral("127.0.0.1");
        c.port = m_port;
        c.name = QStringLiteral("postgres");
        c.user = QStringLiteral("postgres");
        c.password.clear();
        return c;
    }
    // -w makes pg_ctl wait until the server accepts connections. The socket folder is the
    // temporary folder, and the server listens only on loopback. Because the data folder and port
    // are kept, calling start() after stop() brings back the same server.
    bool start()
    {
        return run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), data(), QStringLiteral("-l"),
                    m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-o"),
                    QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                        .arg(m_port)
                        .arg(m_dir.path()),
                    QStringLiteral("start")});
    }
    // Immediate: the server goes as in a crash or a power cut, whatever its clients were doing.
    bool stop()
    {
        // Returns once the server has gone or pg_ctl gives up.
        return run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("-D"), data(), QStringLiteral("-m"), QStringLiteral("immediate"),
                    QStringLiteral("-w"), QStringLiteral("stop")});
    }

private:
    QString data() const { return m_dir.filePath(QStringLiteral("data")); }
    // Succeeds only when the program finishes within 120 s, exits normally and returns code 0; a
    // timeout, a crash or a failed start gives false.
    bool run(const QString& program, const QStringList& args)
    {
        QProcess p;
        if (::getuid() == 0)
            p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                                           QStringLiteral("--"), pgBin + program} +
                                                   args);
        else
            p.start(pgBin + program, args);
        return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }

    QTemporaryDir m_dir;
    int m_port = 0;
    bool m_ready = false;
};

// The cluster with the program's schema and the shop, and "888" on it.
struct Outage
{
    // Declared first, so it is destroyed last, after the workstation and the database connection
    // have been released.
    PrivateCluster cluster;
    std::unique_ptr<Database> db;
    QTemporaryDir serverFolder;
    std::unique_ptr<Workstation> ws;

    // Returns false and leaves db and ws null if the cluster never came up; session(), stockNow()
    // and startAgain() may be used only after it returns true.
    bool open()
    {
        if (!cluster.ready())
            return false;
        db = std::make_unique<Database>(cluster.settings());
        SchemaInstaller::install(*db);
        setUpShop(*db);
        ws = std::make_unique<Workstation>(*db, serverFolder.path());
        return true;
    }
    Session& session() { return *ws->session; }
    // Quantities of G1 to G3 in 门店, taken before the sales so booksDisagreement can compare them
    // against the stock afterwards.
    QMap<QString, Decimal> stockNow()
    {
        QMap<QString, Decimal> out;
        for (const QString& code : {QStringLiteral("G1"), QStringLiteral("G2"), QStringLiteral("G3")})
            out.insert(code, stockValue(*db, QStringLiteral("门店"), code, QStringLiteral("数量")));
        return out;
    }
    // Restarts the same data folder on the same port; the reconnect is tried only if the start
    // succeeded.
    bool startAgain() { return cluster.start() && ReconnectServer(*db, 3000); }
};

// Thrown from the upload callback to stop the upload right after a commit, as a till that dies
// would. The tests catch it themselves.
struct Crash
{
};

} // namespace

class TestPosOutage final : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function, so every test is skipped when the server programs are
    // missing.
    void init()
    {
        if (!PrivateCluster::installed())
            QSKIP("PostgreSQL 15 server programs are not installed (postgresql-15)");
    }

    // Three sales while the server is down, the program started again while it still is, one
    // more sale, the server back: four sales posted, once each, and the books agree.
    void salesMadeDuringAnOutageArePostedOnceWhenItEnds()
    {
        // Each test has its own cluster, stopped and removed when the test returns, even when a
        // check fails early.
        Outage o;
        QVERIFY(o.open());
        Till till(QStringLiteral("K1"));
        // The till's local copy must be filled while the server is up, or it could not sell once
        // the server is gone.
        QVERIFY(RefreshPosLocalCopy(*o.db, till.db()).done);
        const QMap<QString, Decimal> stockBefore = o.stockNow();
        const Decimal cashBefore = cashBalance(*o.db);

        QVERIFY(o.cluster.stop());
        // The stop is checked three ways: no new connection, the open connection fails, and a
        // refresh of the till copy fails.
        QVERIFY(!ServerReachable(o.cluster.settings(), 500));
        try {
            o.db->scalar(QStringLiteral("select 1"));
            QFAIL("the server answered while stopped");
        } catch (const DbError& e) {
            // The error must be recognised as a lost connection and not as some other database
            // error.
            QVERIFY2(ConnectionLost(e), qPrintable(e.message()));
        }
        const PosCopyRefresh refresh = RefreshPosLocalCopy(*o.db, till.db());
        QVERIFY(!refresh.done);
        QVERIFY(refresh.connectionLost);

        QStringList numbers;
        numbers << till.sell({QStringLiteral("6902"), QStringLiteral("6901")}, morning);
        numbers << till.sell({QStringLiteral("6903")}, morning.addSecs(30));
        numbers << till.sell({QStringLiteral("6902"), QStringLiteral("6902")}, morning.addSecs(60),
                             QStringLiteral("0.5"));
        // The program ends and starts again, the server still away.
        till.close();
        till.open();
        QVERIFY(till.copy->usable());
        QCOMPARE(till.copy->pendingCount(), 3);
        numbers << till.sell({QStringLiteral("6901"), QStringLiteral("6903")}, morning.addSecs(90));
        // An empty sale number means a sale failed; the prompter texts joined with | then explain
        // why.
        QVERIFY2(!numbers.contains(QString()), qPrintable(till.prompter.texts().join(u'|')));
        QCOMPARE(till.copy->pendingCount(), 4);

        // While the server is down, the upload posts, refuses and sets aside nothing, and all four
        // sales stay queued.
        const PosUploadResult whileDown = UploadQueuedSales(o.session(), till.db());
        QVERIFY(whileDown.connectionLost);
        QCOMPARE(whileDown.posted + whileDown.refused + whileDown.exceptions, 0);
        QCOMPARE(whileDown.pending, 4);

        QVERIFY(o.startAgain());
        QVERIFY(ServerReachable(o.cluster.settings()));
        const PosUploadResult up = UploadQueuedSales(o.session(), till.db());
        QCOMPARE(up.posted, 4);
        QCOMPARE(up.pending + up.exceptions, 0);
        // Each sale must be recorded the same way everywhere it is counted, so none was posted
        // twice.
        for (const QString& n : numbers)
            QCOMPARE(postedTimes(*o.db, n), QStringLiteral("1/1/1/1"));
        QCOMPARE(count(*o.db, QStringLiteral("select count(*) from 销售主")), 4);
        // An empty string means cash and stock moved exactly as the four sales require.
        QCOMPARE(booksDisagreement(*o.db, cashBefore, stockBefore), QString());
    }

    // The server commits a sale and goes away before the till hears of it (the till dies
    // there): when both are back, the sale is found posted and not posted again.
    void aCommitWhoseAnswerNeverCameIsNotPostedTwice()
    {
        Outage o;
        QVERIFY(o.open());
        Till till(QStringLiteral("K1"));
        QVERIFY(RefreshPosLocalCopy(*o.db, till.db()).done);
        // These sales are only queued on the till, so the figures taken next still come from
        // before they were posted.
        const QString first = till.sell({QStringLiteral("6902")}, morning);
        const QString second = till.sell({QStringLiteral("6903")}, morning.addSecs(10));
        const QMap<QString, Decimal> stockBefore = o.stockNow();
        const Decimal cashBefore = cashBalance(*o.db);
        try {
            // The callback runs for each sale's result. The first Posted result stops the server
            // and throws, so the till never records that sale as done. Returning true lets other
            // results go on.
            UploadQueuedSales(o.session(), till.db(), [&](const QString&, const PosPostResult& r) -> bool {
                if (r.outcome == PosPostOutcome::Posted) {
                    o.cluster.stop();
                    throw Crash();
                }
                return true;
            });
            QFAIL("the upload went on");
        } catch (const Crash&) {
        }
        till.close();
        till.open();
        // Both sales are still queued, because the till had marked neither.
        QCOMPARE(till.copy->pendingCount(), 2);
        QVERIFY(o.startAgain());
        const PosUploadResult up = UploadQueuedSales(o.session(), till.db());
        // The first sale is found already on the server and is counted as already posted rather
        // than posted again; only the second is posted now.
        QCOMPARE(up.alreadyPosted, 1);
        QCOMPARE(up.posted, 1);
        QCOMPARE(postedTimes(*o.db, first), QStringLiteral("1/1/1/1"));
        QCOMPARE(postedTimes(*o.db, second), QStringLiteral("1/1/1/1"));
        QCOMPARE(booksDisagreement(*o.db, cashBefore, stockBefore), QString());
    }

    // The program killed (SIGKILL) while it posts its queue: started again, it posts every
    // sale once.
    void killedDuringTheUploadPostsEverySaleOnce_data()
    {
        // Each row sets after how many answers the child is killed, and for how long the child
        // waits before marking a sale.
        QTest::addColumn<int>("answers"); // killed after this many answers were heard; 0: after a delay
        QTest::addColumn<int>("pause");   // ms between an answer and its mark
        QTest::newRow("between the first commit and its mark") << 1 << 2000;
        QTest::newRow("between the fifth commit and its mark") << 5 << 2000;
        QTest::newRow("anywhere while posting") << 0 << 0;
    }
    // The child program from the test's own folder posts the queue of the till folder to the
    // cluster's port and prints "ready", then one "answered" line per reply. The test kills it
    // after the chosen number of replies, or 150 ms after "ready".
    void killedDuringTheUploadPostsEverySaleOnce()
    {
        QFETCH(int, answers);
        QFETCH(int, pause);
        Outage o;
        QVERIFY(o.open());
        Till till(QStringLiteral("K1"));
        QVERIFY(RefreshPosLocalCopy(*o.db, till.db()).done);
        QStringList numbers;
        for (int i = 0; i < 12; ++i)
            numbers << till.sell({QStringLiteral("6902"), QStringLiteral("6901")}, morning.addSecs(i));
        QVERIFY(!numbers.contains(QString()));
        const QMap<QString, Decimal> stockBefore = o.stockNow();
        const Decimal cashBefore = cashBalance(*o.db);
        // Closed so that the child program alone uses the till's files while it runs.
        till.close();

        QProcess child;
        child.start(QCoreApplication::applicationDirPath() + QStringLiteral("/sales_posupload_child"),
                    {till.dir.path(), QString::number(o.cluster.port()), QString::number(pause)});
        QVERIFY(child.waitForStarted(10000));
        QVERIFY(child.waitForReadyRead(30000));
        QVERIFY(child.readLine().startsWith("ready"));
        if (answers == 0) {
            QThread::msleep(150);
        } else {
            int heard = 0;
            // Stops once enough answers are counted, or when no output comes for 30 s; the inner
            // loop counts several lines that arrive in one read.
            while (heard < answers && child.waitForReadyRead(30000)) {
                while (child.canReadLine())
                    heard += child.readLine().startsWith("answered") ? 1 : 0;
            }
            QCOMPARE(heard, answers);
        }
        // On Unix this sends SIGKILL, so the child cannot finish or mark anything.
        child.kill();
        QVERIFY(child.waitForFinished(10000));

        till.open();
        const PosUploadResult up = UploadQueuedSales(o.session(), till.db());
        QCOMPARE(up.pending + up.exceptions, 0);
        // After a kill that follows an answer, exactly one committed sale is still unmarked. After
        // a timed kill that count is unknown, so it is not checked.
        if (answers > 0)
            QCOMPARE(up.alreadyPosted, 1);
        for (const QString& n : numbers)
            QCOMPARE(postedTimes(*o.db, n), QStringLiteral("1/1/1/1"));
        QCOMPARE(count(*o.db, QStringLiteral("select count(*) from 销售主")), numbers.size());
        QCOMPARE(booksDisagreement(*o.db, cashBefore, stockBefore), QString());
    }
};

// QCoreApplication is created first because the kill test finds the child program through
// applicationDirPath().
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TestPosOutage tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_posoutage.moc"
