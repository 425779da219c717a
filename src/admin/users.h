#pragma once

// The users of 权限密码, their levels, login sites and rights, as the rights editor
// "用户/授权设置" and the password window "密码修改" change them.

#include "database.h"
#include "session.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace mzt {

// A heading of the rights editor and the rights shown under it.
struct RightGroup
{
    QString title;
    QStringList rights;
};

// Every right column under exactly one heading a shop owner reads at a glance.
const QList<RightGroup>& rightGroups();
// The hint a right's check box shows, empty for most.
QString rightHint(const QString& right);

// The first column of a query's rows as text, then `last`; a database error is shown and
// leaves `last` alone (the choice lists of the administration windows).
QStringList ListThen(Session& session, const QString& sql, const QString& last);

// One user as the editor shows and saves it; the password is never part of it.
struct UserRecord
{
    QString jobNo; // 工号
    QString name;  // 姓名
    QString level; // 级别
    QString site;  // 登陆站点
    QSet<QString> rights;
};

// The logic of the rights editor: the list, viewing or editing, and the writes. Every write
// is one transaction with its log row; questions come before it and messages after it.
class UserAdministration final
{
public:
    enum class Mode
    {
        Viewing,
        Editing,
    };

    explicit UserAdministration(Session& session);

    static const QStringList& levels();
    static QString placeholderJobNo() { return QStringLiteral("0000"); }
    static QString placeholderLevel() { return QStringLiteral("级别"); }
    static QString noSite() { return QStringLiteral("未设站点"); }
    // The rights a new user starts without (cleared on screen before the first save).
    static const QStringList& rightsNewUsersLack();

    // The site names, then "未设站点".
    QStringList sites();

    Mode mode() const { return m_mode; }
    bool isEditing() const { return m_mode == Mode::Editing; }
    // Users other than "888" and the one logged in; while a new user is entered, the
    // placeholder row only. Empty after a database error (shown).
    const Rows& list() const { return m_rows; }
    void reload();
    // The user of a list row, or nullopt for a row that is not there.
    std::optional<UserRecord> userAt(int row) const;
    // The row chosen in the list; the one an edit, save or delete acts on.
    void select(int row);
    int selectedRow() const { return m_selected; }
    std::optional<UserRecord> selectedUser() const { return userAt(m_selected); }
    // What the editing starts from: the selected user, and for the placeholder of a new user
    // its rights less rightsNewUsersLack().
    std::optional<UserRecord> editedUser() const;

    // "888" and the logged-in user are never changed or removed here.
    bool isProtected(const QString& jobNo) const;

    // The placeholder row "0000" inserted and chosen, editing started on it.
    bool AddUser();
    // Editing starts on the selected user; false (nothing changes) when there is none.
    bool EditUser();
    // Writes the edited user over the selected row: every right, name, job number, level,
    // site and the log row, changing exactly one row. True once "修改成功！" was shown.
    bool SaveUser(const UserRecord& edited);
    // Removes the placeholder row and ends editing.
    bool AbandonNewUser();
    // Removes the selected user after the question. True once "删除成功！" was shown.
    bool DeleteUser();
    // "全选" and "全不选" act only while editing; otherwise the refusal is shown.
    bool MaySetAllRights();
    // Closing while editing is refused with a warning.
    bool MayClose();

    static QString protectedText()
    {
        return QStringLiteral("工号888和当前登录的用户不能在这里修改或删除!");
    }
    static QString lastAdministratorText()
    {
        return QStringLiteral("至少要有一个用户拥有\"增加操作员\"的权限,此操作不能执行!");
    }
    static QString goneText()
    {
        return QStringLiteral("此用户已经在其他地方被修改或删除,请重新打开窗口后再操作!");
    }
    static QString emptyJobNoText() { return QStringLiteral("工号不能为空,请输入工号!"); }

private:
    // Inside a transaction: refuses when no user would hold "增加操作员" any more.
    void requireUserAdministrator();
    void log(const QString& content);
    void endEditing();

    Session& m_s;
    Mode m_mode = Mode::Viewing;
    bool m_placeholderList = false;
    Rows m_rows;
    int m_selected = -1;
};

// The logged-in user's password change ("密码修改").
class PasswordChange final
{
public:
    enum class Outcome
    {
        Changed,
        WrongOldPassword, // the three boxes are emptied, the old one takes the focus
        Mismatch,         // new and confirm are emptied, the new one takes the focus
        Failed,
    };

    explicit PasswordChange(Session& session) : m_s(session) {}

    Outcome ChangePassword(const QString& oldPassword, const QString& newPassword, const QString& confirm,
                           bool emptyPassword);
    // "取消": the log row that the user gave up.
    void Cancel();

private:
    Session& m_s;
};

} // namespace mzt
