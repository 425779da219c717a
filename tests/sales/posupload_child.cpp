// A till that posts its queue on a server and can be killed meanwhile: the outage test starts
// it, reads a line per sale the server answered and kills it with SIGKILL at a chosen moment.
// Arguments: the till's program folder, the server's port (PostgreSQL on 127.0.0.1, user
// postgres, database postgres), and how long to wait after each answer before marking it.
#include "database.h"
#include "posoffline.h"
#include "prompter.h"
#include "session.h"
#include "settings.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>

namespace {

class SilentPrompter final : public mzt::Prompter
{
public:
    void message(const QString&, const QString&, mzt::MessageKind) override {}
    bool ask(const QString&, const QString&) override { return true; }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    mzt::ConnectionSettings c;
    c.driver = QStringLiteral("postgresql");
    c.host = QStringLiteral("127.0.0.1");
    c.port = QString::fromLocal8Bit(argv[2]).toInt();
    c.name = QStringLiteral("postgres");
    c.user = QStringLiteral("postgres");
    c.password.clear();
    const int pause = QString::fromLocal8Bit(argv[3]).toInt();
    mzt::Database server(c);
    mzt::PosLocalCopy local(folder);
    SilentPrompter prompter;
    mzt::LoginContext login;
    login.JobNo = QStringLiteral("888");
    login.OperatorName = QStringLiteral("系统管理员");
    mzt::BdChangeSettings settings(folder);
    mzt::Session session{server, prompter, login, settings, folder};
    std::puts("ready");
    std::fflush(stdout);
    const mzt::PosUploadResult r =
        mzt::UploadQueuedSales(session, local.db(), [&](const QString& number, const mzt::PosPostResult&) {
            std::printf("answered %s\n", number.toUtf8().constData());
            std::fflush(stdout);
            if (pause > 0)
                QThread::msleep(pause);
            return true;
        });
    std::printf("done %d %d\n", r.posted, r.alreadyPosted);
    std::fflush(stdout);
    return r.pending == 0 && r.exceptions == 0 ? 0 : 1;
}
