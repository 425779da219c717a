/*
 * Builds and drives the users and rights dialog over a UserAdministration, which holds the list,
 * the selection and the viewing or editing mode. Each button and shortcut calls one logic method.
 * When that method reports success, the dialog re-reads the list through showList and resets which
 * widgets are enabled through applyMode, so the widgets never keep their own copy of the mode. The
 * fields and the per-right check boxes only display a UserRecord, and boxes() gathers them back
 * into one for saving. Group heading checks follow their rights through updateGroupCheck, which
 * each right box's toggled signal fires.
 */
#include "useradd_frm.h"

#include "datagrid.h"
#include "rights.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace mzt {

namespace {

// These captions are also the keys of m_buttons, so button() and applyMode find buttons by these
// exact strings; changing a caption changes its key as well.
const QString addCaption = QStringLiteral("新增单据");
const QString editCaption = QStringLiteral("修改单据");
const QString saveCaption = QStringLiteral("保存单据");
const QString abandonCaption = QStringLiteral("放弃此单据");
const QString deleteCaption = QStringLiteral("删除当前单据");
const QString allCaption = QStringLiteral("全选");
const QString noneCaption = QStringLiteral("全不选");
const QString exitCaption = QStringLiteral("退出管理");

// A heading's check ticks or clears the whole group; it shows partly ticked for a mixed group.
const QString groupCheckCaption = QStringLiteral("本组全选");

} // namespace

TFrm_UserAdd::TFrm_UserAdd(Session& session, QWidget* parent)
    : QDialog(parent), m_logic(session)
{
    setObjectName(QStringLiteral("TFrm_UserAdd"));
    setWindowTitle(QStringLiteral("用户/授权设置"));
    // Order matters: the widgets must exist before showList fills them, and applyMode then enables
    // them to match the logic's mode.
    buildUi();
    showList();
    applyMode();
    m_grid->view()->setFocus();
}

