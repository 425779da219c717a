#pragma once

#include "prompter.h"

#include <QString>
#include <QStringList>

namespace mzt {

class Database;
struct Session;

// The right columns of 权限密码, in the order a new user's row lists them.
const QStringList& rightColumns();
// The four rights that only the rights editor writes.
const QStringList& extraRightColumns();
// Both lists together: every right column of 权限密码.
QStringList allRightColumns();

// True if the user with job number jobNo holds right (its column holds 1). Checked afresh
// on every call; an unknown job number or right holds nothing; "888" has no bypass.
// Database errors reach the caller.
bool HasRight(Database& db, const QString& jobNo, const QString& right);

// The logged-in user's right, asked before an action: without it noRightText() is shown
// with kind and title, and a database error while asking is shown as an error; both
// count as no right.
bool CheckRight(Session& s, const QString& right, MessageKind kind = MessageKind::Warning,
                const QString& title = Prompter::defaultTitle());

// One 日志 row stamped with the current date and time. Errors reach the caller.
void WriteOperationLog(Database& db, const QString& computerName, const QString& operatorName,
                       const QString& jobNo, const QString& nature, const QString& content);

} // namespace mzt
