/*
 * Maintains customers in a MasterListWindow driven by CustomerList and customerSetup(). On top of
 * the base window it tracks two values. m_edited is the clicked row, which SaveCustomer receives
 * as the original to update, or nothing for an insert. m_chosen is the clicked customer, read by
 * callers. Every action ends with syncButtons(), which enables the save button exactly when the
 * boxes are enabled. The import button is added only when the window look-up can open the import
 * class.
 */
#include "khzl_frm.h"

#include "datagrid.h"
#include "delete_cous_frm.h"
#include "report.h"
#include "reportpreview.h"

#include <QPushButton>

namespace mzt {

namespace {

MasterListSetup customerSetup()
{
    MasterListSetup s;
    s.title = QStringLiteral("客户信息管理");
    s.newCaption = QStringLiteral("新增客户资料");
    s.saveCaption = QStringLiteral("保存客户资料");
    s.deleteCaption = QStringLiteral("删除当前客户资料");
    s.findCaption = QStringLiteral("查询客户资料");
    s.sortCaption = QStringLiteral("客户资料排序");
    s.exportCaption = QStringLiteral("导出EXCEL");
    s.exportName = CustomerList::exportName();
    s.printCaption = QStringLiteral("打印客户资料");
    s.printTemplate = CustomerList::printTemplate();
    s.exitCaption = QStringLiteral("退出管理");
    s.focusField = QStringLiteral("编码");
    // Enter in this box saves; Enter in any other box moves to the next enabled box.
    s.saveOnEnter = {QStringLiteral("所处街区")};
    s.newBeforeSave = false;
    s.afterInsert = AfterSave::DisableBoxes;
    s.afterUpdate = AfterSave::DisableBoxes;
    // After an insert, the list shows only the rows whose company name equals the one just saved.
    s.listAfterInsert = ListAfterSave::OnlyByName;
    s.showOnlyField = QStringLiteral("公司名");
    s.afterDelete = AfterSave::DisableBoxes;
    s.boxColumns = 3;
    s.defaultBoxWidth = 170;
    s.size = QSize(1040, 660);
    return s;
}

} // namespace

Tfrm_khzl::Tfrm_khzl(Session& session, QWidget* parent)
    : MasterListWindow(session, std::make_unique<CustomerList>(session), customerSetup(), parent)
{
    setObjectName(QStringLiteral("Tfrm_khzl"));
    if (canOpenWindow(importWindowClass()))
        addButton(importCaption(), [this] { importCustomers(); });
    // The sort dialog stays reachable for the program, but the list sorts by its titles.
    button(QStringLiteral("客户资料排序"))->setVisible(false);
    // Printing the customer list is likewise kept out of the delivered layout.
    button(QStringLiteral("打印客户资料"))->setVisible(false);
    // The base constructor already disabled the boxes, so after this syncButtons leaves save
    // disabled until "新增" or a row click.
    reload(true);
    setMode(ListMode::Edit);
    syncButtons();
}

void Tfrm_khzl::syncButtons()
{
    // The lookup is by caption and gives null when no such button exists, hence the check.
    if (QPushButton* b = button(setup().saveCaption))
        b->setEnabled(boxesEnabled());
}

void Tfrm_khzl::startNew()
{
    MasterListWindow::startNew();
    m_edited.reset();
    syncButtons();
}

void Tfrm_khzl::startFind()
{
    MasterListWindow::startFind();
    m_edited.reset();
    syncButtons();
}

void Tfrm_khzl::rowClicked(int row)
{
    // The guard comes before the base call so that an invalid row sets neither m_edited nor
    // m_chosen.
    if (row < 0 || row >= grid()->rowCount())
        return;
    MasterListWindow::rowClicked(row);
    // A clicked customer is edited in place: its boxes open with its values.
    setBoxesMode(2);
    m_edited = currentRowValues();
    m_chosen = CustomerChoice::fromValues(*m_edited);
    syncButtons();
}

void Tfrm_khzl::save()
{
    // Unlike the base save, disabled boxes never start a new record here; the click does nothing.
    if (!boxesEnabled())
        return;
    const FieldValues values = boxValues();
    // SaveCustomer updates the row in m_edited when there is one and otherwise inserts.
    const SaveResult r = customers().SaveCustomer(values, m_edited);
    // Clearing m_edited before afterSaved makes the next save an insert instead of updating the
    // old row again.
    if (r == SaveResult::Inserted || r == SaveResult::Updated)
        m_edited.reset();
    afterSaved(r, values);
    // afterSaved leaves the window in no mode under DisableBoxes; this puts it back into edit
    // mode.
    if (r == SaveResult::Inserted || r == SaveResult::Updated)
        setMode(ListMode::Edit);
    syncButtons();
}

void Tfrm_khzl::removeCurrent()
{
    const FieldValues row = currentRowValues();
    if (row.isEmpty())
        return;
    // The dialog carries out the delete itself; once it is accepted, the window only refreshes and
    // forgets the row.
    TFrm_delete_cous dialog(customers(), row.value(QStringLiteral("编码")),
                            row.value(QStringLiteral("公司名")), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    afterDeleted(DeleteResult::Deleted);
    m_edited.reset();
    m_chosen.reset();
    setMode(ListMode::Edit);
    syncButtons();
}

void Tfrm_khzl::sortList()
{
    // The two-argument constructor of the same dialog class is used for sorting, and its rows
    // replace the grid.
    TFrm_delete_cous dialog(customers(), this);
    if (dialog.exec() == QDialog::Accepted)
        showRows(dialog.sortedRows());
}

void Tfrm_khzl::printList()
{
    try {
        const std::optional<Rows> rows = customers().PrintCustomers();
        // When no rows come back, the method stops without a report.
        if (!rows)
            return;
        Report report;
        report.setTitle(setup().title);
        report.setDatabase(&session().db);
        report.setCompanyData(ReadCompanyData(session().db));
        report.setDataSet(*rows);
        LoadReportTemplate(this, report, session().programFolder, setup().printTemplate);
    } catch (const DbError& e) {
        session().prompter.error(e.message());
    }
}

void Tfrm_khzl::importCustomers()
{
    // The list is read again only when the import window reports success.
    if (!openWindow(importWindowClass()))
        return;
    reload();
}

} // namespace mzt
