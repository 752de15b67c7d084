#include "screens/administration/alumni_sheet.h"

#include "core/async.h"
#include "core/navigator.h"
#include "platform/platform.h"
#include "screens/administration/alumni_rules.h"
#include "screens/administration/alumni_screen.h"
#include "screens/administration/inventory_sheet.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/form_fields.h"
#include "widgets/save_routine.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

QDate today()
{
    return platform::clock().now().toLocalTime().date();
}

} // namespace

AlumnusSheet::AlumnusSheet(AlumniScreen *screen, std::optional<Json> alumnus) : m_screen(screen), m_alumnus(std::move(alumnus))
{
    setObjectName(QStringLiteral("alumnusSheet"));
    setAttribute(Qt::WA_StyledBackground);
    const bool editing = m_alumnus.has_value();
    const Json *record = editing ? &*m_alumnus : nullptr;
    auto line = [this, record](const QString &objectName, std::string_view key) {
        auto *field = new QLineEdit(record ? json::text(json::find(*record, key)) : QString(), this);
        field->setObjectName(objectName);
        return field;
    };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 10, 24, 24);
    column->setSpacing(10);
    m_close = addSheetHead(this, editing ? QStringLiteral("Edit Alumnus") : QStringLiteral("Add Alumnus"),
                                QStringLiteral("alumnusSheet"));
    connect(m_close, &QToolButton::clicked, this, [this] { Overlay::handleOf(this).close(); });

    // The fields scroll when the window is too low for the whole form.
    auto *content = new QWidget;
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);
    column->addWidget(makeSheetScroll(content), 1);

    m_name = line(QStringLiteral("alumnusNameField"), "name");
    addLabelledField(form, content, QStringLiteral("Full Name *"), m_name);

    auto *phoneRow = new QHBoxLayout;
    phoneRow->setSpacing(12);
    m_phone = line(QStringLiteral("alumnusPhoneField"), "phone");
    m_phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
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

    m_save = new BusyButton(editing ? QStringLiteral("Save Changes") : QStringLiteral("Add Alumnus"), this);
    m_save->setObjectName(QStringLiteral("alumnusSaveButton"));
    connect(m_save, &QPushButton::clicked, this, [this] { launch(save(), QStringLiteral("alumnus save")); });
    form->addSpacing(6);
    form->addWidget(m_save);

    m_saving = new SaveRoutine(this);
    m_saving->lock({m_name, m_phone, m_year, m_email, m_lastClass, m_city, m_occupation, m_close});
    m_saving->setButton(m_save);
}

QPointer<AlumnusSheet> AlumnusSheet::open(AlumniScreen *screen, std::optional<Json> alumnus)
{
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay())
        return nullptr;
    auto *sheet = new AlumnusSheet(screen, std::move(alumnus));
    sheet->m_handle = nav->overlay()->openSheet(
        sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("alumnusSheetScrim"), .maxWidth = 640});
    sheet->m_name->setFocus();
    return sheet;
}

bool AlumnusSheet::isSaving() const
{
    return m_saving->isRunning();
}

QCoro::Task<> AlumnusSheet::save()
{
    if (isSaving() || m_name->text().trimmed().isEmpty())
        co_return;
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
    const ModalHandle handle = m_handle;
    std::shared_ptr<SchoolApiService> api = screen->api();
    const QString token = screen->token();
    const std::optional<QString> id = m_alumnus ? std::optional(json::text(json::find(*m_alumnus, "id"))) : std::nullopt;
    const auto work = [api, token, id, body] { return id ? api->updateAlumni(token, *id, body) : api->createAlumni(token, body); };
    if (!co_await m_saving->run(work))
        co_return;
    handle.close();
    if (screen)
        screen->reload();
}

} // namespace qb
