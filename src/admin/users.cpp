/*
 * Holds the rights table, the level list and the logic behind the users editor and the password
 * change, all working through a Session's database, prompter and login. UserAdministration keeps
 * the queried rows, a selected row index and a viewing or editing mode, and reload re-reads the
 * rows while trying to keep the same user selected. A new user is first inserted as a placeholder
 * row carrying a placeholder job number and level. The list is narrowed to that level until a save
 * or a give-up ends editing. Saves and deletes run in a transaction that logs the change and,
 * before committing, refuses any result in which no user holds 增加操作员.
 */
#include "users.h"

#include "passwords.h"
#include "refusal.h"
#include "rights.h"

namespace mzt {

namespace {

const QString adminTitle = QStringLiteral("增加操作员");
const QString passwordTitle = QStringLiteral("密码修改");

// Splits on commas without trimming, so the table strings must have no spaces around their commas.
QStringList split(const char* list)
{
    return QString::fromUtf8(list).split(QLatin1Char(','));
}

} // namespace

// Each group's title becomes a heading and its rights become check boxes, in this order; the table
// is built once, on the first call.
const QList<RightGroup>& rightGroups()
{
    static const QList<RightGroup> groups = {
        {QStringLiteral("采购"), split("进货订单开票,采购进货开票,采购退货开票,采购付款管理,采购应付款管理")},
        {QStringLiteral("销售"), split("出货订单开票,出货单开票,销售退货开票,销售收款管理,销售应收款管理,"
                                       "定制客户售价,销售价格审核,客户历史售价")},
        {QStringLiteral("仓库"), split("其它入库开票,其它出库开票,借还货管理,库存报警查询,库存查询,"
                                       "库存盘点调整,库存调拨,库存调整,转结当月库存")},
        {QStringLiteral("财务"), split("银行存取款管理,银行现金流查询,其它费用收入管理,其它费用支出管理,"
                                       "其它费用收入查询,其它费用支出查询")},
        {QStringLiteral("基础资料"), split("增加管理商品,打印商品资料,可查看商品进价,仓库货位增加,计量单位增加,"
                                           "供应商信息管理,客户资料查询,客户资料打印,增加借货人信息,"
                                           "银行账户信息增加,更改公司信息,默认资料设置")},
        {QStringLiteral("单据审核"), split("审核单据,反审单据")},
        {QStringLiteral("报表"), split("经营统计,采购报表汇总,销售报表汇总,其它入库汇总,其它出库汇总,客户退货汇总,"
                                       "商品销售汇总,销售订单汇总,业务员销售明细,毛利核算,促销查询,供商进货汇总,"
                                       "供商促销汇总")},
        {QStringLiteral("经理查询"), split("经理供应商查询,经理客户查询,经理经营统计,经理商品查询")},
        {QStringLiteral("系统"), split("增加操作员,查看系统日志,数据备份,数据恢复,系统初始化,导出数据到excel,"
                                       "连锁站点增设,查看所有站点数据,允许远程登陆,允许跨站点登陆")},
        {QStringLiteral("POS"), split("POS前台销售,会员资料管理,会员折扣设置")},
    };
    return groups;
}

// Tooltip text for a right; every right not named here gets an empty hint.
QString rightHint(const QString& right)
{
    if (right == QStringLiteral("采购报表汇总"))
        return QStringLiteral("采购订单/进货/退货权限");
    if (right == QStringLiteral("销售报表汇总"))
        return QStringLiteral("客户销售报表汇总权限");
    return {};
}

// The rows are read at construction, so the dialog has a list to show straight away.
UserAdministration::UserAdministration(Session& session) : m_s(session)
{
    reload();
}

const QStringList& UserAdministration::levels()
{
    static const QStringList list = split("系统管理员,销售员,采购员,仓库管理员,财务专员,经理,POS前台销售员,其它");
    return list;
}

// Rights that editedUser removes from a fresh placeholder user, so they start unticked unless the
// editor ticks them.
const QStringList& UserAdministration::rightsNewUsersLack()
{
    static const QStringList list = {QStringLiteral("POS前台销售"), QStringLiteral("可查看商品进价")};
    return list;
}

// Appends last to the queried names. On a database error the error is shown and the list is just
// [last], so callers always get at least that entry.
QStringList ListThen(Session& session, const QString& sql, const QString& last)
{
    QStringList names;
    try {
        names = session.db.column(sql);
    } catch (const DbError& e) {
        session.prompter.error(e.message());
    }
    names.append(last);
    return names;
}

QStringList UserAdministration::sites()
{
    return ListThen(m_s, QStringLiteral("select 站点名称 from 站点 order by 站点名称"), noSite());
}

bool UserAdministration::isProtected(const QString& jobNo) const
{
    // Job 888 and the logged-in operator's own number are protected; both sides are trimmed, so
    // "888 " counts as well.
    const QString job = jobNo.trimmed();
    return job == QStringLiteral("888") || job == m_s.login.JobNo.trimmed();
}

void UserAdministration::reload()
{
    // The earlier selection is looked up after the query by exact job number. If it is gone, the
    // first row is chosen; an empty or failed result gives -1.
    const std::optional<UserRecord> before = selectedUser();
    QString sql = QStringLiteral("select 工号,姓名,级别,登陆站点");
    for (const QString& right : allRightColumns())
        sql += QLatin1Char(',') + quoteIdentifier(right);
    // Trimmed, so that no stored spelling of "888" or of the user's own number slips through.
    sql += QStringLiteral(" from 权限密码 where trim(工号)<>? and trim(工号)<>?");
    QVariantList values{QStringLiteral("888"), m_s.login.JobNo.trimmed()};
    // While a new user is being added, only rows with the placeholder level are listed.
    if (m_placeholderList) {
        sql += QStringLiteral(" and 级别=?");
        values.append(placeholderLevel());
    }
    sql += QStringLiteral(" order by 工号");
    try {
        m_rows = m_s.db.query(sql, values);
    } catch (const DbError& e) {
        m_rows.clear();
        m_s.prompter.error(e.message());
    }
    m_selected = m_rows.isEmpty() ? -1 : 0;
    if (before) {
        for (int i = 0; i < m_rows.size(); ++i)
            if (m_rows.at(i).value(QStringLiteral("工号")).toString() == before->jobNo)
                m_selected = i;
    }
}

std::optional<UserRecord> UserAdministration::userAt(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    const Row& r = m_rows.at(row);
    UserRecord u;
    u.jobNo = r.value(QStringLiteral("工号")).toString();
    u.name = r.value(QStringLiteral("姓名")).toString();
    u.level = r.value(QStringLiteral("级别")).toString();
    u.site = r.value(QStringLiteral("登陆站点")).toString();
    // A right counts as held only when its column reads as the integer 1; NULL or any other value
    // means not held.
    for (const QString& right : allRightColumns())
        if (r.value(right).toInt() == 1)
            u.rights.insert(right);
    return u;
}

void UserAdministration::select(int row)
{
    // The chosen user stays while it is being edited.
    if (!isEditing() && row >= 0 && row < m_rows.size())
        m_selected = row;
}

void UserAdministration::log(const QString& content)
{
    // Every user change is logged as 重要 under the logged-in computer, operator and job number, on
    // the same m_s.db that the callers' transactions wrap.
    WriteOperationLog(m_s.db, m_s.login.ComputerName, m_s.login.OperatorName, m_s.login.JobNo,
                      QStringLiteral("重要"), content);
}

void UserAdministration::requireUserAdministrator()
{
    // Callers run this after their write and before tx.commit(), so a change that would leave
    // nobody able to add operators is thrown out before the commit.
    if (!m_s.db.exists(QStringLiteral("select 1 from 权限密码 where 增加操作员=1")))
        throw ActionRefusal(lastAdministratorText(), adminTitle);
}

void UserAdministration::endEditing()
{
    m_mode = Mode::Viewing;
    // Drops the placeholder filter too, so this reload shows every user again.
    m_placeholderList = false;
    reload();
}

bool UserAdministration::AddUser()
{
    if (isEditing())
        return false;
    // The placeholder row gets the placeholder job number and level, the name 操作员, an empty
    // password, no site, and 1 in each of rightColumns().
    QString columns = QStringLiteral("工号,姓名,密码,级别,登陆站点");
    QString marks = QStringLiteral("?,?,?,?,?");
    QVariantList values{placeholderJobNo(), QStringLiteral("操作员"), QStringLiteral(""), placeholderLevel(),
                        noSite()};
    for (const QString& right : rightColumns()) {
        columns += QLatin1Char(',') + quoteIdentifier(right);
        marks += QStringLiteral(",?");
        values.append(1);
    }
    try {
        TransactionGuard tx(m_s.db);
        m_s.db.exec(QStringLiteral("insert into 权限密码 (") + columns + QStringLiteral(") values (") + marks +
                        QLatin1Char(')'),
                    values);
        tx.commit();
    } catch (...) {
        ShowFailure(m_s.prompter);
        return false;
    }
    m_s.prompter.message(QStringLiteral("新的工号已经生成了,请及时更改密码和工号!"));
    // The list is narrowed and the selection cleared before reload, and editing starts only if
    // reload finds a row to select.
    m_placeholderList = true;
    m_selected = -1;
    reload();
    m_mode = m_selected >= 0 ? Mode::Editing : Mode::Viewing;
    return isEditing();
}

bool UserAdministration::EditUser()
{
    // Editing needs a selected user, and it does not restart while already editing.
    if (isEditing() || !selectedUser())
        return false;
    m_mode = Mode::Editing;
    return true;
}

std::optional<UserRecord> UserAdministration::editedUser() const
{
    std::optional<UserRecord> u = selectedUser();
    // A user counts as fresh only while it still carries both the placeholder job number and the
    // placeholder level.
    if (u && u->jobNo.trimmed() == placeholderJobNo() && u->level == placeholderLevel())
        for (const QString& right : rightsNewUsersLack())
            u->rights.remove(right);
    return u;
}

bool UserAdministration::SaveUser(const UserRecord& edited)
{
    if (!isEditing())
        return false;
    // The checks run in order, and each failure warns and returns false with editing kept:
    // placeholder job, placeholder level, empty job, no selection or empty name, a protected old
    // or new number, a job number already taken, and finally the user's confirmation.
    const std::optional<UserRecord> selected = selectedUser();
    const QString job = edited.jobNo.trimmed();
    const QString name = edited.name.trimmed();
    const QString level = edited.level.trimmed();
    if (job == placeholderJobNo()) {
        m_s.prompter.warn(QStringLiteral("如果是新增加的操作员请你先把工号修改后再保存!"), adminTitle);
        return false;
    }
    if (level == placeholderLevel()) {
        m_s.prompter.warn(QStringLiteral("请先修改级别后再保存!"), adminTitle);
        return false;
    }
    if (job.isEmpty()) {
        m_s.prompter.warn(emptyJobNoText(), adminTitle);
        return false;
    }
    if (!selected || name.isEmpty()) {
        m_s.prompter.message(QStringLiteral("请选择一个用户！"));
        return false;
    }
    if (isProtected(selected->jobNo) || isProtected(job)) {
        m_s.prompter.warn(protectedText(), adminTitle);
        return false;
    }
    try {
        // The duplicate test runs only when the number changes: renaming 1002 to 1003 while 1003
        // exists is refused, but saving 1002 unchanged is not.
        if (job != selected->jobNo.trimmed() &&
            m_s.db.exists(QStringLiteral("select 工号 from 权限密码 where 工号=?"), {job})) {
            m_s.prompter.warn(QStringLiteral("已经有相同的工号了，请你输入其它的工号!"), adminTitle);
            return false;
        }
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        return false;
    }
    if (!m_s.prompter.ask(QStringLiteral("确定修改资料吗？"), QStringLiteral("资料修改")))
        return false;

    QString sql = QStringLiteral("update 权限密码 set ");
    QVariantList values;
    // Every right column is written, 1 when it is in edited.rights and 0 otherwise, so rights left
    // unticked are revoked.
    for (const QString& right : allRightColumns()) {
        sql += quoteIdentifier(right) + QStringLiteral("=?,");
        values.append(edited.rights.contains(right) ? 1 : 0);
    }
    sql += QStringLiteral("姓名=?,工号=?,级别=?,登陆站点=? where 工号=?");
    // An empty site is stored as noSite(). The row is matched by the selected user's job number as
    // it was read, untrimmed.
    values << name << job << level << (edited.site.trimmed().isEmpty() ? noSite() : edited.site.trimmed())
           << selected->jobNo;
    try {
        TransactionGuard tx(m_s.db);
        log(QStringLiteral("成功增加/修改一条操作员记录,将工号：") + selected->jobNo.trimmed() +
            QStringLiteral(" 修改为：") + job);
        // Exactly one row must change; any other count is refused with goneText().
        if (m_s.db.exec(sql, values) != 1)
            throw ActionRefusal(goneText(), adminTitle);
        requireUserAdministrator();
        tx.commit();
    } catch (...) {
        ShowFailure(m_s.prompter);
        return false;
    }
    endEditing();
    // reload looked for the old job number, so the user is found again here under the new one.
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).value(QStringLiteral("工号")).toString() == job)
            m_selected = i;
    m_s.prompter.message(QStringLiteral("修改成功！"));
    return true;
}

