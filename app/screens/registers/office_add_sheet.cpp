/*
 * Builds the form for adding one register entry from an OfficeRegister description, and sends the
 * result to the school service. Ordinary fields live in the FormBuilder, while dates, times and
 * toggle choices are held in m_picks under their row's name. A click changes m_picks first, and
 * showPick or showToggles then redraws the row from it. On submit the form hands its fields to
 * save, where the description's completeBody can merge in the picks. The pickers and the request
 * are coroutines that can outlast the sheet, so they check that it still exists before touching it
 * again.
 */
#include "screens/registers/office_add_sheet.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/overlay.h"
#include "platform/platform.h"
#include "services/school_api_service.h"
#include "widgets/form_builder.h"
#include "widgets/save_routine.h"
#include "widgets/sheet_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// A missing provider and a missing token both give empty text, which save treats as having no
// session.
QString tokenOf(const AuthProvider *auth)
{
    return auth ? auth->accessToken().value_or(QString()) : QString();
}

} // namespace

OfficeAddSheet::OfficeAddSheet(const OfficeRegister &description, AuthProvider &auth, std::function<void()> reload,
                               QWidget *parent)
    : QWidget(parent), m_desc(description), m_auth(&auth), m_reload(std::move(reload))
{
    setObjectName(QStringLiteral("registerSheet"));
    // The head, the fields and the submit button in one column: the overlay makes the fields
    // scroll between the head and the button when the window is lower than the form.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);
    SheetHead head;
    head.heading = m_desc.sheetTitle;
    head.headingName = QStringLiteral("sheetTitle");
    head.closeName = QStringLiteral("registerSheetClose");
    head.handleBar = false;
    addSheetHead(column, this, head);

    m_form = new FormBuilder(m_desc.submitLabel, m_desc.submitObjectName, this);
    // Read once, so that all starting values are worked out from the same moment.
    const QDateTime now = platform::clock().now();
    // An item is taken as the first kind it holds, in the order field, toggle row, pick line. One
    // that holds none of them adds nothing.
    for (const OfficeSheetItem &item : std::as_const(m_desc.sheetItems)) {
        if (item.field) {
            m_form->addField(*item.field);
            continue;
        }
        if (item.toggles) {
            m_form->addWidget(toggleRow(*item.toggles));
            continue;
        }
        if (!item.line)
            continue;
        const OfficePickLine line = *item.line;
        if (line.initial) {
            const QVariant value = line.initial(now);
            // An invalid starting value is not stored. The name then stays out of m_picks, and the
            // row's title function receives an invalid QVariant until the user picks.
            if (value.isValid())
                m_picks.insert(line.name, value);
        }
        auto *button = new QPushButton;
        button->setObjectName(line.name);
        button->setCursor(Qt::PointingHandCursor);
        setStyleProperty(button, "fieldRow", true);
        auto *rowLayout = new QHBoxLayout(button);
        rowLayout->setContentsMargins(14, 8, 14, 8);
        auto *icon = new QLabel;
        icon->setPixmap(icons::pixmapByName(line.kind == OfficePickLine::Kind::date ? QStringLiteral("calendar")
                                                                                     : QStringLiteral("clock"),
                                            Palette::brand.pick(), 20));
        rowLayout->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto *title = new QLabel;
        title->setObjectName(line.name + QStringLiteral("Title"));
        title->setStyleSheet(cssFont(Type::bodyEmphasis) + QStringLiteral("background: transparent;"));
        auto *subtitle = new QLabel(line.subtitle);
        subtitle->setObjectName(line.name + QStringLiteral("Subtitle"));
        subtitle->setProperty("secondary", true);
        subtitle->setStyleSheet(cssFont(Type::footnote) + QStringLiteral("background: transparent;"));
        texts->addWidget(title);
        texts->addWidget(subtitle);
        // Adding the nested layout makes the button the parent of both labels, which is what lets
        // showPick find them with findChild.
        rowLayout->addLayout(texts, 1);
        // A push button takes its size hint from its own text and icon, both empty here, and not
        // from the layout inside it. Without a minimum height the two lines of text would not fit.
        button->setMinimumHeight(58);
        m_lines.insert(line.name, button);
        m_lineDefs.insert(line.name, line);
        // Captures just the name, because line ends with this pass of the loop; the definition is
        // looked up at the click.
        connect(button, &QPushButton::clicked, this, [this, name = line.name] { pick(m_lineDefs.value(name)); });
        m_form->addWidget(button);
        // Must follow the insertions into m_lines and m_lineDefs, since showPick looks the row up
        // there.
        showPick(line.name);
    }
    m_form->setSubmitAction([this](Json fields) { return save(std::move(fields)); });
    // A failed add tells its text in the snack bar; the form's routine shows it and gives the
    // keyboard back to the field the user was in.
    m_form->saveRoutine()->showFailureIn(SaveRoutine::Failure::snackBar);
    column->addWidget(m_form);
    column->addStretch(1);
}

