#pragma once

// What the transfer list and the cash-flow query lay out alike.

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

class QDateEdit;
class QDialog;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace mzt {

// Names, captions and sizes a list window, resizable and maximisable; its main layout.
QVBoxLayout* SetUpListWindow(QDialog* window, const QString& name, const QString& caption);

using ToolbarAction = std::pair<QString, std::function<void()>>;

// A row of buttons along the top of a window, one per action in their order, each kept under
// its caption; "退出管理" and "刷新…" get their icons.
QHBoxLayout* MakeToolbar(QWidget* window, const QList<ToolbarAction>& actions,
                         QHash<QString, QPushButton*>& buttons);

// A date box of the filters: today, yyyy-MM-dd, with its calendar.
QDateEdit* MakeDateBox(QWidget* parent);

} // namespace mzt
