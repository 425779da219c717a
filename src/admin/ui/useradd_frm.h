#pragma once

#include "users.h"

#include <QDialog>
#include <QHash>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace mzt {

class DataGrid;

// The users and rights editor "用户/授权设置": the other users in a list, the chosen one's
// name, job number, level and login site, and one check box per right under its heading.
// It views until "新增单据" (F2) or "修改单据" (F3) starts editing, which "保存单据" (Ctrl+S)
// or "放弃此单据" ends; it does not close while editing.
class TFrm_UserAdd final : public QDialog
{
    Q_OBJECT
public:
    explicit TFrm_UserAdd(Session& session, QWidget* parent = nullptr);

    UserAdministration& logic() { return m_logic; }
    DataGrid* grid() const { return m_grid; }
    QLineEdit* nameBox() const { return m_name; }
    QLineEdit* jobBox() const { return m_job; }
    QComboBox* levelBox() const { return m_level; }
    QComboBox* siteBox() const { return m_site; }
    // The check box captioned with a right column, and the select-all check of a heading.
    QCheckBox* rightBox(const QString& right) const { return m_rightBoxes.value(right); }
    QCheckBox* groupBox(const QString& heading) const { return m_groupChecks.value(heading); }
    QPushButton* button(const QString& caption) const { return m_buttons.value(caption); }

    void addUser();
    void editUser();
    void saveUser();
    void abandonNewUser();
    void deleteUser();
    void setAllRights(bool granted);
    // The user as the boxes now hold it.
    UserRecord boxes() const;

public slots:
    void reject() override;

private:
    void buildUi();
    QWidget* buildRights();
    void showList();
    void showUser(const std::optional<UserRecord>& user);
    void applyMode();
    // After a save, a give-up or a delete: the list read again, viewing, the list in focus.
    void showChanged();
    void updateGroupCheck(const QString& heading);
    bool eventFilter(QObject* watched, QEvent* event) override;

    UserAdministration m_logic;
    std::optional<UserRecord> m_shown; // as loaded, for the level or site the lists lack
    DataGrid* m_grid = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_job = nullptr;
    QComboBox* m_level = nullptr;
    QComboBox* m_site = nullptr;
    QHash<QString, QCheckBox*> m_rightBoxes;
    QHash<QString, QCheckBox*> m_groupChecks;
    QHash<QString, QPushButton*> m_buttons;
};

} // namespace mzt
