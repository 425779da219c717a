#pragma once

#include "cashflow.h"
#include "session.h"

#include <QDialog>
#include <QHash>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;

namespace mzt {

class DataGrid;

// "银行现金流查询": the posted ledger rows of a date range and account, newest first, streamed
// so that a long range shows its first screen at once ("明细账"), or the accounts with their
// opening and current balances ("余额账", no printing or export). Every filter change queries
// again. Rows with a negative 余额 are drawn in red.
class Tfrm_bank_xjl final : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrm_bank_xjl(Session& session, QWidget* parent = nullptr);

    void runQuery();
    // "打印预览" and "导出EXCEL" of the detail: the list read again first.
    void printPreview();
    void exportList();

    CashFlowFilter filter() const;
    bool detailView() const;

    DataGrid* grid() const { return m_grid; }
    QPushButton* button(const QString& caption) const { return m_buttons.value(caption); }
    QDateEdit* fromDate() const { return m_from; }
    QDateEdit* toDate() const { return m_to; }
    QComboBox* accountBox() const { return m_account; }
    QRadioButton* detailRadio() const { return m_detail; }
    QRadioButton* balanceRadio() const { return m_balances; }
    // Runs of the query since the window opened (the opening one included).
    int queryCount() const { return m_queries; }

private:
    Session& m_s;
    CashFlowQuery m_query;
    bool m_ready = false;
    int m_queries = 0;

    DataGrid* m_grid = nullptr;
    QHash<QString, QPushButton*> m_buttons;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QComboBox* m_account = nullptr;
    QRadioButton* m_detail = nullptr;
    QRadioButton* m_balances = nullptr;
    QLabel* m_rows = nullptr;
};

} // namespace mzt
