#pragma once

// The query window every bill kind shares: filters, the list of bill headers (audited ones
// in yellow and purple), the lines of the selected bill, and the way back into the bill
// window to change, audit or un-audit the selected bill.

#include "billengine.h"
#include "billkind.h"

#include <QDialog>
#include <QHash>

#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace mzt {

struct Session;
class DataGrid;

class BillQueryWindow : public QDialog
{
    Q_OBJECT
public:
    // Opens a bill in its bill window when the query window was opened on its own.
    using BillOpener = std::function<void(const QString& number, bool forAudit)>;

    // With the engine of a bill window, a chosen bill opens there and this window closes.
    // Without one, the opener (setBillOpener) shows it.
    BillQueryWindow(Session& session, BillKind kind, BillEngine* engine, QWidget* parent = nullptr);
    ~BillQueryWindow() override;

    void setBillOpener(BillOpener opener) { m_opener = std::move(opener); }
    const BillKind& kind() const { return m_kind; }

    QLineEdit* numberFilter() const { return m_number; }
    QLineEdit* remarkFilter() const { return m_remark; }
    QLineEdit* partnerCodeFilter() const { return m_partnerCode; } // nullptr when the kind has none
    QLineEdit* partnerNameFilter() const { return m_partnerName; }
    QDateEdit* fromDate() const { return m_from; }
    QDateEdit* toDate() const { return m_to; }
    QComboBox* sortBox() const { return m_sort; }
    DataGrid* headerGrid() const { return m_headers; }
    DataGrid* lineGrid() const { return m_lines; }
    // The buttons by caption; the third one is found as "审核" or "反审核".
    QPushButton* button(const QString& caption) const;
    QPushButton* auditButton() const { return m_auditButton; }

    BillQueryFilter filter() const;
    // "执行查询".
    void runQuery();
    // "修改": the selected unaudited bill, for changing.
    void modifySelected();
    // "审核" / "反审核": the selected bill, for auditing or un-auditing.
    void auditSelected();
    // "明细打印": the selected bill, printed as the bill window prints it.
    void printSelected();
    // "打印对账单": the bills the filters find, with their sums (kinds that have one).
    void printStatement();
    // The header list into an .xls workbook.
    void exportHeaders();

    // Whether a row of the header list is an audited bill.
    bool isAuditedRow(int row) const;

private:
    void buildUi();
    void showLines(int row);
    static void hideUnfilledColumns(DataGrid* grid);
    void updateButtons();
    // Opens the selected bill; false (with its message) when there is none or it may not.
    bool openSelected(bool forAudit);
    void run(const std::function<void()>& action);

    Session& m_session;
    BillKind m_kind;
    BillEngine* m_engine;
    std::unique_ptr<BillEngine> m_printEngine; // for printing without a bill window
    BillOpener m_opener;
    BillQuery m_query;

    QLineEdit* m_number = nullptr;
    QLineEdit* m_remark = nullptr;
    QLineEdit* m_partnerCode = nullptr;
    QLineEdit* m_partnerName = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QComboBox* m_sort = nullptr;
    DataGrid* m_headers = nullptr;
    DataGrid* m_lines = nullptr;
    QHash<QString, QPushButton*> m_buttons;
    QPushButton* m_auditButton = nullptr;
    QPushButton* m_modifyButton = nullptr;
};

} // namespace mzt
