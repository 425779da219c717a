#pragma once

#include "bookscheck.h"
#include "gridexport.h"

#include <QDialog>

#include <atomic>

class QLabel;
class QProgressBar;
class QPushButton;

namespace mzt {

class DataGrid;

// "数据校验": runs the check of the books with a progress bar and 取消, lists what disagrees
// (a double-click opens the bill a finding names) and the rows each rule checked, prints and
// exports the list, and offers the repairs of the derived figures.
class Tfrm_sjjy final : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_sjjy(Session& session, QWidget* parent = nullptr);

    DataGrid* findingsGrid() const { return m_findings; }
    DataGrid* rulesGrid() const { return m_rules; }
    QLabel* verdictLabel() const { return m_verdict; }
    QProgressBar* progressBar() const { return m_progress; }
    QPushButton* startButton() const { return m_start; }
    QPushButton* cancelButton() const { return m_cancel; }
    const BooksCheckResult& result() const { return m_result; }
    void setExportPathChooser(ExportPathChooser chooser) { m_choosePath = std::move(chooser); }

    void runCheck();
    void printFindings();
    void exportFindings();
    void openFinding(int row);
    void repairStock();
    void repairPacks();
    void repairAccount();

public slots:
    void reject() override;

private:
    void showResult();

    Session& m_s;
    BooksCheckResult m_result;
    std::atomic<bool> m_cancelled = false;
    bool m_running = false;
    DataGrid* m_findings = nullptr;
    DataGrid* m_rules = nullptr;
    QLabel* m_verdict = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_print = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_repairStock = nullptr;
    QPushButton* m_repairPacks = nullptr;
    QPushButton* m_repairAccount = nullptr;
    QPushButton* m_quit = nullptr;
    ExportPathChooser m_choosePath = chooseXlsExportPath;
};

} // namespace mzt
