#pragma once

// Borrowers (借货人表): the people and firms goods are lent to by the lending bill. The list,
// a look-up by part of a code or name, a save that inserts or updates by 编码 and a delete,
// each write in one transaction with its log row. Bills that name a borrower are not looked
// at: deleting a borrower leaves them as they are.

#include "database.h"

#include <QString>

namespace mzt {

struct Session;

struct Borrower
{
    QString code;    // 编码
    QString name;    // 联系人, shown as "借货人"
    QString phone;   // 电话
    QString address; // 住址

    static Borrower fromRow(const Row& row);
};

enum class BorrowerSave
{
    Refused,  // code or name empty: nothing written
    Inserted, // a new code
    Updated,  // the row of that code changed
};

class Borrowers final
{
public:
    explicit Borrowers(Session& session);

    // "编码,联系人,电话,住址" of every borrower by name.
    Rows List();
    // The borrowers whose code or name holds the text (taken literally, letter case ignored),
    // by name.
    Rows Find(const QString& text);
    // Inserts the borrower or updates the row of its code, values trimmed, with the log row
    // "新增加借货人资料,借货人名:" / "修改借货人资料,借货人名:" (nature "一般"). Database errors
    // reach the caller, nothing written.
    BorrowerSave Save(const Borrower& borrower);
    // Removes the row of the code and name with the log row "删除借货人资料,借货人名:" (nature
    // "重要"); false (nothing written) when no such row is stored. Database errors reach the
    // caller.
    bool Remove(const QString& code, const QString& name);

private:
    void log(const QString& nature, const QString& text);

    Session& m_s;
};

} // namespace mzt
