#pragma once

#include "gridexport.h"
#include "operationlog.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;

namespace mzt {

class DataGrid;

// The operation log query "系统操作日志查询": rows of 日志 by date range, job number and
// nature, sorted by a click on a title, exported, and deleted through the panel
// "删除日志选项" with its own range and choices.
class Tfrm_option_system_rz final : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_option_system_rz(Session& session, QWidget* parent = nullptr);

    DataGrid* grid() const { return m_grid; }
    QDateEdit* fromBox() const { return m_query.from; }
    QDateEdit* toBox() const { return m_query.to; }
    QComboBox* jobBox() const { return m_query.job; }
    QComboBox* natureBox() const { return m_query.nature; }
    QDateEdit* deleteFromBox() const { return m_deletion.from; }
    QDateEdit* deleteToBox() const { return m_deletion.to; }
    QComboBox* deleteJobBox() const { return m_deletion.job; }
    QComboBox* deleteNatureBox() const { return m_deletion.nature; }
    QGroupBox* deletePanel() const { return m_panel; }
    QPushButton* queryButton() const { return m_queryButton; }
    QPushButton* exportButton() const { return m_exportButton; }
    QPushButton* deleteLogButton() const { return m_deleteLogButton; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    QPushButton* cancelDeleteButton() const { return m_cancelDeleteButton; }
    QLabel* statusLabel() const { return m_status; }
    // Where an export is written; the save dialog unless a test sets another.
    void setExportPathChooser(ExportPathChooser chooser) { m_choosePath = std::move(chooser); }

    void queryLog();
    void exportLog();
    void showDeletePanel();
    void deleteLog();

public slots:
    void reject() override;

private:
    // The boxes of one filter: the query's or the deletion panel's.
    struct FilterBoxes
    {
        QDateEdit* from = nullptr;
        QDateEdit* to = nullptr;
        QComboBox* job = nullptr;
        QComboBox* nature = nullptr;
        LogFilter filter() const;
    };

    FilterBoxes makeFilterBoxes(QWidget* owner, const LogFilter& initial, const QStringList& jobs);
    void showRows(std::unique_ptr<RowStream> rows);
    bool eventFilter(QObject* watched, QEvent* event) override;

    Session& m_s;
    OperationLog m_logic;
    FilterBoxes m_query;
    FilterBoxes m_deletion;
    DataGrid* m_grid = nullptr;
    QGroupBox* m_panel = nullptr;
    QLabel* m_status = nullptr;
    QPushButton* m_queryButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_deleteLogButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QPushButton* m_cancelDeleteButton = nullptr;
    ExportPathChooser m_choosePath = chooseXlsExportPath;
};

} // namespace mzt
