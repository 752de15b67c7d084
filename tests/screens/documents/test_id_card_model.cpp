// What every ID card layout derives from the card's inputs: the theme and design table for the
// ten ids and an unknown one, staff or student card, subtitles and name fallbacks, the photo
// rules, the four row sets with the staff switches, the back side's phone, the sizes and the
// school name fitted with the card's default widths.
#include "core/fonts.h"
#include "screens/documents/id_card_model.h"
#include "support/environment.h"

#include <limits>

using namespace qb;
using namespace qb::documents;

// The data tables below hold Json and RowSet values in QVariant columns, and QTest::addColumn and
// QFETCH need both types known to Qt's meta-type system for that.
Q_DECLARE_METATYPE(qb::Json)
Q_DECLARE_METATYPE(qb::documents::RowSet)

namespace {

// Stands in for a loaded photo. The photo test asks only whether an image is null, so the size and
// colour have no effect on the result.
QImage picture(const QColor &colour)
{
    QImage image(40, 40, QImage::Format_RGB32);
    // A QImage built from a size has uninitialised pixels, so it is filled before use.
    image.fill(colour);
    return image;
}

// Flattens each row to "label: value", so that one list comparison checks labels, values, order
// and left-out rows together.
QStringList rowTexts(const QList<InfoRow> &rows)
{
    QStringList out;
    for (const InfoRow &row : rows)
        out << row.label + QStringLiteral(": ") + row.value;
    return out;
}

} // namespace

