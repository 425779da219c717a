/*
 * System initialisation window. It shows one checkbox per InitOption, each bound to an option in
 * m_options; after every click showOptions redraws the checked and enabled state of all boxes from
 * m_options. confirm warns, asks, runs DataInit::Initialise with those options and closes with
 * accept only when the status is Done. cancel writes a log row before it rejects.
 */
#include "syscsh_frm.h"

#include "database.h"
#include "prompter.h"
#include "rights.h"
#include "session.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mzt {

Tfrm_syscsh::Tfrm_syscsh(Session& session, QWidget* parent) : QDialog(parent), m_s(session)
{
    setObjectName(QStringLiteral("Tfrm_syscsh"));
    setWindowTitle(QStringLiteral("系统初始化"));

    auto* group = new QGroupBox(QStringLiteral("初始化时保留以下资料"), this);
    auto* grid = new QGridLayout(group);
    int shown = 0;
    // A box is made for every option, hidden ones included, so m_boxes and showOptions cover them
    // all. Only visible boxes take grid cells, two per row: the first visible box goes to (0,0),
    // the second to (0,1) and the third to (1,0).
    for (InitOption o : InitOptions::all()) {
        auto* b = new QCheckBox(InitOptions::caption(o), group);
        m_boxes.insert(o, b);
        if (o == InitOption::ContinueNumbers)
            b->setToolTip(QStringLiteral("打钩继续使用目前所到的单号,否则都从001开始"));
        else if (o == InitOption::KeepUsers)
            b->setToolTip(QStringLiteral("打钩保留目前所有操作员信息,否则只留888系统操作员"));
        else if (o == InitOption::KeepStock)
            b->setToolTip(QStringLiteral("打钩保留目前电脑库存数量,否则清零"));
        // Numbers, warehouses and members are always kept.
        const bool visible = o != InitOption::ContinueNumbers && o != InitOption::KeepWarehouses &&
                             o != InitOption::KeepMembers;
        b->setVisible(visible);
        if (visible) {
            grid->addWidget(b, shown / 2, shown % 2);
            ++shown;
        }
        // The click sets only its own option; showOptions then redraws every box from m_options
        // rather than trusting the clicked box's state.
        connect(b, &QCheckBox::clicked, this, [this, o](bool on) {
            m_options.set(o, on);
            showOptions();
        });
    }
    showOptions();

    auto* warning = new QLabel(QStringLiteral("初始化将删除全部进、销、存单据、往来帐、银行流水和日志。\n"
                                              "开始前程序会自动备份当前数据,备份的位置会在完成后告诉您。"),
                               this);
    warning->setStyleSheet(QStringLiteral("color: #b00000;"));
    auto* ok = new QPushButton(QStringLiteral("确定初始化"), this);
    auto* no = new QPushButton(QStringLiteral("取  消"), this);
    ok->setAutoDefault(false);
    // 取消 is the default button, so a bare Enter cancels rather than starting the initialisation.
    no->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(no, &QPushButton::clicked, this, [this] { cancel(); });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(no);
    auto* top = new QVBoxLayout(this);
    top->addWidget(group);
    top->addWidget(warning);
    top->addLayout(buttons);
}

void Tfrm_syscsh::showOptions()
{
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) {
        it.value()->setChecked(m_options.checked(it.key()));
        it.value()->setEnabled(m_options.enabled(it.key()));
    }
}

bool Tfrm_syscsh::confirm()
{
    m_s.prompter.warn(QStringLiteral("  警告：此功能将会使您的进、销、存 数据全部删除，你将找不回这些数据，\n"
                                     "建议您在执行此操作前将数据备份后再使用！"),
                      QStringLiteral("系统初始化"));
    if (!m_s.prompter.ask(QStringLiteral("慎重:请确认是否要初始化系统？？？"), QStringLiteral("进销存软件"))) {
        // Answering no closes the dialog without running anything and without the log row that
        // cancel writes.
        reject();
        return false;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const DataResult r = DataInit(m_s).Initialise(m_options);
    QApplication::restoreOverrideCursor();
    // Done closes the dialog; Refused and Failed report the text and keep the dialog open with the
    // same options.
    switch (r.status) {
    case DataResult::Status::Done:
        m_s.prompter.warn(r.text, QStringLiteral("系统初始化"));
        accept();
        return true;
    case DataResult::Status::Refused:
        m_s.prompter.warn(r.text, QStringLiteral("系统初始化"));
        break;
    case DataResult::Status::Failed:
        m_s.prompter.error(r.text, QStringLiteral("系统初始化"));
        break;
    }
    return false;
}

void Tfrm_syscsh::cancel()
{
    try {
        WriteOperationLog(m_s.db, m_s.login.ComputerName, m_s.login.OperatorName, m_s.login.JobNo,
                          QStringLiteral("重要"), QStringLiteral("取消初始化系统工作!"));
    } catch (const DbError& e) {
        // A failed log write is reported, but the dialog still closes.
        m_s.prompter.error(e.message());
    }
    reject();
}

} // namespace mzt