// Puts the body together the same way as save does. Picks reach it only through completeBody;
// without that function the result is the form's fields alone.
Json OfficeAddSheet::body() const
{
    Json fields = m_form->body();
    return m_desc.completeBody ? m_desc.completeBody(std::move(fields), m_picks, platform::clock().now()) : fields;
}

// Does nothing for a name that has no pick line. A line without a title function gets an empty
// title.
void OfficeAddSheet::showPick(const QString &name)
{
    QPushButton *button = m_lines.value(name);
    if (!button)
        return;
    const OfficePickLine line = m_lineDefs.value(name);
    if (auto *title = button->findChild<QLabel *>(name + QStringLiteral("Title")))
        title->setText(line.title ? line.title(m_picks.value(name)) : QString());
}

// Stores the definition and the starting choice before building the buttons, and registers the
// buttons before the first showToggles, which reads all three maps.
QWidget *OfficeAddSheet::toggleRow(const OfficeToggleRow &row)
{
    m_toggleDefs.insert(row.name, row);
    m_picks.insert(row.name, row.initial);
    auto *box = new QWidget;
    box->setObjectName(row.name);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(0);
    auto *label = new QLabel(row.label);
    label->setStyleSheet(cssFont(Type::bodyEmphasis));
    layout->addWidget(label);
    layout->addSpacing(8);
    QList<QPushButton *> buttons;
    for (int i = 0; i < row.choices.size(); ++i) {
        const OfficeToggleRow::Choice &choice = row.choices.at(i);
        auto *button = new QPushButton(choice.label);
        button->setObjectName(row.name + QLatin1Char('_') + choice.word);
        button->setCursor(Qt::PointingHandCursor);
        button->setCheckable(true);
        const QString word = choice.word;
        const QString name = row.name;
        // Name and word are captured as copies, because row and choice are references that do not
        // last until a click.
        connect(button, &QPushButton::clicked, this, [this, name, word] {
            if (m_form->isBusy())
                return;
            m_picks.insert(name, word);
            // A click flips a checkable button's own state, so clicking the chosen one would
            // uncheck it. Setting the whole row again from m_picks keeps exactly the matching
            // choice checked.
            showToggles(name);
        });
        layout->addWidget(button);
        buttons.append(button);
    }
    layout->addStretch(1);
    m_toggles.insert(row.name, buttons);
    showToggles(row.name);
    return box;
}

void OfficeAddSheet::showToggles(const QString &name)
{
    const OfficeToggleRow row = m_toggleDefs.value(name);
    const QList<QPushButton *> buttons = m_toggles.value(name);
    const QString chosen = m_picks.value(name).toString();
    for (int i = 0; i < buttons.size() && i < row.choices.size(); ++i) {
        const OfficeToggleRow::Choice &choice = row.choices.at(i);
        const bool on = choice.word == chosen;
        // setChecked does not emit clicked, so this cannot run the click handler again.
        buttons.at(i)->setChecked(on);
        // Joined: only the outer corners are rounded.
        const int r = Corner::button;
        // In a row of three, the first button gets the left radius, the last the right one and the
        // middle none. A single button is both first and last and gets all four corners.
        const QString corners = QStringLiteral("border-top-left-radius: %1px; border-bottom-left-radius: %1px; "
                                               "border-top-right-radius: %2px; border-bottom-right-radius: %2px;")
                                    .arg(i == 0 ? r : 0)
                                    .arg(i == buttons.size() - 1 ? r : 0);
        // The chosen button is filled with its choice's colour and written in the onFill colour;
        // the others swap the two. The border has the choice's colour in both states.
        buttons.at(i)->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: %3; %4 %5 %6 }")
                                         .arg(cssColor(on ? choice.color : Palette::onFill.pick()), cssColor(on ? Palette::onFill.pick() : choice.color),
                                              cssBorder(choice.color), corners, cssFont(Type::bodyStrong), cssPadding(Inset::pill)));
    }
}