void TFrm_UserAdd::buildUi()
{
    auto* buttons = new QHBoxLayout;
    // Adds one button and keys it by its caption. A click calls the given member of this dialog,
    // and a non-empty key adds a window-wide shortcut for the same button.
    const auto addButton = [this, buttons](const QString& caption, const QKeySequence& key,
                                           void (TFrm_UserAdd::*action)()) {
        auto* b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        b->setMinimumWidth(84);
        if (!key.isEmpty()) {
            // A window action rather than the button's own shortcut, which clicks only later.
            auto* shortcut = new QAction(this);
            shortcut->setShortcut(key);
            shortcut->setShortcutContext(Qt::WindowShortcut);
            // The shortcut stays live while its button is disabled, so this check is what stops F2
            // or Ctrl+S from acting in the wrong mode.
            connect(shortcut, &QAction::triggered, b, [b] {
                if (b->isEnabled())
                    b->click();
            });
            addAction(shortcut);
            b->setToolTip(caption + QStringLiteral("  (") + key.toString(QKeySequence::NativeText) +
                          QLatin1Char(')'));
        }
        connect(b, &QPushButton::clicked, this, [this, action] { (this->*action)(); });
        buttons->addWidget(b);
        m_buttons.insert(caption, b);
    };
    addButton(addCaption, QKeySequence(Qt::Key_F2), &TFrm_UserAdd::addUser);
    addButton(editCaption, QKeySequence(Qt::Key_F3), &TFrm_UserAdd::editUser);
    addButton(saveCaption, QKeySequence(Qt::CTRL | Qt::Key_S), &TFrm_UserAdd::saveUser);
    addButton(abandonCaption, QKeySequence(), &TFrm_UserAdd::abandonNewUser);
    addButton(deleteCaption, QKeySequence(Qt::CTRL | Qt::Key_Delete), &TFrm_UserAdd::deleteUser);
    buttons->addSpacing(16);
    // true makes 全选 and false makes 全不选; both go through setAllRights, which refuses to act
    // outside editing.
    for (const bool granted : {true, false}) {
        auto* b = new QPushButton(granted ? allCaption : noneCaption, this);
        b->setAutoDefault(false);
        b->setToolTip(granted ? QStringLiteral("勾选全部权限") : QStringLiteral("清除全部权限"));
        connect(b, &QPushButton::clicked, this, [this, granted] { setAllRights(granted); });
        buttons->addWidget(b);
        m_buttons.insert(b->text(), b);
    }
    buttons->addStretch();
    auto* quit = new QPushButton(exitCaption, this);
    quit->setAutoDefault(false);
    // Esc has no action of its own: QDialog's Esc handling calls reject(), which this class
    // overrides, so Esc meets the same MayClose check as this button.
    quit->setToolTip(exitCaption + QStringLiteral("  (Esc)"));
    connect(quit, &QPushButton::clicked, this, [this] { reject(); });
    buttons->addWidget(quit);
    m_buttons.insert(exitCaption, quit);

    auto* fields = new QGroupBox(QStringLiteral("操作员资料"), this);
    m_name = new QLineEdit(fields);
    m_job = new QLineEdit(fields);
    // Only digits and dots are accepted. An empty box still passes the validator, and SaveUser
    // rejects that case with its own warning.
    m_job->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), m_job));
    m_job->setToolTip(QStringLiteral("工号只能输入数字"));
    m_level = new QComboBox(fields);
    m_level->addItems(UserAdministration::levels());
    m_site = new QComboBox(fields);
    m_site->addItems(m_logic.sites());
    // With index -1, neither combo shows a value until showUser picks one.
    m_level->setCurrentIndex(-1);
    m_site->setCurrentIndex(-1);
    m_site->setToolTip(QStringLiteral("操作员登录的销售站点"));
    auto* form = new QFormLayout(fields);
    form->setLabelAlignment(Qt::AlignRight);
    form->addRow(QStringLiteral("姓名："), m_name);
    form->addRow(QStringLiteral("工号："), m_job);
    form->addRow(QStringLiteral("级别："), m_level);
    form->addRow(QStringLiteral("登陆站点："), m_site);
    // The filter lets Enter step from field to field; see eventFilter.
    for (QWidget* w : std::initializer_list<QWidget*>{m_name, m_job, m_level, m_site})
        w->installEventFilter(this);

    m_grid = new DataGrid(this);
    m_grid->setColumns({{.field = QStringLiteral("工号"), .width = 52, .kind = ColumnKind::Text},
                        {.field = QStringLiteral("姓名"), .width = 70, .kind = ColumnKind::Text},
                        {.field = QStringLiteral("级别"), .width = 104, .kind = ColumnKind::Text}});
    // While editing, any row change the grid still reports is ignored, so the user being edited is
    // never swapped for another.
    connect(m_grid, &DataGrid::currentRowChanged, this, [this](int row) {
        if (m_logic.isEditing())
            return;
        m_logic.select(row);
        showUser(m_logic.selectedUser());
    });
    // Activating a row starts editing; EditUser refuses if a user is already being edited or none
    // is selected.
    connect(m_grid, &DataGrid::rowActivated, this, [this] { editUser(); });

    auto* left = new QVBoxLayout;
    left->addWidget(fields);
    auto* listLabel = new QLabel(QStringLiteral("操作员列表(双击修改)"), this);
    listLabel->setStyleSheet(QStringLiteral("color:#1f5fa8;"));
    left->addWidget(listLabel);
    left->addWidget(m_grid, 1);
    auto* leftPane = new QWidget(this);
    leftPane->setLayout(left);
    left->setContentsMargins(0, 0, 0, 0);
    leftPane->setFixedWidth(250);

    auto* body = new QHBoxLayout;
    body->addWidget(leftPane);
    body->addWidget(buildRights(), 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(body, 1);

    // Tab runs from the list into the four fields in form order.
    setTabOrder(m_grid->view(), m_name);
    setTabOrder(m_name, m_job);
    setTabOrder(m_job, m_level);
    setTabOrder(m_level, m_site);
}

