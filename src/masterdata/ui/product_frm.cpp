/*
 * Edits one goods item: its units and pack ratios, category and number, descriptive data, and
 * twenty-three prices and limits. m_logic holds the Add or Change mode and the stored record. The
 * constructor reads the purchase-price right, builds the panels, loads the unit and category
 * choices and starts in add mode. startAdd and startChange prepare the form for each mode.
 * fillForm and form copy between widgets and a GoodsForm, and save hands that form to the logic
 * and acts on the status it returns. m_filling mutes handlers while code changes boxes,
 * m_packTouched picks the stored or the rebuilt specification, and m_typed marks unsaved work.
 */
#include "product_frm.h"

#include "gyshz_check_frm.h"
#include "supplierpicklist.h"

#include "categories.h"
#include "datagrid.h"
#include "editsmode.h"
#include "prompter.h"
#include "quickcode.h"
#include "tree_check_frm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace mzt {

namespace {

// One caption per extra price box; priceCaptions[i] labels m_prices[i].
const QString priceCaptions[] = {
    QStringLiteral("价格一"), QStringLiteral("价格二"), QStringLiteral("价格三"), QStringLiteral("价格四"),
    QStringLiteral("价格五"), QStringLiteral("价格六"), QStringLiteral("价格七"), QStringLiteral("价格八"),
    QStringLiteral("价格九"), QStringLiteral("价格十"), QStringLiteral("价格11"), QStringLiteral("价格12"),
    QStringLiteral("价格13"), QStringLiteral("价格14"), QStringLiteral("价格15"), QStringLiteral("价格16"),
    QStringLiteral("价格17"), QStringLiteral("价格18"), QStringLiteral("价格19"), QStringLiteral("价格20")};

// Every part is optional, so "", "-", "." and "-12.5" all pass while letters, a second point or a
// second minus are refused.
QValidator* numberValidator(QObject* parent)
{
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]*\\.?[0-9]*")), parent);
}

} // namespace

GoodsWindowOpeners& GoodsWindowOpeners::defaults()
{
    // A function-local static: one shared set of openers is made on first use and lives for the
    // whole program. Its callbacks stay empty unless assigned, and openUnits and save skip empty
    // ones.
    static GoodsWindowOpeners openers;
    return openers;
}

