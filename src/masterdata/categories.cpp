/*
 * Reads the goods category tree from table 类别 for the tree views, the lists and the category
 * picker, and adds, renames and deletes categories for the editor. Every node that is read goes
 * through nodeSelect and nodeFrom, which count its sub-categories in the same statement. The root
 * "0" is not read from the table: find and rootNode build it. Each change first checks the right
 * through mayChange, then checks its inputs in a fixed order and shows the first refusal through
 * the prompter; a database error becomes an error message and a false result. Adding and deleting
 * also keep the parent's 未级标志 in step, inside one transaction.
 */
#include "categories.h"

#include "masterlist.h"
#include "prompter.h"
#include "rights.h"

namespace mzt {

namespace {

const QString manageRight = QStringLiteral("增加管理商品");

// The columns of a node and whether it has a sub-category, in one statement.
const QString nodeSelect =
    QStringLiteral("select 编码,类名,父项编码,未级标志,"
                   "(select count(*) from 类别 c where c.父项编码=类别.编码) as 子类数 from 类别 ");

} // namespace

bool CategoryNode::isRoot() const
{
    return code == Categories::rootCode();
}

QString CategoryNode::caption() const
{
    if (isRoot())
        return name;
    // Other nodes show as "名称(编码)", e.g. "饮料(01)"; the root shows its name alone.
    return name + QLatin1Char('(') + code + QLatin1Char(')');
}

Categories::Categories(Session& session) : m_s(session) {}

CategoryNode Categories::rootNode()
{
    CategoryNode n;
    n.code = rootCode();
    n.name = rootName();
    // The root is built here as a non-leaf with children, so a tree always offers to expand it,
    // whether or not top-level categories exist.
    n.leafFlag = QStringLiteral("否");
    n.hasChildren = true;
    return n;
}

CategoryNode Categories::nodeFrom(const Row& r) const
{
    CategoryNode n;
    n.code = r.value(0).toString();
    n.name = r.value(1).toString();
    n.parentCode = r.value(2).toString();
    n.leafFlag = r.value(3).toString();
    // The child count is column 4 of nodeSelect. A node flagged "否" with no sub-category left, or
    // one flagged "是", has nothing to expand.
    n.hasChildren = n.leafFlag == QStringLiteral("否") && r.value(4).toLongLong() > 0;
    return n;
}

QList<CategoryNode> Categories::children(const QString& parentCode)
{
    QList<CategoryNode> out;
    const Rows rows =
        m_s.db.query(nodeSelect + QStringLiteral("where 父项编码=? order by 编码"), {parentCode});
    for (const Row& r : rows)
        out.append(nodeFrom(r));
    return out;
}

std::optional<CategoryNode> Categories::find(const QString& code)
{
    // The root is answered without a query.
    if (code == rootCode())
        return rootNode();
    const Rows rows = m_s.db.query(nodeSelect + QStringLiteral("where 编码=?"), {code});
    if (rows.isEmpty())
        return std::nullopt;
    return nodeFrom(rows.first());
}

QStringList Categories::pathTo(const QString& code)
{
    QStringList path;
    QString c = code;
    // A damaged tree may hold a loop; a category is never deeper than the number of categories.
    for (int guard = 0; guard < 10000 && !c.isEmpty() && c != rootCode(); ++guard) {
        // Each step reads the parent of the current code, and an unknown code at any step yields
        // an empty path. For "0101" under "01" under the root, the walk prepends "0101", then
        // "01", and stops at "0", giving ["01","0101"].
        const std::optional<QVariant> parent =
            m_s.db.scalar(QStringLiteral("select 父项编码 from 类别 where 编码=?"), {c});
        if (!parent)
            return {};
        // A code seen twice means a loop; the path gathered up to that point is returned.
        if (path.contains(c))
            break;
        path.prepend(c);
        c = parent->toString();
    }
    return path;
}

QStringList Categories::choiceTexts()
{
    QStringList out;
    const Rows rows = m_s.db.query(QStringLiteral("select 类名,编码 from 类别 order by 类名"));
    for (const Row& r : rows)
        out.append(r.value(0).toString() + QLatin1Char('(') + r.value(1).toString() + QLatin1Char(')'));
    return out;
}

QString Categories::codeFromChoice(const QString& choice)
{
    // The last "(" is used, so a name that holds brackets still yields the code: "果汁(鲜)(0102)"
    // gives "0102". No "(" at all, or no ")" after it, gives empty.
    const qsizetype open = choice.lastIndexOf(QLatin1Char('('));
    if (open < 0)
        return {};
    const qsizetype close = choice.indexOf(QLatin1Char(')'), open + 1);
    if (close < 0)
        return {};
    return choice.mid(open + 1, close - open - 1);
}

QString Categories::goodsCodePart(const QString& categoryCode)
{
    // E.g. "01" becomes "0100", while "0101" and "1" stay as they are.
    return categoryCode.size() == 2 ? categoryCode + QStringLiteral("00") : categoryCode;
}

bool Categories::mayChange()
{
    return CheckRight(m_s, manageRight);
}

bool Categories::AddCategory(const QString& codeText, const QString& nameText, const QString& parentCode)
{
    const QString code = codeText.trimmed();
    const QString name = nameText.trimmed();
    try {
        // The right is checked before any input, so a user without it sees only that refusal.
        if (!mayChange())
            return false;
        if (name == rootName()) {
            m_s.prompter.warn(QStringLiteral("类别名称不能为[商品类别]!"));
            return false;
        }
        if (code.isEmpty()) {
            m_s.prompter.warn(QStringLiteral("请输入类别编码!"));
            return false;
        }
        if (name.isEmpty()) {
            m_s.prompter.warn(QStringLiteral("请输入类别名称!"));
            return false;
        }
        if (code == rootCode()) {
            m_s.prompter.warn(QStringLiteral("类别编码不能为0(零)!"));
            return false;
        }
        const std::optional<QVariant> n =
            m_s.db.scalar(QStringLiteral("select count(*) as 记录数 from 类别 where 编码=?"), {code});
        // Codes must be unique; an existing one is refused before anything is written.
        if (n && n->toLongLong() > 0) {
            m_s.prompter.warn(QStringLiteral("已经有此[类别编码],请用其它的编码!"));
            return false;
        }

        // An empty parent counts as the root: the new category is stored under "0" with 层次码 0.
        const bool atRoot = parentCode.isEmpty() || parentCode == rootCode();
        int level = 0;
        if (!atRoot) {
            const std::optional<QVariant> parentLevel =
                m_s.db.scalar(QStringLiteral("select 层次码 from 类别 where 编码=?"), {parentCode});
            if (!parentLevel) {
                // The parent went away since the tree was read.
                m_s.prompter.warn(QStringLiteral("上级类别已不存在,请刷新后重新选择!"));
                return false;
            }
            // A sub-category sits one level below its parent: under a parent at level 1 it gets 2.
            level = parentLevel->toInt() + 1;
        }

        TransactionGuard tx(m_s.db);
        // A new category is always a leaf ("是"). A parent other than the root becomes "否" in the
        // same transaction, so the tree shows it as expandable.
        m_s.db.exec(QStringLiteral("insert into 类别(编码,类名,未级标志,父项编码,层次码)values(?,?,?,?,?)"),
                    {code, name, QStringLiteral("是"), atRoot ? rootCode() : parentCode, level});
        if (!atRoot)
            m_s.db.exec(QStringLiteral("update 类别 set 未级标志='否' where 编码=?"), {parentCode});
        tx.commit();
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        return false;
    }
    m_s.prompter.message(QStringLiteral("增加成功!"));
    return true;
}

bool Categories::RenameCategory(const QString& codeText, const QString& nameText)
{
    const QString code = codeText.trimmed();
    const QString name = nameText.trimmed();
    try {
        if (!mayChange())
            return false;
        if (code.isEmpty() || code == rootCode()) {
            m_s.prompter.warn(QStringLiteral("父结点为[商品类别]不能修改"));
            return false;
        }
        if (name == rootName()) {
            m_s.prompter.warn(QStringLiteral("类别名称不能为[商品类别]!"));
            return false;
        }
        if (name.isEmpty()) {
            m_s.prompter.warn(QStringLiteral("请输入类别名称!"));
            return false;
        }
        // Only the name changes; the code and the category's place in the tree stay.
        m_s.db.exec(QStringLiteral("update 类别 set 类名=? where 编码=?"), {name, code});
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        return false;
    }
    m_s.prompter.message(QStringLiteral("修改成功！"));
    return true;
}

bool Categories::DeleteCategory(const QString& codeText)
{
    const QString code = codeText.trimmed();
    try {
        if (!mayChange())
            return false;
        if (code.isEmpty() || code == rootCode()) {
            m_s.prompter.warn(QStringLiteral("父结点为[商品类别]不能删除"));
            return false;
        }
        const Rows rows =
            m_s.db.query(QStringLiteral("select 未级标志,父项编码 from 类别 where 编码=?"), {code});
        // An unknown code is refused without a message.
        if (rows.isEmpty())
            return false;
        const QString flag = rows.first().value(0).toString();
        const QString parent = rows.first().value(1).toString();
        // The flag can be stale after an import or an older program; a sub-category refuses too.
        if (flag == QStringLiteral("否") ||
            m_s.db.exists(QStringLiteral("select 编码 from 类别 where 父项编码=?"), {code})) {
            m_s.prompter.warn(QStringLiteral("此大类下面还有子类,您必须先将子类删除!"));
            return false;
        }
        // Its goods would be left under no category: they go first. They are the goods the
        // list shows under it: "B" + the code as prefix, with or without the "B" stored.
        QString prefix = MasterListLogic::containsPattern(code);
        // The first character of the pattern is replaced with "B". The count then matches the
        // pattern both against each goods code with "B" put in front and against the code as
        // stored, so goods count whichever way their code is stored.
        prefix.replace(0, 1, QStringLiteral("B"));
        const qlonglong goods =
            m_s.db
                .scalar(QStringLiteral("select count(*) from 商品 where ") +
                            m_s.db.dialect().concat({QStringLiteral("'B'"), QStringLiteral("编码")}) +
                            QStringLiteral(" like ? escape '!' or 编码 like ? escape '!'"),
                        {prefix, prefix})
                .value_or(QVariant(0))
                .toLongLong();
        if (goods > 0) {
            m_s.prompter.warn(QStringLiteral("此类别下面还有") + QString::number(goods) +
                              QStringLiteral("种商品,您必须先将这些商品删除!"));
            return false;
        }

        TransactionGuard tx(m_s.db);
        // When the deleted category is its parent's only child, the parent becomes a leaf again.
        // The count still includes the row deleted below, so 1, not 0, marks the last child. A
        // top-level category leaves the root untouched.
        if (!parent.isEmpty() && parent != rootCode()) {
            const std::optional<QVariant> siblings =
                m_s.db.scalar(QStringLiteral("select count(*) from 类别 where 父项编码=?"), {parent});
            if (siblings && siblings->toLongLong() == 1)
                m_s.db.exec(QStringLiteral("update 类别 set 未级标志=? where 编码=?"),
                            {QStringLiteral("是"), parent});
        }
        m_s.db.exec(QStringLiteral("delete from 类别 where 编码=?"), {code});
        tx.commit();
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        return false;
    }
    m_s.prompter.message(QStringLiteral("删除成功!"));
    return true;
}

bool Categories::checkPick(const std::optional<CategoryNode>& node)
{
    // Nothing chosen, a node with an empty code and the root all get the same warning.
    if (!node || node->code.isEmpty() || node->isRoot()) {
        m_s.prompter.warn(QStringLiteral("选中的项目-不能为[根目录]或不能为\"空\",请重新选择!"));
        return false;
    }
    return true;
}

} // namespace mzt