// Builds one group box per RightGroup, each led by a tristate heading check and holding one check
// box per right. It fills m_rightBoxes and m_groupChecks, which showUser, boxes and applyMode all
// depend on.
QWidget* TFrm_UserAdd::buildRights()
{
    auto* pane = new QGroupBox(QStringLiteral("操作权限"), this);
    auto* columns = new QHBoxLayout(pane);
    columns->setSpacing(6);
    QVBoxLayout* column = nullptr;
    const QList<RightGroup>& groups = rightGroups();
    // Two headings a column, each column as tall as its groups.
    for (int g = 0; g < groups.size(); ++g) {
        const RightGroup& group = groups.at(g);
        auto* box = new QGroupBox(group.title, pane);
        auto* list = new QVBoxLayout(box);
        list->setSpacing(1);
        list->setContentsMargins(6, 4, 4, 4);
        auto* all = new QCheckBox(groupCheckCaption, box);
        all->setTristate(true);
        all->setStyleSheet(QStringLiteral("QCheckBox{color:#1f5fa8;}"));
        all->setToolTip(QStringLiteral("勾选或清除[") + group.title + QStringLiteral("]的全部权限"));
        list->addWidget(all);
        m_groupChecks.insert(group.title, all);
        for (const QString& right : group.rights) {
            auto* check = new QCheckBox(right, box);
            check->setObjectName(right);
            check->setToolTip(rightHint(right));
            // Any tick change, whether by hand, by showUser or by setAllRights, refreshes this
            // group's heading check.
            connect(check, &QCheckBox::toggled, this, [this, title = group.title] { updateGroupCheck(title); });
            list->addWidget(check);
            m_rightBoxes.insert(right, check);
        }
        // Ticks every right in the group unless all are already ticked, in which case it clears
        // them: 2 of 4 ticked becomes 4, and 4 of 4 becomes 0. The tristate step the click made on
        // its own is then overwritten by updateGroupCheck.
        connect(all, &QCheckBox::clicked, this, [this, group] {
            bool everyOne = true;
            for (const QString& right : group.rights)
                everyOne = everyOne && m_rightBoxes.value(right)->isChecked();
            for (const QString& right : group.rights)
                m_rightBoxes.value(right)->setChecked(!everyOne);
            updateGroupCheck(group.title);
        });
        // A new column starts at each even group index, so groups 0 and 1 share the first column,
        // and the ten groups fill five columns. The stretch pushes each finished column's boxes to
        // the top.
        if (g % 2 == 0) {
            if (column)
                column->addStretch();
            column = new QVBoxLayout;
            column->setSpacing(4);
            columns->addLayout(column);
        }
        column->addWidget(box);
    }
    if (column)
        column->addStretch();
    return pane;
}

// Derives the heading state from the group's rights: none ticked gives Unchecked, all ticked gives
// Checked, and anything else gives partial, e.g. 3 of 8 in 销售. A heading with no check returns
// early.
void TFrm_UserAdd::updateGroupCheck(const QString& heading)
{
    QCheckBox* all = m_groupChecks.value(heading);
    if (!all)
        return;
    int ticked = 0;
    int count = 0;
    for (const RightGroup& group : rightGroups()) {
        if (group.title != heading)
            continue;
        count = int(group.rights.size());
        for (const QString& right : group.rights)
            ticked += m_rightBoxes.value(right)->isChecked() ? 1 : 0;
    }
    all->setCheckState(ticked == 0 ? Qt::Unchecked : ticked == count ? Qt::Checked : Qt::PartiallyChecked);
}

void TFrm_UserAdd::showList()
{
    // Moving the grid cursor may report a row change; outside editing, that only selects the same
    // row again.
    m_grid->setRows(m_logic.list());
    if (m_logic.selectedRow() >= 0)
        m_grid->setCurrentRow(m_logic.selectedRow());
    // While editing, the user shown is editedUser, which leaves some rights unticked for a fresh
    // placeholder.
    showUser(m_logic.isEditing() ? m_logic.editedUser() : m_logic.selectedUser());
}

void TFrm_UserAdd::showUser(const std::optional<UserRecord>& user)
{
    // A failed load (nothing listed) leaves the boxes as they are.
    if (!user)
        return;
    // Kept so that boxes() can return the loaded level or site when the combo shows none.
    m_shown = user;
    m_name->setText(user->name);
    m_job->setText(user->jobNo);
    // findText gives -1 for a stored value the list lacks, which leaves the combo blank instead of
    // picking a wrong entry.
    m_level->setCurrentIndex(m_level->findText(user->level.trimmed()));
    m_site->setCurrentIndex(m_site->findText(user->site.trimmed()));
    // Every box is set, so rights this user lacks do not stay ticked from the previous user.
    for (auto it = m_rightBoxes.cbegin(); it != m_rightBoxes.cend(); ++it)
        it.value()->setChecked(user->rights.contains(it.key()));
}

