#pragma once

#include "posoffline.h"
#include "session.h"

#include <QDialog>
#include <QHash>

#include <memory>

class QLabel;
class QPushButton;

namespace mzt {

class DataGrid;

// "离线单据异常": the counter sales of this workstation's till copy (data/pos_local.db) that the
// server refused when the queue was posted. The upper list holds the sales with the server's
// reason, the lower one the chosen sale's lines. A manager gives a line another goods item
// (更换商品, from the goods search list of the server), removes a line (删除此行) and posts the
// sale again (重新上传); each needs the counter's audit right. The window opens no copy that
// is not there: a workstation that never sold offline has no exceptions.
class Tfrm_lxdjyc final : public QDialog
{
    Q_OBJECT
public:
    explicit Tfrm_lxdjyc(Session& session, QWidget* parent = nullptr);
    ~Tfrm_lxdjyc() override;

    DataGrid* salesGrid() const { return m_sales; }
    DataGrid* linesGrid() const { return m_lines; }
    QLabel* stateLabel() const { return m_state; }
    QLabel* reasonLabel() const { return m_reason; }
    // By caption without its key: "更换商品", "删除此行", "重新上传", "刷新", "退出".
    QPushButton* button(const QString& caption) const { return m_buttons.value(caption); }

    // The chosen sale's number and the chosen line's 序号 (empty, -1 when none).
    QString currentNumber() const;
    int currentSequence() const;

    // "刷新": the exceptions read again (the local copy opened when it has appeared since).
    void reload();
    // "更换商品": the goods search list of the server; the goods item picked there replaces the
    // chosen line's.
    void replaceGoods();
    void replaceGoods(const QString& goodsCode);
    // "删除此行", after a question.
    void removeLine();
    // "重新上传": the chosen sale posted again; the outcome is shown.
    void repost();

    static QString noExceptionsText() { return QStringLiteral("本机没有离线单据异常。"); }

private:
    void showLines();
    // The right, a copy and a chosen sale (and line); shows why not and returns false.
    bool ready(bool needsLine);
    void replaceLine(const QString& goodsCode);
    void select(const QString& number, int sequence);

    Session& m_s;
    std::unique_ptr<PosLocalCopy> m_local;
    QList<QueuedPosSale> m_exceptions;
    DataGrid* m_sales = nullptr;
    DataGrid* m_lines = nullptr;
    QLabel* m_state = nullptr;
    QLabel* m_reason = nullptr;
    QHash<QString, QPushButton*> m_buttons;
};

} // namespace mzt