// Most tests come in pairs: Qt Test calls the function with the _data suffix first to build the
// table, then runs the plain one once per row. Column names in addColumn and QFETCH must match
// exactly, since they are looked up as strings at run time.
class TestIdCardModel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the other slots and skips them if it fails. The school name test
    // depends on measured text, so the document fonts must be loaded first.
    void initTestCase() { QVERIFY(loadDocumentFonts()); }

    // Colours are written as 0xAARRGGBB. A 0 under header or primary means that the design is
    // expected to return an invalid colour there, which the test turns into 0 before comparing.
    void designs_data()
    {
        QTest::addColumn<QString>("design");
        QTest::addColumn<QList<quint32>>("theme"); // background, accent, text, muted
        QTest::addColumn<int>("layout");
        QTest::addColumn<quint32>("header");
        QTest::addColumn<quint32>("primary");
        QTest::addColumn<quint32>("back");
        using L = QList<quint32>;
        // The layout column holds plain ints, so the enum is converted here and again when the
        // result is compared.
        const int standard = int(IdLayout::standard);
        QTest::newRow("Classic Blue") << "Classic Blue" << L{0xFFF8FAFC, 0xFF2563EB, 0xFF0F172A, 0xFF64748B} << standard
                                      << 0xFF1D4ED8u << 0xFF2563EBu << 0xFF2563EBu;
        QTest::newRow("Classic Blue-Orange") << "Classic Blue-Orange" << L{0xFFFFFFFF, 0xFF1F4FA3, 0xFF1F2937, 0xFF64748B}
                                             << int(IdLayout::classicBlueOrange) << 0u << 0u << 0xFF1F4FA3u;
        QTest::newRow("Modern Rounded") << "Modern Rounded" << L{0xFFFFFDF8, 0xFFFF8A1E, 0xFF7C2D12, 0xFFC85A00}
                                        << int(IdLayout::modernRounded) << 0u << 0u << 0xFFFF8A1Eu;
        QTest::newRow("Navy Diagonal") << "Navy Diagonal" << L{0xFFFFFFFF, 0xFF122F52, 0xFF1F2937, 0xFF64748B}
                                       << int(IdLayout::navyDiagonal) << 0u << 0u << 0xFF122F52u;
        QTest::newRow("Green Geometric") << "Green Geometric" << L{0xFFFFFFFF, 0xFF1C6B3F, 0xFF1F2937, 0xFF64748B}
                                         << int(IdLayout::greenGeometric) << 0u << 0u << 0xFF1C6B3Fu;
        QTest::newRow("Lanyard Blue") << "Lanyard Blue" << L{0xFFFFFFFF, 0xFF1560BD, 0xFF1F2937, 0xFF64748B}
                                      << int(IdLayout::lanyardBlue) << 0u << 0u << 0xFF1560BDu;
        QTest::newRow("Pastel Kids") << "Pastel Kids" << L{0xFFFFF8EF, 0xFFFF6F91, 0xFF4A4A4A, 0xFF64748B}
                                     << int(IdLayout::pastelKids) << 0u << 0u << 0xFFFF6F91u;
        // This design has its own layout and yet also a header and a primary colour. Its back side
        // is 0xFF7F1D1D, not the accent 0xFFF59E0B; in the other rows the back side equals the
        // accent.
        QTest::newRow("Premium Dark") << "Premium Dark" << L{0xFF111827, 0xFFF59E0B, 0xFFF9FAFB, 0xFFD1D5DB}
                                      << int(IdLayout::premiumDark) << 0xFF7F1D1Du << 0xFFF59E0Bu << 0xFF7F1D1Du;
        QTest::newRow("Emerald Modern") << "Emerald Modern" << L{0xFFF0FDF4, 0xFF047857, 0xFF064E3B, 0xFF64748B} << standard
                                        << 0xFF047857u << 0xFF047857u << 0xFF047857u;
        // Header, primary and accent are three different colours here, so a function that returned
        // one in place of another would show up in this row.
        QTest::newRow("Kids Bright") << "Kids Bright" << L{0xFFFFFBEB, 0xFFEC4899, 0xFF374151, 0xFF6B7280} << standard
                                     << 0xFF2563EBu << 0xFFE11D48u << 0xFFEC4899u;
        // The id differs from the real one only in its capitals, so the row also fixes that ids
        // are matched with case: "classic blue" is not recognised and gets the default design's
        // values.
        QTest::newRow("unknown id is Classic Blue") << "classic blue" << L{0xFFF8FAFC, 0xFF2563EB, 0xFF0F172A, 0xFF64748B}
                                                    << standard << 0xFF1D4ED8u << 0xFF2563EBu << 0xFF2563EBu;
    }
    void designs()
    {
        QFETCH(QString, design);
        QFETCH(QList<quint32>, theme);
        QFETCH(int, layout);
        QFETCH(quint32, header);
        QFETCH(quint32, primary);
        QFETCH(quint32, back);
        const IdTheme t = idCardTheme(design);
        // The extra parentheses keep the commas of the braced list from being read as separators
        // between macro arguments.
        QCOMPARE((QList<quint32>{t.background.rgba(), t.accent.rgba(), t.text.rgba(), t.muted.rgba()}), theme);
        QCOMPARE(int(idCardLayout(design)), layout);
        // An invalid QColor still gives opaque black from rgba(), so validity is tested first and
        // an invalid colour becomes 0, the table's mark for "none".
        QCOMPARE(portraitHeaderColor(design).isValid() ? portraitHeaderColor(design).rgba() : 0u, header);
        QCOMPARE(landscapePrimaryColor(design).isValid() ? landscapePrimaryColor(design).rgba() : 0u, primary);
        QCOMPARE(backSideColor(design).rgba(), back);
    }

    void designOrder()
    {
        // Compares the whole list, so adding, renaming or moving a design needs a change here. The
        // screenshot test of the drawn card walks this same list.
        QCOMPARE(idCardDesigns(), (QStringList{"Classic Blue", "Classic Blue-Orange", "Modern Rounded", "Navy Diagonal",
                                               "Green Geometric", "Lanyard Blue", "Pastel Kids", "Premium Dark",
                                               "Emerald Modern", "Kids Bright"}));
    }

    // A record counts as staff when it has a role that is not null, whatever the text. That choice
    // also decides the fallback name and whether the subtitle comes from the role or from class
    // and section.
    void people_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("no role: student") << Json{{"name", " Aarav "}, {"class_name", "5"}, {"section", "A"}} << false
                                          << "Aarav" << "5 - A";
        // A null role counts as no role at all. With the section missing, the subtitle is the
        // class alone, without the " - " separator.
        QTest::newRow("null role: student") << Json{{"role", nullptr}, {"class_name", "5"}} << false << "Student Name" << "5";
        QTest::newRow("section alone") << Json{{"section", "B"}} << false << "Student Name" << "B";
        QTest::newRow("neither class nor section") << Json::object() << false << "Student Name" << "";
        // A role that is present but empty still makes a staff card, so the fallback is "Staff
        // Name" and the subtitle stays empty.
        QTest::newRow("empty role: staff") << Json{{"role", ""}} << true << "Staff Name" << "";
        // The subtitle shows the role in capitals with underscores turned into spaces:
        // "office_executive" becomes "OFFICE EXECUTIVE".
        QTest::newRow("role with underscores") << Json{{"role", "office_executive"}, {"name", "Neha"}} << true << "Neha"
                                               << "OFFICE EXECUTIVE";
        QTest::newRow("blank name falls back") << Json{{"role", "teacher"}, {"name", "   "}} << true << "Staff Name" << "TEACHER";
        // The class may arrive as a JSON number; 7 with section "C" must read "7 - C", just as the
        // text "7" would.
        QTest::newRow("numbers read as text") << Json{{"class_name", 7}, {"section", "C"}} << false << "Student Name" << "7 - C";
    }
    void people()
    {
        QFETCH(Json, record);
        QFETCH(bool, staff);
        QFETCH(QString, name);
        QFETCH(QString, subtitle);
        QCOMPARE(isStaffCard(record), staff);
        QCOMPARE(personName(record), name);
        QCOMPARE(cardSubtitle(record), subtitle);
    }

    // The rows follow the order of decisions: the photo switch first, then a card photo, then the
    // record's URL, and last whether that URL's image was loaded.
    void photos_data()
    {
        QTest::addColumn<bool>("show");
        QTest::addColumn<bool>("cardPhoto");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<int>("content");
        QTest::newRow("photo off keeps the placeholder")
            << false << true << "/storage/p.jpg" << true << int(PhotoContent::placeholder);
        QTest::newRow("card photo wins over the URL") << true << true << "/storage/p.jpg" << true << int(PhotoContent::cardPhoto);
        QTest::newRow("the record's photo") << true << false << "/storage/p.jpg" << true << int(PhotoContent::profilePhoto);
        // A URL without a loaded image gives only the frame's fill, while a blank URL gives the
        // placeholder. The two cases must stay distinct.
        QTest::newRow("a photo that fails leaves the fill") << true << false << "/storage/p.jpg" << false
                                                            << int(PhotoContent::fillOnly);
        QTest::newRow("no URL: placeholder") << true << false << "  " << false << int(PhotoContent::placeholder);
    }
    void photos()
    {
        QFETCH(bool, show);
        QFETCH(bool, cardPhoto);
        QFETCH(QString, url);
        QFETCH(bool, loaded);
        QFETCH(int, content);
        IdCardModel m;
        m.showPhoto = show;
        m.person = Json{{"profile_photo_url", ss(url)}};
        if (cardPhoto)
            m.cardPhoto = picture(Qt::red);
        if (loaded)
            m.profilePhoto = picture(Qt::blue);
        QCOMPARE(int(photoContent(m)), content);
        // The URL comes back trimmed, and empty when photos are switched off. A card photo does
        // not suppress it: the second row still expects "/storage/p.jpg".
        QCOMPARE(cardPhotoUrl(m), show ? url.trimmed() : QString());
        const QImage shown = photoImage(m);
        // There is an image to draw exactly when a card photo or a profile photo was chosen; the
        // placeholder and the bare fill both give a null image.
        QCOMPARE(shown.isNull(), content == int(PhotoContent::placeholder) || content == int(PhotoContent::fillOnly));
    }

    // The same student or staff record is run through different row sets, so the rows show how
    // labels, order and the choice of fields vary by set.
    void rows_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<RowSet>("set");
        QTest::addColumn<int>("switches"); // subject, class, qualification, dob as bits 1, 2, 4, 8
        QTest::addColumn<QStringList>("rows");
        // The record's own phone, 99999, must not appear in any student row: the contact shown is
        // the parent phone set in the test, 98765. The empty mother's name is there to give a
        // dash.
        const Json student{{"father_name", "Rajesh"}, {"mother_name", ""}, {"class_name", "5"}, {"dob", "2014-02-01"},
                           {"phone", "99999"}};
        QTest::newRow("student portrait table") << student << RowSet::portraitTable << 0
                                                << QStringList{"Father's Name: Rajesh", "Mother's Name: -", "D.O.B.: 2014-02-01",
                                                               "Contact No.: 98765"};
        QTest::newRow("student mini rows") << student << RowSet::miniRows << 0
                                           << QStringList{"Father's Name: Rajesh", "Mother's Name: -", "DOB: 2014-02-01",
                                                          "Mobile No: 98765"};
        // The landscape set writes "Class." with a full stop, while the compact set has "Class";
        // the expected texts keep that difference.
        QTest::newRow("student landscape rows") << student << RowSet::landscapeRows << 0
                                                << QStringList{"Father: Rajesh", "Mother: -", "Class.: 5", "D.O.B.: 2014-02-01",
                                                               "Mob: 98765"};
        QTest::newRow("student compact rows") << student << RowSet::compactRows << 0
                                              << QStringList{"Father: Rajesh", "Mother: -", "Class: 5", "D.O.B.: 2014-02-01",
                                                             "Mob: 98765"};
        // Staff rows use the record's own phone, 90000, not the parent phone. There is no birth
        // date, and the subject is present but empty.
        const Json staff{{"role", "teacher"}, {"subject", ""}, {"class_name", "6"}, {"qualification", "M.Sc."},
                         {"vehicle_number", "PB10 1234"}, {"phone", "90000"}};
        // With no switch on, class and qualification stay hidden although the record has them. The
        // vehicle has no switch and shows whenever there is a number.
        QTest::newRow("staff, no switches: vehicle still shows") << staff << RowSet::portraitTable << 0
                                                                 << QStringList{"Role: teacher", "Vehicle: PB10 1234",
                                                                                "Contact No.: 90000"};
        // 15 is 1 + 2 + 4 + 8, so all four switches are on. An empty subject drops its row, but a
        // missing birth date keeps its row with a dash.
        QTest::newRow("staff, every switch: empty subject left out, D.O.B. without a date")
            << staff << RowSet::landscapeRows << 15
            << QStringList{"Role: teacher", "Class: 6", "Qual.: M.Sc.", "Vehicle: PB10 1234", "D.O.B.: -", "Mob: 90000"};
        QTest::newRow("staff mini rows: phone before the birth date")
            << staff << RowSet::miniRows << 8
            << QStringList{"Role: teacher", "Vehicle: PB10 1234", "Mobile No: 90000", "DOB: -"};
        // Without a phone the row reads "Mob: -": a staff card does not borrow the parent phone,
        // which the test still sets to 98765.
        QTest::newRow("staff compact rows") << Json{{"role", "driver"}} << RowSet::compactRows << 0
                                            << QStringList{"Role: driver", "Mob: -"};
    }
    void rows()
    {
        QFETCH(Json, record);
        QFETCH(RowSet, set);
        QFETCH(int, switches);
        QFETCH(QStringList, rows);
        IdCardModel m;
        m.person = record;
        // The surrounding spaces show that the phone is trimmed, as the expected rows have "98765"
        // without them.
        m.parentPhone = QStringLiteral(" 98765 ");
        // Each bit converts to a bool, so a value of 8 turns on the birth date only and 15 turns
        // on all four.
        m.showStaffSubject = switches & 1;
        m.showStaffClass = switches & 2;
        m.showStaffQualification = switches & 4;
        m.showStaffDob = switches & 8;
        QCOMPARE(rowTexts(infoRows(m, set)), rows);
    }

    // The back side takes the first phone that still has text after trimming: parent, school, then
    // a dash. A parent phone of two spaces counts as missing, so " 0161-222 " is used and shown
    // trimmed.
    void backSidePhones_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QString>("school");
        QTest::addColumn<QString>("phone");
        QTest::newRow("parent first") << "98765" << "0161-222" << "98765";
        QTest::newRow("then the school") << "  " << " 0161-222 " << "0161-222";
        QTest::newRow("else a dash") << "" << "" << "-";
    }
    void backSidePhones()
    {
        QFETCH(QString, parent);
        QFETCH(QString, school);
        QFETCH(QString, phone);
        IdCardModel m;
        m.parentPhone = parent;
        m.schoolPhone = school;
        QCOMPARE(backSidePhone(m), phone);
    }

    // The back side adds a second card of the same size beside the first with a gap of 12: 242 +
    // 12 + 242 = 496 upright and 384 + 12 + 384 = 780 lying. The height does not change.
    void sizes_data()
    {
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<bool>("back");
        QTest::addColumn<QSizeF>("size");
        QTest::newRow("portrait") << true << false << QSizeF(242, 384);
        QTest::newRow("portrait with the back") << true << true << QSizeF(496, 384);
        QTest::newRow("landscape") << false << false << QSizeF(384, 242);
        QTest::newRow("landscape with the back") << false << true << QSizeF(780, 242);
    }
    void sizes()
    {
        QFETCH(bool, portrait);
        QFETCH(bool, back);
        QFETCH(QSizeF, size);
        QCOMPARE(idCardSize(portrait, back), size);
    }

    // The widths are the card's own limits for the school name in each orientation, which must
    // apply when the caller sets no bound.
    void fittingDefaults_data()
    {
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<qreal>("width");
        QTest::newRow("portrait, unbounded") << true << 210.0;
        QTest::newRow("landscape, unbounded") << false << 300.0;
    }
    void fittingDefaults()
    {
        QFETCH(bool, portrait);
        QFETCH(qreal, width);
        IdCardModel m;
        m.portrait = portrait;
        m.schoolName = QStringLiteral("Green Valley Public Senior Secondary School");
        PaintedTextStyle s;
        s.size = 18;
        s.weight = 400; // the card's names are always black (900)
        // An infinite width leaves the limit to the card, so the width in the result can only come
        // from the orientation.
        const SchoolNameFit fit = fitCardSchoolName(m, s, std::numeric_limits<qreal>::infinity());
        QCOMPARE(fit.block.width, width);
        QCOMPARE(fit.style.weight, 900);
        // The six words are split three and three, and the break is the same at both widths, 210
        // and 300.
        QCOMPARE(fit.text, QStringLiteral("Green Valley Public\nSenior Secondary School"));
        QVERIFY(!fit.block.exceeded);
        // The widest line must really fit the width, apart from the flag saying that nothing was
        // exceeded.
        QVERIFY(fit.block.naturalWidth <= width);
        // A four-word name is never broken.
        m.schoolName = QStringLiteral("Riverside International Public School");
        // The limit is one line even though the width passed is 0, so it follows from the name and
        // not from the space.
        QCOMPARE(fitCardSchoolName(m, s, 0).maxLines, 1);
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included after it.
QB_TEST_MAIN(TestIdCardModel)
#include "test_id_card_model.moc"
