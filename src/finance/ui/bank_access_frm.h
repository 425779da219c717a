#pragma once

#include "session.h"
#include "transfers.h"

#include <QDialog>
#include <QHash>

#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mzt {

class DataGrid;

// "银行存取款管理": the transfers between accounts. Every filter change lists again; audited
// rows are drawn yellow with purple text; "反审核记录" shows only while the chosen row is audited.
class Tfrm_bank_access final : public QDialog
{
    Q_OBJECT

public:
    explicit Tfrm_bank_access(Session& session, QWidget* parent = nullptr);

    // "刷新下面条件记录".
    void refresh();
    // "新增单据" and "修改单据" (double-click too): the entry dialog, then the list again.
    void addTransfer();
    void changeTransfer();
    // "删除当前记录", "审核记录", "反审核记录".
    void deleteTransfer();
    void auditTransfer();
    void unauditTransfer();
    // "打印预览" and "导出EXCEL": the list read again first.
    void printPreview();
    void exportList();

    TransferFilter filter() const;
    QString currentNumber() const;
    bool currentAudited() const;

    DataGrid* grid() const { return m_grid; }
    QPushButton* button(const QString& caption) const { return m_buttons.value(caption); }
    QDateEdit* fromDate() const { return m_from; }
    QDateEdit* toDate() const { return m_to; }
    QComboBox* directionBox() const { return m_direction; }
    QComboBox* accountBox() const { return m_account; }
    QComboBox* auditBox() const { return m_audit; }
    QLineEdit* remarkBox() const { return m_remark; }

private:
    void buildFilters(QWidget* area);
    void updateButtons();
    // Reads the list into the grid; the rows shown, or nothing when the read failed.
    std::optional<Rows> readList();
    // Reopens the list on the transfer when it is still shown.
    void refreshOn(const QString& number);

    Session& m_s;
    BankTransfers m_transfers;
    bool m_ready = false;

    DataGrid* m_grid = nullptr;
    QHash<QString, QPushButton*> m_buttons;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QComboBox* m_direction = nullptr;
    QLabel* m_accountLabel = nullptr;
    QComboBox* m_account = nullptr;
    QComboBox* m_audit = nullptr;
    QLineEdit* m_remark = nullptr;
};

} // namespace mzt
