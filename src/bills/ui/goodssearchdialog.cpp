/*
 * Implements the goods search list: GoodsSearchListModel holds the rows of one look-up and reads
 * them in pages through a fetch function, and GoodsSearchDialog builds a search box, a table and
 * buttons around it. Each change of the box's text replaces the model's fetch. That resets the
 * model, reads the first screen at once and, through the modelReset connection, empties the shared
 * GoodsSelectionList. Row selections in the table are copied into that list. The dialog then ends
 * by emitting picked for one code or importRequested for the selection, and accepts.
 */
#include "goodssearchdialog.h"

#include "session.h"
#include "spzl_frm.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace mzt {

namespace {

// One displayed column: the row field it reads, its header title, and whether it is a price that
// is formatted and right-aligned.
struct ListColumn
{
    const char* field;
    const char* title;
    bool price;
};

// This order is the model's column order. The second column reads the field 条码 but is headed 速记码,
// and the dialog's width of 260 is set on index 2, 品名.
const ListColumn listColumns[] = {
    {"编码", "编码", false}, {"条码", "速记码", false}, {"品名", "品名", false},
    {"售价", "售价", true},  {"批价", "批价", true},
};
constexpr int listColumnCount = int(std::size(listColumns));

} // namespace

GoodsSearchListModel::GoodsSearchListModel(const QString& pricePicture, QObject* parent)
    : QAbstractTableModel(parent), m_picture(pricePicture)
{
}

void GoodsSearchListModel::setFetch(Fetch fetch)
{
    // The reset empties the view before the new fetch is used. With an empty fetch m_more stays
    // false, so the model stays empty and never asks for more.
    beginResetModel();
    m_fetch = std::move(fetch);
    m_rows.clear();
    m_more = bool(m_fetch);
    endResetModel();
    if (m_more)
        read(firstScreen);
}

void GoodsSearchListModel::clear()
{
    setFetch({});
}

void GoodsSearchListModel::read(int count)
{
    // It asks for one row more than wanted, starting at the current end. With firstScreen 50 the
    // first call requests 51 rows at offset 0. If 51 come back the extra one is dropped, 50 are
    // inserted and m_more stays true, so the view's next fetchMore requests 201 at offset 50.
    Rows more;
    // A database failure ends paging for this result but keeps the rows already shown. The error
    // goes no further.
    try {
        more = m_fetch(count + 1, int(m_rows.size()));
    } catch (const DbError&) {
        m_more = false;
        return;
    }
    // One row beyond the page tells whether another page exists.
    m_more = more.size() > count;
    if (m_more)
        more.removeLast();
    // An empty page inserts nothing, because beginInsertRows needs a last row no lower than the
    // first.
    if (more.isEmpty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + more.size() - 1));
    m_rows += more;
    endInsertRows();
}

QString GoodsSearchListModel::code(int r) const
{
    // A row out of range, such as -1 from an invalid current index, gives an empty code, which
    // pick treats as no row.
    return r >= 0 && r < m_rows.size() ? m_rows.at(r).value(QStringLiteral("编码")).toString() : QString();
}

int GoodsSearchListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GoodsSearchListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : listColumnCount;
}

QVariant GoodsSearchListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= listColumnCount)
        return {};
    const ListColumn& c = listColumns[index.column()];
    if (role == Qt::TextAlignmentRole)
        return c.price ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    const QVariant v = m_rows.at(index.row()).value(QString::fromUtf8(c.field));
    // Prices go through Decimal with the configured picture. A non-price field that the row lacks
    // shows as an empty string, since Row::value gives an invalid variant for an unknown name.
    return c.price ? Decimal::fromVariant(v).format(m_picture) : v.toString();
}

QVariant GoodsSearchListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= listColumnCount)
        return {};
    return QString::fromUtf8(listColumns[section].title);
}

bool GoodsSearchListModel::canFetchMore(const QModelIndex& parent) const
{
    // Only the top level has rows. m_more is false after a failed read, an empty fetch or a short
    // page.
    return !parent.isValid() && m_more;
}

void GoodsSearchListModel::fetchMore(const QModelIndex& parent)
{
    // Later pages are larger than the first screen: 200 rows against 50.
    if (canFetchMore(parent))
        read(page);
}

