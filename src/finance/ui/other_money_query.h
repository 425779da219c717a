#pragma once

#include "othermoney.h"

#include <QDialog>
#include <QHash>

class QComboBox;
class QDateEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace mzt {

class DataGrid;

// The query of audited other income or expense records: "明细表" lists them within the dates
// and the item, "汇总表" totals them per item over all dates. A change of a date, the item
// or the view lists again at once. Print and export belong to the detail view.
class OtherMoneyQueryWindow : public QDialog
{
    Q_OBJECT
public:
    OtherMoneyQueryWindow(Session& session, OtherMoneyKind kind, QWidget* parent = nullptr);

    OtherMoney& logic() { return m_logic; }

    // "刷新下面条件记录": the chosen view again.
    void refresh();
    void printPreview();
    void exportList();

    bool isSummary() const;
    DataGrid* detailGrid() const { return m_detail; }
    DataGrid* summaryGrid() const { return m_summary; }
    QDateEdit* fromDate() const { return m_from; }
    QDateEdit* toDate() const { return m_to; }
    QComboBox* itemFilter() const { return m_item; }
    QRadioButton* detailButton() const { return m_detailView; }
    QRadioButton* summaryButton() const { return m_summaryView; }
    QPushButton* button(const QString& caption) const;
    // Runs of the query since the window opened (the opening one included).
    int queryCount() const { return m_queries; }

private:
    void buildUi();
    void viewChanged();
    Rows detailRows();

    Session& m_s;
    OtherMoney m_logic;
    bool m_ready = false;
    int m_queries = 0;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QComboBox* m_item = nullptr;
    QRadioButton* m_detailView = nullptr;
    QRadioButton* m_summaryView = nullptr;
    QStackedWidget* m_pages = nullptr;
    DataGrid* m_detail = nullptr;
    DataGrid* m_summary = nullptr;
    QHash<QString, QPushButton*> m_buttons;
};

} // namespace mzt