// Ignored while the form is busy; otherwise the picker runs as a task of its own and this returns
// without waiting for the answer.
void OfficeAddSheet::pick(const OfficePickLine &line)
{
    if (m_form->isBusy())
        return;
    launch(runPick(line), QStringLiteral("register picker"));
}

// Takes the line by value, because pick's reference ends before the dialog is answered, while a
// coroutine's parameters live as long as the coroutine.
QCoro::Task<> OfficeAddSheet::runPick(OfficePickLine line)
{
    QPointer<OfficeAddSheet> self(this);
    const QDateTime now = platform::clock().now();
    const QVariant current = m_picks.value(line.name);
    const QString title = line.subtitle;
    if (line.kind == OfficePickLine::Kind::date) {
        const QDate today = now.toLocalTime().date();
        // Without a pickerStart function the dialog opens at the current pick, which is an invalid
        // date when nothing has been picked.
        const QDate start = line.pickerStart ? line.pickerStart(current, now) : current.toDate();
        // Limits are day offsets from today's local date: on 2024-05-07, a firstDay of 0 and a
        // lastDay of 30 allow 7 May to 6 June.
        const QDate first = today.addDays(line.firstDay);
        const QDate last = today.addDays(line.lastDay);
        const std::optional<QDate> chosen = co_await Dialogs::pickDate(title, start, first, last);
        // The sheet may have been destroyed while the dialog was open, so self is tested before
        // any member is used. An answer without a value leaves the earlier pick as it was.
        if (!self || !chosen)
            co_return;
        m_picks.insert(line.name, *chosen);
    } else {
        const QTime start = current.toTime();
        const std::optional<QTime> chosen = co_await Dialogs::pickTime(title, start);
        if (!self || !chosen)
            co_return;
        m_picks.insert(line.name, *chosen);
    }
    showPick(line.name);
}

// Returns a text only for a failed request while the sheet still exists. std::nullopt covers
// success, a missing token and a sheet that has gone.
QCoro::Task<std::optional<QString>> OfficeAddSheet::save(Json fields)
{
    QPointer<OfficeAddSheet> self(this);
    const QString token = tokenOf(m_auth);
    if (token.isEmpty())
        co_return std::nullopt;
    const QString path = m_desc.path;
    const QString prefix = m_desc.failurePrefix;
    Json body = m_desc.completeBody ? m_desc.completeBody(std::move(fields), m_picks, platform::clock().now())
                                    : std::move(fields);
    // The session's service, kept by the task: the sheet may go while it runs.
    const std::shared_ptr<SchoolApiService> api = m_auth->api();
    QString failure;
    bool ok = true;
    // The exception is turned into text inside the handler, where it is still current. The
    // function then goes on, so success and failure both pass the same check of self.
    try {
        co_await api->createFeatureItem(token, path, std::move(body));
    } catch (...) {
        ok = false;
        failure = describeException(std::current_exception());
    }
    if (!self)
        co_return std::nullopt;
    if (!ok)
        co_return prefix + failure;
    // Copied to a local first, because closing the overlay may destroy the sheet and m_reload with
    // it. No member is used after the close.
    const std::function<void()> reload = m_reload;
    Overlay::handleOf(this).close();
    if (reload)
        reload();
    co_return std::nullopt;
}

} // namespace qb
