#pragma once

#include "database.h"
#include "datagrid.h"

#include <QDate>
#include <QDialog>
#include <QMap>

#include <functional>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTimer;

QT_BEGIN_NAMESPACE
class QChartView;
QT_END_NAMESPACE

namespace mzt {

struct Session;

// What the filters of a query screen hold when it runs.
struct QueryValues
{
    QDate from;
    QDate to;
    QMap<QString, QString> values; // by the filter's key, trimmed
    QString value(const QString& key) const { return values.value(key); }
};

// A drop-down filter (a warehouse, a salesperson …): its items, and an empty entry for "all".
struct QueryChoiceFilter
{
    QString key;
    QString caption;
    QString hint;
    std::function<QStringList(Session&)> items;
    bool emptyEntry = true;
};

// A text filter; browse (optional) opens a finder and returns the text to put in the box.
struct QueryTextFilter
{
    QString key;
    QString caption;
    QString hint;
    QString browseCaption;
    std::function<QString(Session&, QWidget* parent)> browse;
};

// A bar chart beside the list: the rows summed per label, the largest first.
struct QueryChart
{
    QString title;
    QString labelField;
    QList<QPair<QString, QString>> values; // field, legend
    int top = 12;
};

// One query screen: dates, drop-downs and texts over a grid with footer sums and title-click
// sorting, "导出EXCEL" and a printed list. A change of a filter runs the query again (typing
// after a short pause); a notice shows while it runs.
struct QueryScreenSetup
{
    QString windowClass;
    QString title;
    bool dates = true;
    QString fromCaption = QStringLiteral("日期从：");
    QString toCaption = QStringLiteral("至");
    int defaultDays = 30;
    QList<QueryChoiceFilter> choices;
    QList<QueryTextFilter> texts;
    QList<GridColumn> columns;
    QString runCaption = QStringLiteral("开始汇总");
    QString notice = QStringLiteral("正在汇总,请稍后...");
    QString exportName;
    QString emptyText; // shown when a run finds nothing; empty: nothing is said
    bool runAtOpen = false;
    bool runOnChange = true;
    std::function<Rows(Session&, const QueryValues&)> run;
    // Long lists (optional): at most count of the rows run gives, in the same order. A run
    // shows these at once and reads the whole list through run as soon as they are drawn
    // (at once when the grid is sorted by a column, whose first rows these are not).
    std::function<Rows(Session&, const QueryValues&, qsizetype count)> firstScreen;
    // A line under the filters (what the figures cover); empty: none.
    std::function<QString(Session&, const QueryValues&)> note;
    // Texts that refuse to run ("[" in a goods name …); empty: run.
    std::function<QString(const QueryValues&)> refusal;
    std::optional<QueryChart> chart;
    // Screens whose columns depend on the filters (a detail or a summary report).
    std::function<QList<GridColumn>(const QueryValues&)> columnsFor;
    // Printing through a shipped template (program folder relative) instead of the list
    // laid out from the columns, with its title; the warehouse or site key for get_Node.
    std::function<QString(const QueryValues&)> printTemplate;
    std::function<QString(const QueryValues&)> printTitle;
    QString siteKey;
    // Enter or a double-click on a row (an action on it); true: the screen runs again after it.
    std::function<bool(Session&, QWidget* parent, const Row& row)> activate;
    QString activateCaption; // a button for it ("修改库存"); empty: none
};

class QueryScreen final : public QDialog
{
    Q_OBJECT
public:
    QueryScreen(Session& session, QueryScreenSetup setup, QWidget* parent = nullptr);

    DataGrid* grid() const { return m_grid; }
    QDateEdit* fromBox() const { return m_from; }
    QDateEdit* toBox() const { return m_to; }
    QLineEdit* textBox(const QString& key) const { return m_texts.value(key); }
    QComboBox* choiceBox(const QString& key) const { return m_choices.value(key); }
    QLabel* noteLabel() const { return m_note; }
    QChartView* chartView() const { return m_chart; }
    QueryValues values() const;
    // The rows shown; while isLoading(), those of the first screen.
    const Rows& rows() const { return m_rows; }

    // "开始汇总": false after a database error (shown). With a first screen, it returns once
    // that is shown; the rest follows when the program is idle, or by finishLoading().
    bool runQuery();
    // The first screen is shown and the whole list still to be read.
    bool isLoading() const { return m_loading; }
    // Reads the whole list now, keeping the current row; false after a database error (shown).
    bool finishLoading();
    // "导出EXCEL".
    void exportList();
    // "打印": the list as shown, through the preview.
    void printPreview();

    // "打印图表".
    void printChart();
    // The row action on the current row.
    void activateCurrent();

private:
    enum class Load
    {
        Whole,
        FirstScreen,
        Rest, // the whole list after its first screen
    };
    bool load(const QueryValues& v, Load what);
    void scheduleRun();
    void showChart();

    Session& m_s;
    QueryScreenSetup m_setup;
    DataGrid* m_grid = nullptr;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QLabel* m_note = nullptr;
    QLabel* m_status = nullptr;
    QTimer* m_delay = nullptr;
    QTimer* m_rest = nullptr; // reads the rest after a first screen
    QueryValues m_loadingValues;
    bool m_loading = false;
    QChartView* m_chart = nullptr;
    QMap<QString, QLineEdit*> m_texts;
    QMap<QString, QComboBox*> m_choices;
    Rows m_rows;
    bool m_ran = false;
};

} // namespace mzt
