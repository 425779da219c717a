/*
 * Sets up the stock-alarm query screen. A warehouse choice headed by a 全部仓库 entry and a three-way
 * filter choice are both read by alarm(), which maps them onto StockAlarm's arguments. run writes
 * an operation-log entry and then returns every alarm row. firstScreen returns only the first
 * count rows, so the screen can show them before the full list arrives.
 */
#include "kcbj_frm.h"

#include "database.h"
#include "rights.h"
#include "session.h"
#include "stockalarm.h"

namespace mzt {

namespace {

const QString allWarehouses = QStringLiteral("全部仓库");

GridColumn column(const QString& field, const QString& title = {})
{
    GridColumn c;
    c.field = field;
    c.title = title;
    return c;
}

// The alarm by the filters (the first count rows when count ≥ 0).
Rows alarm(Session& session, const QueryValues& v, qsizetype count = -1)
{
    const QString w = v.value(QStringLiteral("warehouse"));
    const QString f = v.value(QStringLiteral("filter"));
    const AlarmFilter filter = f == QStringLiteral("显示超过库存上限")   ? AlarmFilter::AboveUpper
                               : f == QStringLiteral("显示低于库存下限") ? AlarmFilter::BelowLower
                                                                         : AlarmFilter::All;
    return StockAlarm(session.db, w == allWarehouses ? QString() : w, filter, count);
}

} // namespace

QueryScreenSetup StockAlarmScreen()
{
    QueryScreenSetup s;
    s.windowClass = QStringLiteral("Tfrm_kcbj");
    s.title = QStringLiteral("库存报警管理");
    s.exportName = QStringLiteral("库存报警");
    s.dates = false;
    s.runAtOpen = true;
    s.runCaption = QStringLiteral("刷新下面条件记录");
    s.notice = QStringLiteral("正在处理数据 请稍后......");
    // No empty entry is offered, so a warehouse name or 全部仓库 is always chosen.
    s.choices = {{QStringLiteral("warehouse"), QStringLiteral("请选择仓库："), {},
                  [](Session& session) {
                      return QStringList{allWarehouses} +
                             session.db.column(QStringLiteral("select 货位名称 from 货位 order by 货位名称"));
                  },
                  false},
                 {QStringLiteral("filter"), QStringLiteral("过滤区："), {},
                  [](Session&) {
                      return QStringList{QStringLiteral("显示全部"), QStringLiteral("显示超过库存上限"), QStringLiteral("显示低于库存下限")};
                  },
                  false}};
    s.columns = {column(QStringLiteral("编码")),       column(QStringLiteral("单位")),       column(QStringLiteral("名称")),
                 column(QStringLiteral("当前库存")),   column(QStringLiteral("库存上限")),   column(QStringLiteral("库存下限")),
                 column(QStringLiteral("超过库存上限")), column(QStringLiteral("低于库存下限"))};
    // Only the full run logs, so each refresh writes one 一般 entry; the firstScreen call below
    // writes none.
    s.run = [](Session& session, const QueryValues& v) {
        WriteOperationLog(session.db, session.login.ComputerName, session.login.OperatorName, session.login.JobNo,
                          QStringLiteral("一般"), QStringLiteral("库存报警查询"));
        return alarm(session, v);
    };
    // 100,000 goods may all be listed: their first screen shows at once, the rest right after.
    s.firstScreen = [](Session& session, const QueryValues& v, qsizetype count) { return alarm(session, v, count); };
    return s;
}

} // namespace mzt