GoodsSearchDialog::GoodsSearchDialog(Session& session, BillLineModel& lines, GoodsSelectionList& selection,
                                     QWidget* parent)
    : QDialog(parent), m_session(session), m_lines(lines), m_selection(selection),
      m_results(lines.config().pricePicture)
{
    setWindowTitle(QStringLiteral("查找商品"));
    setObjectName(QStringLiteral("GoodsSearchDialog"));
    resize(720, 480);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("查找内容:"), this));
    m_box = new QLineEdit(this);
    m_box->setPlaceholderText(QStringLiteral("编码、速记码、品名或条形码"));
    top->addWidget(m_box, 1);
    auto addButton = [this](QHBoxLayout* bar, const QString& caption, auto handler) {
        auto* b = new QPushButton(caption, this);
        // These buttons never become the dialog's default, so Enter in the box or the list reaches
        // the event filter instead of clicking a button. Each button is also filed under its
        // caption for button().
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, handler);
        bar->addWidget(b);
        m_buttons.insert(caption, b);
        return b;
    };
    addButton(top, QStringLiteral("开始查找"), [this] { startSearch(); });

    m_list = new QTableView(this);
    m_list->setModel(&m_results);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->verticalHeader()->setDefaultSectionSize(22);
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_list->setColumnWidth(2, 260);
    connect(m_list, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid())
            pick(i.row());
    });
    // Selections arrive as changes, which selectionChanged turns into adds and removes on the
    // shared list.
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& s, const QItemSelection& d) { selectionChanged(s, d); });
    // A new result starts a new selection.
    connect(&m_results, &QAbstractItemModel::modelReset, this, [this] { m_selection.clear(); });

    auto* bottom = new QHBoxLayout;
    // Import and edit are visible only when the configuration allows importing goods.
    // importSelection and editGoods test the same flag again, so their slots do nothing when
    // called directly without it.
    QPushButton* import = addButton(bottom, QStringLiteral("<<导入商品"), [this] { importSelection(); });
    QPushButton* edit = addButton(bottom, QStringLiteral("编辑商品"), [this] { editGoods(); });
    bottom->addStretch(1);
    addButton(bottom, QStringLiteral("关闭"), [this] { reject(); });
    import->setVisible(lines.config().importGoods);
    edit->setVisible(lines.config().importGoods);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    layout->addLayout(bottom);

    // Every keystroke runs the look-up again. The filters handle Enter and Down in the box, and
    // Enter in the list.
    connect(m_box, &QLineEdit::textChanged, this, [this](const QString& t) { search(t); });
    m_box->installEventFilter(this);
    m_list->installEventFilter(this);
}

GoodsSearchDialog::~GoodsSearchDialog() = default;

void GoodsSearchDialog::search(const QString& text)
{
    // Text from elsewhere is first put into the box. textChanged then calls back here with
    // matching text, so the fetch is only ever set on the second pass.
    if (m_box->text() != text) {
        m_box->setText(text); // runs it through textChanged
        return;
    }
    // Each page request repeats the search with this text and the offset of the rows already held.
    m_results.setFetch(
        [this, text](int limit, int offset) { return m_lines.SearchGoods(text, limit, offset); });
}

void GoodsSearchDialog::startSearch()
{
    const QString text = m_box->text();
    // A blank or all-space box lists every active goods item instead of searching.
    if (text.trimmed().isEmpty())
        m_results.setFetch([this](int limit, int offset) { return m_lines.ListActiveGoods(limit, offset); });
    else
        search(text);
    m_list->setFocus();
    // setFetch has already read the first screen, so the row count is current and the first row
    // can be made current.
    if (m_results.rowCount() > 0)
        m_list->setCurrentIndex(m_results.index(0, 0));
}

void GoodsSearchDialog::pick(int row)
{
    const QString code = m_results.code(row);
    // An empty code means no valid row, so the dialog stays open and nothing is emitted.
    if (code.isEmpty())
        return;
    emit picked(code);
    accept();
}

void GoodsSearchDialog::importSelection()
{
    // Nothing happens with an empty selection, or when importing is off.
    if (m_selection.isEmpty() || !m_lines.config().importGoods)
        return;
    emit importRequested();
    accept();
}

void GoodsSearchDialog::editGoods()
{
    if (!m_lines.config().importGoods)
        return;
    // Tfrm_spzl runs modally with the selection list and the default warehouse. After it closes,
    // importSelection imports only if the selection then holds entries.
    Tfrm_spzl goods(m_session, this, &m_selection, m_lines.config().defaultWarehouse);
    goods.exec();
    importSelection();
}

void GoodsSearchDialog::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected)
{
    // With whole-row selection every column of a row is in the ranges, so counting column 0 alone
    // handles each row once. Deselections are applied before new selections.
    for (const QModelIndex& i : deselected.indexes()) {
        if (i.column() == 0)
            m_selection.remove(m_results.code(i.row()));
    }
    for (const QModelIndex& i : selected.indexes()) {
        if (i.column() == 0)
            m_selection.add(m_lines.selectionEntry(m_results.row(i.row())));
    }
}

bool GoodsSearchDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (watched == m_box && enter) {
            startSearch();
            return true;
        }
        // Down moves into the list and makes the first row current if none is, leaving an existing
        // current row alone.
        if (watched == m_box && key == Qt::Key_Down) {
            m_list->setFocus();
            if (m_results.rowCount() > 0 && !m_list->currentIndex().isValid())
                m_list->setCurrentIndex(m_results.index(0, 0));
            return true;
        }
        // An invalid current index gives row -1, which pick ignores, but the key is still
        // consumed.
        if (watched == m_list && enter) {
            pick(m_list->currentIndex().row());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace mzt
