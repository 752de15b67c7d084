#pragma once
// A class of students' ID cards with their back sides, as the designer's class pack holds them:
// every design in turn, one school, one photo and logo for all. The same students are given to
// the app's renderer (as card models) and to the plain painter of the benchmarks.

#include "plain_id_card.h"
#include "screens/documents/id_card_page.h"
#include "screens/documents/id_card_redraw.h"

#include <QImage>
#include <QPainter>

#include <vector>

namespace qb::bench {

// A portrait photo: a head on a light ground.
inline QImage samplePhoto()
{
    QImage image(300, 380, QImage::Format_RGB32);
    image.fill(QColor(0xDB, 0xEA, 0xFE));
    QPainter p(&image);
    p.setBrush(QColor(0x60, 0x7D, 0x8B));
    p.drawEllipse(QRectF(90, 60, 120, 140));
    return image;
}

// count students, the designs taken in the designer's order, each showing photo.
inline std::vector<PlainStudent> sampleStudents(int count, const QImage &photo)
{
    QImage logo(128, 128, QImage::Format_RGB32);
    logo.fill(QColor(46, 125, 50));
    const QStringList designs = documents::idCardDesigns();
    std::vector<PlainStudent> students;
    for (int i = 0; i < count; ++i) {
        PlainStudent s;
        s.design = designs.at(i % designs.size());
        s.school = QStringLiteral("Greenfield Public Senior Secondary School");
        s.address = QStringLiteral("12 Mall Road, Ludhiana, Punjab");
        s.schoolPhone = QStringLiteral("0161-2345678");
        s.parentPhone = QStringLiteral("98765 %1").arg(43210 + i);
        s.name = QStringLiteral("Student %1").arg(i + 1);
        s.className = QStringLiteral("8");
        s.section = QStringLiteral("A");
        s.father = QStringLiteral("Rajesh Sharma");
        s.mother = QStringLiteral("Sunita Sharma");
        s.birthDate = QStringLiteral("2012-08-12");
        s.photo = photo;
        s.logo = logo;
        students.push_back(s);
    }
    return students;
}

// The student's card as the designer's pack holds it: portrait, with its back side.
inline documents::IdCardModel cardModel(const PlainStudent &s, int id)
{
    documents::IdCardModel m;
    m.design = s.design;
    m.includeBackSide = true;
    m.schoolName = s.school;
    m.address = s.address;
    m.schoolPhone = s.schoolPhone;
    m.parentPhone = s.parentPhone;
    m.person = Json{{"id", id},
                    {"name", s.name.toStdString()},
                    {"class_name", s.className.toStdString()},
                    {"section", s.section.toStdString()},
                    {"father_name", s.father.toStdString()},
                    {"mother_name", s.mother.toStdString()},
                    {"date_of_birth", s.birthDate.toStdString()},
                    {"profile_photo_url", "/p.jpg"}};
    m.profilePhoto = s.photo;
    m.logo = s.logo;
    return m;
}

// The pack's entries of students, each named ID_Card_Student_<n> followed by extension.
inline std::vector<documents::IdCardPackEntry> classPackOf(const std::vector<PlainStudent> &students, const QString &extension = {})
{
    std::vector<documents::IdCardPackEntry> cards;
    for (size_t i = 0; i < students.size(); ++i)
        cards.push_back({cardModel(students[i], 1000 + int(i)), QStringLiteral("ID_Card_Student_%1").arg(i + 1) + extension});
    return cards;
}

inline std::vector<documents::IdCardPackEntry> sampleClassPack(int count, const QImage &photo, const QString &extension = {})
{
    return classPackOf(sampleStudents(count, photo), extension);
}

} // namespace qb::bench
