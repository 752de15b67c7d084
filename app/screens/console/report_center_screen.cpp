/*
 * Shows a grid of report cards and runs the report behind a tapped card. A handler passes its
 * steps to run(), which loads the classes, lets the steps ask for filters and fetch data, then
 * loads the brand, lays out the pages on a worker and prints them. The steps give back a Builder
 * that owns its data, or nothing to end the run quietly. m_isLoading is shared by the runs and
 * admits one at a time. Since the screen can be closed during a wait, a guard is tested after a
 * co_await before members are used again.
 */
#include "screens/console/report_center_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/navigator.h"
#include "core/worker.h"
#include "platform/platform.h"
#include "screens/console/report_filter_dialog.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/busy_layer.h"
#include "widgets/card_shadow.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/icon_tile.h"
#include "widgets/save_routine.h"
#include "widgets/top_bar.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>
#include <cmath>

namespace qb {

namespace {

constexpr QRgb kBarColor = Palette::brand.light;
// Together with kGridSpacing this sets the number of columns in layOutCards(), and it is also the
// width of a card's size hint.
constexpr int kMaxCardWidth = 270;
constexpr qreal kCardAspect = 1.15; // width over height
constexpr int kGridPadding = 16;
constexpr int kGridSpacing = 12;
constexpr int kCardRadius = 18;
constexpr int kCardPadding = 16;
constexpr int kIconBox = 46;
constexpr int kIconRadius = 14;
constexpr int kIconSize = 23;

// Indexed from zero, so month number m is found at m - 1.
const std::array<QString, 12> kMonthNames = {
    QStringLiteral("January"), QStringLiteral("February"), QStringLiteral("March"),     QStringLiteral("April"),
    QStringLiteral("May"),     QStringLiteral("June"),     QStringLiteral("July"),      QStringLiteral("August"),
    QStringLiteral("September"), QStringLiteral("October"), QStringLiteral("November"), QStringLiteral("December")};

// The clock's time is converted to local time before the date is taken, so the day changes at
// local midnight.
QDate today()
{
    return platform::clock().now().toLocalTime().date();
}

// The card colour at 12% on the card's ground, as the icon tile's light and dark pair.
PaletteColor tint(const QColor &color)
{
    const QRgb faint = withOpacity(color, 0.12).rgba();
    return PaletteColor{faint, faint};
}

// The same colour serves as the light and the dark half of the pair, so the icon keeps its card's
// colour in both themes.
PaletteColor solid(const QColor &color)
{
    return PaletteColor{color.rgba(), color.rgba()};
}

} // namespace

// ---- The card --------------------------------------------------------------------------------

ReportCard::ReportCard(const QString &title, const QString &subtitle, const QString &featherIcon, const QColor &color,
                       std::function<void()> onTap, QWidget *parent)
    : TapCard(parent), m_title(title), m_onTap(std::move(onTap))
{
    setProperty("card", false);
    // onTap may be empty; calling an empty std::function would throw, hence the test.
    connect(this, &TapCard::activated, this, [this] {
        if (m_onTap)
            m_onTap();
    });
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setGraphicsEffect(new CardShadowEffect(6, QPointF(0, 1), withOpacity(Palette::shadow.pick(false), 0.14), kCardRadius, this));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    column->setSpacing(0);
    column->addStretch(1);
    auto *icon = new IconTile(featherIcon, kIconBox, kIconRadius, kIconSize, tint(color), solid(color), this);
    icon->setObjectName(QStringLiteral("reportCardIcon"));
    column->addWidget(icon, 0, Qt::AlignLeft);
    column->addSpacing(14);
    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("reportCardTitle"));
    heading->setWordWrap(true);
    setTextStyle(heading, Type::titleMedium);
    column->addWidget(heading);
    column->addSpacing(6);
    m_description = new ElidedLabel(subtitle, this);
    m_description->setObjectName(QStringLiteral("reportCardDescription"));
    m_description->setMaxLines(2);
    m_description->setLineHeight(1.35);
    m_description->setFont(Type::footnote.font());
    column->addWidget(m_description);
    column->addStretch(1);
    // Has to come after m_description is created, as applyColors() uses that pointer.
    applyColors();
}

