#pragma once

#include "session.h"
#include "stockquery.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace mzt {

class DataGrid;

// "库存查询管理": the stock list of the totals or, titled with the warehouse, of one
// warehouse's table. The filter radios, the name and supplier boxes, "使用模糊查找" and the
// cost method rerun the list at once; a click on a column title lists in that order.
// On the totals screen a double-click shows where the goods item lies.
class Tfrm_kccx final : public QDialog
{
    Q_OBJECT

public:
    // An empty warehouse lists the totals.
    Tfrm_kccx(Session& session, const QString& warehouse, QWidget* parent = nullptr);

    const QString& warehouse() const { return m_query.warehouse; }
    const StockQuery& query() const { return m_query; }

    // "刷新下面条件记录": lists again with the current conditions.
    void refresh();
    // "打印预览": lists again and previews it, or says there is nothing to print.
    void printPreview();
    // "导出EXCEL".
    void exportList();
    // The distribution panel for a shown row (totals screen only).
    void showDistribution(int row);
    // The goods finder's search and its pick of a found row.
    void findGoods();
    void takeFoundGoods(int row);
    // "查找供应商".
    void chooseSupplier();

    DataGrid* grid() const { return m_grid; }
    QRadioButton* filterRadio(StockFilter filter) const;
    QRadioButton* costRadio(CostMethod method) const;
    QLineEdit* nameBox() const { return m_name; }
    QCheckBox* fuzzyBox() const { return m_fuzzy; }
    QLineEdit* supplierBox() const { return m_supplier; }
    QPushButton* button(const QString& caption) const;
    QFrame* finderPanel() const { return m_finder; }
    QLineEdit* finderBox() const { return m_finderText; }
    DataGrid* finderGrid() const { return m_finderGrid; }
    QFrame* distributionPanel() const { return m_distribution; }
    DataGrid* distributionGrid() const { return m_distributionGrid; }
    // Runs of the list since the window opened (the opening one included).
    int queryCount() const { return m_queries; }

private:
    void buildFilters(QWidget* area);
    void buildFinder();
    void buildDistribution();
    void readConditions();
    void runQuery();
    void orderChanged(int column);

    Session& m_s;
    StockQuery m_query;
    ReportData m_data; // the list as last read
    int m_queries = 0;
    bool m_ready = false;

    DataGrid* m_grid = nullptr;
    QLabel* m_notice = nullptr;
    QButtonGroup* m_filters = nullptr;
    QButtonGroup* m_costs = nullptr;
    QWidget* m_nameRow = nullptr;
    QLineEdit* m_name = nullptr;
    QCheckBox* m_fuzzy = nullptr;
    QLineEdit* m_supplier = nullptr;
    QList<QPushButton*> m_buttons;

    QFrame* m_finder = nullptr;
    QLineEdit* m_finderText = nullptr;
    DataGrid* m_finderGrid = nullptr;

    QFrame* m_distribution = nullptr;
    DataGrid* m_distributionGrid = nullptr;
};

} // namespace mzt