bool UserAdministration::AbandonNewUser()
{
    // Deletes every row with the placeholder job number, whether or not the user being edited is
    // that row, then ends editing. When nothing is deleted, the administrator check and the log
    // are both skipped.
    if (!isEditing())
        return false;
    // Refused when the placeholder number is the logged-in operator's own.
    if (isProtected(placeholderJobNo())) {
        m_s.prompter.warn(protectedText(), adminTitle);
        return false;
    }
    try {
        TransactionGuard tx(m_s.db);
        if (m_s.db.exec(QStringLiteral("delete from 权限密码 where 工号=?"), {placeholderJobNo()}) > 0) {
            requireUserAdministrator();
            log(QStringLiteral("放弃新增的工号,放弃的工号为:") + placeholderJobNo());
        }
        tx.commit();
    } catch (...) {
        ShowFailure(m_s.prompter);
        return false;
    }
    endEditing();
    return true;
}

bool UserAdministration::DeleteUser()
{
    if (isEditing())
        return false;
    const std::optional<UserRecord> selected = selectedUser();
    if (!selected) {
        m_s.prompter.message(QStringLiteral("请选择一个用户！"));
        return false;
    }
    if (isProtected(selected->jobNo)) {
        m_s.prompter.warn(protectedText(), adminTitle);
        return false;
    }
    if (!m_s.prompter.ask(QStringLiteral("确定删除当前选择用户吗？"), QStringLiteral("用户删除")))
        return false;
    try {
        TransactionGuard tx(m_s.db);
        // The name must match too, with a stored NULL name compared as empty. If the name no
        // longer matches, nothing is deleted and the delete is refused with goneText().
        if (m_s.db.exec(QStringLiteral("delete from 权限密码 where 工号=? and coalesce(姓名,'')=?"),
                        {selected->jobNo, selected->name}) != 1)
            throw ActionRefusal(goneText(), adminTitle);
        requireUserAdministrator();
        log(QStringLiteral("成功删除操作员工号,删除的工号为:") + selected->jobNo.trimmed());
        tx.commit();
    } catch (...) {
        ShowFailure(m_s.prompter);
        return false;
    }
    m_s.prompter.message(QStringLiteral("删除成功！"));
    // The deleted user can no longer be found, so reload makes the first row current.
    reload();
    return true;
}

