/*
 * Holds the decisions of the ID card designer that need no widgets: who may open it, how class and
 * person records are read, and what cards and files contain. The same settings and person feed two
 * outputs, a model for drawing and a JSON payload, which share their fallbacks and the parent
 * phone rule. File names are built from the person or class and can then be made unique for a
 * pack.
 */
#include "screens/documents/id_card_designer_rules.h"

#include "screens/documents/id_card_redraw.h"
#include "services/session_records.h"
#include "widgets/attachment_actions.h"

#include <QSet>

namespace qb::documents {

// Unlike certificatesAccess(), a signed-out user is turned away here.
IdCardsAccess idCardsAccess(const std::optional<AppUser> &user)
{
    if (!user)
        return IdCardsAccess::notForRole;
    switch (user->role) {
    case UserRole::teacher:
    case UserRole::admin:
    case UserRole::superAdmin:
    case UserRole::receptionist:
    case UserRole::officeExecutive:
        return IdCardsAccess::designer;
    case UserRole::parent:
        return IdCardsAccess::parentsList;
    default:
        return IdCardsAccess::notForRole;
    }
}

const QList<StaffRole> &staffRoles()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const QList<StaffRole> roles = {{QStringLiteral("Teacher"), QStringLiteral("teacher")},
                                           {QStringLiteral("Accountant"), QStringLiteral("accountant")},
                                           {QStringLiteral("Receptionist"), QStringLiteral("receptionist")},
                                           {QStringLiteral("Driver"), QStringLiteral("driver")},
                                           {QStringLiteral("Hostel Warden"), QStringLiteral("hostel_warden")}};
    return roles;
}

QString classIdOf(const Json &schoolClass)
{
    return idCardField(schoolClass, {"id", "class_id", "classId", "school_class_id"});
}

QString studentIdOf(const Json &student)
{
    return idCardField(student, {"id", "student_id"});
}

QString studentClassIdOf(const Json &student)
{
    // The student's own "id" is not a fallback here, as it would be compared with class ids.
    return idCardField(student, {"class_id", "school_class_id"});
}

QString recordName(const Json &record)
{
    return idCardField(record, {"name"});
}

// The order is a preference: a number given for the parent or guardian wins, and the plain "phone"
// is used only when the four before it are empty.
QString parentPhoneOf(const Json &person)
{
    return idCardField(person, {"parent_phone", "guardian_phone", "father_phone", "mother_phone", "phone"});
}

Records classStudents(const Records &students, const QString &classId)
{
    if (classId.isEmpty())
        return students;
    Records out;
    for (const Json &student : students) {
        if (studentClassIdOf(student) == classId)
            out.push_back(student);
    }
    return out;
}

// The result points into the list passed in. It is valid only while that list lives unchanged, so
// do not pass a temporary.
const Json *selectedClass(const Records &classes, const QString &classId)
{
    if (classId.isEmpty())
        return nullptr;
    for (const Json &schoolClass : classes) {
        if (classIdOf(schoolClass) == classId)
            return &schoolClass;
    }
    return nullptr;
}

QString classLabel(const Json *schoolClass)
{
    // Null is what selectedClass() returns when no class is chosen, so a pack of everyone gets
    // this name.
    if (!schoolClass)
        return QStringLiteral("All_Classes");
    const QString name = idCardField(*schoolClass, {"name", "class_name", "className"}, QStringLiteral("Class"));
    const QString section = idCardField(*schoolClass, {"section", "class_section"});
    return section.isEmpty() ? name : name + QStringLiteral(" - ") + section;
}

// For the selected person the form's text is final, even when blank: clearing the field leaves the
// number off the card although the record has one. Everybody else gets the number from their own
// record.
QString cardParentPhone(const IdCardSettings &settings, const Json &person, bool selected)
{
    return selected ? settings.parentPhone.trimmed() : parentPhoneOf(person);
}

IdCardModel designerCardModel(const IdCardSettings &settings, const Json &person, bool selected,
                              const QImage &cardPhoto, bool dark)
{
    IdCardModel model;
    model.design = settings.design;
    model.portrait = settings.portrait;
    model.schoolName = settings.schoolName.trimmed().isEmpty() ? QStringLiteral("School") : settings.schoolName.trimmed();
    // Anything but a JSON object, such as null when nobody is chosen, becomes an empty object.
    model.person = person.is_object() ? person : Json::object();
    model.address = settings.address.trimmed();
    model.schoolPhone = settings.schoolPhone.trimmed();
    model.parentPhone = cardParentPhone(settings, person, selected);
    model.showPhoto = settings.showPhoto;
    // The photo belongs to the selected person; passing it on for others would print one face on
    // every card.
    if (selected)
        model.cardPhoto = cardPhoto;
    model.includeBackSide = settings.includeBackSide;
    model.showStaffSubject = settings.showStaffSubject;
    model.showStaffClass = settings.showStaffClass;
    model.showStaffQualification = settings.showStaffQualification;
    model.showStaffDob = settings.showStaffDob;
    model.dark = dark;
    return model;
}

