#pragma once

#include "othermoney.h"

#include <QDialog>
#include <QHash>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace mzt {

class DataGrid;
class OtherMoneyEntryDialog;

// The list of other income or other expense records with the conditions above it: every
// change of a condition lists again. Audited rows are drawn yellow with purple text; the
// toolbar offers "审核记录" or "反审核记录" as the selected row asks.
class OtherMoneyListWindow : public QDialog
{
    Q_OBJECT
public:
    OtherMoneyListWindow(Session& session, OtherMoneyKind kind, QWidget* parent = nullptr);
    ~OtherMoneyListWindow() override;

    OtherMoney& logic() { return m_logic; }
    Session& session() { return m_s; }

    // "刷新下面条件记录"; the row of the given number stays selected when it is still listed.
    void refresh(const QString& keepCode = {});
    // "新增单据" and "修改单据" (also a double-click): the entry dialog, then the list again.
    void addRecord();
    void changeRecord();
    // "删除当前记录", "审核记录", "反审核记录".
    void deleteRecord();
    void auditRecord();
    void unauditRecord();
    // "打印预览" and "导出EXCEL".
    void printPreview();
    void exportList();

    OtherMoneyFilter filter() const;
    bool isAuditedRow(int row) const;
    QString currentCode() const;

    DataGrid* grid() const { return m_grid; }
    QComboBox* itemFilter() const { return m_item; }
    QComboBox* statusFilter() const { return m_status; }
    QLineEdit* remarkFilter() const { return m_remark; }
    QDateEdit* fromDate() const { return m_from; }
    QDateEdit* toDate() const { return m_to; }
    QPushButton* button(const QString& caption) const;
    QPushButton* auditButton() const { return m_audit; }
    QPushButton* unauditButton() const { return m_unaudit; }

protected:
    // The entry dialog of this kind for a new record (nullopt) or the record to change.
    virtual OtherMoneyEntryDialog* createEntryDialog(const std::optional<OtherMoneyRecord>& record);

private:
    void buildUi();
    void updateAuditButtons();
    void setAuditState(bool audit);
    void runEntry(const std::optional<OtherMoneyRecord>& record);

    Session& m_s;
    OtherMoney m_logic;
    bool m_ready = false;
    DataGrid* m_grid = nullptr;
    QComboBox* m_item = nullptr;
    QComboBox* m_status = nullptr;
    QLineEdit* m_remark = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QHash<QString, QPushButton*> m_buttons;
    QPushButton* m_audit = nullptr;
    QPushButton* m_unaudit = nullptr;
};

} // namespace mzt
