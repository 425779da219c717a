/*
 * Builds the supplier management window on the shared master-list window. supplierSetup supplies
 * its captions, the boxes where Enter saves and what happens after saving or deleting. Tfrm_prvice
 * keeps m_edited, the values of the supplier being changed, and hands it to SaveSupplier. Clicking
 * a row sets m_edited; new, find, an insert and a delete clear it.
 */
#include "prvice_frm.h"

#include "datagrid.h"

#include <QPushButton>

namespace mzt {

namespace {

MasterListSetup supplierSetup()
{
    MasterListSetup s;
    s.title = QStringLiteral("供应商信息管理");
    s.newCaption = QStringLiteral("新增供商资料");
    s.saveCaption = QStringLiteral("保存供应商资料");
    s.deleteCaption = QStringLiteral("删除当前供应商资料");
    s.findCaption = QStringLiteral("开始查找供应商资料");
    s.exportCaption = QStringLiteral("导出EXCEL");
    s.exportName = SupplierList::exportName();
    s.exitCaption = QStringLiteral("退出管理");
    s.focusField = QStringLiteral("编码");
    // Enter saves from the fax box onwards; before it, Enter moves to the next box.
    s.saveOnEnter = {QStringLiteral("电话二"),  QStringLiteral("电话"),     QStringLiteral("手机"),
                     QStringLiteral("邮箱"),    QStringLiteral("银行账户"), QStringLiteral("行业类别"),
                     QStringLiteral("期初应付")};
    s.newBeforeSave = true;
    s.afterInsert = AfterSave::EmptyBoxes;
    s.afterUpdate = AfterSave::KeepBoxes;
    s.listAfterInsert = ListAfterSave::All;
    s.afterDelete = AfterSave::EmptyBoxes;
    s.boxColumns = 3;
    s.defaultBoxWidth = 170;
    s.size = QSize(1000, 620);
    return s;
}

} // namespace

Tfrm_prvice::Tfrm_prvice(Session& session, QWidget* parent)
    : MasterListWindow(session, std::make_unique<SupplierList>(session), supplierSetup(), parent)
{
    setObjectName(QStringLiteral("Tfrm_prvice"));
    // The import button is added only when this session may open the import window.
    if (canOpenWindow(importWindowClass()))
        addButton(importCaption(), [this] { importSuppliers(); });
    reload(true);
}

void Tfrm_prvice::startNew()
{
    MasterListWindow::startNew();
    // Cleared after the base step, so a new entry no longer points at a previously clicked
    // supplier.
    m_edited.reset();
}

void Tfrm_prvice::startFind()
{
    MasterListWindow::startFind();
    m_edited.reset();
}

void Tfrm_prvice::rowClicked(int row)
{
    // Out-of-range rows, such as -1, are ignored and leave m_edited as it was.
    if (row < 0 || row >= grid()->rowCount())
        return;
    MasterListWindow::rowClicked(row);
    // A clicked supplier is edited in place: its boxes open with its values.
    setBoxesMode(2);
    // These row values go to SaveSupplier as the supplier being changed.
    m_edited = currentRowValues();
}

void Tfrm_prvice::save()
{
    // With disabled boxes, saving first starts a new entry, which also clears m_edited.
    if (!boxesEnabled())
        startNew();
    const FieldValues values = boxValues();
    const SaveResult r = suppliers().SaveSupplier(values, m_edited);
    if (r == SaveResult::Inserted) {
        m_edited.reset();
    } else if (r == SaveResult::Updated) {
        // The row now carries the saved code and name; saving again changes it again.
        m_edited = FieldValues{{QStringLiteral("编码"), values.value(QStringLiteral("编码")).trimmed()},
                               {QStringLiteral("公司名"), values.value(QStringLiteral("公司名")).trimmed()}};
    }
    afterSaved(r, values);
    if (r == SaveResult::Updated) {
        // Keep the list's current row on the supplier the boxes show, so a delete takes it.
        for (int i = 0; i < grid()->rowCount(); ++i) {
            // Both sides are trimmed, matching the trimmed code and name stored in m_edited above.
            if (grid()->rowValue(i, QStringLiteral("编码")).toString().trimmed() ==
                    m_edited->value(QStringLiteral("编码")) &&
                grid()->rowValue(i, QStringLiteral("公司名")).toString().trimmed() ==
                    m_edited->value(QStringLiteral("公司名"))) {
                grid()->setCurrentRow(i);
                break;
            }
        }
    }
}

void Tfrm_prvice::removeCurrent()
{
    // The delete is given both the list's current row and the box values.
    const DeleteResult r = suppliers().DeleteSupplier(currentRowValues(), boxValues());
    if (r == DeleteResult::Deleted)
        m_edited.reset();
    afterDeleted(r);
}

void Tfrm_prvice::importSuppliers()
{
    // When the import window does not open, nothing changes; otherwise find mode starts and
    // m_edited is cleared.
    if (!openWindow(importWindowClass()))
        return;
    startFind();
}

} // namespace mzt
