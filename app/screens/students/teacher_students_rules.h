#pragma once
// The rules of the teacher's students screen that need no widget: what a tile shows, how a class
// row becomes an entry of the Class field, the fields an edit starts from, the body the add and
// edit sheets send, and the messages of their checks.
#include "core/json.h"
#include "widgets/account_form_parts.h"

#include <QString>
#include <optional>

namespace qb::teacherStudents {

// What a student's tile shows. photo is the trimmed profile photo text (to be resolved against
// the backend); letter shows in the avatar without one.
struct Tile
{
    QString photo;
    QString letter;
    QString title;
    QString subtitle;
};
Tile tileOf(const Json &row);

// A class row's id: the first of id, class_id, classId that is present and not null, read as a
// whole number; none when none is, or when its text is not a whole number.
std::optional<qint64> classId(const Json &row);

// The entries of the add and edit sheets, as typed.
struct StudentFields
{
    QString name;
    QString roll;
    QString admission;
    QString aadhaar;
    QString dateOfBirth;
    QString father;
    QString mother;
    QString email;
    QString phone;
    QString password;
};

// The student's class id (class_id, else classId), none when absent or not a whole number.
std::optional<qint64> editClassIdOf(const Json &row);

// The body of an add or edit: class_id (a number or null), then the trimmed texts in the order
// the backend reads them; password only when it is not blank.
Json studentBody(std::optional<qint64> classId, const StudentFields &fields);

// The checks of the sheets, each giving the message under its field or an empty text, are the
// student form's (widgets/account_form_parts.h).
using qb::addParentPhoneMessage;
using qb::documentTitleMessage;
using qb::editParentPhoneMessage;
using qb::editPasswordMessage;
using qb::parentNamesMessage;

} // namespace qb::teacherStudents
