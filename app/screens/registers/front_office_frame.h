#pragma once
// The screen every front-office register is built on. A register is described by a plain
// OfficeRegister (title, backend path, chips, search keys, filter and sort, empty texts, card,
// add-sheet fields and fixed values, failure prefix); OfficeRegisterScreen turns a description
// into the screen: a top bar with the title and an add action, the filter strip (search field
// and/or chips), a body with the spinner, the failure panel with "Retry", the empty panel or the
// cards, and an extended add button. Cards carry the register's status actions (buttons or a
// status menu) or its check-out; a status change sends {"status": word} to path/id and reloads.
//
// The list is read whole: when the backend answers with a page object whose last page is above
// the current one, the following pages are asked for with the query "page" and appended before
// filtering. Only the newest load is applied; nothing is applied once the screen is closed.
// Failures of actions are shown in the screen's snack bar (4 s, at the foot of the window).
// A new register is one more description; the frame needs no change for it.

#include "core/json.h"
#include "screens/registers/front_office_rules.h"
#include "widgets/form_builder.h"

#include <qcoro/qcorotask.h>

#include <QAbstractListModel>
#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTime>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace qb {

class AuthProvider;
class FormBuilder;
class LoadingPage;
class RowRoutine;
class SchoolApiService;
class TopBar;

// What the filter sees: the chip's word, the search text as typed, the day key of this pass and
// the follow-up-only flag of a register that has one.
struct OfficeFilter
{
    QString word;
    QString search;
    QString day;
    bool followUpOnly = false;
};

struct OfficeChip
{
    QString label;
    QString word;
};

// One value searched: the first present of keys, lower-cased unless caseSensitive.
struct OfficeSearchKey
{
    std::vector<std::string> keys;
    bool caseSensitive = false;
};

// What a card action does: send the status word, or check the visitor out.
enum class OfficeActionKind { status, checkOut };

struct OfficeAction
{
    QString label;
    QString word;
    QColor color; // the outline and label; the theme's primary colour when invalid
    OfficeActionKind kind = OfficeActionKind::status;
};

// One card, as the delegate paints it.
struct OfficeCard
{
    QString icon;
    QString title;
    QString subtitle;
    QString badge;
    office::StatusColors badgeColors;
    struct Row
    {
        QString icon;
        QString text;
        bool operator==(const Row &) const = default;
    };
    QList<Row> rows;
    QString tag;          // a small tag above the top row ("Follow-up today")
    QColor outline;       // a coloured outline when valid
    QList<OfficeAction> buttons; // outlined buttons side by side, full width
    QString menuLabel;    // a bordered control opening menu (when not empty)
    QList<OfficeAction> menu;

    // The icon tile in colours of its own (the icon in text, on background) when set; else the
    // theme's icon square with the brand colour.
    std::optional<office::StatusColors> tileColors;
    // A second badge under the first (a priority, a direction).
    QString badge2;
    office::StatusColors badge2Colors;
    bool monoSubtitle = false; // the second line in a fixed-pitch face
    int rowLines = 1;          // a row's text may wrap onto this many lines
    // At the right of the top row in place of a badge: an icon (a check mark) or a small text
    // button.
    QString cornerIcon;
    QColor cornerIconColor;
    std::optional<OfficeAction> cornerButton;
};

// A line of the add sheet that opens a date or time picker.
struct OfficePickLine
{
    enum class Kind { date, time };
    Kind kind = Kind::date;
    QString name;     // the key of the chosen value, and the line's objectName
    QString subtitle;
    // The value when the sheet opens (an invalid QVariant: none), given the moment it opens.
    std::function<QVariant(const QDateTime &now)> initial;
    // The line's title for the chosen value (invalid: none chosen yet).
    std::function<QString(const QVariant &value)> title;
    // Dates: where the picker opens, given the chosen value and the moment of the tap, and the
    // range of days offered, counted from today.
    std::function<QDate(const QVariant &value, const QDateTime &now)> pickerStart;
    int firstDay = 0;
    int lastDay = 365;
};

// A row of joined toggles choosing one word (the chosen one filled with its colour, white text;
// the others plain with text in their colour).
struct OfficeToggleRow
{
    QString name;  // the key of the chosen word among the picks, and the row's objectName
    QString label; // in front of the toggles
    struct Choice
    {
        QString word;
        QString label;
        QColor color;
    };
    QList<Choice> choices;
    QString initial;
};

