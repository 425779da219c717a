#pragma once

// The line grid of every bill window: a table over a BillLineModel with the whole keyboard
// walk of the bill line editor, the warehouse drop-down, the goods search list and the unit
// hint. The bill window owns the model (through its BillEngine) and switches editing on/off.

#include "billlines.h"

#include <QWidget>

#include <memory>

class QKeyEvent;
class QLabel;
class QTableView;

namespace mzt {

struct Session;
class GoodsSearchDialog;

class BillLineEditor final : public QWidget
{
    Q_OBJECT
public:
    BillLineEditor(Session& session, BillLineModel& model, QWidget* parent = nullptr);
    ~BillLineEditor() override;

    BillLineModel& model() { return m_model; }
    QTableView* view() const { return m_view; }

    // Browsing (read-only, no lookups, search button hidden) or editing.
    void setEditing(bool editing);
    // Puts the cursor on a line's code column and gives the grid the focus.
    void focusLine(int row);
    int currentRow() const;
    int currentColumn() const;
    void setCurrent(int row, int column);

    // Opens the goods search list for the current line with the text (also the grid's
    // "查找商品" button); a pick refills the line, "<<导入商品" imports the selection.
    void openSearch(const QString& text);
    // The search list, while it is open (tests drive it).
    GoodsSearchDialog* searchDialog() const { return m_search; }

    // The hint beside the grid ("单位转换:按1为 件/  按2为 袋").
    QString unitHintText() const;

signals:
    void totalChanged(const QString& totalText);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool gridKey(QKeyEvent* event);
    void enterKey();
    void typeText(const QString& text);
    void showWarehouseList(int row, int column);

    struct Impl;
    Session& m_session;
    BillLineModel& m_model;
    QTableView* m_view = nullptr;
    QLabel* m_hint = nullptr;
    GoodsSearchDialog* m_search = nullptr;
    std::unique_ptr<Impl> d;
};

} // namespace mzt
