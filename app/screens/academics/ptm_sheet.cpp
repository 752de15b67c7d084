/*
 * Builds the form in which a meeting is scheduled or edited, shows it on the overlay and sends the
 * result to the backend. open() creates the sheet, stores its modal handle and waits until it has
 * closed. The constructor fills the form from the starting draft, and the form's submit action
 * runs save(), which turns draft() into a request body and creates or updates the session. After a
 * success the sheet closes first and then tells the screen to reload. save() and pickTime() both
 * suspend, so they check that the sheet still exists before they touch its members again.
 */
#include "screens/academics/ptm_sheet.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/day_text.h"
#include "core/dialogs.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "screens/academics/homework_rules.h"
#include "screens/academics/ptm_screen.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/form_builder.h"
#include "widgets/form_fields.h"
#include "widgets/save_routine.h"
#include "widgets/sheet_parts.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// Used both to read typed text and to write the picked time, so a picked time reads back through
// the first form that readTime() tries.
const QString kTimeForm = QStringLiteral("hh:mm AP");

// A typed time in the forms people write it: "09:00 AM", "9:00 am", "14:30".
QTime readTime(const QString &text)
{
    // Spaces around the text and the case of am/pm do not matter: " 9:00 am " is matched as "9:00
    // AM".
    const QString t = text.trimmed().toUpper();
    // The first form that fits wins. "9:00AM" needs the form without a space, and "14:30" falls
    // through to the 24-hour form, as does "2:30", which therefore means half past two at night.
    for (const QString &form : {kTimeForm, QStringLiteral("h:mm AP"), QStringLiteral("h:mmAP"), QStringLiteral("H:mm")}) {
        const QTime time = QTime::fromString(t, form);
        if (time.isValid())
            return time;
    }
    // Empty or unreadable text gives an invalid QTime, which pickTime() hands to the dialog as it
    // is.
    return {};
}

} // namespace

