#pragma once

#include "database.h"
#include "scriptedprompter.h"
#include "session.h"
#include "settings.h"

#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace mzt::test {

// The backend of the current pass: every test program runs its whole body on SQLite,
// then again on PostgreSQL when MZT_TEST_PG holds a connection URL
// (postgresql://user:password@host:port/database).
bool onPostgres();
QString backendName();

// A fresh database with the whole schema (or none), in a temporary program folder.
// Each one is a copy of a database installed once per test program: a file copy on
// SQLite, CREATE DATABASE … TEMPLATE on PostgreSQL (dropped again afterwards).
class TestDatabase final
{
public:
    explicit TestDatabase(bool installSchema = true);
    ~TestDatabase();
    Database& db() { return *m_db; }
    QString folder() const { return m_dir.path(); }
    // A second connection to the same database, as a second workstation would have.
    std::unique_ptr<Database> secondConnection() const;

private:
    QTemporaryDir m_dir;
    ConnectionSettings m_settings;
    QString m_pgDatabase;
    std::unique_ptr<Database> m_db;
};

// Database, prompter, settings and a logged-in "888", ready for a logic class.
class TestSession final
{
public:
    explicit TestSession(bool installSchema = true);
    Database& db() { return m_tdb.db(); }
    ScriptedPrompter& prompter() { return m_prompter; }
    LoginContext& login() { return m_login; }
    BdChangeSettings& settings() { return *m_settings; }
    Session& session() { return *m_session; }
    QString folder() const { return m_tdb.folder(); }
    // The database under the session, for a second connection to it.
    const TestDatabase& database() const { return m_tdb; }

private:
    TestDatabase m_tdb;
    ScriptedPrompter m_prompter;
    LoginContext m_login;
    std::unique_ptr<BdChangeSettings> m_settings;
    std::unique_ptr<Session> m_session;
};

int runOnEveryBackend(QObject* test, int argc, char** argv);

} // namespace mzt::test

#ifdef MZT_HAVE_WIDGETS
#include <QApplication>
#define MZT_TEST_APP QApplication
#else
#include <QCoreApplication>
#define MZT_TEST_APP QCoreApplication
#endif

// Runs the test class on SQLite and, when configured, on PostgreSQL.
#define MZT_TEST_MAIN(TestClass)                                                                   \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        MZT_TEST_APP app(argc, argv);                                                              \
        TestClass tc;                                                                              \
        return mzt::test::runOnEveryBackend(&tc, argc, argv);                                      \
    }
