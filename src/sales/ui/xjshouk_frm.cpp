/*
 * Builds and runs the cash-payment dialog for a stored POS sale. Each edit of the tendered box
 * recomputes the change from the amount due and passes the same text to the sale through
 * ShowTendered. Enter in the tendered box checks the amount with TenderedProblem and moves on to
 * the pay button, where Enter pays. pay() posts the payment through PayPosSale and closes the
 * dialog as accepted only when that succeeds; m_paid and m_paying keep it from running twice.
 * Print and design both build the sale's report from the stored number.
 */
#include "xjshouk_frm.h"

#include "pos.h"
#include "prompter.h"
#include "report.h"
#include "reportdesigner.h"
#include "reportpreview.h"
#include "session.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace mzt {

Tfrm_xjshouk::Tfrm_xjshouk(Session& session, PosSale& sale, const QString& number, const Decimal& due,
                           QWidget* parent)
    : QDialog(parent), m_session(session), m_sale(sale), m_number(number), m_due(due)
{
    setWindowTitle(QStringLiteral("收银对话框"));
    setObjectName(QStringLiteral("Tfrm_xjshouk"));
    QFont big = font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);

    auto* grid = new QGridLayout;
    auto addRow = [&](int row, const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, this);
        label->setFont(big);
        field->setFont(big);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1);
    };
    auto* dueLabel = new QLabel(due.toString(), this);
    dueLabel->setObjectName(QStringLiteral("应收金额"));
    m_tendered = new QLineEdit(this);
    m_tendered->setObjectName(QStringLiteral("收款"));
    // Digits, one point.
    m_tendered->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), m_tendered));
    m_change = new QLabel(QStringLiteral("0"), this);
    m_change->setObjectName(QStringLiteral("找零"));
    addRow(0, QStringLiteral("应收金额："), dueLabel);
    addRow(1, QStringLiteral("收    款："), m_tendered);
    addRow(2, QStringLiteral("找    零："), m_change);

    m_pay = new QPushButton(QStringLiteral("确定收银"), this);
    auto* print = new QPushButton(QStringLiteral("打印报表"), this);
    auto* design = new QPushButton(QStringLiteral("设计销售报表"), this);
    auto* cancel = new QPushButton(QStringLiteral("取 消"), this);
    // No button is auto-default, so Enter never clicks whichever button has focus; the event
    // filter alone decides what Enter does.
    for (QPushButton* b : {m_pay, print, design, cancel})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pay);
    buttons->addWidget(print);
    buttons->addWidget(design);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(m_tendered, &QLineEdit::textChanged, this,
            [this](const QString& text) {
                // Recomputed on every keystroke, so the change always follows the current text,
                // including partial entries.
                m_change->setText(PosChangeText(m_due, text));
                m_sale.ShowTendered(m_due, text);
            });
    connect(m_pay, &QPushButton::clicked, this, [this] { pay(); });
    connect(print, &QPushButton::clicked, this, [this] {
        Report report;
        if (m_sale.PrepareSaleReport(report, m_number))
            ShowReportPreview(this, report);
    });
    connect(design, &QPushButton::clicked, this, [this] {
        Report sample;
        // The designer gets the current sale as sample data when its report can be prepared, and
        // no sample otherwise.
        const bool haveSample = m_sale.PrepareSaleReport(sample, m_number);
        DesignReport(this, m_session.prompter, m_session.programFolder, posSaleKind().print.templateFile,
                     haveSample ? &sample : nullptr);
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Both widgets are filtered so Enter can be handled differently in each.
    m_tendered->installEventFilter(this);
    m_pay->installEventFilter(this);
    m_tendered->setFocus();
}

void Tfrm_xjshouk::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The cursor starts in "收    款：".
    activateWindow();
    m_tendered->setFocus();
}

bool Tfrm_xjshouk::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_tendered)
                tenderedEntered();
            else if (watched == m_pay)
                pay();
            // Enter is swallowed for both watched widgets, so QDialog's own Enter handling never
            // sees it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tfrm_xjshouk::tenderedEntered()
{
    // An empty problem text means the amount is acceptable; otherwise the warning is shown and the
    // cursor stays in the tendered box.
    const QString problem = PosSale::TenderedProblem(m_due, Decimal::parse(m_tendered->text().trimmed()));
    if (problem.isEmpty()) {
        m_pay->setFocus();
        return;
    }
    m_session.prompter.warn(problem);
    m_tendered->setFocus();
}

void Tfrm_xjshouk::pay()
{
    // One payment per dialog: a second press (or Enter held down) finds it done or under way.
    if (m_paid || m_paying)
        return;
    // m_paying covers the time spent inside PayPosSale, so a pay() reached again while it runs
    // returns at once.
    m_paying = true;
    const Decimal tendered = Decimal::fromText(m_tendered->text().trimmed());
    m_paid = m_sale.PayPosSale(m_number, m_due, tendered);
    m_paying = false;
    // On failure m_paid stays false and the dialog stays open, so the payment can be tried again.
    if (m_paid) {
        m_pay->setEnabled(false);
        accept();
    }
}

} // namespace mzt