// Uses the same "School" and empty-person fallbacks as designerCardModel(); keep the two in step,
// or the drawn card and its payload will differ. The logo, session and validity are written here
// though the model function does not set them, while the photo goes in only as a flag, not as a
// picture.
Json idCardRenderPayload(const IdCardSettings &settings, const Json &person, bool selected)
{
    const QString school = settings.schoolName.trimmed().isEmpty() ? QStringLiteral("School") : settings.schoolName.trimmed();
    Json payload = Json::object();
    payload["version"] = 1;
    payload["template"] = ss(settings.design);
    // The model holds a flag for this, the payload a word.
    payload["orientation"] = settings.portrait ? "Portrait" : "Landscape";
    payload["include_back_side"] = settings.includeBackSide;
    payload["show_student_photo"] = settings.showPhoto;
    payload["student"] = person.is_object() ? person : Json::object();
    payload["school_name"] = ss(school);
    payload["school_logo_url"] = ss(settings.logoUrl.trimmed());
    payload["session"] = ss(settings.session.trimmed());
    payload["valid_till"] = ss(settings.validTill.trimmed());
    payload["address"] = ss(settings.address.trimmed());
    payload["school_phone"] = ss(settings.schoolPhone.trimmed());
    payload["parent_phone"] = ss(cardParentPhone(settings, person, selected));
    payload["show_staff_subject"] = settings.showStaffSubject;
    payload["show_staff_class"] = settings.showStaffClass;
    payload["show_staff_qualification"] = settings.showStaffQualification;
    payload["show_staff_dob"] = settings.showStaffDob;
    return payload;
}

QString idCardTitle(const Json &person)
{
    return QStringLiteral("ID Card - ") + idCardField(person, {"name"}, QStringLiteral("Student"));
}

QString idCardFileName(const Json &person, const QString &extension, const QString &stamp)
{
    QString name = AttachmentActions::cleanFileName(idCardField(person, {"name"}, QStringLiteral("Student")));
    // The fallback above covers a missing name; this one covers a name of which the cleaning
    // leaves nothing.
    if (name.isEmpty())
        name = QStringLiteral("Student");
    return QStringLiteral("ID_Card_") + name + QLatin1Char('_') + stamp + QLatin1Char('.') + extension;
}

QString idCardPackName(const Json *schoolClass, const QString &stamp)
{
    return QStringLiteral("ID_Cards_") + sanitizedName(classLabel(schoolClass)) + QLatin1Char('_') + stamp
           + QStringLiteral(".zip");
}

// Carries no stamp, so two people with the same name get the same entry name. uniqueEntryNames()
// tells them apart.
QString idCardEntryName(const Json &record, const QString &extension)
{
    return QStringLiteral("ID_Card_") + sanitizedName(idCardField(record, {"name"}, QStringLiteral("Student")))
           + QLatin1Char('.') + extension;
}

// Returns one name per input in the same order, so results can be matched by index. For example
// "a.pdf", "A.pdf", "a.pdf" become "a.pdf", "A_2.pdf", "a_3.pdf".
QStringList uniqueEntryNames(const QStringList &names)
{
    QSet<QString> taken;
    QStringList out;
    for (const QString &name : names) {
        QString unique = name;
        // Only the last dot starts the extension. A name without a dot, or with its only dot in
        // front, is all stem and gets the number at its end.
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString stem = dot > 0 ? name.left(dot) : name;
        const QString extension = dot > 0 ? name.mid(dot) : QString();
        // Names are compared in lower case because some file systems treat "a.pdf" and "A.pdf" as
        // one file. Each numbered candidate is checked as well, since it may already be taken.
        for (int n = 2; taken.contains(unique.toLower()); ++n)
            unique = stem + QLatin1Char('_') + QString::number(n) + extension;
        taken.insert(unique.toLower());
        out.append(unique);
    }
    return out;
}

} // namespace qb::documents
