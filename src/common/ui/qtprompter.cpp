#include "qtprompter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

namespace mzt {

namespace {

// A box sizes itself to its text: a short text gives a box too narrow for its title,
// which the title bar then cuts to "操…". Room for the title, its icon and the close
// button is kept across the box.
void keepTitleWhole(QMessageBox& box, const QString& title)
{
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    const int width = QFontMetrics(box.font()).horizontalAdvance(title) + 120;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0,
                  1, grid->columnCount());
}

} // namespace

QWidget* QtPrompter::parentWidget() const
{
    if (m_parent)
        return m_parent.data();
    if (QWidget* active = QApplication::activeWindow())
        return active;
    // A dialog that is up but not (yet) active, such as the login while the program starts:
    // the box goes over it, not into a corner of the screen.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (auto it = tops.crbegin(); it != tops.crend(); ++it)
        if ((*it)->isVisible() && (*it)->isWindow() && !(*it)->inherits("QMenu"))
            return *it;
    return nullptr;
}

void QtPrompter::message(const QString& text, const QString& title, MessageKind kind)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    if (kind == MessageKind::Warning)
        icon = QMessageBox::Warning;
    else if (kind == MessageKind::Error)
        icon = QMessageBox::Critical;
    QMessageBox box(icon, title, text, QMessageBox::Ok, parentWidget());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    keepTitleWhole(box, title);
    box.exec();
}

bool QtPrompter::ask(const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parentWidget());
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    keepTitleWhole(box, title);
    return box.exec() == QMessageBox::Yes;
}

} // namespace mzt
