#pragma once

#include <QStringList>

namespace mzt {

class Database;

// Creates the schema of an empty database and brings an older one up to date.
// Each file schema/NNN_*.sql is upgrade step NNN; the version reached is kept in the
// single row of 架构版本. Every step runs in one transaction, one installer at a time. A
// database whose tables exist without that row is adopted at the steps whose objects it holds.
class SchemaInstaller final
{
public:
    static int latestVersion();
    static int currentVersion(Database& db);
    // Runs every step above the current version; returns the version reached.
    static int install(Database& db);
    // Splits a schema file into statements (";" at the end of a line ends one).
    static QStringList splitStatements(const QString& text);
};

// Begins an empty stock journal with what the stock rows hold: one "期初" row per warehouse row
// that is not zero, and one without a warehouse for what 库存 holds beyond its warehouses.
// Does nothing when the journal has rows. Runs in the caller's transaction.
void OpenStockJournal(Database& db);

} // namespace mzt