// The defaults are computed from m_session, not from the parameter, which has been moved from by
// then. This relies on m_session being declared before m_start in the class.
PtmSheet::PtmSheet(PtmScreen *screen, std::shared_ptr<SchoolApiService> api, QString token, qb::JsonList classes,
                   std::optional<Json> session)
    : m_screen(screen)
    , m_api(std::move(api))
    , m_token(std::move(token))
    , m_session(std::move(session))
    , m_start(ptm::formDefaults(m_session, QDateTime::currentDateTime()))
{
    setObjectName(QStringLiteral("ptmSheet"));
    const bool dark = ThemeProvider::isDark();
    const bool editing = m_session.has_value();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addSpacing(10);
    SheetHead head;
    head.heading = editing ? QStringLiteral("Edit PTM") : QStringLiteral("Schedule PTM");
    head.headingName = QStringLiteral("ptmSheetTitle");
    head.closeName = QStringLiteral("ptmSheetClose");
    head.style = &Type::titleLarge;
    head.margins = QMargins(20, 12, 12, 4);
    const SheetHeadParts parts = addSheetHead(outer, this, head);
    parts.row->setSpacing(12);
    m_header = parts.heading;
    m_close = parts.close;

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ptmSheetScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget;
    m_body = body;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(20, 4, 20, 20);

    // The class chooser: "All Classes", then every class row; an edited meeting's own class is
    // offered even when it is not among the rows.
    QList<FieldOption> options{{Json("all"), QStringLiteral("All Classes")}};
    // A row without an id is left out, because draft() would read its empty value as "all".
    for (const Json &row : classes) {
        const QString id = json::text(json::find(row, "id"));
        if (!id.isEmpty())
            options.append({Json(ss(id)), ptm::classLabel(row)});
    }
    const auto offered = [&options](const QString &value) {
        return std::any_of(options.begin(), options.end(), [&value](const FieldOption &o) { return o.value == Json(ss(value)); });
    };
    // The stored class needs an option of its own, or the chooser would have no entry for the
    // value set below. Its label is built from the session's class_name and section, with null
    // standing in for a missing key.
    if (editing && !offered(m_start.classChoice)) {
        Json stored = Json::object();
        stored["name"] = json::find(*m_session, "class_name") ? *json::find(*m_session, "class_name") : Json();
        stored["section"] = json::find(*m_session, "section") ? *json::find(*m_session, "section") : Json();
        options.append({Json(ss(m_start.classChoice)), ptm::classLabel(stored)});
    }

    m_form = new FormBuilder(QStringLiteral("Save"), QStringLiteral("ptmSaveButton"), body);
    QWidget *classField = m_form->addField({.kind = FieldKind::dropDown, .key = "class", .label = QStringLiteral("Class"),
                                            .hint = QStringLiteral("Class"), .icon = QStringLiteral("users"), .options = options});
    m_form->addField({.kind = FieldKind::text, .key = "subject", .label = QStringLiteral("Subject"), .hint = QStringLiteral("Subject"),
                      .icon = QStringLiteral("book"), .required = true, .requiredText = QStringLiteral("Subject is required")});
    m_form->addField({.kind = FieldKind::date, .key = "meeting_date", .label = QStringLiteral("Meeting Date"),
                      .hint = QStringLiteral("Meeting Date"), .daysBack = 1, .daysAhead = 730});
    QWidget *timeField = m_form->addField({.kind = FieldKind::text, .key = "meeting_time", .label = QStringLiteral("Meeting Time"),
                                           .hint = QStringLiteral("09:00 AM"), .icon = QStringLiteral("clock"), .required = true,
                                           .requiredText = QStringLiteral("Time is required")});
    m_form->addField({.kind = FieldKind::text, .key = "mode", .label = QStringLiteral("Mode"), .hint = QStringLiteral("In-Person"),
                      .icon = QStringLiteral("map-pin")});
    m_form->addField({.kind = FieldKind::multiLine, .key = "notes", .label = QStringLiteral("Notes"), .hint = QStringLiteral("Notes"),
                      .lines = 3});
    m_form->footer()->button()->setIcon(icons::pixmapByName(QStringLiteral("save"), Palette::onFill.pick(dark), 18));
    // While the save runs: "Saving..." beside the ring, and the ✕ does nothing.
    m_form->footer()->button()->setBusyLabel(QStringLiteral("Saving..."));
    m_form->saveRoutine()->lock(m_close);

    // The time is typed, or chosen from the clock at the end of the field.
    if (auto *line = qobject_cast<QLineEdit *>(timeField)) {
        // The clock is added when the field really is a line edit; otherwise the time can still be
        // typed.
        QAction *choose = line->addAction(QIcon(icons::pixmapByName(QStringLiteral("clock"), Palette::secondaryText.pick(dark), 18)),
                                          QLineEdit::TrailingPosition);
        choose->setObjectName(QStringLiteral("ptmChooseTime"));
        choose->setToolTip(QStringLiteral("Choose a time"));
        connect(choose, &QAction::triggered, this, [this] { launch(pickTime(), QStringLiteral("meeting time")); });
    }

    // The values go in after the fields exist, under the same keys that draft() reads. The date
    // travels as text and is parsed there as an ISO date, so both sides must keep that form.
    m_form->setValue("class", Json(ss(m_start.classChoice)));
    m_form->setValue("subject", Json(ss(m_start.subject)));
    m_form->setValue("meeting_date", Json(ss(isoDayText(m_start.date))));
    m_form->setValue("meeting_time", Json(ss(m_start.time)));
    m_form->setValue("mode", Json(ss(m_start.mode)));
    m_form->setValue("notes", Json(ss(m_start.notes)));
    // An update sends no class: the chooser shows the meeting's class and cannot change it.
    classField->setEnabled(!editing);

    // The values passed by the form are ignored, since save() collects them through draft(). A
    // returned text is the failure message; nullopt means there is none to report.
    m_form->setSubmitAction([this](Json) { return save(); });
    column->addWidget(m_form);
    column->addStretch(1);
    // The body was created without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    setMinimumHeight(560);
}

PtmSheet::~PtmSheet() = default;

// A scroll area's own hint is capped and says little about its content, so the height is added up
// from the parts. With a heading 28 high and a close button 40 high, the header is 31 + 40 = 71,
// and the body's hint and 2 spare pixels come on top. The 10, 12 and 4 repeat the spacing and
// margins set in the constructor and must change with them.
QSize PtmSheet::sizeHint() const
{
    // The gap and the handle bar above the heading row, and the row's margins.
    const int header = 10 + 5 + 12 + 4 + std::max(m_header->sizeHint().height(), m_close->sizeHint().height());
    return {QWidget::sizeHint().width(), header + m_body->sizeHint().height() + 2};
}

