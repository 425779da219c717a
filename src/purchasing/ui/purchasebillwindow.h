#pragma once

#include "billwindow.h"

class QComboBox;
class QPushButton;

namespace mzt {

class DataGrid;
class TypingPickList;

// The header the goods receipt and the purchase return share: the supplier by name (typing
// lists the suppliers whose code or name holds the text; Enter takes the only one or moves
// into the list; "查找供应商" opens the supplier browser) with its code shown read-only, the
// kind's summary list, the supplier's invoice number and a free remark. The receipt adds the
// number of the purchase order it fulfils.
class PurchaseBillWindow : public BillWindow
{
    Q_OBJECT
public:
    QLineEdit* supplierNameBox() const { return m_supplierName; }
    QLineEdit* supplierCodeBox() const { return m_supplierCode; }
    QPushButton* findSupplierButton() const { return m_findSupplier; }
    QLineEdit* orderNumberBox() const { return m_orderNumber; }
    QComboBox* summaryBox() const { return m_summary; }
    QLineEdit* invoiceBox() const { return m_invoice; }
    QLineEdit* remarkBox() const { return m_remark; }
    // The suppliers fitting the typed name, shown under it while it is typed.
    DataGrid* supplierList() const;

    // Enter in "供商名称": one fitting supplier is taken at once; with several the list takes
    // the focus, and Enter or a double-click on a row takes that one. False when nothing was
    // taken yet.
    bool lookUpSupplier();
    // "查找供应商": the supplier list fills code and name.
    bool browseSuppliers();

protected:
    // summaryCaption: "摘 要" or "退货性质"; withOrderNumber: the receipt's "订 单 号".
    PurchaseBillWindow(Session& session, const BillKind& kind, const QString& heading,
                       const QString& summaryCaption, const QStringList& summaries, bool withOrderNumber,
                       QWidget* parent);

    void buildHeader(QGridLayout* grid) override;
    void readHeader(BillEngine& engine) override;
    void showHeader(const BillEngine& engine) override;
    void setHeaderEditable(bool editable) override;
    QWidget* firstHeaderField() const override;

    // Call once, at the end of the subclass's constructor, in place of setUpWindow().
    void setUpPurchaseWindow();
    // The supplier's code and name into the header, as a pick fills them.
    void takeSupplier(const QString& code, const QString& name);

private:
    void takeListedSupplier(int row);
    // The field after the supplier: the order number on a receipt, else the summary.
    QWidget* fieldAfterSupplier() const;

    QString m_headingText;
    QString m_summaryCaption;
    QStringList m_summaries;
    bool m_withOrderNumber = false;
    QLineEdit* m_supplierName = nullptr;
    QLineEdit* m_supplierCode = nullptr;
    QPushButton* m_findSupplier = nullptr;
    QLineEdit* m_orderNumber = nullptr;
    QComboBox* m_summary = nullptr;
    QLineEdit* m_invoice = nullptr;
    QLineEdit* m_remark = nullptr;
    TypingPickList* m_supplierList = nullptr;
};

} // namespace mzt