// Enables one of two sets. While viewing: add, edit (only when the list is non-empty), delete and
// the grid. While editing: save, give-up, select-all and select-none, the fields, and every check
// box.
void TFrm_UserAdd::applyMode()
{
    const bool editing = m_logic.isEditing();
    m_buttons.value(addCaption)->setEnabled(!editing);
    m_buttons.value(editCaption)->setEnabled(!editing && !m_logic.list().isEmpty());
    m_buttons.value(deleteCaption)->setEnabled(!editing);
    for (const QString& caption : {saveCaption, abandonCaption, allCaption, noneCaption})
        m_buttons.value(caption)->setEnabled(editing);
    for (QWidget* w : std::initializer_list<QWidget*>{m_name, m_job, m_level, m_site})
        w->setEnabled(editing);
    for (QCheckBox* check : std::as_const(m_rightBoxes))
        check->setEnabled(editing);
    for (QCheckBox* check : std::as_const(m_groupChecks))
        check->setEnabled(editing);
    m_grid->setEnabled(!editing);
}

UserRecord TFrm_UserAdd::boxes() const
{
    UserRecord u;
    u.name = m_name->text();
    u.jobNo = m_job->text();
    // A level or site the lists do not offer stays as it was loaded.
    u.level = m_level->currentIndex() >= 0 ? m_level->currentText() : (m_shown ? m_shown->level : QString());
    u.site = m_site->currentIndex() >= 0 ? m_site->currentText() : (m_shown ? m_shown->site : QString());
    // Only ticked rights are collected; SaveUser writes 0 for every right column missing from the
    // set.
    for (auto it = m_rightBoxes.cbegin(); it != m_rightBoxes.cend(); ++it)
        if (it.value()->isChecked())
            u.rights.insert(it.key());
    return u;
}

void TFrm_UserAdd::addUser()
{
    // On success, the list has been narrowed to the new placeholder and editing has begun, so
    // showList displays it; the name text is then selected so it can be typed over.
    if (!m_logic.AddUser())
        return;
    showList();
    applyMode();
    m_name->setFocus();
    m_name->selectAll();
}

void TFrm_UserAdd::editUser()
{
    if (!m_logic.EditUser())
        return;
    // The user is shown again so that a fresh placeholder drops the rights new users lack before
    // the boxes are enabled.
    showUser(m_logic.editedUser());
    applyMode();
    m_name->setFocus();
}

void TFrm_UserAdd::saveUser()
{
    // A refused or failed save keeps editing and leaves the boxes as typed.
    if (m_logic.SaveUser(boxes()))
        showChanged();
}

void TFrm_UserAdd::abandonNewUser()
{
    if (m_logic.AbandonNewUser())
        showChanged();
}

void TFrm_UserAdd::deleteUser()
{
    if (m_logic.DeleteUser())
        showChanged();
}

void TFrm_UserAdd::showChanged()
{
    showList();
    applyMode();
    m_grid->view()->setFocus();
}

void TFrm_UserAdd::setAllRights(bool granted)
{
    if (!m_logic.MaySetAllRights())
        return;
    // Each change fires toggled, so the heading checks follow without a separate refresh.
    for (QCheckBox* check : std::as_const(m_rightBoxes))
        check->setChecked(granted);
}

void TFrm_UserAdd::reject()
{
    // The logic shows the warning when closing is refused during editing.
    if (m_logic.MayClose())
        QDialog::reject();
}

// Enter in one of the four fields moves focus onward and is consumed; from the site field it goes
// to the first group's heading check. Every other key and object takes the default path.
bool TFrm_UserAdd::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_name)
                m_job->setFocus();
            else if (watched == m_job)
                m_level->setFocus();
            else if (watched == m_level)
                m_site->setFocus();
            else if (watched == m_site)
                m_groupChecks.value(rightGroups().first().title)->setFocus();
            else
                return QDialog::eventFilter(watched, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace mzt
