#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace mzt {

struct Session;

// What a backup, a restore or an initialisation did: done with its text, refused (nothing
// changed) with the reason, or failed (nothing changed) with the server's or the system's text.
struct DataResult
{
    enum class Status
    {
        Done,
        Refused,
        Failed,
    };
    Status status = Status::Done;
    QString text;
    // Where the copy went: the backup file, the kept database of a restore, the automatic
    // backup of an initialisation.
    QString path;

    bool done() const { return status == Status::Done; }
    static DataResult ok(const QString& text, const QString& path = {}) { return {Status::Done, text, path}; }
    static DataResult refused(const QString& text) { return {Status::Refused, text, {}}; }
    static DataResult failed(const QString& text) { return {Status::Failed, text, {}}; }
};

// Backup and restore of the open business database. Neither ever destroys it: a backup is
// written to a temporary file beside the target, checked and then renamed into place; a restore
// checks the chosen file first, keeps the database as it was, and replaces it only whole.
//
// SQLite: the backup is the database's own consistent copy (VACUUM INTO) while other windows
// stay connected; the restore copies the checked file into the open database through SQLite's
// backup interface, in one transaction of the database, after the database was copied to
// "data/RURU-还原前-<time>.db".
// PostgreSQL: the backup is pg_dump's custom format; the restore runs pg_restore into a new
// database, which replaces the business database under its name only when it restored without
// error; the old one is kept renamed. Refused while other workstations are connected.
class DataBackup final
{
public:
    explicit DataBackup(Session& session);

    DataResult Backup(const QString& target);
    DataResult Restore(const QString& source);

    // The other connections to the business database ("工作站 地址 (用户)"), empty on SQLite,
    // whose other programs are kept out by the program folder's lock.
    QStringList OtherConnections();

    // The file an automatic backup (before an initialisation) goes to: the program folder's
    // "backup" folder, named by the reason and the time.
    QString AutomaticBackupPath(const QString& reason) const;
    // The file dialogs' filter and the default suffix of this engine's backups.
    QString FileFilter() const;
    QString Suffix() const;

    // Where pg_dump and pg_restore are looked for (tests point it elsewhere); empty: PATH.
    static QString& ToolFolder();

private:
    DataResult backupSqlite(const QString& target);
    DataResult backupPostgres(const QString& target);
    DataResult restoreSqlite(const QString& source);
    DataResult restorePostgres(const QString& source);

    Session& m_s;
};

} // namespace mzt
