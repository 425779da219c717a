#pragma once

#include "settlementui.h"

#include <QDialog>
#include <QList>

#include <functional>

class QComboBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace mzt {

// Manage: the clerk's list with its add, change, delete and audit buttons. ManagerQuery: the
// manager's query (经理客户查询 / 经理供应商查询), which lists, exports and prints and writes nothing.
enum class SettlementListMode
{
    Manage,
    ManagerQuery,
};

// The frame both money lists share: a row of buttons, a block of filters that list again on
// every change, "记录数：", and the grid with its footer, its row colours and title-click
// sorting that lists again in the chosen order. Export and print take what was listed last.
class SettlementListWindow : public QDialog
{
    Q_OBJECT
public:
    const SettlementUi& ui() const { return m_ui; }
    Settlement& logic() { return m_logic; }

    DataGrid* grid() const { return m_grid; }
    QLabel* countLabel() const { return m_count; }
    QPushButton* button(const QString& caption) const;
    QDateEdit* fromBox() const { return m_from; }
    QDateEdit* toBox() const { return m_to; }
    QLineEdit* partyBox() const { return m_party; }
    // The colours a shown row is drawn in.
    virtual std::optional<RowStyle> rowStyle(int row) const = 0;
    // The list's sort phrase as the last title click left it: " 处理单据 asc", "欠款 DESC".
    const QString& sort() const { return m_sort; }
    bool isManagerQuery() const { return m_mode == SettlementListMode::ManagerQuery; }

    // Lists again with the filters on screen.
    void refresh();
    // "导出EXCEL".
    void exportList();
    // "打印预览": lists again and previews the list, or says there is nothing to print.
    void printPreview();
    // "查找客户" / "查找供应商".
    void chooseParty();
    void setDates(const QDate& from, const QDate& to);

protected:
    SettlementListWindow(Session& session, const SettlementUi& ui, const QString& defaultSort,
                         SettlementListMode mode, QWidget* parent);

    // Lays out the buttons, the filters the subclass placed in filterGrid(), the count and the
    // grid; call at the end of the subclass's constructor, which then lists the rows of today.
    void finish(const QList<GridColumn>& columns, const QString& hint);
    QPushButton* addButton(const QString& caption, std::function<void()> action);
    QGridLayout* filterGrid() const { return m_filters; }
    QDateEdit* addDateBox(int row, int column, const QString& caption);
    QLineEdit* addTextFilter(int row, int column, const QString& caption);
    // The party box with its browser button, two grid cells wide.
    void addPartyFilter(int row, int column, const QString& caption);
    void listAgainOnChange(QComboBox* box);

    // Reads the rows for the filters in force; database errors reach the caller.
    virtual Rows readRows() = 0;
    virtual QString exportName() const = 0;
    virtual QString printTemplate() const = 0;
    virtual QString reportTitle() const = 0;

    Session& m_s;
    const SettlementUi& m_ui;
    Settlement m_logic;

private:
    void sortByTitle(int column);

    QString m_sort;
    SettlementListMode m_mode;
    Rows m_rows; // as listed last
    bool m_ready = false;
    QList<QPushButton*> m_buttons;
    QGridLayout* m_filters = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QLineEdit* m_party = nullptr;
    QLabel* m_count = nullptr;
    DataGrid* m_grid = nullptr;
};

} // namespace mzt
