/*
 * A dialog that keeps the borrower list: a grid filled from Borrowers::List, four line edits for
 * code, name, phone and address, and a row of buttons. The fields start closed; start clears and
 * opens them, save hands them to Borrowers::Save and, after an insert or an update, reloads the
 * grid and opens a fresh entry, and finish closes them again. Selecting or clicking a grid row
 * copies it into the fields. Buttons are found again by their caption text, so each caption works
 * as a key. Database errors are caught here and shown as a message.
 */
#include "jhrzlgl_frm.h"

#include "borrowers.h"
#include "datagrid.h"
#include "prompter.h"
#include "session.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace mzt {

namespace {

// Shown when remove fails, whether Remove returned false or threw.
const QString failedText = QStringLiteral("操作失败!");

} // namespace

Tfrm_jhrzlgl::Tfrm_jhrzlgl(Session& session, QWidget* parent) : QDialog(parent), m_s(session)
{
    setObjectName(QStringLiteral("Tfrm_jhrzlgl"));
    setWindowTitle(QStringLiteral("借货人资料管理"));
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(10, 10, 10, 10);
    top->setSpacing(8);

    m_grid = new DataGrid(this);
    m_grid->setObjectName(QStringLiteral("借货人"));
    // The grid reads rows by field name: the 联系人 field is titled 借货人, and showRow and remove ask
    // for 联系人, not for the title.
    m_grid->setColumns({{.field = QStringLiteral("编码"), .title = QStringLiteral("编码"), .width = 100,
                         .kind = ColumnKind::Text},
                        {.field = QStringLiteral("联系人"), .title = QStringLiteral("借货人"), .width = 150,
                         .kind = ColumnKind::Text},
                        {.field = QStringLiteral("电话"), .title = QStringLiteral("电话"), .width = 130,
                         .kind = ColumnKind::Text},
                        {.field = QStringLiteral("住址"), .title = QStringLiteral("住址"), .width = 260,
                         .kind = ColumnKind::Text}});
    top->addWidget(m_grid, 1);

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    // Puts the label at the given column and the edit one column to its right, so the two calls
    // for each row fill columns 0 to 3; the buddy lets the label's mnemonic focus the edit.
    const auto addField = [this, fields](const QString& caption, const QString& name, int row, int column) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        auto* label = new QLabel(caption, this);
        label->setBuddy(edit);
        fields->addWidget(label, row, column, Qt::AlignRight);
        fields->addWidget(edit, row, column + 1);
        return edit;
    };
    m_code = addField(QStringLiteral("编  码:"), QStringLiteral("编码"), 0, 0);
    m_name = addField(QStringLiteral("借货人:"), QStringLiteral("借货人"), 0, 2);
    m_phone = addField(QStringLiteral("电  话:"), QStringLiteral("电话"), 1, 0);
    m_address = addField(QStringLiteral("住  址:"), QStringLiteral("住址"), 1, 2);
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 2);
    top->addLayout(fields);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // The buttons are added to m_buttons in creation order; button() looks them up by exact
    // caption, double space included.
    const auto addButton = [this, buttons](const QString& caption, void (Tfrm_jhrzlgl::*action)()) {
        auto* b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        b->setMinimumWidth(80);
        connect(b, &QPushButton::clicked, this, action);
        buttons->addWidget(b);
        m_buttons << b;
    };
    addButton(QStringLiteral("开  始"), &Tfrm_jhrzlgl::start);
    addButton(QStringLiteral("完  成"), &Tfrm_jhrzlgl::finish);
    addButton(QStringLiteral("删  除"), &Tfrm_jhrzlgl::remove);
    addButton(QStringLiteral("保  存"), &Tfrm_jhrzlgl::save);
    // 关  闭 calls QDialog::reject, so the dialog closes with nothing saved.
    addButton(QStringLiteral("关  闭"), &QDialog::reject);
    top->addLayout(buttons);

    // Enter walks the fields; on the last one it saves.
    connect(m_code, &QLineEdit::returnPressed, m_name, [this] { m_name->setFocus(); });
    connect(m_name, &QLineEdit::returnPressed, m_phone, [this] { m_phone->setFocus(); });
    connect(m_phone, &QLineEdit::returnPressed, m_address, [this] { m_address->setFocus(); });
    // Saves only while 保  存 is enabled, which setFieldsOpen ties to the fields being open.
    connect(m_address, &QLineEdit::returnPressed, this, [this] {
        if (button(QStringLiteral("保  存"))->isEnabled())
            save();
    });
    // Both a change of current row and an activation copy the row into the fields.
    connect(m_grid, &DataGrid::currentRowChanged, this, [this](int row) { showRow(row); });
    connect(m_grid, &DataGrid::rowActivated, this, [this](int row) { showRow(row); });
    // A click on the row already current copies it again (over what was typed since).
    connect(m_grid->view(), &QAbstractItemView::clicked, this, [this] { showRow(m_grid->currentRow()); });

    resize(700, 480);
    // Must follow the button set-up, because setFieldsOpen finds 保  存 through button().
    setFieldsOpen(false);
    reload();
}

