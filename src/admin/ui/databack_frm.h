#pragma once

#include "databackup.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace mzt {

struct Session;

// "数据库备份" / "数据库还原": the path of the copy, its browser, and the one action of the
// mode. Other windows may stay open: neither action closes the program's connection for long.
class Tfrm_databack final : public QDialog
{
    Q_OBJECT
public:
    enum class Mode
    {
        Backup,
        Restore,
    };
    Tfrm_databack(Session& session, Mode mode, QWidget* parent = nullptr);

    QLineEdit* pathBox() const { return m_path; }
    QPushButton* actionButton() const { return m_action; }
    // "浏览...".
    void browse();
    // "备  份" or "还  原"; true when it was done (the window then closes).
    bool run();

private:
    Session& m_s;
    Mode m_mode;
    DataBackup m_logic;
    QLineEdit* m_path = nullptr;
    QLabel* m_clock = nullptr;
    QPushButton* m_action = nullptr;
};

} // namespace mzt
