/*
 * Builds the form for one alumnus and sends it. The constructor fills the fields from the record,
 * or leaves them blank for a new alumnus apart from the year, and hands the fields and the save
 * button to the base sheet. save() gathers the texts into a body, and the presence of a record
 * decides between an update and a creation. Once the base reports success, the screen behind the
 * sheet is reloaded.
 */
#include "screens/administration/alumni_sheet.h"

#include "core/async.h"
#include "platform/platform.h"
#include "screens/administration/alumni_rules.h"
#include "screens/administration/alumni_screen.h"
#include "services/school_api_service.h"
#include "widgets/action_card_view.h"
#include "widgets/app_feedback.h"
#include "widgets/form_fields.h"
#include "widgets/list_top.h"
#include "widgets/sheet_parts.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qb {

namespace {

// The date in the user's time zone, which matters around New Year: 31 December 20:00 UTC is
// already 1 January at UTC+5, and the proposed year follows the latter.
QDate today()
{
    return platform::clock().now().toLocalTime().date();
}

} // namespace

AlumnusSheet::AlumnusSheet(AlumniScreen *screen, std::optional<Json> alumnus)
    : RecordSheet(QStringLiteral("alumnusSheet"), alumnus ? QStringLiteral("Edit Alumnus") : QStringLiteral("Add Alumnus")),
      m_screen(screen), m_alumnus(std::move(alumnus))
{
    const bool editing = m_alumnus.has_value();
    // Points into m_alumnus, not into the constructor's argument, which has been moved from by
    // now; null means a new alumnus and makes line() start with an empty text.
    const Json *record = editing ? &*m_alumnus : nullptr;
    auto line = [this, record](const QString &objectName, std::string_view key) {
        auto *field = new QLineEdit(record ? json::text(json::find(*record, key)) : QString(), this);
        field->setObjectName(objectName);
        return field;
    };
    QWidget *content = this->content();
    QVBoxLayout *form = this->form();

    m_name = line(QStringLiteral("alumnusNameField"), "name");
    addLabelledField(form, content, QStringLiteral("Full Name *"), m_name);
    // Only the name is registered as required. An empty year does not hold back the save, as
    // alumnusBody() sends the current year for it.
    addRequired(m_name);

    auto *phoneRow = new QHBoxLayout;
    phoneRow->setSpacing(12);
    m_phone = line(QStringLiteral("alumnusPhoneField"), "phone");
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Filled through yearField() instead of line(), so that a new alumnus starts with this year.
    m_year = new QLineEdit(alumni::yearField(record, today()), this);
    m_year->setObjectName(QStringLiteral("alumnusYearField"));
    m_year->setInputMethodHints(Qt::ImhDigitsOnly);
    addSheetField(phoneRow, this, QStringLiteral("Phone"), m_phone);
    addSheetField(phoneRow, this, QStringLiteral("Graduation Year *"), m_year);
    form->addLayout(phoneRow);

    m_email = line(QStringLiteral("alumnusEmailField"), "email");
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    addLabelledField(form, content, QStringLiteral("Email"), m_email);

    auto *classRow = new QHBoxLayout;
    classRow->setSpacing(12);
    m_lastClass = line(QStringLiteral("alumnusLastClassField"), "last_class");
    m_city = line(QStringLiteral("alumnusCityField"), "city");
    addSheetField(classRow, this, QStringLiteral("Last Class (e.g. 12-A)"), m_lastClass);
    addSheetField(classRow, this, QStringLiteral("City"), m_city);
    form->addLayout(classRow);

    m_occupation = line(QStringLiteral("alumnusOccupationField"), "current_occupation");
    addLabelledField(form, content, QStringLiteral("Current Occupation"), m_occupation);

    addSaveButton(editing ? QStringLiteral("Save Changes") : QStringLiteral("Add Alumnus"), QStringLiteral("alumnusSaveButton"),
                  QStringLiteral("alumnus save"), {m_name, m_phone, m_year, m_email, m_lastClass, m_city, m_occupation});
}

QPointer<AlumnusSheet> AlumnusSheet::open(AlumniScreen *screen, std::optional<Json> alumnus)
{
    // Asked before the sheet is made, so a refusal leaves no sheet behind without an owner.
    if (!canOpen())
        return nullptr;
    auto *sheet = new AlumnusSheet(screen, std::move(alumnus));
    sheet->present(QStringLiteral("alumnusSheetScrim"), sheet->m_name);
    return sheet;
}

QCoro::Task<> AlumnusSheet::save()
{
    // A second press during a running save, or an empty required field, sends nothing.
    if (isSaving() || !requiredFilled())
        co_return;
    // A copy in the coroutine's own frame: the sheet closes during the wait below, and the code
    // after it must not read the sheet's members.
    QPointer<AlumniScreen> screen = m_screen;
    if (!screen)
        co_return;
    const alumni::AlumnusForm form{.name = m_name->text(),
                                   .phone = m_phone->text(),
                                   .email = m_email->text(),
                                   .graduationYear = m_year->text(),
                                   .lastClass = m_lastClass->text(),
                                   .currentOccupation = m_occupation->text(),
                                   .city = m_city->text()};
    const Json body = alumni::alumnusBody(form, today());
    std::shared_ptr<SchoolApiService> api = screen->api();
    const QString token = screen->token();
    // Taken now for the same reason, as it is needed again after the sheet has closed. No id means
    // that a new alumnus is created.
    const std::optional<QString> id = m_alumnus ? std::optional(json::text(json::find(*m_alumnus, "id"))) : std::nullopt;
    const auto work = [api, token, id, body] { return id ? api->updateAlumni(token, *id, body) : api->createAlumni(token, body); };
    // False means the save did not succeed; the list is then left as it is.
    if (!co_await saveAndClose(work))
        co_return;
    if (!screen)
        co_return;
    // The list comes back from its top, where a new alumnus stands.
    if (!id)
        showTopAtNextReload(screen->list());
    // Comes after the request for the list's top, which is meant for the reload started here.
    screen->reload();
}

} // namespace qb