// A field of the sheet, or a picker line or a toggle row in its place among them.
struct OfficeSheetItem
{
    std::optional<FieldDef> field;
    std::optional<OfficePickLine> line;
    std::optional<OfficeToggleRow> toggles = std::nullopt;
};

// The values a sheet has picked, by line name.
using OfficePicks = QHash<QString, QVariant>;

// The description of one register.
struct OfficeRegister
{
    QString objectName; // of the screen
    QString title;
    QString path;       // below the backend's address, e.g. "/office/visitors"

    QString addTooltip;      // the top bar's add action
    QString addButtonLabel;  // the extended button at the foot
    QString addButtonIcon = QStringLiteral("plus"); // Feather icon names throughout

    QList<OfficeChip> chips;
    QString initialWord;
    QString searchHint; // empty: no search field
    std::vector<OfficeSearchKey> searchKeys;

    // Whether a record passes the chip and the register's further conditions.
    std::function<bool(const Json &record, const OfficeFilter &filter)> keep;
    // Sorts the kept records where the register sorts (may also pick them), in place.
    std::function<void(std::vector<const Json *> &kept, const OfficeFilter &filter)> sort;

    std::function<QString(const OfficeFilter &filter)> emptyText;
    QString emptyIcon;

    std::function<OfficeCard(const Json &record, const OfficeFilter &filter, bool dark)> card;

    // The follow-up banner of a register that has one: the count over the loaded list (0 hides
    // it) and its text.
    std::function<int(const qb::JsonList &loaded, const QString &day)> bannerCount;
    std::function<QString(int count)> bannerText;

    // The add sheet.
    QString sheetTitle;
    QString submitLabel;
    QString submitObjectName = QStringLiteral("submitButton");
    QList<OfficeSheetItem> sheetItems;
    // The body: the sheet's fields in order (texts trimmed), completed with the fixed values.
    std::function<Json(Json fields, const OfficePicks &picks, const QDateTime &now)> completeBody;
    QString failurePrefix = QStringLiteral("Failed: ");

    // Whether the register records new entries (the add action, the extended button, the sheet).
    bool canAdd = true;
    // The list read for a chip's word, when it is not path (chosen as each load starts).
    std::function<QString(const QString &word)> listPath;
    // A chip tap loads the list again instead of only filtering the loaded one.
    bool chipsReload = false;
    // The body of a status change, given the word and the moment of the tap; {"status": word}
    // when not set.
    std::function<Json(const QString &word, const QDateTime &now)> statusBody;
};

// Reads a whole register list: when the backend answers with a page object whose last page is
// above the current one, the following pages are asked for and appended.
QCoro::Task<qb::JsonList> readWholeList(std::shared_ptr<SchoolApiService> api, QString token, QString path);

// The filter pass: the records of loaded that the description keeps for filter, searched, and
// sorted where the register sorts. The screen runs it on every change of chip or search text.
qb::JsonList filterRegister(const OfficeRegister &desc, const JsonList &loaded, const OfficeFilter &filter);

// The cards of the shown list.
class OfficeCardModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit OfficeCardModel(QObject *parent = nullptr);

    void setCards(std::function<OfficeCard(const Json &)> build);
    void setRecords(qb::JsonList records);
    const qb::JsonList &records() const { return m_records; }
    const Json &record(int row) const;
    // Built on first use and kept until the records change.
    const OfficeCard &card(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    qb::JsonList m_records;
    std::function<OfficeCard(const Json &)> m_build;
    mutable std::vector<std::optional<OfficeCard>> m_cards;
};

// Paints the cards and finds what a click hits.
class OfficeCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit OfficeCardDelegate(OfficeCardModel *model, QObject *parent = nullptr);
    // The records whose action runs (by id): their cards are dimmed.
    void setBusyRows(const RowRoutine *rows);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Where a card's parts are, inside a row's rectangle.
    // The button index of a card's corner button (and -1 that of its status menu control).
    static constexpr int cornerButton = -2;

    struct Layout
    {
        QRect card;
        QRect badge;
        QRect badge2;
        QRect corner;
        QList<int> rowHeights;
        QList<QRect> buttons;
        QRect menu;
        int height = 0;
    };
    Layout layout(const OfficeCard &card, const QRect &row) const;

