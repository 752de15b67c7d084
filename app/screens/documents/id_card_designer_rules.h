#pragma once
// The ID card designer's rules, apart from its widgets: who may open it, which students a class
// holds, the labels and ids it reads from records, whose phone and photo a card carries, the
// render payload it publishes, and the names of its files and pack entries.

#include "core/json.h"
#include "screens/documents/id_card_model.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace qb {
struct AppUser;
} // namespace qb

namespace qb::documents {

using Records = std::vector<Json>;

enum class IdCardsAccess { designer, parentsList, notForRole };
// Teacher, admin, super admin, receptionist and office executive design cards; a parent gets
// the parents' list; every other role a panel.
IdCardsAccess idCardsAccess(const std::optional<AppUser> &user);

// The five staff roles of the "Staff Role" list: label and the value sent as the role filter.
struct StaffRole
{
    QString label;
    QString value;
};
const QList<StaffRole> &staffRoles();

QString classIdOf(const Json &schoolClass);   // id, class_id, classId, school_class_id
QString studentIdOf(const Json &student);     // id, student_id
QString studentClassIdOf(const Json &student); // class_id, school_class_id
QString recordName(const Json &record);       // name
// The phone a person's card carries: parent_phone, guardian_phone, father_phone, mother_phone,
// phone; empty when the record has none of them.
QString parentPhoneOf(const Json &person);

// All students with no class id (none or empty), else those of that class, in load order.
Records classStudents(const Records &students, const QString &classId);
// The first class whose id is classId; none when none matches.
const Json *selectedClass(const Records &classes, const QString &classId);
// "All_Classes" for no class; else the name (fallback "Class"), " - " and the section when set.
QString classLabel(const Json *schoolClass);

// What the designer's form says, apart from the person.
struct IdCardSettings
{
    QString design = idCardDesigns().first();
    bool portrait = true;
    bool showPhoto = true;
    bool includeBackSide = false;
    bool showStaffSubject = false;
    bool showStaffClass = false;
    bool showStaffQualification = false;
    bool showStaffDob = false;
    QString schoolName;  // the signed-in user's; empty: "School"
    QString logoUrl;
    QString session;
    QString validTill;
    QString address;
    QString schoolPhone;
    QString parentPhone; // the Parent Mobile text: the selected person's
};

// The phone a person's card and payload carry: the typed Parent Mobile text for the person
// selected in the form, the record's own phone for everyone else (a pack, "Publish class").
QString cardParentPhone(const IdCardSettings &settings, const Json &person, bool selected);

// The card of a person: the settings, the record, the phone above and, only when the card
// photo was picked for this person, that photo.
IdCardModel designerCardModel(const IdCardSettings &settings, const Json &person, bool selected,
                              const QImage &cardPhoto, bool dark);

// The render payload of a person's card, keys in their published order (version 1). The picked
// card photo is never part of it.
Json idCardRenderPayload(const IdCardSettings &settings, const Json &person, bool selected);
// "ID Card - " and the person's name (fallback "Student").
QString idCardTitle(const Json &person);

// "ID_Card_<cleaned name or Student>_<stamp>.<extension>".
QString idCardFileName(const Json &person, const QString &extension, const QString &stamp);
// "ID_Cards_<sanitised class label>_<stamp>.zip".
QString idCardPackName(const Json *schoolClass, const QString &stamp);
// "ID_Card_<sanitised name or Student>.<extension>".
QString idCardEntryName(const Json &record, const QString &extension);
// The names with every repeat made unique: the second gets "_2" before its extension, the
// third "_3", ... so no entry of an archive replaces another.
QStringList uniqueEntryNames(const QStringList &names);

} // namespace qb::documents