bool UserAdministration::MaySetAllRights()
{
    // Select-all and select-none are allowed only while editing.
    if (isEditing())
        return true;
    m_s.prompter.message(QStringLiteral("对不起，请你选按修改按钮!"));
    return false;
}

bool UserAdministration::MayClose()
{
    // Closing is allowed only while viewing.
    if (!isEditing())
        return true;
    m_s.prompter.warn(QStringLiteral("你还有操作没有完成，不能关闭窗口"), adminTitle);
    return false;
}

PasswordChange::Outcome PasswordChange::ChangePassword(const QString& oldPassword, const QString& newPassword,
                                                       const QString& confirm, bool emptyPassword)
{
    // The old password is checked against the logged-in job number first. Unless emptyPassword
    // asks for a blank password, the trimmed new password must then be non-empty and equal the
    // trimmed confirm: new "abc" with confirm "abd" gives Mismatch.
    const QString job = m_s.login.JobNo.trimmed();
    const QString typed = newPassword.trimmed();
    try {
        if (!Passwords::checkUser(m_s.db, job, oldPassword.trimmed())) {
            m_s.prompter.warn(QStringLiteral("旧密码错误!"), passwordTitle);
            return Outcome::WrongOldPassword;
        }
        if (!emptyPassword && (typed.isEmpty() || typed != confirm.trimmed())) {
            m_s.prompter.warn(QStringLiteral("输入有误！请重新输入密码"), passwordTitle);
            return Outcome::Mismatch;
        }
        TransactionGuard tx(m_s.db);
        Passwords::setPassword(m_s.db, job, emptyPassword ? QString() : typed);
        // Only a non-empty new password is logged; clearing the password writes no log line.
        if (!emptyPassword)
            WriteOperationLog(m_s.db, m_s.login.ComputerName, m_s.login.OperatorName, m_s.login.JobNo,
                              QStringLiteral("重要"), QStringLiteral("工号为：") + job + QStringLiteral(" 成功修改密码!"));
        tx.commit();
    } catch (...) {
        ShowFailure(m_s.prompter);
        return Outcome::Failed;
    }
    m_s.prompter.message(QStringLiteral("密码修改成功！"), passwordTitle);
    return Outcome::Changed;
}

void PasswordChange::Cancel()
{
    // Logs that the operator gave up changing the password; a database error is shown rather than
    // thrown.
    const QString job = m_s.login.JobNo.trimmed();
    try {
        WriteOperationLog(m_s.db, m_s.login.ComputerName, m_s.login.OperatorName, m_s.login.JobNo,
                          QStringLiteral("重要"), QStringLiteral("工号为：") + job + QStringLiteral(" 放弃修改密码!"));
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
}

} // namespace mzt
