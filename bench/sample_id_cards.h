#pragma once
// A class of students' ID cards with their back sides, as the designer's class pack holds them:
// every design in turn, one school, one photo and logo for all.

#include "screens/documents/id_card_page.h"
#include "screens/documents/id_card_redraw.h"

#include <QImage>

#include <string>
#include <vector>

namespace qb::bench {

// count cards showing photo, each named ID_Card_Student_<n> followed by extension.
inline std::vector<documents::IdCardPackEntry> sampleClassPack(int count, const QImage &photo, const QString &extension = {})
{
    using namespace documents;
    QImage logo(128, 128, QImage::Format_RGB32);
    logo.fill(QColor(46, 125, 50));
    std::vector<IdCardPackEntry> cards;
    for (int i = 0; i < count; ++i) {
        IdCardModel m;
        m.design = idCardDesigns().at(i % idCardDesigns().size());
        m.includeBackSide = true;
        m.schoolName = QStringLiteral("Greenfield Public Senior Secondary School");
        m.address = QStringLiteral("12 Mall Road, Ludhiana, Punjab");
        m.schoolPhone = QStringLiteral("0161-2345678");
        m.parentPhone = QStringLiteral("98765 %1").arg(43210 + i);
        const std::string name = "Student " + std::to_string(i + 1);
        m.person = Json{{"id", 1000 + i}, {"name", name}, {"class_name", "8"}, {"section", "A"}, {"father_name", "Rajesh Sharma"},
                        {"mother_name", "Sunita Sharma"}, {"date_of_birth", "2012-08-12"}, {"profile_photo_url", "/p.jpg"}};
        m.profilePhoto = photo;
        m.logo = logo;
        cards.push_back({m, QStringLiteral("ID_Card_Student_%1").arg(i + 1) + extension});
    }
    return cards;
}

} // namespace qb::bench