TFrm_product::TFrm_product(Session& session, QWidget* parent, GoodsWindowOpeners openers)
    : QDialog(parent), m_s(session), m_logic(session), m_openers(std::move(openers))
{
    setWindowTitle(QStringLiteral("商品资料管理"));
    setObjectName(QStringLiteral("TFrm_product"));
    // Read before buildUi because buildUi hides the purchase-price widgets according to this flag.
    // On a DbError the message is shown and the flag keeps its prior value.
    try {
        m_seesPurchasePrice = m_logic.canSeePurchasePrice();
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
    buildUi();
    // The order matters: the choices must be loaded before startAdd selects the first unit and a
    // category.
    reloadLists();
    startAdd();
}

TFrm_product::~TFrm_product() = default;

void TFrm_product::buildUi()
{
    auto edit = [this](int width = 0) {
        auto* e = new QLineEdit(this);
        if (width > 0)
            e->setMinimumWidth(width);
        // Every line edit gets this window as its event filter, so the Enter handling in
        // eventFilter reaches each one.
        e->installEventFilter(this);
        return e;
    };
    auto rightLabel = [this](const QString& text) {
        auto* l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    auto unitLabel = [this] {
        auto* l = new QLabel(this);
        // Its text follows the number typed beside it; it never takes room from the boxes.
        l->setFixedWidth(86);
        l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        l->setStyleSheet(QStringLiteral("color:#1f4e8c;"));
        return l;
    };

    // Toolbar.
    m_save = new QPushButton(QStringLiteral("保存商品资料"), this);
    m_close = new QPushButton(QStringLiteral("退出"), this);
    m_save->setMinimumWidth(120);
    m_close->setMinimumWidth(90);
    m_categoryHint = new QLabel(QStringLiteral("请先选择[品类]"), this);
    m_categoryHint->setStyleSheet(QStringLiteral("color:#b03a2e;font-weight:bold;"));
    m_changeNote =
        new QLabel(QStringLiteral("注：如果你要修改的商品已经开始作为销售数据了,请不要随意修改规格."), this);
    m_changeNote->setStyleSheet(QStringLiteral("color:#b03a2e;"));
    auto* bar = new QHBoxLayout;
    bar->addWidget(m_save);
    bar->addWidget(m_close);
    bar->addSpacing(16);
    bar->addWidget(m_categoryHint);
    bar->addWidget(m_changeNote);
    bar->addStretch();

    // [第一步] units and pack specification.
    m_unitsPanel = new QGroupBox(QStringLiteral("[第一步] 设置商品的计量单位及换算关系(最大单位在前)"), this);
    auto* ug = new QGridLayout(m_unitsPanel);
    ug->setHorizontalSpacing(8);
    const QString unitCaptions[] = {QStringLiteral("大单位*："), QStringLiteral("第二单位："),
                                    QStringLiteral("第三单位：")};
    for (int i = 0; i < 3; ++i) {
        m_units[i] = new QComboBox(m_unitsPanel);
        m_units[i]->setMinimumWidth(110);
        m_units[i]->installEventFilter(this);
        ug->addWidget(rightLabel(unitCaptions[i]), 0, i * 2);
        ug->addWidget(m_units[i], 0, i * 2 + 1);
    }
    m_unitsButton = new QPushButton(QStringLiteral("增加计量单位资料>>"), m_unitsPanel);
    ug->addWidget(m_unitsButton, 0, 6);
    // Two ratio boxes: index 0 joins the first and second units, index 1 joins the second and
    // third. They go into row 1 at columns 2–3 and 4–5, after the caption and the note in columns
    // 0–1.
    for (int i = 0; i < 2; ++i) {
        m_ratioLabels[i] = rightLabel(QString());
        m_ratios[i] = edit(70);
        m_ratios[i]->setMaximumWidth(90);
        m_ratios[i]->setAlignment(Qt::AlignRight);
        m_ratios[i]->setText(QStringLiteral("1"));
        m_ratios[i]->setProperty(keepTextProperty, true);
        // Digits and "." may be typed; a ratio that is not a whole number is refused on leaving.
        m_ratios[i]->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), m_ratios[i]));
        m_ratioSuffix[i] = unitLabel();
        auto* row = new QHBoxLayout;
        row->addWidget(m_ratios[i]);
        row->addWidget(m_ratioSuffix[i]);
        row->addStretch();
        ug->addWidget(m_ratioLabels[i], 1, i * 2 + 2);
        ug->addLayout(row, 1, i * 2 + 3);
    }
    ug->addWidget(rightLabel(QStringLiteral("换算关系：")), 1, 0);
    auto* ratioNote = new QLabel(QStringLiteral("(换算数须为整数)"), m_unitsPanel);
    ratioNote->setStyleSheet(QStringLiteral("color:#666;"));
    ug->addWidget(ratioNote, 1, 1);
    m_specLabel = new QLabel(m_unitsPanel);
    QFont sf = m_specLabel->font();
    sf.setBold(true);
    m_specLabel->setFont(sf);
    ug->addWidget(m_specLabel, 2, 0, 1, 7);
    m_hint = new QLabel(m_unitsPanel);
    m_hint->setWordWrap(true);
    m_hint->setStyleSheet(QStringLiteral("color:#b03a2e;"));
    ug->addWidget(m_hint, 3, 0, 1, 7);
    ug->setColumnStretch(7, 1);

    // [第二步] goods data.
    auto* data = new QGroupBox(QStringLiteral("[第二步] 填写商品资料(带 [*] 号的为必填项)"), this);
    auto* dg = new QGridLayout(data);
    dg->setHorizontalSpacing(8);
    m_category = new QComboBox(data);
    m_category->setMinimumWidth(240);
    m_category->setPlaceholderText(QStringLiteral("请选择品类"));
    m_category->installEventFilter(this);
    m_treeButton = new QPushButton(QStringLiteral("树状选择>"), data);
    m_fillButton = new QPushButton(QStringLiteral("填写资料>>"), data);
    m_number = edit(100);
    m_number->setProperty(keepTextProperty, true);
    m_codeLabel = new QLabel(data);
    m_codeLabel->setStyleSheet(QStringLiteral("color:#1f4e8c;font-weight:bold;"));
    // A long code does not widen its column and narrow the boxes beside it.
    m_codeLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_codeLabel->setMinimumWidth(160);
    m_name = edit(300);
    m_name->setPlaceholderText(QStringLiteral("如 达利可比克[1件*6袋*12包]"));
    m_quick = edit(140);
    m_barcode = edit(140);
    m_supplierName = edit(200);
    m_supplierName->setPlaceholderText(QStringLiteral("输入编码或名称后回车"));
    m_supplierButton = new QPushButton(QStringLiteral("..."), data);
    m_supplierButton->setToolTip(QStringLiteral("浏览供应商"));
    m_supplierButton->setFixedWidth(32);
    m_supplierCode = edit(100);
    m_supplierCode->setReadOnly(true);
    m_supplierCode->setFocusPolicy(Qt::NoFocus);
    m_shelfLife = edit(140);
    m_productionDate = edit(140);
    m_discontinued = new QComboBox(data);
    m_discontinued->addItems({QStringLiteral("否"), QStringLiteral("是")});
    m_discontinued->installEventFilter(this);
    m_upper = edit(100);
    m_lower = edit(100);
    m_upper->setValidator(numberValidator(m_upper));
    m_lower->setValidator(numberValidator(m_lower));
    m_upperUnit = unitLabel();
    m_lowerUnit = unitLabel();
    m_purchase = edit(100);
    m_wholesale = edit(100);
    m_retail = edit(100);
    for (QLineEdit* e : {m_purchase, m_wholesale, m_retail, m_upper, m_lower})
        e->setValidator(numberValidator(e));
    m_purchaseUnit = unitLabel();
    m_wholesaleUnit = unitLabel();
    m_retailUnit = unitLabel();
    for (QPushButton* b : {m_treeButton, m_fillButton, m_supplierButton})
        b->setAutoDefault(false);

    auto withSuffix = [](QLineEdit* e, QLabel* l) {
        auto* h = new QHBoxLayout;
        h->setSpacing(4);
        h->addWidget(e, 1);
        h->addWidget(l);
        return h;
    };
    auto* categoryRow = new QHBoxLayout;
    categoryRow->addWidget(m_category, 1);
    categoryRow->addWidget(m_treeButton);
    categoryRow->addWidget(m_fillButton);
    dg->addWidget(rightLabel(QStringLiteral("品类*：")), 0, 0);
    dg->addLayout(categoryRow, 0, 1, 1, 3);
    dg->addWidget(rightLabel(QStringLiteral("商品编码：")), 0, 4);
    dg->addWidget(m_codeLabel, 0, 5);
    dg->addWidget(rightLabel(QStringLiteral("编号*：")), 1, 0);
    dg->addWidget(m_number, 1, 1);
    dg->addWidget(rightLabel(QStringLiteral("品名规格*：")), 1, 2);
    dg->addWidget(m_name, 1, 3, 1, 3);
    dg->addWidget(rightLabel(QStringLiteral("速记码*：")), 2, 0);
    dg->addWidget(m_quick, 2, 1);
    dg->addWidget(rightLabel(QStringLiteral("条形码：")), 2, 2);
    dg->addWidget(m_barcode, 2, 3);
    dg->addWidget(rightLabel(QStringLiteral("淘汰否：")), 2, 4);
    dg->addWidget(m_discontinued, 2, 5);
    auto* supplierRow = new QHBoxLayout;
    supplierRow->setSpacing(4);
    supplierRow->addWidget(m_supplierName, 1);
    supplierRow->addWidget(m_supplierButton);
    dg->addWidget(rightLabel(QStringLiteral("供应商：")), 3, 0);
    dg->addLayout(supplierRow, 3, 1, 1, 3);
    dg->addWidget(rightLabel(QStringLiteral("供应商编码：")), 3, 4);
    dg->addWidget(m_supplierCode, 3, 5);
    dg->addWidget(rightLabel(QStringLiteral("保质期：")), 4, 0);
    dg->addWidget(m_shelfLife, 4, 1);
    dg->addWidget(rightLabel(QStringLiteral("生产日期：")), 4, 2);
    dg->addWidget(m_productionDate, 4, 3);
    dg->addWidget(rightLabel(QStringLiteral("库存上限：")), 5, 0);
    dg->addLayout(withSuffix(m_upper, m_upperUnit), 5, 1);
    dg->addWidget(rightLabel(QStringLiteral("库存下限：")), 5, 2);
    dg->addLayout(withSuffix(m_lower, m_lowerUnit), 5, 3);
    m_purchaseLabel = rightLabel(QStringLiteral("进价："));
    dg->addWidget(m_purchaseLabel, 6, 0);
    dg->addLayout(withSuffix(m_purchase, m_purchaseUnit), 6, 1);
    dg->addWidget(rightLabel(QStringLiteral("批价：")), 6, 2);
    dg->addLayout(withSuffix(m_wholesale, m_wholesaleUnit), 6, 3);
    dg->addWidget(rightLabel(QStringLiteral("售价：")), 6, 4);
    dg->addLayout(withSuffix(m_retail, m_retailUnit), 6, 5);
    dg->setColumnStretch(1, 1);
    dg->setColumnStretch(3, 1);
    dg->setColumnStretch(5, 1);

    // The further prices.
    auto* pricePanel = new QGroupBox(QStringLiteral("更多价格(客户的价格类别取其中之一)"), this);
    auto* pg = new QGridLayout(pricePanel);
    pg->setHorizontalSpacing(6);
    pg->setVerticalSpacing(4);
    // Five rows by four groups of label, box and unit: for example the seventh price (i = 6) goes
    // to row 1, columns 3 to 5.
    for (int i = 0; i < 20; ++i) {
        QLineEdit* e = edit(70);
        e->setValidator(numberValidator(e));
        e->setProperty(keepTextProperty, true);
        QLabel* u = unitLabel();
        m_prices.append(e);
        m_priceUnits.append(u);
        const int row = i % 5;
        const int col = (i / 5) * 3;
        pg->addWidget(rightLabel(priceCaptions[i] + QStringLiteral("：")), row, col);
        pg->addWidget(e, row, col + 1);
        pg->addWidget(u, row, col + 2);
        pg->setColumnStretch(col + 1, 1);
    }

    m_lastAdded = new QLabel(this);
    m_lastAdded->setStyleSheet(QStringLiteral("color:#1e7b34;"));

    auto* main = new QVBoxLayout(this);
    main->addLayout(bar);
    main->addWidget(m_unitsPanel);
    main->addWidget(data);
    main->addWidget(pricePanel);
    main->addWidget(m_lastAdded);
    main->addStretch();
    // Read-only boxes turn grey, such as the supplier code and the number in change mode.
    setStyleSheet(QStringLiteral("QLineEdit:read-only { background: #eeeeee; }"));

    // Keyboard order follows the steps.
    QList<QWidget*> order{m_units[0],     m_units[1],     m_ratios[0], m_units[2],       m_ratios[1],
                          m_category,     m_number,       m_name,      m_quick,          m_barcode,
                          m_discontinued, m_supplierName, m_shelfLife, m_productionDate, m_upper,
                          m_lower,        m_purchase,     m_wholesale, m_retail};
    for (QLineEdit* e : m_prices)
        order.append(e);
    // Each widget is chained to the next one in the list, prices last.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));

    for (QPushButton* b : {m_save, m_close, m_unitsButton})
        b->setAutoDefault(false);

    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_unitsButton, &QPushButton::clicked, this, [this] { openUnits(); });
    connect(m_treeButton, &QPushButton::clicked, this, [this] { openTreePicker(); });
    // Runs categoryChanged even when the category is unchanged, so a number is proposed again on
    // demand.
    connect(m_fillButton, &QPushButton::clicked, this, [this] {
        categoryChanged();
        m_name->setFocus();
    });
    connect(m_supplierButton, &QPushButton::clicked, this, [this] { browseSuppliers(); });
    for (int i = 0; i < 3; ++i)
        connect(m_units[i], &QComboBox::currentIndexChanged, this, [this] { unitsChanged(); });
    for (int i = 0; i < 2; ++i) {
        connect(m_ratios[i], &QLineEdit::textEdited, this, [this] { unitsChanged(); });
        // i is captured by value so that each box checks its own ratio.
        connect(m_ratios[i], &QLineEdit::editingFinished, this, [this, i] { checkRatio(i); });
    }
    // While m_filling is set, the category handler does nothing; startAdd then calls
    // categoryChanged itself once the form is reset.
    connect(m_category, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_filling)
            categoryChanged();
    });
    connect(m_number, &QLineEdit::textChanged, this, [this] { updateCodeLabel(); });
    // Connected to textEdited rather than textChanged, so a fillForm setText keeps the stored
    // quick code; both connections rebuild it from the name only.
    auto quick = [this] { m_quick->setText(MakeQuickCode(m_name->text())); };
    connect(m_name, &QLineEdit::textEdited, this, quick);
    connect(m_productionDate, &QLineEdit::textEdited, this, quick);
    connect(m_barcode, &QLineEdit::editingFinished, this, [this] { checkBarcodeBox(); });
    for (QLineEdit* e : {m_upper, m_lower, m_purchase, m_wholesale, m_retail})
        connect(e, &QLineEdit::textChanged, this, [this] { updatePackTexts(); });
    for (QLineEdit* e : m_prices)
        connect(e, &QLineEdit::textChanged, this, [this] { updatePackTexts(); });
    // Editing the name forgets the resolved supplier, so the next Enter looks it up instead of
    // saving.
    connect(m_supplierName, &QLineEdit::textEdited, this, [this] { m_lastResolvedSupplier.clear(); });
    // Whatever the user types or chooses is unsaved work until the item is saved.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        connect(e, &QLineEdit::textEdited, this, [this] { m_typed = true; });
    for (QComboBox* c : findChildren<QComboBox*>())
        connect(c, &QComboBox::activated, this, [this] { m_typed = true; });

    m_purchaseLabel->setVisible(m_seesPurchasePrice);
    m_purchase->setVisible(m_seesPurchasePrice);
    m_purchaseUnit->setVisible(m_seesPurchasePrice);
    resize(940, sizeHint().height() + 10);
}

