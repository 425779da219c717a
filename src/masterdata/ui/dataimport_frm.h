#pragma once

// The import wizard for customers, suppliers, salespeople and goods: step one chooses the
// table columns the worksheet's columns fill (by position), step two opens the workbook and
// a worksheet, step three previews and imports through RunImport and reports what was done.
// The four window classes only choose the import.

#include "dataimport.h"

#include <QDialog>
#include <QHash>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace mzt {

class ImportRowsModel;

class ImportWizard : public QDialog
{
    Q_OBJECT

public:
    enum Step
    {
        ColumnsStep = 0,
        SheetStep = 1,
        PreviewStep = 2,
    };

    ImportWizard(Session& session, ImportTarget target, QWidget* parent = nullptr);
    ~ImportWizard() override;

    const ImportSpec& spec() const { return m_spec; }
    int step() const;
    // Buttons by caption ("下一步>>" is on two pages: the one of the current page).
    QPushButton* button(const QString& caption) const;

    // Step one.
    QListWidget* allList() const { return m_all; }
    QListWidget* chosenList() const { return m_chosen; }
    QStringList chosenEntries() const;
    void addSelected();    // ">"
    void removeSelected(); // "<"
    void addAll();         // ">>"
    void resetChosen();    // "<<"
    void moveUp();
    void moveDown();
    // Goods: the category list "品类*".
    QListWidget* categoryList() const { return m_categories; }
    void reloadCategories();
    QString categoryCode() const;
    bool selectCategory(const QString& code);
    void addCategory();  // "增加品类>"
    void pickCategory(); // "树状选择>"

    // Step two.
    void chooseWorkbook(); // "打开Excel 文件..."
    bool openWorkbook(const QString& path);
    bool showSheet(const QString& name);
    QListWidget* sheetList() const { return m_sheets; }
    QTableView* sheetView() const { return m_sheetView; }
    QCheckBox* titleRowBox() const { return m_titleRow; }
    // The rows the import takes from the shown worksheet (without its title row).
    ImportSheet dataSheet() const;

    // Step three.
    QTableView* previewView() const { return m_previewView; }
    void runImport(); // "确定导入"
    const std::optional<ImportReport>& lastReport() const { return m_report; }

    void goNext();
    void goBack();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Shows what the import did; a dialog with the skipped rows.
    virtual void showReport(const ImportReport& report);

private:
    QWidget* buildColumnsPage();
    QWidget* buildSheetPage();
    QWidget* buildPreviewPage();
    QPushButton* makeButton(int page, const QString& caption, const std::function<void()>& handler);
    void setStep(int step);
    void fillSheetView();
    void showPreview();
    void syncMoveButtons();

    Session& m_s;
    const ImportSpec& m_spec;
    QStackedWidget* m_pages = nullptr;
    QHash<QString, QPushButton*> m_buttons[3]; // by page

    QListWidget* m_all = nullptr;
    QListWidget* m_chosen = nullptr;
    QListWidget* m_categories = nullptr;

    QLabel* m_file = nullptr;
    QListWidget* m_sheets = nullptr;
    QCheckBox* m_titleRow = nullptr;
    QTableView* m_sheetView = nullptr;
    ImportRowsModel* m_sheetModel = nullptr;
    ImportWorkbook m_workbook;
    std::optional<ImportSheet> m_sheet;

    QTableView* m_previewView = nullptr;
    ImportRowsModel* m_previewModel = nullptr;
    QPushButton* m_importButton = nullptr;
    std::optional<ImportReport> m_report;
};

// "客户数据导入"
class Tfrm_khpump final : public ImportWizard
{
    Q_OBJECT
public:
    explicit Tfrm_khpump(Session& session, QWidget* parent = nullptr)
        : ImportWizard(session, ImportTarget::Customers, parent)
    {
    }
};

// "供应商数据导入"
class Tfrm_gyspum final : public ImportWizard
{
    Q_OBJECT
public:
    explicit Tfrm_gyspum(Session& session, QWidget* parent = nullptr)
        : ImportWizard(session, ImportTarget::Suppliers, parent)
    {
    }
};

// "业务员数据导入"
class Tfrm_ywypup final : public ImportWizard
{
    Q_OBJECT
public:
    explicit Tfrm_ywypup(Session& session, QWidget* parent = nullptr)
        : ImportWizard(session, ImportTarget::Salespersons, parent)
    {
    }
};

// "商品资料数据导入"
class Tfrm_spzlpump final : public ImportWizard
{
    Q_OBJECT
public:
    explicit Tfrm_spzlpump(Session& session, QWidget* parent = nullptr)
        : ImportWizard(session, ImportTarget::Goods, parent)
    {
    }
};

} // namespace mzt
