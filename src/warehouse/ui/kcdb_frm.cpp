/*
 * The stock-transfer bill window and its query window, both built on stockTransferKind. Tfrm_kcdb
 * adds one header field, a remark combo box, through the BillWindow hooks: buildHeader creates it,
 * readHeader stores its trimmed text as 备注, showHeader shows the stored value and
 * setHeaderEditable locks or unlocks it. Tfrm_kcdb_loc, when it is given no engine, opens each
 * bill chosen in it in a new Tfrm_kcdb.
 */
#include "kcdb_frm.h"

#include "billlineeditor.h"
#include "transferbills.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <memory>

namespace mzt {

Tfrm_kcdb::Tfrm_kcdb(Session& session, QWidget* parent) : BillWindow(session, stockTransferKind(), parent)
{
    setUpWindow();
}

void Tfrm_kcdb::buildHeader(QGridLayout* grid)
{
    QWidget* area = grid->parentWidget();
    m_remark = new QComboBox(area);
    m_remark->setObjectName(QStringLiteral("备注"));
    m_remark->setEditable(true);
    // Typed text is not added to the list but still becomes the current text, which is what
    // readHeader stores; index -1 makes the box start blank.
    m_remark->setInsertPolicy(QComboBox::NoInsert);
    m_remark->addItems({QStringLiteral("作为废品处理"), QStringLiteral("补货"), QStringLiteral("其它")});
    m_remark->setCurrentIndex(-1);
    m_remark->setMinimumContentsLength(16);
    auto* label = new QLabel(QStringLiteral("备 注："), area);
    label->setBuddy(m_remark);
    grid->addWidget(label, 0, 0, Qt::AlignRight);
    grid->addWidget(m_remark, 0, 1);
    grid->setColumnStretch(1, 1);
    // Enter in the remark moves straight to the first line.
    connect(m_remark->lineEdit(), &QLineEdit::returnPressed, this, [this] { lineEditor()->focusLine(0); });
}

void Tfrm_kcdb::readHeader(BillEngine& engine)
{
    engine.setHeaderValue(QStringLiteral("备注"), m_remark->currentText().trimmed());
}

void Tfrm_kcdb::showHeader(const BillEngine& engine)
{
    showChoice(m_remark, engine.headerValue(QStringLiteral("备注")).toString());
}

void Tfrm_kcdb::setHeaderEditable(bool editable)
{
    setFieldEditable(m_remark, editable);
}

QWidget* Tfrm_kcdb::firstHeaderField() const
{
    return m_remark;
}

QDialog* Tfrm_kcdb::createQueryWindow()
{
    // Passing this window's engine means the query window sets no opener of its own.
    return new Tfrm_kcdb_loc(session(), &engine(), this);
}

Tfrm_kcdb_loc::Tfrm_kcdb_loc(Session& session, BillEngine* engine, QWidget* parent)
    : BillQueryWindow(session, stockTransferKind(), engine, parent)
{
    // Without an engine, each chosen bill opens in a new modal Tfrm_kcdb that the unique_ptr
    // destroys once exec returns; it is not shown at all when openFromQuery fails.
    if (engine)
        return;
    setBillOpener([this, &session](const QString& number, bool forAudit) {
        const auto bill = std::make_unique<Tfrm_kcdb>(session, parentWidget());
        if (bill->engine().openFromQuery(number, forAudit))
            bill->exec();
    });
}

} // namespace mzt