void TFrm_product::reloadLists()
{
    const QString category =
        m_category->currentIndex() >= 0 ? Categories::codeFromChoice(m_category->currentText()) : QString();
    QString units[3];
    for (int i = 0; i < 3; ++i)
        units[i] = m_units[i]->currentText();
    QStringList unitChoices;
    QStringList categoryChoices;
    try {
        unitChoices = m_logic.unitChoices();
        categoryChoices = m_logic.categoryChoices();
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
    // The signals are blocked as well, so after the refill updatePackTexts runs once by hand. If
    // the read failed, the lists are empty; setUnitCombo still re-adds a remembered unit, and the
    // category ends with no selection.
    m_filling = true;
    for (int i = 0; i < 3; ++i) {
        const QSignalBlocker block(m_units[i]);
        m_units[i]->clear();
        m_units[i]->addItems(unitChoices);
        setUnitCombo(m_units[i], units[i]);
    }
    {
        const QSignalBlocker block(m_category);
        m_category->clear();
        m_category->addItems(categoryChoices);
        m_category->setCurrentIndex(categoryIndex(category));
    }
    m_filling = false;
    updatePackTexts();
}

void TFrm_product::setUnitCombo(QComboBox* box, const QString& unit)
{
    // A text that PackSpec does not accept as a unit selects the first entry, or nothing when the
    // box is empty.
    if (!PackSpec::isUnit(unit)) {
        box->setCurrentIndex(box->count() > 0 ? 0 : -1);
        return;
    }
    int i = box->findText(unit);
    if (i < 0) {
        // A stored unit that is no longer in the unit list still shows.
        box->addItem(unit);
        i = box->count() - 1;
    }
    box->setCurrentIndex(i);
}

int TFrm_product::categoryIndex(const QString& categoryCode) const
{
    // An empty code means no selection. Otherwise the code of each item's text is compared, and
    // the first match wins.
    if (categoryCode.isEmpty())
        return -1;
    for (int i = 0; i < m_category->count(); ++i) {
        if (Categories::codeFromChoice(m_category->itemText(i)) == categoryCode)
            return i;
    }
    return -1;
}

void TFrm_product::startAdd(const QString& categoryCode)
{
    m_logic.startAdd();
    // In add mode the specification is always built from the boxes, never from a stored item.
    m_packTouched = true;
    m_filling = true;
    SetEditsMode(this, 1);
    for (QLineEdit* e : m_ratios)
        e->setText(QStringLiteral("1"));
    for (QLineEdit* e : m_prices)
        e->clear();
    m_number->clear();
    m_supplierCode->setReadOnly(true);
    for (QComboBox* u : m_units)
        u->setCurrentIndex(u->count() > 0 ? 0 : -1);
    m_discontinued->setCurrentIndex(0);
    m_discontinued->setEnabled(false);
    m_category->setEnabled(true);
    m_treeButton->setEnabled(true);
    m_fillButton->setEnabled(true);
    m_number->setReadOnly(false);
    // The root category maps to no selection, like an unknown code.
    m_category->setCurrentIndex(
        categoryIndex(categoryCode == Categories::rootCode() ? QString() : categoryCode));
    m_filling = false;
    m_unitsPanel->setVisible(true);
    m_categoryHint->setVisible(true);
    m_changeNote->setVisible(false);
    m_lastAdded->clear();
    // categoryChanged is called only with a category chosen, since m_filling muted the index
    // signal above.
    if (m_category->currentIndex() >= 0)
        categoryChanged();
    updateCodeLabel();
    updatePackTexts();
    m_units[0]->setFocus();
    // Cleared last, after all the resets made by code.
    m_typed = false;
}

bool TFrm_product::startChange(const QString& code)
{
    // When the logic refuses, the method returns false and the form is left as it was.
    if (!m_logic.startChange(code))
        return false;
    bool locked = false;
    try {
        locked = m_logic.unitsLocked();
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
        // When the lock state cannot be read, the item is treated as locked: the units panel is
        // hidden and form() reports no pack change.
        locked = true;
    }
    fillForm(m_logic.stored());
    m_packTouched = false;
    // The category shown is the one whose part the code carries, the longest part first.
    int best = -1;
    qsizetype bestLength = 0;
    for (int i = 0; i < m_category->count(); ++i) {
        const QString part = Categories::goodsCodePart(Categories::codeFromChoice(m_category->itemText(i)));
        if (!part.isEmpty() && part.size() > bestLength && code.startsWith(QStringLiteral("B") + part)) {
            best = i;
            bestLength = part.size();
        }
    }
    {
        // Blocked so that categoryChanged does not run for this choice made by code.
        const QSignalBlocker block(m_category);
        m_category->setCurrentIndex(best);
    }
    // With no matching category the number stays empty, as fillForm left it; the code label still
    // shows the stored code.
    if (best >= 0)
        m_number->setText(code.mid(bestLength + 1));
    m_category->setEnabled(false);
    m_treeButton->setEnabled(false);
    m_fillButton->setEnabled(false);
    m_number->setReadOnly(true);
    m_discontinued->setEnabled(true);
    m_unitsPanel->setVisible(!locked);
    m_categoryHint->setVisible(false);
    m_changeNote->setVisible(true);
    m_lastAdded->clear();
    updatePackTexts();
    m_name->setFocus();
    m_typed = false;
    return true;
}

void TFrm_product::fillForm(const GoodsForm& f)
{
    m_filling = true;
    SetEditsMode(this, 2);
    // Unit boxes are set with signals blocked, and ratios through setText, so unitsChanged never
    // runs and m_packTouched stays as the caller sets it.
    for (int i = 0; i < 3; ++i) {
        const QSignalBlocker block(m_units[i]);
        setUnitCombo(m_units[i], i == 0 ? f.pack.u1 : i == 1 ? f.pack.u2 : f.pack.u3);
    }
    m_ratios[0]->setText(f.pack.n1);
    m_ratios[1]->setText(f.pack.n2);
    m_category->setCurrentIndex(-1);
    m_number->setText(QString());
    m_codeLabel->setText(f.code);
    m_name->setText(f.name);
    m_quick->setText(f.quickCode);
    m_barcode->setText(f.barcode);
    m_supplierName->setText(f.supplierName);
    m_supplierCode->setText(f.supplierCode);
    m_lastResolvedSupplier = f.supplierName;
    m_shelfLife->setText(f.shelfLife);
    m_productionDate->setText(f.productionDate);
    // Only the exact text "是" selects index 1; anything else, empty included, shows "否".
    m_discontinued->setCurrentIndex(f.discontinued == QStringLiteral("是") ? 1 : 0);
    m_upper->setText(f.upperLimit);
    m_lower->setText(f.lowerLimit);
    m_purchase->setText(f.purchasePrice);
    m_wholesale->setText(f.wholesalePrice);
    m_retail->setText(f.retailPrice);
    // Price boxes beyond f.prices are emptied, so no value is left over from the last item.
    for (int i = 0; i < m_prices.size(); ++i)
        m_prices[i]->setText(i < f.prices.size() ? f.prices.at(i) : QString());
    m_filling = false;
}

GoodsForm TFrm_product::form() const
{
    GoodsForm f;
    // Only a change carries the stored code; in add mode the logic works from the category part
    // and the number.
    f.code = m_logic.mode() == GoodsEditor::Mode::Change ? m_logic.stored().code : QString();
    f.categoryPart = categoryPart();
    f.number = m_number->text();
    f.name = m_name->text();
    f.quickCode = m_quick->text();
    f.barcode = m_barcode->text();
    f.supplierCode = m_supplierCode->text();
    f.supplierName = m_supplierName->text();
    f.shelfLife = m_shelfLife->text();
    f.productionDate = m_productionDate->text();
    f.discontinued = m_discontinued->currentText();
    f.pack.u1 = m_units[0]->currentText();
    f.pack.u2 = m_units[1]->currentText();
    f.pack.u3 = m_units[2]->currentText();
    f.pack.n1 = m_ratios[0]->text();
    f.pack.n2 = m_ratios[1]->text();
    // A pack counts as changed only when it was touched and the units panel is not hidden.
    // Example: a locked item with edited units still reports no change.
    f.packChanged = m_packTouched && m_unitsPanel->isVisibleTo(const_cast<TFrm_product*>(this));
    f.purchasePrice = m_purchase->text();
    f.wholesalePrice = m_wholesale->text();
    f.retailPrice = m_retail->text();
    f.upperLimit = m_upper->text();
    f.lowerLimit = m_lower->text();
    for (const QLineEdit* e : m_prices)
        f.prices.append(e->text());
    return f;
}

QString TFrm_product::categoryPart() const
{
    // No category selected gives an empty part.
    if (m_category->currentIndex() < 0)
        return {};
    return Categories::goodsCodePart(Categories::codeFromChoice(m_category->currentText()));
}

void TFrm_product::unitsChanged()
{
    if (m_filling)
        return;
    m_packTouched = true;
    updatePackTexts();
}

void TFrm_product::updatePackTexts()
{
    PackSpec p;
    p.u1 = m_units[0]->currentText();
    p.u2 = m_units[1]->currentText();
    p.u3 = m_units[2]->currentText();
    p.n1 = m_ratios[0]->text();
    p.n2 = m_ratios[1]->text();
    // In change mode the stored specification is shown until the user touches a unit or a ratio.
    const bool stored = m_logic.mode() == GoodsEditor::Mode::Change && !m_packTouched;
    const QString spec = stored ? m_logic.storedSpecification() : p.specification();
    m_specLabel->setText(QStringLiteral("商品规格:") + spec);

    const QString smallest = p.smallestUnit();
    const QString big = PackSpec::isUnit(p.u1) ? p.u1.trimmed() : QString();
    m_hint->setText(QStringLiteral("请注意：下面的:进价，批价，售价，及更多价格中的价格应为最小单位:【") +
                    smallest + QStringLiteral("】的价格"));

    // The ratio boxes name the units they join; a ratio without its unit is not used.
    m_ratioLabels[0]->setText(QStringLiteral("1") + (big.isEmpty() ? QStringLiteral("大单位") : big) +
                              QStringLiteral(" ="));
    m_ratioSuffix[0]->setText(PackSpec::isUnit(p.u2) ? p.u2.trimmed() : QStringLiteral("第二单位"));
    m_ratioLabels[1]->setText(QStringLiteral("1") +
                              (PackSpec::isUnit(p.u2) ? p.u2.trimmed() : QStringLiteral("第二单位")) +
                              QStringLiteral(" ="));
    m_ratioSuffix[1]->setText(PackSpec::isUnit(p.u3) ? p.u3.trimmed() : QStringLiteral("第三单位"));
    // Ratio boxes open with the units they join: the first ratio and the third unit box at two
    // units, the second ratio only at three.
    m_ratios[0]->setEnabled(p.unitCount() >= 2);
    m_ratios[1]->setEnabled(p.unitCount() == 3);
    m_units[2]->setEnabled(p.unitCount() >= 2);

    // An empty box shows "0". Example: upper "50" with the big unit 件 shows "50件", and purchase
    // "3.5" with the smallest unit 包 shows "3.5元/包".
    auto show = [](const QLineEdit* e) {
        return e->text().trimmed().isEmpty() ? QStringLiteral("0") : e->text().trimmed();
    };
    m_upperUnit->setText(show(m_upper) + big);
    m_lowerUnit->setText(show(m_lower) + big);
    const QString per = QStringLiteral("元/") + smallest;
    m_purchaseUnit->setText(show(m_purchase) + per);
    m_wholesaleUnit->setText(show(m_wholesale) + per);
    m_retailUnit->setText(show(m_retail) + per);
    for (int i = 0; i < m_prices.size(); ++i)
        m_priceUnits[i]->setText(show(m_prices.at(i)) + per);
}

void TFrm_product::checkRatio(int i)
{
    QLineEdit* box = m_ratios[i];
    // An emptied ratio goes back to 1 and counts as a pack change.
    if (box->text().trimmed().isEmpty()) {
        box->setText(QStringLiteral("1"));
        unitsChanged();
        return;
    }
    // A disabled box, or a ratio that PackSpec::ratioValue accepts, needs no warning.
    if (!box->isEnabled() || PackSpec::ratioValue(box->text()))
        return;
    // The modal warning takes the focus, which can send editingFinished for this box again; the
    // property keeps that nested call from warning a second time.
    if (box->property("checking").toBool())
        return;
    box->setProperty("checking", true);
    m_s.prompter.warn(QStringLiteral("单位换算数必须是1至999999之间的整数,请重新输入!"));
    box->setProperty("checking", false);
    // The focus goes back to the box with its text selected, ready to be retyped.
    box->setFocus();
    box->selectAll();
}

void TFrm_product::checkBarcodeBox()
{
    // Keeps a nested editingFinished from the same box starting a second check while the first one
    // is still running.
    if (m_checkingBarcode)
        return;
    m_checkingBarcode = true;
    const bool ok = m_logic.checkBarcode(m_barcode->text());
    m_checkingBarcode = false;
    if (!ok) {
        // A refused barcode keeps the focus in the box, with the text selected.
        m_barcode->setFocus();
        m_barcode->selectAll();
    }
}

void TFrm_product::categoryChanged()
{
    // A number is proposed only in add mode with a category chosen; otherwise just the code label
    // is updated.
    if (m_logic.mode() != GoodsEditor::Mode::Add || m_category->currentIndex() < 0) {
        updateCodeLabel();
        return;
    }
    try {
        // An empty answer keeps whatever number is in the box.
        if (const std::optional<QString> n = m_logic.proposeNumber(categoryPart()))
            m_number->setText(*n);
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
    // The hint disappears once a category is taken, even if proposing a number failed.
    m_categoryHint->setVisible(false);
    updateCodeLabel();
}

void TFrm_product::chooseCategory(const QString& categoryCode)
{
    const int i = categoryIndex(categoryCode);
    if (i < 0)
        return;
    // Setting the same index would not emit, so the number is proposed directly in that case. An
    // unknown code changes nothing.
    if (m_category->currentIndex() == i)
        categoryChanged();
    else
        m_category->setCurrentIndex(i);
}

void TFrm_product::updateCodeLabel()
{
    if (m_logic.mode() == GoodsEditor::Mode::Change) {
        m_codeLabel->setText(m_logic.stored().code);
        return;
    }
    if (m_category->currentIndex() < 0) {
        m_codeLabel->setText(QStringLiteral("(请先选择品类)"));
        return;
    }
    // Shows the code that the category part and the typed number would give, before anything is
    // saved.
    m_codeLabel->setText(GoodsEditor::goodsCode(categoryPart(), m_number->text()));
}

void TFrm_product::openTreePicker()
{
    const QString current =
        m_category->currentIndex() >= 0 ? Categories::codeFromChoice(m_category->currentText()) : QString();
    // The current category code is handed to the picker. Cancelling, or accepting with no choice,
    // leaves the form unchanged.
    Tfrm_tree_check picker(m_s, this, current);
    if (picker.exec() != QDialog::Accepted || !picker.chosen())
        return;
    chooseCategory(picker.chosen()->code);
    m_number->setFocus();
}

void TFrm_product::openUnits()
{
    // Both the right and a set opener are needed; if either is missing, nothing happens and the
    // lists are not reread.
    if (!m_logic.mayOpenUnits())
        return;
    if (!m_openers.units)
        return;
    try {
        m_openers.units(m_s, this);
    } catch (const DbError& e) {
        m_s.prompter.error(e.message());
    }
    // Rereads the lists so that new units appear; reloadLists keeps the current selections.
    reloadLists();
}

void TFrm_product::supplierEnter()
{
    const QString text = m_supplierName->text().trimmed();
    // An empty name, or the supplier already resolved, makes Enter save. Example: pick a supplier,
    // press Enter again, and the item is saved.
    if (text.isEmpty() || text == m_lastResolvedSupplier.trimmed()) {
        save();
        return;
    }
    // Only a successful pick moves the focus on to the shelf life.
    if (takeSupplier(SupplierPickList::findAndPick(m_s, text, this)))
        m_shelfLife->setFocus();
}

bool TFrm_product::takeSupplier(const std::optional<SupplierChoice>& supplier)
{
    if (!supplier)
        return false;
    m_supplierCode->setText(supplier->code);
    m_supplierName->setText(supplier->name);
    m_lastResolvedSupplier = supplier->name;
    // Set by hand, because setText does not emit textEdited.
    m_typed = true;
    return true;
}

void TFrm_product::browseSuppliers()
{
    // Browsing feeds the same path as Enter; a cancelled browse changes nothing.
    takeSupplier(Tfrm_gyshz_check::choose(m_s, SupplierPickMode::CodeAndName, this));
}

void TFrm_product::save()
{
    const GoodsEditor::SaveResult r = m_logic.save(form());
    switch (r.status) {
    case GoodsEditor::SaveStatus::Saved:
        // A new item keeps the window open for the next one, while a saved change closes it.
        if (m_logic.mode() == GoodsEditor::Mode::Add)
            afterAdd(r.code);
        else
            accept();
        return;
    case GoodsEditor::SaveStatus::NoWarehouse:
        // Offers the warehouse window when allowed and set, then rereads the lists. Nothing is
        // saved again here, so the user has to press save once more.
        if (m_logic.mayOpenWarehouses() && m_openers.warehouses) {
            try {
                m_openers.warehouses(m_s, this);
            } catch (const DbError& e) {
                m_s.prompter.error(e.message());
            }
        }
        reloadLists();
        return;
    case GoodsEditor::SaveStatus::Refused:
        // A refused save puts the focus on the field the logic names.
        focusField(r.focus, r.priceIndex);
        return;
    case GoodsEditor::SaveStatus::Cancelled:
    case GoodsEditor::SaveStatus::Failed:
        return;
    }
}

void TFrm_product::afterAdd(const QString& code)
{
    // The name is taken before SetEditsMode may empty the boxes.
    const QString name = m_name->text().trimmed();
    // The next goods item usually shares the units and the category; its prices are its own,
    // so no price of the last one may slip into it unseen.
    m_filling = true;
    SetEditsMode(this, 1);
    for (QLineEdit* e : m_prices)
        e->clear();
    m_filling = false;
    // Forgotten so that Enter in the supplier box looks the name up again instead of saving
    // straight away.
    m_lastResolvedSupplier.clear();
    // Proposes the next number in the same category.
    categoryChanged();
    updatePackTexts();
    m_lastAdded->setText(QStringLiteral("已增加商品：") + name + QStringLiteral("  编码：") + code);
    emit goodsAdded(code);
    m_name->setFocus();
    m_typed = false;
}

void TFrm_product::reject()
{
    // Asks only when something was typed or chosen since the last start or save; No keeps the
    // window open.
    if (m_typed && !m_s.prompter.ask(discardEditsText(), QStringLiteral("系统提示")))
        return;
    QDialog::reject();
}

void TFrm_product::focusField(GoodsField field, int priceIndex)
{
    QWidget* w = nullptr;
    switch (field) {
    case GoodsField::Category:
        w = m_category;
        break;
    case GoodsField::Number:
        w = m_number;
        break;
    case GoodsField::Name:
        w = m_name;
        break;
    case GoodsField::QuickCode:
        w = m_quick;
        break;
    case GoodsField::Barcode:
        w = m_barcode;
        break;
    case GoodsField::Supplier:
        w = m_supplierName;
        break;
    case GoodsField::Unit1:
        w = m_units[0];
        break;
    case GoodsField::Unit2:
        w = m_units[1];
        break;
    case GoodsField::Unit3:
        w = m_units[2];
        break;
    case GoodsField::Ratio1:
        w = m_ratios[0];
        break;
    case GoodsField::Ratio2:
        w = m_ratios[1];
        break;
    case GoodsField::PurchasePrice:
        w = m_purchase;
        break;
    case GoodsField::WholesalePrice:
        w = m_wholesale;
        break;
    case GoodsField::RetailPrice:
        w = m_retail;
        break;
    case GoodsField::UpperLimit:
        w = m_upper;
        break;
    case GoodsField::LowerLimit:
        w = m_lower;
        break;
    case GoodsField::Price:
        // A price index out of range focuses nothing.
        if (priceIndex >= 0 && priceIndex < m_prices.size())
            w = m_prices.at(priceIndex);
        break;
    case GoodsField::None:
        break;
    }
    // A hidden or disabled target is skipped, for example the purchase price without the right or
    // the units of a locked item.
    if (w && w->isVisible() && w->isEnabled()) {
        w->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->selectAll();
    }
}

bool TFrm_product::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only Enter is handled here; other keys and events go to QDialog. The event is consumed,
        // so the dialog's default-button handling never sees it.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // In the supplier box Enter resolves the supplier or saves, instead of moving on.
            if (watched == m_supplierName) {
                supplierEnter();
                return true;
            }
            // Enter moves on to the next box, as Tab does.
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace mzt
