#pragma once

// The goods search list of the bill lines: a search box that looks the goods up on every
// change, a list of 编码, 速记码, 品名, 售价 and 批价 that fetches its rows a screen at a time,
// a pick (double-click or Enter) for the current line, and a multi-selection carried in the
// bill's GoodsSelectionList for "<<导入商品".

#include "billlines.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <QHash>
#include <QItemSelection>

#include <functional>

class QLineEdit;
class QPushButton;
class QTableView;

namespace mzt {

struct Session;

// The rows of one search, fetched a page at a time as the list scrolls.
class GoodsSearchListModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    using Fetch = std::function<Rows(int limit, int offset)>;
    static constexpr int firstScreen = 50;
    static constexpr int page = 200;

    GoodsSearchListModel(const QString& pricePicture, QObject* parent = nullptr);

    // Starts a new result: the first screen is read at once, the rest on demand.
    void setFetch(Fetch fetch);
    void clear();
    const Row& row(int r) const { return m_rows.at(r); }
    QString code(int r) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    void read(int count);

    QString m_picture;
    Fetch m_fetch;
    Rows m_rows;
    bool m_more = false;
};

class GoodsSearchDialog final : public QDialog
{
    Q_OBJECT
public:
    GoodsSearchDialog(Session& session, BillLineModel& lines, GoodsSelectionList& selection,
                      QWidget* parent = nullptr);
    ~GoodsSearchDialog() override;

    QLineEdit* searchBox() const { return m_box; }
    QTableView* list() const { return m_list; }
    GoodsSearchListModel& results() { return m_results; }
    QPushButton* button(const QString& caption) const { return m_buttons.value(caption); }
    GoodsSelectionList& selection() { return m_selection; }

    // The look-up of the box's text (every change runs it).
    void search(const QString& text);
    // Enter in the box or "开始查找": runs the look-up (every active goods item for an empty
    // box) and moves to the list.
    void startSearch();
    // Double-click or Enter on a row: the line takes that goods item and the list closes.
    void pick(int row);
    // "<<导入商品": the selection goes into the bill and the list closes.
    void importSelection();
    // "编辑商品": the goods window as a picker; what was picked there is imported when it closes.
    void editGoods();

signals:
    void picked(const QString& code);
    void importRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected);

    Session& m_session;
    BillLineModel& m_lines;
    GoodsSelectionList& m_selection;
    GoodsSearchListModel m_results;
    QLineEdit* m_box = nullptr;
    QTableView* m_list = nullptr;
    QHash<QString, QPushButton*> m_buttons;
};

} // namespace mzt