// Linear search that returns nullptr for an unknown caption; the callers here use the result
// without a null check, so they must pass a caption given to addButton.
QPushButton* Tfrm_jhrzlgl::button(const QString& caption) const
{
    for (QPushButton* b : m_buttons) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

// Only 保  存 follows the fields; the other buttons stay enabled at all times.
void Tfrm_jhrzlgl::setFieldsOpen(bool open)
{
    for (QLineEdit* e : {m_code, m_name, m_phone, m_address})
        e->setEnabled(open);
    button(QStringLiteral("保  存"))->setEnabled(open);
}

void Tfrm_jhrzlgl::showRow(int row)
{
    // Guards against -1 and stale row numbers, such as those seen while the grid is empty or being
    // refilled; the fields then keep their text.
    if (row < 0 || row >= m_grid->rowCount())
        return;
    m_code->setText(m_grid->rowValue(row, QStringLiteral("编码")).toString());
    m_name->setText(m_grid->rowValue(row, QStringLiteral("联系人")).toString());
    m_phone->setText(m_grid->rowValue(row, QStringLiteral("电话")).toString());
    m_address->setText(m_grid->rowValue(row, QStringLiteral("住址")).toString());
}

void Tfrm_jhrzlgl::reload()
{
    // If the list cannot be read, the grid keeps its previous rows and the error message is shown.
    try {
        m_grid->setRows(Borrowers(m_s).List());
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
}

void Tfrm_jhrzlgl::start()
{
    for (QLineEdit* e : {m_code, m_name, m_phone, m_address})
        e->clear();
    setFieldsOpen(true);
    m_code->setFocus();
}

void Tfrm_jhrzlgl::finish()
{
    setFieldsOpen(false);
    m_grid->view()->setFocus();
}

void Tfrm_jhrzlgl::save()
{
    // A throw returns before the switch, so only a value actually returned by Save reaches it.
    BorrowerSave result = BorrowerSave::Refused;
    try {
        result = Borrowers(m_s).Save({m_code->text(), m_name->text(), m_phone->text(), m_address->text()});
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        return;
    }
    switch (result) {
    case BorrowerSave::Refused:
        m_s.prompter.warn(QStringLiteral("对不起,请您先正确输入<编码>和<借货人>资料才能保存!"));
        (m_code->text().trimmed().isEmpty() ? m_code : m_name)->setFocus();
        return;
    case BorrowerSave::Updated:
        m_s.prompter.message(QStringLiteral("修改成功！"));
        break;
    case BorrowerSave::Inserted:
        m_s.prompter.message(QStringLiteral("保存成功！"));
        break;
    }
    // After a successful save the grid is refilled and start clears and reopens the fields for the
    // next borrower.
    reload();
    start();
}

void Tfrm_jhrzlgl::remove()
{
    const int row = m_grid->currentRow();
    // Both an empty grid and no current row count as nothing to delete.
    if (m_grid->rowCount() == 0 || row < 0) {
        m_s.prompter.message(QStringLiteral("对不起当前无记录可删除!"));
        return;
    }
    const QString code = m_grid->rowValue(row, QStringLiteral("编码")).toString();
    const QString name = m_grid->rowValue(row, QStringLiteral("联系人")).toString();
    if (!m_s.prompter.ask(QStringLiteral("是否删除当前借货人？"), QStringLiteral("删除提示")))
        return;
    bool removed = false;
    try {
        // The borrower is passed to Remove by both its code and its name; a DbError is reported as
        // the plain failure text without its message.
        removed = Borrowers(m_s).Remove(code, name);
    } catch (const DbError&) {
        removed = false;
    }
    if (removed)
        m_s.prompter.message(QStringLiteral("删除成功!"));
    else
        m_s.prompter.warn(failedText);
    // The grid is refilled whether the delete succeeded or not.
    reload();
}

void Tfrm_jhrzlgl::keyPressEvent(QKeyEvent* event)
{
    // Enter on a button presses it; elsewhere it belongs to the fields and the list.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return and Enter are always accepted here and QDialog::keyPressEvent never sees them, so
        // the dialog's own default-button and accept handling never runs for those keys.
        if (auto* b = qobject_cast<QPushButton*>(focusWidget()))
            b->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace mzt
