/*
 * Describes the hostel's registers as data and wraps one of them in a generic workspace page on
 * request. toolPage() asks featureConfig() for the slug's description; that builds the form fields
 * with the small helpers and passes them to config(), which adds the path, the messages and the
 * readers of item texts. The readers are shared, so they look for the keys of several registers at
 * once. No register is kept between calls.
 */
#include "screens/hostel/hostel_registers.h"
#include "widgets/card_facts.h"

#include "workspace/feature_parts.h"
#include "workspace/module_feature_screen.h"

namespace qb::hostelRegisters {

namespace {

constexpr char32_t kCalendarIcon = 0xE927;  // calendar
constexpr char32_t kExitIcon = 0xE991;      // log-out
constexpr char32_t kPeopleIcon = 0xEA03;    // users
constexpr char32_t kAlertIcon = 0xE902;     // alert-circle
constexpr char32_t kGearIcon = 0xE9CF;      // settings
constexpr char32_t kCupIcon = 0xE943;       // coffee
constexpr char32_t kSpeechIcon = 0xE999;    // message-circle
constexpr char32_t kClipboardIcon = 0xE938; // clipboard
constexpr char32_t kShieldIcon = 0xE9D3;    // shield

// The base of the other field helpers, which each change one trait of its result. Keys and presets
// are read as Latin-1 and labels as UTF-8, so only a label may hold characters beyond Latin-1.
// Without a preset the field keeps its own default value.
FeatureField text(const char *key, const char *label, int lines = 1, bool required = false, const char *preset = nullptr)
{
    FeatureField f;
    f.key = QString::fromLatin1(key);
    f.label = QString::fromUtf8(label);
    f.maxLines = lines;
    f.required = required;
    if (preset)
        f.defaultValue = QString::fromLatin1(preset);
    return f;
}

// Differs from text() in the keyboard kind alone, and is never required.
FeatureField number(const char *key, const char *label)
{
    FeatureField f = text(key, label);
    f.keyboardType = KeyboardKind::number;
    return f;
}

// The required flag has no default here or in student() and room(), so each register has to state
// it.
FeatureField date(const char *key, const char *label, bool required)
{
    FeatureField f = text(key, label, 1, required);
    f.date = true;
    return f;
}

// The key is fixed, so each register that refers to a student sends it under the same name.
FeatureField student(bool required)
{
    FeatureField f = text("student_id", "Student", 1, required);
    f.studentPicker = true;
    return f;
}

FeatureField room(bool required)
{
    FeatureField f = text("room_id", "Room ID", 1, required);
    f.roomPicker = true;
    return f;
}


} // namespace

QString titleOf(const Json &item, const QString &fallback)
{
    // One key list serves all registers: complaints, maintenance and incidents have a title,
    // visitors a visitor_name and the mess menu its menu_items. The forms here send student_id, so
    // student_name has to come with the record from the backend.
    return json::textOf(item, {"title", "student_name", "visitor_name", "menu_items"}, fallback);
}

QString subtitleOf(const Json &item)
{
    QStringList parts;
    // At most three parts, in this order: the room, one date and one remark. Where shownFact gives
    // nothing, the part is left out together with its bullet, so room 12 with the reason "Fever"
    // and no date reads "12 • Fever".
    for (const Json *value : {json::find(item, "room_number"),
                              json::firstOf(item, {"attendance_date", "from_date", "service_date", "event_at"}),
                              json::firstOf(item, {"reason", "note", "details"})}) {
        if (std::optional<QString> part = shownFact(value))
            parts << *part;
    }
    return parts.join(QStringLiteral(" • "));
}

std::optional<QString> statusOf(const Json &item)
{
    // Codes such as "P" are not translated here, since one letter means different things in
    // different registers.
    return json::textOf(item, {"status"});
}

FeatureScreenConfig config(const QString &title, char32_t icon, const QString &slug, RoleSet createRoles,
                           QList<FeatureField> fields)
{
    // The slug is also the last part of the backend path: "visitors" is read and written at
    // "/hostel/visitors". Renaming a slug therefore moves its requests as well.
    FeatureScreenConfig c = onCollection(QStringLiteral("/hostel/") + slug, {.update = true, .remove = true}, {});
    c.title = title;
    c.icon = icon;
    c.fields = std::move(fields);
    c.createRoles = std::move(createRoles);
    c.emptyMessage = QStringLiteral("No ") + title + QStringLiteral(" records yet. Add the first record using the button below.");
    // The title is captured by value because the configuration outlives this call.
    c.titleOf = [title](const Json &item) { return titleOf(item, title); };
    c.subtitleOf = &subtitleOf;
    c.statusOf = &statusOf;
    return c;
}

// Slugs are matched exactly, with case. Admin, hostel warden and super admin may create in every
// register, and the others are added one by one: parents for leave, complaints, maintenance and
// mess feedback, the security guard for gate events and visitors, hostel staff for maintenance,
// the mess manager for the menu.
std::optional<FeatureScreenConfig> featureConfig(const QString &slug)
{
    using R = UserRole;
    // Status codes belong to their register: P is pending here, expected for a visitor and pass
    // for an inspection. The letter in the label and the preset must stay in step.
    if (slug == QLatin1String("leave-requests"))
        return config(QStringLiteral("Hostel Leave Requests"), kCalendarIcon, slug,
                      {R::parent, R::admin, R::hostelWarden, R::superAdmin},
                      {student(true), date("from_date", "From Date", true), date("to_date", "To Date", true),
                       text("reason", "Reason", 3, true),
                       text("status", "Status: P pending / A approved / R rejected", 1, false, "P"),
                       text("review_note", "Review Note", 2)});
    // The event type is required and has no preset, so entry or exit has to be entered on purpose.
    if (slug == QLatin1String("gate-events"))
        return config(QStringLiteral("Hostel Gate Activity"), kExitIcon, slug,
                      {R::admin, R::hostelWarden, R::securityGuard, R::superAdmin},
                      {student(true), text("event_type", "Event: E entry / X exit / R return / Z emergency", 1, true),
                       text("verification_ref", "Gate pass / QR reference"), text("note", "Note", 2)});
    // The phone field is made first because text() has no parameter for the keyboard kind. The
    // student is optional here, so a visitor can be entered without one.
    if (slug == QLatin1String("visitors")) {
        FeatureField phone = text("phone", "Phone");
        phone.keyboardType = KeyboardKind::phone;
        return config(QStringLiteral("Visitor Register"), kPeopleIcon, slug,
                      {R::admin, R::hostelWarden, R::securityGuard, R::superAdmin},
                      {student(false), text("visitor_name", "Visitor Name", 1, true), phone,
                       text("relationship", "Relationship"), text("id_reference", "ID Reference"),
                       text("status", "Status: P expected / I in / O out / D denied", 1, false, "P"),
                       text("note", "Note", 2)});
    }
    if (slug == QLatin1String("complaints"))
        return config(QStringLiteral("Hostel Complaints"), kAlertIcon, slug,
                      {R::parent, R::admin, R::hostelWarden, R::superAdmin},
                      {student(true), text("category", "Category code: EL / PL / CL / OT", 1, false, "OT"),
                       text("title", "Complaint Title", 1, true), text("details", "Details", 4),
                       text("priority", "Priority: L / M / H", 1, false, "M"),
                       text("status", "Status: O open / W working / R resolved", 1, false, "O"),
                       text("resolution_note", "Resolution Note", 2)});
    // The room is optional here, whereas an inspection cannot be entered without one. The staff
    // field is made beforehand because no helper sets staffPicker.
    if (slug == QLatin1String("maintenance")) {
        FeatureField staff = text("assigned_to", "Assigned Staff");
        staff.staffPicker = true;
        return config(QStringLiteral("Maintenance Requests"), kGearIcon, slug,
                      {R::parent, R::admin, R::hostelWarden, R::superAdmin, R::hostelStaff},
                      {room(false), text("category", "Category code: EL / PL / CL / OT", 1, false, "OT"),
                       text("title", "Request Title", 1, true), text("details", "Details", 4),
                       text("priority", "Priority: L / M / H", 1, false, "M"),
                       text("status", "Status: O / A assigned / W working / R resolved", 1, false, "O"), staff,
                       text("resolution_note", "Resolution Note", 2)});
    }
    // The one register with neither a student nor a room: a menu is tied to a hostel by a typed,
    // optional name.
    if (slug == QLatin1String("mess-menu"))
        return config(QStringLiteral("Mess Menu"), kCupIcon, slug, {R::admin, R::hostelWarden, R::superAdmin, R::messManager},
                      {text("hostel_name", "Hostel Name"), date("service_date", "Service Date", true),
                       text("meal_type", "Meal: B breakfast / L lunch / D dinner", 1, true),
                       text("menu_items", "Menu Items", 3, true), text("diet_note", "Special Diet Note"),
                       number("planned_meals", "Planned Meals"), number("served_meals", "Served Meals"),
                       number("waste_count", "Food Wastage Count")});
    // The menu is referred to by a typed number, not through a picker.
    if (slug == QLatin1String("mess-feedback"))
        return config(QStringLiteral("Mess Feedback"), kSpeechIcon, slug, {R::parent, R::admin, R::hostelWarden, R::superAdmin},
                      {student(true), number("menu_id", "Menu ID"), number("rating", "Rating (1 to 5)"),
                       text("feedback", "Feedback", 3)});
    // Required and preset at once: a new inspection starts as a pass, and the field may not be
    // emptied.
    if (slug == QLatin1String("inspections"))
        return config(QStringLiteral("Room Inspections"), kClipboardIcon, slug, {R::admin, R::hostelWarden, R::superAdmin},
                      {room(true), date("inspection_date", "Inspection Date", true),
                       text("status", "Status: P pass / A action required", 1, true, "P"),
                       text("note", "Inspection Notes", 3)});
    if (slug == QLatin1String("incidents"))
        return config(QStringLiteral("Hostel Incidents"), kShieldIcon, slug, {R::admin, R::hostelWarden, R::superAdmin},
                      {student(true), text("severity", "Severity: L / M / H", 1, false, "M"),
                       text("title", "Incident Title", 1, true), text("details", "Details", 4),
                       text("status", "Status: O open / R resolved / C closed", 1, false, "O"),
                       date("occurred_at", "Occurred On", false)});
    // toolPage() turns this into nullptr.
    return std::nullopt;
}

QWidget *toolPage(const QString &slug, AuthProvider &auth)
{
    std::optional<FeatureScreenConfig> c = featureConfig(slug);
    // The page is made without a parent, so it belongs to the caller, who has to place it or
    // delete it.
    return c ? new ModuleFeatureScreen(std::move(*c), auth) : nullptr;
}

} // namespace qb::hostelRegisters