signals:
    void buttonClicked(int row, int button);
    void menuClicked(int row, QPoint globalPos);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    OfficeCardModel *m_model;
    QPointer<const RowRoutine> m_busy;
};

class OfficeRegisterScreen : public QWidget
{
    Q_OBJECT
public:
    OfficeRegisterScreen(OfficeRegister description, AuthProvider &auth, QWidget *parent = nullptr);
    ~OfficeRegisterScreen() override;

    const OfficeRegister &description() const { return m_desc; }

    // The screen's operations.
    void load();
    void applyFilter();
    void showAddSheet();
    void updateStatus(const Json &record, const QString &word);
    void checkOut(const Json &record);

    // What a test or a caller reads.
    const qb::JsonList &loaded() const { return m_loaded; }
    const qb::JsonList &shown() const { return m_model->records(); }
    OfficeFilter filter() const;
    QString filterWord() const { return m_word; }
    bool followUpOnly() const { return m_followUpOnly; }
    bool isLoading() const;
    QString errorText() const;
    QListView *list() const { return m_list; }
    OfficeCardModel *cards() const { return m_model; }
    OfficeCardDelegate *cardDelegate() const { return m_delegate; }
    // The centre of a card's button (or, for -1, of its status menu control, for -2 of its
    // corner button), in the list's viewport coordinates; an invalid point when it has none.
    QPoint actionPoint(int row, int button) const;
    // Shown as a home tab, the screen has no way back.
    void setBackVisible(bool visible);

signals:
    // After every pass of the filter.
    void filtered();
    // A status change or check-out ended: true when it succeeded.
    void actionFinished(bool ok);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<qb::JsonList> fetchAll(QString token);
    QString currentListPath() const;
    QCoro::Task<> runStatus(Json record, QString word);
    QCoro::Task<> runCheckOut(Json record);
    void chipChosen(const QString &word);
    void refreshBanner();
    void runAction(int row, int button);
    void openMenu(int row, QPoint globalPos);

    OfficeRegister m_desc;
    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api;

    TopBar *m_bar = nullptr;
    QPushButton *m_fab = nullptr;
    QStackedWidget *m_outer = nullptr;  // the first spinner, then the page
    LoadingPage *m_page = nullptr;
    QStackedWidget *m_body = nullptr;   // the cards or the empty panel
    QListView *m_list = nullptr;
    QWidget *m_emptyPanel = nullptr;
    QLabel *m_emptyText = nullptr;
    OfficeCardModel *m_model = nullptr;
    OfficeCardDelegate *m_delegate = nullptr;
    RowRoutine *m_acting = nullptr; // the records whose status change or check-out runs
    QLineEdit *m_search = nullptr;
    QList<QPushButton *> m_chips;
    QPushButton *m_banner = nullptr;
    QToolButton *m_clearFollowUp = nullptr;

    qb::JsonList m_loaded;
    QString m_word;
    bool m_followUpOnly = false;
    bool m_started = false;
};

// The add sheet of a register: its fields and picker lines, and the submit button. It sends
// one create and, after a success, closes and runs the screen's load.
class OfficeAddSheet : public QWidget
{
    Q_OBJECT
public:
    OfficeAddSheet(const OfficeRegister &description, AuthProvider &auth, std::function<void()> reload,
                   QWidget *parent = nullptr);

    FormBuilder *form() const { return m_form; }
    const OfficePicks &picks() const { return m_picks; }
    // The body a submit would send now.
    Json body() const;
    QSize sizeHint() const override;

private:
    QCoro::Task<std::optional<QString>> save(Json fields);
    void pick(const OfficePickLine &line);
    QCoro::Task<> runPick(OfficePickLine line);
    void showPick(const QString &name);
    QWidget *toggleRow(const OfficeToggleRow &row);
    void showToggles(const QString &name);

    OfficeRegister m_desc;
    QPointer<AuthProvider> m_auth;
    std::function<void()> m_reload;
    QWidget *m_inner = nullptr;
    FormBuilder *m_form = nullptr;
    OfficePicks m_picks;
    QHash<QString, QPushButton *> m_lines;
    QHash<QString, OfficePickLine> m_lineDefs;
    QHash<QString, OfficeToggleRow> m_toggleDefs;
    QHash<QString, QList<QPushButton *>> m_toggles;
};

} // namespace qb
