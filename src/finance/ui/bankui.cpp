/*
 * Builds the parts the list windows share: the window set-up with its main vertical layout, a
 * toolbar of captioned buttons wired to their actions, and the date boxes of the filters.
 */
#include "bankui.h"

#include <QDate>
#include <QDateEdit>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace mzt {

QVBoxLayout* SetUpListWindow(QDialog* window, const QString& name, const QString& caption)
{
    window->setObjectName(name);
    window->setWindowTitle(caption);
    window->setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    window->setSizeGripEnabled(true);
    window->resize(1000, 640);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    return layout;
}

QHBoxLayout* MakeToolbar(QWidget* window, const QList<ToolbarAction>& actions,
                         QHash<QString, QPushButton*>& buttons)
{
    auto* toolbar = new QHBoxLayout;
    toolbar->setSpacing(4);
    // Captions are the keys of buttons, so a repeated caption replaces the earlier entry in the
    // map while both buttons stay in the row.
    for (const auto& [caption, action] : actions) {
        auto* b = new QPushButton(caption, window);
        // No button becomes the dialog's default, so Enter in a filter field does not press a
        // toolbar button.
        b->setAutoDefault(false);
        b->setMinimumHeight(30);
        // The window is the context object, so the connection goes away with the window.
        QObject::connect(b, &QPushButton::clicked, window, action);
        // Both 刷新查询 and 刷新下面条件记录 start with 刷新, so both get the reload icon.
        if (caption == QStringLiteral("退出管理"))
            b->setIcon(window->style()->standardIcon(QStyle::SP_DialogCloseButton));
        else if (caption.startsWith(QStringLiteral("刷新")))
            b->setIcon(window->style()->standardIcon(QStyle::SP_BrowserReload));
        toolbar->addWidget(b);
        buttons.insert(caption, b);
    }
    toolbar->addStretch();
    return toolbar;
}

QDateEdit* MakeDateBox(QWidget* parent)
{
    auto* d = new QDateEdit(QDate::currentDate(), parent);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setMinimumWidth(120);
    return d;
}

} // namespace mzt
