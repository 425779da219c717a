/*
 * Shows the supplier browse list and records which supplier the user takes from it. The dialog is
 * a PartyBrowseDialog set up by supplierBrowseLayout(), and it gets all its rows from the
 * SupplierBrowse member: the opening rows come first, and then one query for each set of filter
 * boxes. take() asks SupplierBrowse to turn a row into a SupplierChoice under the pick mode given
 * at construction. choose() runs the list modally and returns whatever take() last stored.
 */
#include "gyshz_check_frm.h"

#include "prvice_frm.h"

namespace mzt {

namespace {

PartyBrowseLayout supplierBrowseLayout()
{
    // Each column is plain text; field selects the row value and title is the heading shown, so
    // the two can differ.
    const auto text = [](const QString& field, const QString& title, int width) {
        return GridColumn{.field = field, .title = title, .width = width, .kind = ColumnKind::Text};
    };
    return {
        .objectName = QStringLiteral("Tfrm_gyshz_check"),
        .title = QStringLiteral("供应商档案浏览"),
        .filterCaptions = {QStringLiteral("供应商编码:"), QStringLiteral("供应商名称:"), QStringLiteral("电话:"),
                           QStringLiteral("联系人：")},
        .filtersPerRow = 2,
        .addCaption = QStringLiteral("新增供应商资料"),
        .exitCaption = QStringLiteral("退出档案浏览"),
        .hint = QStringLiteral("双击选择供应商"),
        .columns = {text(QStringLiteral("编码"), QStringLiteral("编码(拼音码)"), 100),
                    text(QStringLiteral("公司名"), QStringLiteral("供应商名称"), 220),
                    text(QStringLiteral("电话"), QStringLiteral("电话"), 110),
                    text(QStringLiteral("电话一"), QStringLiteral("地址"), 170),
                    text(QStringLiteral("电话二"), QStringLiteral("传真"), 100),
                    text(QStringLiteral("联系人"), QStringLiteral("联系人"), 80)},
        .size = QSize(860, 520),
    };
}

} // namespace

Tfrm_gyshz_check::Tfrm_gyshz_check(Session& session, SupplierPickMode mode, QWidget* parent)
    : PartyBrowseDialog(session, supplierBrowseLayout(), parent), m_browse(session), m_mode(mode)
{
    // This has to run in the derived constructor: while the base constructor runs, m_browse does
    // not exist yet and the overrides here are not yet dispatched.
    showOpening();
}

std::optional<SupplierChoice> Tfrm_gyshz_check::choose(Session& session, SupplierPickMode mode,
                                                       QWidget* parent)
{
    Tfrm_gyshz_check list(session, mode, parent);
    list.exec();
    return list.chosenSupplier();
}

Rows Tfrm_gyshz_check::openingRows()
{
    return m_browse.open();
}

Rows Tfrm_gyshz_check::filteredRows(const QStringList& boxes)
{
    // QStringList::value gives an empty string for a missing index, so with fewer than four boxes
    // the missing filters are empty.
    return m_browse.BrowseSuppliers(boxes.value(0), boxes.value(1), boxes.value(2), boxes.value(3));
}

bool Tfrm_gyshz_check::take(const std::optional<FieldValues>& row)
{
    // m_chosen is overwritten on every attempt, so a row that yields no choice also clears an
    // earlier one. The return value tells the base dialog whether a supplier was taken.
    m_chosen = m_browse.pick(row, m_mode);
    return m_chosen.has_value();
}

void Tfrm_gyshz_check::addPartner()
{
    // When adding is not allowed, the method returns without opening the partner window.
    if (!m_browse.mayAddSupplier())
        return;
    Tfrm_prvice window(m_s, this);
    window.exec();
}

} // namespace mzt