int ReportCard::heightForWidth(int width) const
{
    // The height follows from the aspect ratio and is rounded to the nearest pixel: a width of 270
    // gives 270 / 1.15 = 234.8, so 235.
    return static_cast<int>(std::lround(width / kCardAspect));
}

QSize ReportCard::sizeHint() const
{
    return {kMaxCardWidth, heightForWidth(kMaxCardWidth)};
}

void ReportCard::applyColors()
{
    // pick() is evaluated at the time of the call and the label keeps the result, so this has to
    // run again when the palette changes; changeEvent() sees to that.
    m_description->setColor(Palette::secondaryText.pick());
}

void ReportCard::changeEvent(QEvent *event)
{
    TapCard::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        applyColors();
}

void ReportCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The focus ring is two pixels wide and centred on the outline. The rectangle below is drawn
    // one pixel inside the widget, so the outer half of the ring is not cut off at the edge.
    painter.setPen(hasFocus() ? QPen(Palette::brand.pick(), 2) : Qt::NoPen);
    painter.setBrush(Palette::card.pick());
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), kCardRadius, kCardRadius);
}

// ---- The screen ------------------------------------------------------------------------------

ReportCenterScreen::ReportCenterScreen(AuthProvider *auth, QWidget *parent)
    : QWidget(parent), m_auth(auth), m_api(auth->api())
{
    // auth must not be null here: its api() has already been called in the initialiser list. m_api
    // shares ownership of the service, which lets a run keep it alive after the screen is gone.
    setObjectName(QStringLiteral("reportCenterScreen"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    TopBar *bar = makeTopBar(this, QStringLiteral("Report Center"), true, QColor::fromRgba(kBarColor));
    popOnBack(bar, this);
    page->addWidget(bar);

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("reportCenterBody"));
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(m_body);
    scroll->setObjectName(QStringLiteral("reportCenterScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    auto *gridPage = new QWidget;
    gridPage->setObjectName(QStringLiteral("reportCenterGrid"));
    auto *gridColumn = new QVBoxLayout(gridPage);
    gridColumn->setContentsMargins(kGridPadding, kGridPadding, kGridPadding, kGridPadding);
    m_grid = new QGridLayout;
    m_grid->setSpacing(kGridSpacing);
    gridColumn->addLayout(m_grid);
    gridColumn->addStretch(1);
    scroll->setWidget(gridPage);
    bodyLayout->addWidget(scroll);
    page->addWidget(m_body, 1);

    // What one card needs. The name becomes the card's object name, and onTap captures the screen
    // where a report is to be run.
    struct CardPlan
    {
        const char *name;
        QString title;
        QString description;
        QString icon;
        QRgb color;
        std::function<void()> onTap;
    };
    const QList<CardPlan> cards = {
        {"feeCollectionCard", QStringLiteral("Fee Collection Report"), QStringLiteral("Pending fees with student-wise details"),
         QStringLiteral("dollar-sign"), 0xFF0F766E, [this] { handleFeeCollectionReport(); }},
        {"attendanceCard", QStringLiteral("Attendance Report"), QStringLiteral("Class-wise attendance with monthly summary"),
         QStringLiteral("check-circle"), 0xFF2563EB, [this] { handleAttendanceReport(); }},
        {"studentStrengthCard", QStringLiteral("Student Strength"), QStringLiteral("Class-wise enrolment and gender distribution"),
         QStringLiteral("users"), 0xFF7C3AED, [this] { handleStudentStrengthReport(); }},
        {"payrollSummaryCard", QStringLiteral("Payroll Summary"), QStringLiteral("Open payroll management and export details"),
         QStringLiteral("credit-card"), 0xFFEA580C,
         [] {
             // This card only navigates. It does not go through run(), so it neither sets the
             // loading flag nor shows the busy layer, and without a navigator the tap does
             // nothing.
             if (Navigator *navigator = Navigator::instance())
                 launch(navigator->push(QStringLiteral("/payroll")), QStringLiteral("payroll workspace"));
         }},
    };
    for (const CardPlan &plan : cards) {
        // The card is a child of gridPage, which owns it, but has no place in the grid yet;
        // layOutCards() puts it there.
        auto *card = new ReportCard(plan.title, plan.description, plan.icon, QColor::fromRgba(plan.color), plan.onTap, gridPage);
        card->setObjectName(QLatin1String(plan.name));
        m_cards.append(card);
    }
    // The layer is given the body and not the whole screen, so the top bar with its back button
    // stays outside it. That is how the screen can be closed in the middle of a run.
    m_layer = new BusyLayer(m_body);
    layOutCards();
}

ReportCenterScreen::~ReportCenterScreen() = default;

void ReportCenterScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layOutCards();
}

void ReportCenterScreen::layOutCards()
{
    // As many columns as keep each card at most kMaxCardWidth wide; each card's height follows
    // its width.
    const int available = std::max(1, m_body->width() - 2 * kGridPadding);
    // For a body 800 wide, 768 are available after the padding; 768 / 282 is 2.7, so there are 3
    // columns. Two gaps of 12 leave 744, which makes cards 248 wide and 216 high. The lower bounds
    // of 1 keep the division and the sizes valid while the body is still very narrow.
    const int columns = std::max(1, static_cast<int>(std::ceil(double(available) / double(kMaxCardWidth + kGridSpacing))));
    const int cardWidth = std::max(1, (available - (columns - 1) * kGridSpacing) / columns);
    for (ReportCard *card : std::as_const(m_cards))
        card->setFixedSize(cardWidth, card->heightForWidth(cardWidth));
    // The sizes above change with the width, but the places in the grid depend on the column count
    // alone, so the rest is needed only when that changes. m_columns starts at 0 and columns is at
    // least 1, so the first call always places the cards.
    if (columns == m_columns)
        return;
    m_columns = columns;
    // removeWidget() takes a card out of the layout without deleting it, so the same cards can be
    // added again at their new places.
    for (ReportCard *card : std::as_const(m_cards))
        m_grid->removeWidget(card);
    // Fills row by row: with 3 columns the card at index 3 goes to row 1, column 0.
    for (int i = 0; i < m_cards.size(); ++i)
        m_grid->addWidget(m_cards.at(i), i / columns, i % columns, Qt::AlignLeft | Qt::AlignTop);
    // A stretch set for an earlier column count would stay on its column and pull the cards apart,
    // so the old ones are cleared first. The column just past the last card then takes the spare
    // width, which keeps the cards together on the left.
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnStretch(c, 0);
    m_grid->setColumnStretch(columns, 1);
}

void ReportCenterScreen::setLoading(bool loading)
{
    // The flag and the layer change together: run() tests the flag, while the layer keeps input
    // away from the cards.
    m_isLoading = loading;
    m_layer->setBusy(loading);
}

void ReportCenterScreen::showNotice(const QString &text, MessageKind kind)
{
    FloatingSnackBar::show(SnackBarRequest::plain(text, kind));
}

void ReportCenterScreen::handleStudentStrengthReport()
{
    // The steps are passed as a member pointer, because run() can call them only once the classes
    // have been loaded.
    launch(run(&ReportCenterScreen::studentStrengthSteps), QStringLiteral("student strength report"));
}

void ReportCenterScreen::handleAttendanceReport()
{
    launch(run(&ReportCenterScreen::attendanceSteps), QStringLiteral("attendance report"));
}

void ReportCenterScreen::handleFeeCollectionReport()
{
    launch(run(&ReportCenterScreen::feeCollectionSteps), QStringLiteral("fee collection report"));
}

// The frame shared by the three reports. The steps supply the question, the request and the
// Builder; sign-in check, classes, brand, layout, printing, failure notice and loading flag are
// handled here once.
QCoro::Task<> ReportCenterScreen::run(Steps steps)
{
    // There is no co_await between this test and setLoading(true), so a second start cannot slip
    // in between them.
    if (m_isLoading)
        co_return;
    const Guard<ReportCenterScreen> shown = guard(this);
    // The service outlives the screen while a request of the run is in flight.
    const std::shared_ptr<SchoolApiService> api = m_api;
    setLoading(true);
    try {
        // A missing provider and a missing token both end up as an empty string. The error is
        // thrown inside the try block so that it reaches the user through the same notice as other
        // failures.
        const QString token = m_auth ? m_auth->accessToken().value_or(QString()) : QString();
        if (token.isEmpty())
            throw ReportError(QStringLiteral("You are not signed in"));
        QCoro::Task<JsonList> loading = api->getClasses(token);
        ClassList classes = co_await std::move(loading);
        if (!shown)
            co_return;
        // The steps run as a member coroutine of this screen, so shown has to be tested just
        // before the call. The class list is moved into them, as the frame has no further use for
        // it.
        QCoro::Task<std::optional<Builder>> asking = (this->*steps)(std::move(classes), token);
        const std::optional<Builder> build = co_await std::move(asking);
        // No Builder means the dialog was cancelled, the steps refused or the screen was closed.
        // That is not a failure: the run skips to the end without a failure notice.
        if (build && shown) {
            QCoro::Task<PdfBrand> branding = ReportDocuments::loadBrand(m_auth);
            const PdfBrand brand = co_await std::move(branding);
            if (!shown)
                co_return;
            const QDate day = today();
            // The lambda holds copies of the builder, the brand and the day and nothing of the
            // screen, so closing the screen during the layout leaves its data valid. The day is
            // read once beforehand, which gives the whole document one date.
            QCoro::Task<pdf::Pages> building = runOnWorker([build = *build, brand, day] { return build(brand, day); });
            pdf::Pages pages = co_await std::move(building);
            if (!shown)
                co_return;
            QCoro::Task<> printing = ReportDocuments::print(std::move(pages));
            // The run waits for printing to end, so the loading flag stays set until then and no
            // other report can start.
            co_await std::move(printing);
        }
    } catch (...) {
        // Errors from the classes, the steps, the brand, the layout and the printing all arrive
        // here. Once the screen has been closed they are dropped without a notice.
        if (shown)
            showNotice(QStringLiteral("Failed to generate report: ") + failureMessage(std::current_exception()), MessageKind::failure);
    }
    // The early returns after setLoading(true) are taken only when the screen is gone, so on a
    // screen that still exists each run reaches this line and clears the flag.
    if (shown)
        setLoading(false);
}

QCoro::Task<std::optional<ReportFilters>> ReportCenterScreen::answerWhileShown(QCoro::Task<std::optional<ReportFilters>> question)
{
    const Guard<ReportCenterScreen> shown = guard(this);
    std::optional<ReportFilters> answer = co_await std::move(question);
    // The steps read m_api right after the dialog. Turning the answer of a closed screen into
    // nothing makes them stop before they touch a destroyed object, so they need no guard of their
    // own.
    if (!shown)
        co_return std::nullopt;
    co_return answer;
}

QCoro::Task<std::optional<ReportCenterScreen::Builder>> ReportCenterScreen::studentStrengthSteps(ClassList classes, QString token)
{
    QCoro::Task<std::optional<ReportFilters>> asking =
        answerWhileShown(ReportFilterDialog::pickReportFilters(std::move(classes), QStringLiteral("Student strength report")));
    const std::optional<ReportFilters> filters = co_await std::move(asking);
    if (!filters)
        co_return std::nullopt;
    // The service outlives the screen while its request runs.
    const std::shared_ptr<SchoolApiService> api = m_api;
    QCoro::Task<Json> fetching = api->getStudentStrengthReport(token, filters->classId, filters->month);
    Json reply = co_await std::move(fetching);
    // After the request nothing of the screen is used: the reply and the filters move or copy into
    // the Builder, which can therefore run later and on another thread.
    co_return Builder([reply = std::move(reply), filters = *filters](const PdfBrand &brand, const QDate &day) {
        return ReportDocuments::studentStrength(brand, reply, filters, day);
    });
}

QCoro::Task<std::optional<ReportCenterScreen::Builder>> ReportCenterScreen::attendanceSteps(ClassList classes, QString token)
{
    // The attendance options are not asked for without a class. The other two reports open their
    // dialog even when the list is empty.
    if (classes.empty()) {
        showNotice(QStringLiteral("Add at least one class before generating attendance reports."), MessageKind::refusal);
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<ReportFilters>> asking = answerWhileShown(ReportFilterDialog::pickAttendanceOptions(std::move(classes)));
    const std::optional<ReportFilters> options = co_await std::move(asking);
    if (!options)
        co_return std::nullopt;
    // The service outlives the screen while its request runs.
    const std::shared_ptr<SchoolApiService> api = m_api;
    QCoro::Task<Json> fetching = api->getAttendanceReport(token, options->classId, options->month);
    Json reply = co_await std::move(fetching);
    // Unlike the other two, this Builder carries no filters, because the document takes its class
    // and month from the reply.
    co_return Builder([reply = std::move(reply)](const PdfBrand &brand, const QDate &day) {
        return ReportDocuments::attendance(brand, reply, day);
    });
}

QCoro::Task<std::optional<ReportCenterScreen::Builder>> ReportCenterScreen::feeCollectionSteps(ClassList classes, QString token)
{
    QCoro::Task<std::optional<ReportFilters>> asking =
        answerWhileShown(ReportFilterDialog::pickReportFilters(std::move(classes), QStringLiteral("Fee collection report")));
    const std::optional<ReportFilters> filters = co_await std::move(asking);
    if (!filters)
        co_return std::nullopt;
    // The service outlives the screen while its request runs.
    const std::shared_ptr<SchoolApiService> api = m_api;
    QCoro::Task<JsonList> fetching = api->getFeeDefaultersReport(token, filters->classId, filters->month);
    const JsonList rows = co_await std::move(fetching);
    // The rows are narrowed to the chosen class here as well, so the totals and the table cover
    // that class even if the reply holds others. With "all" they pass through unchanged.
    co_return Builder([rows = feeRowsOfClass(rows, filters->classId), filters = *filters](const PdfBrand &brand, const QDate &day) {
        return ReportDocuments::feeCollection(brand, rows, filters, day);
    });
}

// ---- Rules -----------------------------------------------------------------------------------

QString ReportCenterScreen::classId(const Json &klass)
{
    return json::textOf(klass, {"id", "class_id"});
}

QString ReportCenterScreen::classLabel(const Json &klass)
{
    // The section is trimmed before the test, so one made of spaces adds no dash. The name "Class
    // 5" with the section " B " gives "Class 5 - B".
    const QString name = json::textOf(klass, {"name", "class_name"}, QStringLiteral("Class"));
    const QString section = json::textOf(klass, {"section", "section_name"}).trimmed();
    return section.isEmpty() ? name : name + QStringLiteral(" - ") + section;
}

QString ReportCenterScreen::periodLabel(const QString &month)
{
    const QDate now = today();
    if (month == QLatin1String("all"))
        return QStringLiteral("Full year (%1)").arg(now.year());
    bool numeric = false;
    // Text that is no number leaves numeric false. So " 3 " gives "March", while "13", "0" and
    // "abc" give the current month; the range test also keeps the index below inside the array.
    int number = month.trimmed().toInt(&numeric);
    // A number outside 1 to 12 is no month either.
    if (!numeric || number < 1 || number > 12)
        number = now.month();
    return kMonthNames.at(std::size_t(number - 1));
}

QList<std::pair<QString, QString>> ReportCenterScreen::periodChoices()
{
    QList<std::pair<QString, QString>> choices;
    choices.append({QStringLiteral("Full year (%1)").arg(today().year()), QStringLiteral("all")});
    // The values are plain numbers without a leading zero, in the form periodLabel() turns back
    // into the same names: "3" belongs to "March".
    for (int month = 1; month <= 12; ++month)
        choices.append({kMonthNames.at(std::size_t(month - 1)), QString::number(month)});
    return choices;
}

std::vector<Json> ReportCenterScreen::feeRowsOfClass(const std::vector<Json> &rows, const QString &classId)
{
    // "all" is answered before class_id is looked at, so rows without one are kept here but
    // dropped when a single class is chosen.
    if (classId == QLatin1String("all"))
        return rows;
    std::vector<Json> kept;
    for (const Json &row : rows) {
        const Json *value = json::find(row, "class_id");
        if (!json::isNone(value) && json::text(value) == classId)
            kept.push_back(row);
    }
    return kept;
}

} // namespace qb
