#include "billengine.h"

#include "numbers.h"
#include "prompter.h"
#include "report.h"
#include "rights.h"
#include "session.h"
#include "settings.h"

#include <stdexcept>

namespace mzt {

namespace {

const QString numberColumn = QStringLiteral("单号");
const QString flagColumn = QStringLiteral("审核标志");
const QString codeColumn = QStringLiteral("编码");
const QString programTitle = QStringLiteral("进销存软件");

HeaderValues valuesOf(const Row& row)
{
    HeaderValues values;
    for (int i = 0; i < row.count(); ++i)
        values.insert(row.fieldName(i), row.value(i));
    return values;
}

bool isNumberRole(LineRole role)
{
    return role == LineRole::Quantity || role == LineRole::Discount || role == LineRole::Price ||
           role == LineRole::Amount;
}

bool isAuditedValue(const QVariant& flag)
{
    if (flag.typeId() == QMetaType::Bool)
        return flag.toBool();
    return Decimal::fromVariant(flag) == Decimal(1);
}

QString placeholders(qsizetype count)
{
    QStringList marks;
    for (qsizetype i = 0; i < count; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

bool hasCode(const QString& code)
{
    const QString c = code.trimmed();
    return !c.isEmpty() && c != QStringLiteral("0");
}

} // namespace

ToolbarState toolbarFor(BillState state)
{
    using B = BillButton;
    ToolbarState t;
    auto enable = [&t](std::initializer_list<BillButton> buttons) {
        for (BillButton b : buttons)
            t.enabled.insert(b, true);
    };
    switch (state) {
    case BillState::Empty:
        enable({B::New, B::First, B::Prior, B::Next, B::Last, B::Query, B::Exit});
        break;
    case BillState::Browsing:
    case BillState::AuditMode:
        enable({B::New, B::Modify, B::Delete, B::Print, B::First, B::Prior, B::Next, B::Last, B::Query,
                B::Audit, B::Exit});
        break;
    case BillState::UnauditMode:
        enable({B::New, B::Print, B::First, B::Prior, B::Next, B::Last, B::Query, B::Unaudit, B::Exit});
        t.auditVisible = false;
        t.unauditVisible = true;
        break;
    case BillState::Editing:
        enable({B::Save, B::Cancel});
        break;
    }
    return t;
}

struct BillEngine::Impl
{
    Rows list;                  // the navigation rows
    int position = -1;          // the list row on screen; -1: none
    QString singleNumber;       // the list is this one bill (opened from the query window)
    bool forAudit = false;      // … opened there for auditing
    bool orderByNumber = false; // once the query window opened a bill, the list goes "order by 单号"
    QDateTime numberMoment;     // the moment the new bill's number was made of
    QString savedNumber;        // the number the last save stored
};

BillEngine::BillEngine(Session& session, const BillKind& kind, QObject* parent)
    : QObject(parent), m_session(session), m_kind(kind), d(std::make_unique<Impl>())
{
    LineEditorConfig config;
    config.layout = kind.layout;
    config.priceSource = kind.priceSource;
    config.pricePicture = kind.usePricePicture ? session.settings.pricePicture() : QStringLiteral("0.00");
    config.defaultDiscount = kind.defaultDiscountKey.isEmpty()
                                 ? kind.defaultDiscount
                                 : session.settings.value(kind.defaultDiscountKey, kind.defaultDiscount);
    config.defaultWarehouse = defaultWarehouse();
    config.unitHintPrefix = kind.unitHintPrefix;
    config.stockCheck = kind.stockCheck;
    config.fillProductionDate = kind.fillProductionDate;
    config.recalcZeroQuantity = kind.recalcZeroQuantity;
    config.priceEditable = kind.priceEditable;
    config.defaultWarehouseOnly = kind.defaultWarehouseOnly;
    m_lines = std::make_unique<BillLineModel>(session, config);
}

BillEngine::~BillEngine() = default;

void BillEngine::setHeaderValue(const QString& column, const QVariant& value)
{
    m_header.insert(column, value);
}

bool BillEngine::isAudited() const
{
    return isAuditedValue(m_header.value(flagColumn));
}

QString BillEngine::auditText() const
{
    return isAudited() ? QStringLiteral("已审核") : QStringLiteral("未审核");
}

void BillEngine::setState(BillState state)
{
    m_state = state;
    emit stateChanged(state);
}

QString BillEngine::makeNumber(const QDateTime& moment) const
{
    return m_kind.makeNumber ? m_kind.makeNumber(m_session, moment) : MakeBillNumber(m_kind.prefix, moment);
}

void BillEngine::reloadList()
{
    const QString head = QStringLiteral("select ") + m_kind.navigationColumns.join(QLatin1Char(',')) +
                         QStringLiteral(" from ") + quoteIdentifier(m_kind.headerTable);
    const QString byTime = QStringLiteral(" order by ") + m_kind.dateColumn + QLatin1Char(',') +
                           m_kind.timeColumn + QStringLiteral(",单号");
    if (!d->singleNumber.isEmpty()) {
        d->list = m_session.db.query(head + QStringLiteral(" where 单号=?") + byTime, {d->singleNumber});
    } else {
        QString where = QStringLiteral(" where 审核标志=0");
        QVariantList values;
        if (m_kind.listCondition) {
            const auto [condition, bound] = m_kind.listCondition(m_session);
            where += condition;
            values = bound;
        }
        const bool byNumber = d->orderByNumber || m_kind.listByNumber;
        d->list =
            m_session.db.query(head + where + (byNumber ? QStringLiteral(" order by 单号") : byTime), values);
    }
    d->position = -1;
}

bool BillEngine::loadBill(const QString& number)
{
    Database& db = m_session.db;
    const Rows header = db.query(QStringLiteral("select * from ") + quoteIdentifier(m_kind.headerTable) +
                                     QStringLiteral(" where 单号=?"),
                                 {number});
    if (header.isEmpty())
        return false;
    const Rows stored = db.query(QStringLiteral("select ") + m_kind.loadColumns.join(QLatin1Char(',')) +
                                     QStringLiteral(" from ") + quoteIdentifier(m_kind.lineTable) +
                                     QStringLiteral(" where 单号=? order by 序号"),
                                 {number});
    QList<QStringList> cells;
    cells.reserve(stored.size());
    for (const Row& r : stored) {
        QStringList line;
        for (int i = 0; i < r.count(); ++i) {
            const QVariant v = r.value(i);
            const bool number = i < m_kind.layout.count() && isNumberRole(m_kind.layout.roleAt(i + 1));
            line << (number ? Decimal::fromVariant(v).toString() : (v.isNull() ? QString() : v.toString()));
        }
        cells << line;
    }
    m_header = valuesOf(header.first());
    m_lines->setEditing(false);
    m_lines->loadLines(cells);
    m_newBill = false;
    return true;
}

void BillEngine::clearScreen()
{
    m_header.clear();
    m_lines->setEditing(false);
    m_lines->clearLines();
    m_newBill = false;
}

bool BillEngine::showAt(int position)
{
    try {
        if (position < 0 || position >= d->list.size())
            return false;
        bool shown = loadBill(d->list.at(position).value(numberColumn).toString());
        if (!shown) {
            // Deleted or audited at another workstation since the list was read.
            reloadList();
            position = qMin(position, int(d->list.size()) - 1);
            shown = position >= 0 && loadBill(d->list.at(position).value(numberColumn).toString());
        }
        if (!shown) {
            clearScreen();
            setState(BillState::Empty);
            emit billChanged();
            return false;
        }
        d->position = position;
        if (isAudited())
            setState(d->singleNumber.isEmpty() ? BillState::Empty : BillState::UnauditMode);
        else if (!d->singleNumber.isEmpty() && d->forAudit)
            setState(BillState::AuditMode);
        else
            setState(BillState::Browsing);
        emit billChanged();
        return true;
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
    } catch (const std::exception& e) {
        m_session.prompter.error(QString::fromUtf8(e.what()));
    }
    return false;
}

void BillEngine::open()
{
    d->singleNumber.clear();
    showLastBill();
}

void BillEngine::warnMissingWarehouses(const QStringList& missing)
{
    if (!m_kind.warnMissingWarehouse || !m_kind.stock)
        return;
    for (const QString& w : missing)
        m_session.prompter.warn(StockPoster::missingWarehouseText(*m_kind.stock, w));
}

void BillEngine::showLastBill()
{
    try {
        reloadList();
    } catch (const DbError& e) {
        d->list.clear();
        m_session.prompter.error(e.message());
    }
    if (!showAt(int(d->list.size()) - 1)) {
        clearScreen();
        setState(BillState::Empty);
        emit billChanged();
    }
}

void BillEngine::NewBill(const QDateTime& now)
{
    if (!d->singleNumber.isEmpty()) {
        // The one bill of the query window gives way to the unaudited bills again.
        d->singleNumber.clear();
        try {
            reloadList();
        } catch (const DbError&) {
            d->list.clear();
        }
    }
    d->numberMoment = now;
    HeaderValues kept;
    for (const QString& c : m_kind.newBillKeeps) {
        if (m_header.contains(c))
            kept.insert(c, m_header.value(c));
    }
    m_header.clear();
    for (const QString& c : m_kind.headerInsertColumns)
        m_header.insert(c, m_kind.headerDefaults.value(c, QString()));
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        m_header.insert(it.key(), it.value());
    m_header.insert(numberColumn, makeNumber(now));
    m_header.insert(m_kind.dateColumn, now.date().toString(QStringLiteral("yyyy-MM-dd")));
    m_header.insert(m_kind.timeColumn, now.time().toString(QStringLiteral("HH:mm:ss")));
    m_header.insert(m_kind.operatorColumn, m_session.login.OperatorName);
    m_header.insert(m_kind.totalColumn, QStringLiteral("0"));
    m_header.insert(flagColumn, 0);
    m_lines->setDefaultWarehouse(defaultWarehouse());
    m_lines->setEditing(true);
    m_lines->clearLines();
    m_newBill = true;
    d->position = -1;
    setState(BillState::Editing);
    emit billChanged();
}

bool BillEngine::ModifyBill(const QDateTime& now)
{
    if (m_state != BillState::Browsing && m_state != BillState::AuditMode)
        return false;
    const QString n = number();
    if (n.isEmpty())
        return false;
    try {
        // The stored bill, not what the screen held: another workstation may have changed it.
        if (!loadBill(n)) {
            m_session.prompter.warn(QStringLiteral("此单据已经被删除,不能修改!"));
            open();
            return false;
        }
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
        return false;
    }
    if (isAudited()) {
        m_session.prompter.warn(QStringLiteral("审核单据，不能修改！"));
        setState(d->singleNumber.isEmpty() ? BillState::Empty : BillState::UnauditMode);
        emit billChanged();
        return false;
    }
    m_lines->setEditing(true);
    const int count = m_lines->lineCount();
    if (count > 0 && count <= m_kind.modifyAppendLimit && hasCode(m_lines->cell(count - 1, LineRole::Code)))
        m_lines->NextLine(count - 1);
    m_header.insert(m_kind.dateColumn, now.date().toString(QStringLiteral("yyyy-MM-dd")));
    m_header.insert(m_kind.timeColumn, now.time().toString(QStringLiteral("HH:mm:ss")));
    m_newBill = false;
    setState(BillState::Editing);
    emit billChanged();
    return true;
}

void BillEngine::CancelEdit()
{
    if (m_state != BillState::Editing)
        return;
    clearScreen();
    setState(BillState::Empty);
    emit billChanged();
}

bool BillEngine::SaveBill()
{
    if (m_state != BillState::Editing)
        return false;
    Session& s = m_session;
    Database& db = s.db;
    const bool isNew = m_newBill;
    const QString oldNumber = number();
    bool kept = false;
    HeaderValues header = m_header;
    try {
        if (m_kind.checkBeforeSave && !m_kind.checkBeforeSave(s, m_header, *m_lines))
            return false;
        m_lines->PrepareLinesForSave();
        const QList<int> rows = m_lines->validRows();

        // Prepared statements go after the transaction has ended (see AuditBill).
        std::optional<Statement> insertHeader;
        std::optional<Statement> insertLine;
        std::optional<GoodsUnitsReader> goodsReader;
        TransactionGuard tx(db);
        if (!isNew) {
            // Only an unaudited bill is replaced; one audited or deleted meanwhile is left alone.
            const int removed = db.exec(QStringLiteral("delete from ") + quoteIdentifier(m_kind.headerTable) +
                                            QStringLiteral(" where 单号=? and 审核标志=0"),
                                        {oldNumber});
            if (removed != 1) {
                const bool exists =
                    db.exists(QStringLiteral("select 1 from ") + quoteIdentifier(m_kind.headerTable) +
                                  QStringLiteral(" where 单号=?"),
                              {oldNumber});
                throw BillRefusal(exists ? QStringLiteral("此单据已经审核,不能修改!")
                                         : QStringLiteral("此单据已经被删除,不能保存!"));
            }
            db.exec(QStringLiteral("delete from ") + quoteIdentifier(m_kind.lineTable) +
                        QStringLiteral(" where 单号=?"),
                    {oldNumber});
        }

        // The stored values of every line whose goods still exist; the total is theirs.
        struct Pending
        {
            HeaderValues values;
        };
        QList<Pending> pending;
        Decimal total;
        const QString amountColumn = m_kind.stockColumns.amount;
        goodsReader.emplace(db);
        for (const int row : rows) {
            const QString code = m_lines->cell(row, LineRole::Code).trimmed();
            const std::optional<GoodsUnits> goods = goodsReader->read(code);
            if (!goods)
                continue;
            const SaveLineContext ctx{s, header, m_lines->line(row), m_kind.layout, *goods, row + 1};
            HeaderValues values = m_kind.lineValues(ctx);
            if (!values.contains(QStringLiteral("序号")))
                values.insert(QStringLiteral("序号"), row + 1);
            total += values.contains(amountColumn) ? Decimal::fromVariant(values.value(amountColumn))
                                                   : ctx.number(LineRole::Amount);
            pending.append({values});
        }

        if (pending.isEmpty() && !m_kind.keepWithoutLines) {
            // Nothing worth keeping: a new bill leaves no trace, a changed one is gone.
            if (!isNew)
                WriteOperationLog(
                    db, s.login.ComputerName, s.login.OperatorName, s.login.JobNo, QStringLiteral("重要"),
                    QStringLiteral("修改") + m_kind.noun + QStringLiteral("单据,单据号为:") + oldNumber);
            tx.commit();
        } else {
            header.insert(m_kind.totalColumn, total.toVariant());
            header.insert(flagColumn, 0);
            for (const QString& c : m_kind.headerInsertColumns) {
                if (c == numberColumn || c == m_kind.totalColumn || c == flagColumn)
                    continue;
                const QVariant v = header.value(c);
                const QVariant def = m_kind.headerDefaults.value(c);
                const QString text = v.isNull() ? QString() : v.toString().trimmed();
                const bool numeric = def.isValid() && Decimal::parse(def.toString()).has_value();
                if (text.isEmpty() || (numeric && !Decimal::parse(text)))
                    header.insert(c, def.isValid() ? def : QVariant(QString()));
                else
                    header.insert(c, numeric ? Decimal::fromText(text).toVariant() : QVariant(v.toString()));
            }
            if (m_kind.prepareHeader)
                m_kind.prepareHeader(s, header);

            // A number taken meanwhile by another workstation moves on to the next free one; the
            // insert skips a taken number instead of failing, so the transaction stays usable.
            insertHeader.emplace(
                db, QStringLiteral("insert into ") + quoteIdentifier(m_kind.headerTable) + QLatin1Char('(') +
                        m_kind.headerInsertColumns.join(QLatin1Char(',')) + QStringLiteral(") values(") +
                        placeholders(m_kind.headerInsertColumns.size()) +
                        QStringLiteral(") on conflict (单号) do nothing"));
            QString n = oldNumber;
            QDateTime moment = d->numberMoment.isValid() ? d->numberMoment : QDateTime::currentDateTime();
            for (int attempt = 0;; ++attempt) {
                header.insert(numberColumn, n);
                QVariantList values;
                for (const QString& c : m_kind.headerInsertColumns)
                    values << header.value(c);
                if (insertHeader->exec(values) == 1)
                    break;
                if (!isNew || attempt >= 86400)
                    throw BillRefusal(QStringLiteral("单据号") + n + QStringLiteral("已经存在,不能保存!"));
                moment = moment.addSecs(1);
                n = makeNumber(moment);
            }

            WriteOperationLog(db, s.login.ComputerName, s.login.OperatorName, s.login.JobNo,
                              QStringLiteral("重要"),
                              (isNew ? QStringLiteral("新增") : QStringLiteral("修改")) + m_kind.noun +
                                  QStringLiteral("单据,单据号为:") + n);

            insertLine.emplace(db, QStringLiteral("insert into ") + quoteIdentifier(m_kind.lineTable) +
                                       QLatin1Char('(') + m_kind.lineInsertColumns.join(QLatin1Char(',')) +
                                       QStringLiteral(") values(") +
                                       placeholders(m_kind.lineInsertColumns.size()) + QLatin1Char(')'));
            for (Pending& p : pending) {
                p.values.insert(numberColumn, n);
                QVariantList values;
                for (const QString& c : m_kind.lineInsertColumns)
                    values << p.values.value(c);
                insertLine->exec(values);
            }
            if (m_kind.afterSave)
                m_kind.afterSave(s, header, *m_lines);
            tx.commit();
            kept = true;
            d->savedNumber = n;
        }
    } catch (...) {
        ShowFailure(s.prompter);
        return false;
    }

    // Back to browsing the unaudited bills, on the last one.
    m_header = header;
    m_newBill = false;
    m_lines->setEditing(false);
    d->singleNumber.clear();
    if (m_kind.reloadByNumberAfterSave)
        d->orderByNumber = true;
    showLastBill();
    return kept;
}

bool BillEngine::DeleteBill()
{
    if (m_state != BillState::Browsing && m_state != BillState::AuditMode)
        return false;
    Session& s = m_session;
    const QString n = number();
    if (!s.prompter.ask(QStringLiteral("确定要删除本单据吗？"), programTitle) || n.isEmpty())
        return false;
    try {
        TransactionGuard tx(s.db);
        const int removed = s.db.exec(QStringLiteral("delete from ") + quoteIdentifier(m_kind.headerTable) +
                                          QStringLiteral(" where 单号=? and 审核标志=0"),
                                      {n});
        if (removed != 1) {
            const bool exists =
                s.db.exists(QStringLiteral("select 1 from ") + quoteIdentifier(m_kind.headerTable) +
                                QStringLiteral(" where 单号=?"),
                            {n});
            throw BillRefusal(exists ? QStringLiteral("此单据已经审核,不能删除!")
                                     : QStringLiteral("此单据已经被删除!"));
        }
        s.db.exec(QStringLiteral("delete from ") + quoteIdentifier(m_kind.lineTable) +
                      QStringLiteral(" where 单号=?"),
                  {n});
        WriteOperationLog(s.db, s.login.ComputerName, s.login.OperatorName, s.login.JobNo,
                          QStringLiteral("重要"),
                          QStringLiteral("删除") + m_kind.noun + QStringLiteral("单据,单据号为:") + n);
        tx.commit();
    } catch (...) {
        ShowFailure(s.prompter);
        return false;
    }
    s.prompter.message(QStringLiteral("删除成功!"));
    d->singleNumber.clear();
    showLastBill();
    return true;
}

namespace {

// The stored lines of a bill as the stock ledger sees them, posted in one direction.
// A line whose goods item is gone cannot be valued: the audit refuses it; an un-audit finds
// nothing left to give back (the goods' stock rows went with it) and passes it by.
void postStoredLines(Session& s, const BillKind& kind, const QString& number, StockPoster& poster,
                     StockDirection direction)
{
    if (!kind.stock)
        return;
    const StockLineColumns& c = kind.stockColumns;
    QStringList columns{c.warehouse, codeColumn, c.unit, c.quantity, c.amount};
    if (!c.baseQuantity.isEmpty())
        columns << c.baseQuantity;
    const Rows lines =
        s.db.query(QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from ") +
                       quoteIdentifier(kind.lineTable) + QStringLiteral(" where 单号=? order by 序号"),
                   {number});
    for (const Row& r : lines) {
        StockLine line;
        line.warehouse = r.value(0).toString();
        line.code = r.value(1).toString().trimmed();
        if (!hasCode(line.code))
            continue;
        line.unit = r.value(2).toString();
        line.quantity = Decimal::fromVariant(r.value(3));
        line.amount = Decimal::fromVariant(r.value(4));
        if (!c.baseQuantity.isEmpty())
            line.baseQuantity = Decimal::fromVariant(r.value(5));
        const PostOutcome out = poster.PostStockLine(*kind.stock, direction, line);
        if (!out.goodsFound && direction == StockDirection::Audit)
            throw BillRefusal(QStringLiteral("商品[") + line.code + QStringLiteral("]已经不存在,不能审核!"));
    }
}

} // namespace

bool BillEngine::AuditBill(const QDate& today)
{
    Session& s = m_session;
    if (m_state == BillState::Editing || m_state == BillState::UnauditMode)
        return false;
    const QString n = number();
    QStringList missing;
    HeaderValues stored;
    if (!CheckRight(s, m_kind.auditRight, MessageKind::Warning, m_kind.auditRightTitle))
        return false;
    try {
        if (m_state == BillState::Empty || n.isEmpty() || m_lines->lineCount() == 0 ||
            !hasCode(m_lines->cell(0, LineRole::Code))) {
            s.prompter.warn(QStringLiteral("没有记录可审核!"));
            return false;
        }
        if (m_kind.auditRefusal) {
            const QString why = m_kind.auditRefusal(s, n, m_header);
            if (!why.isEmpty()) {
                s.prompter.warn(why);
                return false;
            }
        }
        if (!m_kind.auditQuestion.isEmpty() &&
            !s.prompter.ask(m_kind.auditQuestion, QStringLiteral("单据审核")))
            return false;

        // The poster's prepared statements go after the transaction has ended: PostgreSQL
        // cannot free them inside an aborted one.
        StockPoster poster(s.db);
        TransactionGuard tx(s.db);
        stored = AuditStored(n, today, poster);
        missing = poster.missingWarehouses();
        tx.commit();
    } catch (...) {
        ShowFailure(s.prompter);
        return false;
    }

    // The audited bill stays on screen; the list behind it holds the unaudited bills again.
    m_header = stored.isEmpty() ? m_header : stored;
    d->singleNumber.clear();
    try {
        reloadList();
    } catch (const DbError&) {
        d->list.clear();
    }
    setState(BillState::Empty);
    emit billChanged();

    warnMissingWarehouses(missing);
    const QString done = m_kind.auditDoneText ? m_kind.auditDoneText(m_header) : m_kind.auditDone;
    if (!done.isEmpty())
        s.prompter.message(done);
    return true;
}

HeaderValues BillEngine::AuditStored(const QString& n, const QDate& today, StockPoster& poster)
{
    Session& s = m_session;
    const QString date = today.toString(QStringLiteral("yyyy-MM-dd"));
    const int changed = s.db.exec(QStringLiteral("update ") + quoteIdentifier(m_kind.headerTable) +
                                      QStringLiteral(" set 审核标志=1, ") + m_kind.auditDateColumn +
                                      QStringLiteral("=? where 单号=? and 审核标志=0"),
                                  {date, n});
    if (changed != 1) {
        const bool exists =
            s.db.exists(QStringLiteral("select 1 from ") + quoteIdentifier(m_kind.headerTable) +
                            QStringLiteral(" where 单号=?"),
                        {n});
        throw BillRefusal(exists ? QStringLiteral("此单据已经审核,不能重复审核!")
                                 : QStringLiteral("此单据已经被删除,不能审核!"));
    }
    WriteOperationLog(s.db, s.login.ComputerName, s.login.OperatorName, s.login.JobNo, QStringLiteral("重要"),
                      QStringLiteral("审核") + m_kind.noun + QStringLiteral("单据,单据号为:") + n);
    const Rows header = s.db.query(QStringLiteral("select * from ") + quoteIdentifier(m_kind.headerTable) +
                                       QStringLiteral(" where 单号=?"),
                                   {n});
    HeaderValues stored = header.isEmpty() ? HeaderValues() : valuesOf(header.first());
    postStoredLines(s, m_kind, n, poster, StockDirection::Audit);
    if (m_kind.afterAudit) {
        AuditContext ctx{s, n, stored, poster, StockDirection::Audit};
        m_kind.afterAudit(ctx);
    }
    return stored;
}

QString BillEngine::savedNumber() const
{
    return d->savedNumber;
}

bool BillEngine::UnauditBill()
{
    Session& s = m_session;
    if (m_state != BillState::UnauditMode)
        return false;
    const QString n = number();
    const QString logText = QStringLiteral("反审核") + m_kind.noun + QStringLiteral("单据,单据号为:") + n;
    auto writeLog = [&s, &logText] {
        WriteOperationLog(s.db, s.login.ComputerName, s.login.OperatorName, s.login.JobNo,
                          QStringLiteral("重要"), logText);
    };
    QStringList missing;
    if (!CheckRight(s, m_kind.unauditRight, MessageKind::Warning, m_kind.unauditRightTitle))
        return false;
    try {
        if (m_kind.unauditRefusal) {
            const QString why = m_kind.unauditRefusal(s, n, m_header);
            if (!why.isEmpty()) {
                s.prompter.warn(why);
                return false;
            }
        }
        if (!s.prompter.ask(m_kind.unauditQuestion, QStringLiteral("单据反审")))
            return false;

        std::unique_ptr<StockPoster> poster; // outlives the transaction, see AuditBill
        TransactionGuard tx(s.db);
        // A kind that logs "before" has its row first in the same transaction, so a refused or
        // failed un-audit leaves no log row behind.
        if (m_kind.logUnauditBeforeQuestion)
            writeLog();
        const int changed = s.db.exec(QStringLiteral("update ") + quoteIdentifier(m_kind.headerTable) +
                                          QStringLiteral(" set 审核标志=0 where 单号=? and 审核标志=1"),
                                      {n});
        if (changed != 1) {
            const bool exists =
                s.db.exists(QStringLiteral("select 1 from ") + quoteIdentifier(m_kind.headerTable) +
                                QStringLiteral(" where 单号=?"),
                            {n});
            throw BillRefusal(exists ? QStringLiteral("此单据已经反审核,不能重复反审核!")
                                     : QStringLiteral("此单据已经被删除,不能反审核!"));
        }
        if (!m_kind.logUnauditBeforeQuestion)
            writeLog();
        const Rows header =
            s.db.query(QStringLiteral("select * from ") + quoteIdentifier(m_kind.headerTable) +
                           QStringLiteral(" where 单号=?"),
                       {n});
        const HeaderValues stored = header.isEmpty() ? HeaderValues() : valuesOf(header.first());
        if (m_kind.unauditRefusal) {
            const QString why = m_kind.unauditRefusal(s, n, stored);
            if (!why.isEmpty())
                throw BillRefusal(why);
        }
        poster = std::make_unique<StockPoster>(s.db);
        if (m_kind.beforeUnaudit) {
            AuditContext ctx{s, n, stored, *poster, StockDirection::Unaudit};
            m_kind.beforeUnaudit(ctx);
        }
        postStoredLines(s, m_kind, n, *poster, StockDirection::Unaudit);
        missing = poster->missingWarehouses();
        tx.commit();
        m_header = stored;
    } catch (...) {
        ShowFailure(s.prompter);
        return false;
    }

    warnMissingWarehouses(missing);
    s.prompter.message(QStringLiteral("反审核成功!"));
    d->singleNumber.clear();
    try {
        reloadList();
    } catch (const DbError&) {
        d->list.clear();
    }
    setState(BillState::Empty);
    emit billChanged();
    emit closeRequested();
    return true;
}

void BillEngine::ReloadUnaudited()
{
    d->singleNumber.clear();
    try {
        reloadList();
    } catch (const DbError& e) {
        d->list.clear();
        m_session.prompter.error(e.message());
    }
}

void BillEngine::First()
{
    if (m_state != BillState::Editing)
        showAt(0);
}

void BillEngine::Prior()
{
    if (m_state == BillState::Editing)
        return;
    showAt(d->position < 0 ? int(d->list.size()) - 1 : qMax(0, d->position - 1));
}

void BillEngine::Next()
{
    if (m_state == BillState::Editing)
        return;
    showAt(d->position < 0 ? 0 : qMin(int(d->list.size()) - 1, d->position + 1));
}

void BillEngine::Last()
{
    if (m_state != BillState::Editing)
        showAt(int(d->list.size()) - 1);
}

bool BillEngine::ShowBill(const QString& number)
{
    if (m_state == BillState::Editing || number.isEmpty())
        return false;
    for (int i = 0; i < d->list.size(); ++i) {
        if (d->list.at(i).value(numberColumn).toString() == number)
            return showAt(i);
    }
    return false;
}

int BillEngine::listSize() const
{
    return int(d->list.size());
}

int BillEngine::listPosition() const
{
    return d->position;
}

bool BillEngine::openFromQuery(const QString& number, bool forAudit)
{
    if (m_state == BillState::Editing || number.isEmpty())
        return false;
    const QString previous = d->singleNumber;
    d->singleNumber = number;
    d->forAudit = forAudit;
    try {
        reloadList();
    } catch (const DbError& e) {
        m_session.prompter.error(e.message());
        d->singleNumber = previous;
        return false;
    }
    if (d->list.isEmpty()) {
        d->singleNumber = previous;
        try {
            reloadList();
        } catch (const DbError&) {
            d->list.clear();
        }
        return false;
    }
    d->orderByNumber = true;
    return showAt(0);
}

bool BillEngine::PreparePrint(Report& report, const QString& number, bool fromQuery)
{
    Session& s = m_session;
    const QString n = number.isEmpty() ? this->number() : number;
    if (n.isEmpty())
        return false;
    if (m_kind.printRefusal) {
        QString refusal;
        try {
            const Rows stored =
                s.db.query(QStringLiteral("select * from ") + quoteIdentifier(m_kind.headerTable) +
                               QStringLiteral(" where 单号=?"),
                           {n});
            refusal = m_kind.printRefusal(stored.isEmpty() ? HeaderValues() : valuesOf(stored.first()));
        } catch (const DbError& e) {
            s.prompter.error(e.message());
            return false;
        }
        if (!refusal.isEmpty()) {
            s.prompter.warn(refusal);
            return false;
        }
    }
    if (!report.load(s.programFolder, m_kind.printTemplate))
        return false;
    report.setTitle(m_kind.printTitle);
    report.setDatabase(&s.db);
    try {
        const QString sql =
            fromQuery && !m_kind.queryPrintSql.isEmpty() ? m_kind.queryPrintSql : m_kind.printSql;
        report.setDataSet(s.db.query(sql, {n}));
        report.setCompanyData(ReadCompanyData(s.db));
        if (!m_kind.partnerNameColumn.isEmpty()) {
            QString party;
            if (n == this->number()) {
                party = m_header.value(m_kind.partnerNameColumn).toString();
            } else {
                party = s.db.scalar(QStringLiteral("select ") + m_kind.partnerNameColumn +
                                        QStringLiteral(" from ") + quoteIdentifier(m_kind.headerTable) +
                                        QStringLiteral(" where 单号=?"),
                                    {n})
                            .value_or(QVariant())
                            .toString();
            }
            report.setPartyName(party);
        }
    } catch (const DbError& e) {
        s.prompter.error(e.message());
        return false;
    }
    return true;
}

bool BillEngine::CanClose()
{
    if (m_state != BillState::Editing || m_kind.closeQuestion.isEmpty())
        return true;
    return m_session.prompter.ask(m_kind.closeQuestion, programTitle);
}

QString BillEngine::defaultWarehouse() const
{
    if (m_kind.defaultWarehouseKey.isEmpty())
        return m_session.login.DefaultWarehouse;
    const QString name = m_session.settings.defaultWarehouse(m_kind.defaultWarehouseKey);
    try {
        if (m_session.db.exists(QStringLiteral("select 1 from 货位 where 货位名称=?"), {name}))
            return name;
    } catch (const DbError&) {
        // No warehouse list: no default.
    }
    return {};
}

} // namespace mzt