QCoro::Task<> PtmSheet::open(PtmScreen *screen, std::shared_ptr<SchoolApiService> api, QString token, qb::JsonList classes,
                             std::optional<Json> session)
{
    // Without a navigator or overlay the call completes at once and no sheet is built.
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay())
        co_return;
    auto *sheet = new PtmSheet(screen, std::move(api), std::move(token), std::move(classes), std::move(session));
    const ModalHandle handle = nav->overlay()->openSheet(
        sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("ptmSheetScrim"), .maxWidth = 640});
    // Must be stored before the wait, which lasts until the sheet has closed: save() and
    // pickTime() ask this handle whether the sheet is still open.
    sheet->m_handle = handle;
    co_await handle.result();
}

ptm::Draft PtmSheet::draft() const
{
    ptm::Draft d;
    const Json values = m_form->values();
    d.classChoice = json::text(json::find(values, "class"));
    // An empty choice counts as all classes.
    if (d.classChoice.isEmpty())
        d.classChoice = QStringLiteral("all");
    d.subject = m_form->text("subject");
    const QDate picked = QDate::fromString(m_form->text("meeting_date").trimmed(), Qt::ISODate);
    // Date text that does not parse falls back to the date the form started with, so the draft
    // does not carry an invalid picked date.
    d.date = picked.isValid() ? picked : m_start.date;
    d.time = m_form->text("meeting_time");
    d.mode = m_form->text("mode");
    d.notes = m_form->text("notes");
    return d;
}

QCoro::Task<std::optional<QString>> PtmSheet::save()
{
    auto alive = guard(this);
    const bool editing = m_session.has_value();
    const Json body = ptm::requestBody(draft(), editing);
    // The service, token, body and id are held in locals, so the request does not depend on
    // members of a sheet that may be destroyed while it runs.
    const std::shared_ptr<SchoolApiService> api = m_api;
    const QString token = m_token;
    const QString id = editing ? json::text(json::find(*m_session, "id")) : QString();
    std::optional<QString> failure;
    try {
        if (editing)
            co_await api->updatePtmSession(token, body, id);
        else
            co_await api->createPtmSession(token, body);
    } catch (const SchoolApiException &e) {
        failure = e.message;
    }
    // The guard is tested first because m_handle is itself a member. If the sheet has gone or
    // closed meanwhile, the outcome is dropped without a message.
    if (!alive || !m_handle.isOpen())
        co_return std::nullopt;
    if (failure) {
        // The sheet stays open after a failure, so the entries are still there for another try.
        AppFeedback::showSnackBar(SnackBarRequest::plain(*failure, MessageKind::failure));
        co_return failure;
    }
    if (!m_screen)
        co_return std::nullopt;
    // Copied to a local because closing may destroy this sheet, and the screen is still needed on
    // the next line.
    QPointer<PtmScreen> screen = m_screen;
    m_handle.close();
    screen->savedFromSheet(editing);
    co_return std::nullopt;
}

QCoro::Task<> PtmSheet::pickTime()
{
    // One picker at a time, and none while a save is running.
    if (m_pickingTime || m_form->isBusy())
        co_return;
    auto alive = guard(this);
    m_pickingTime = true;
    const QString label = QStringLiteral("Meeting Time");
    const QTime current = readTime(m_form->text("meeting_time"));
    std::optional<QTime> picked;
    try {
        picked = co_await Dialogs::pickTime(label, current);
    } catch (...) {
        // An exception from the picker is treated like a cancelled choice, and the field keeps its
        // text.
        picked.reset();
    }
    if (!alive)
        co_return;
    m_pickingTime = false;
    // A save may have started or the sheet may have closed while the picker was up, so both are
    // checked again. A choice of 14:30 is written as "02:30 PM".
    if (picked && !m_form->isBusy() && m_handle.isOpen())
        m_form->setValue("meeting_time", Json(ss(picked->toString(kTimeForm))));
}

} // namespace qb
