// A program that restores a database file over another and can be killed meanwhile: the test
// of the restore starts it, waits for "ready" and kills it after a chosen delay.
#include "databackup.h"
#include "database.h"
#include "prompter.h"
#include "session.h"
#include "settings.h"

#include <QCoreApplication>
#include <QFileInfo>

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
    if (argc < 3)
        return 2;
    mzt::ConnectionSettings c;
    c.sqliteFile = QString::fromLocal8Bit(argv[1]);
    mzt::Database db(c);
    SilentPrompter prompter;
    mzt::LoginContext login;
    const QString folder = QFileInfo(c.sqliteFile).absolutePath();
    mzt::BdChangeSettings settings(folder);
    mzt::Session session{db, prompter, login, settings, folder};
    std::puts("ready");
    std::fflush(stdout);
    const mzt::DataResult r = mzt::DataBackup(session).Restore(QString::fromLocal8Bit(argv[2]));
    return r.done() ? 0 : 1;
}
