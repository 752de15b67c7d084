// The birthday card's content and drawing: pills only for non-blank values, the age pill, an
// empty wish against an absent one, the school name's fallback, the file names, the card's size
// at ratio 3, pills that wrap and stay centred, and the dark-mode colours.
#include "screens/documents/birthday_card.h"

#include "support/environment.h"

#include <QImage>
#include <QTest>

using namespace qb;
using namespace qb::documents;

// Checks the card in two stages: the content built from a raw JSON record, then the items laid out
// from that content. Both stages are called directly, with no screen or backend, and the laid-out
// items are looked up by their role names; the size test alone reads pixels of the rendered image.
// Functions ending in _data supply rows for the test of the same name, which Qt Test runs once per
// row, so every QFETCH name and type must match a column. The light and dark palettes are chosen
// by the last argument of birthdayCardContent, not by a global theme.
class TestBirthdayCard : public QObject
{
    Q_OBJECT

private slots:
    // A plain string literal streamed into a row is stored as a QString by Qt Test, so it fits the
    // text columns, while the pills have to be given as a real QStringList even when there are
    // none.
    void content_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("school"); // the user's school name; "<none>": no user
        QTest::addColumn<QStringList>("pills");
        QTest::addColumn<QString>("wish");
        QTest::addColumn<QString>("schoolShown");
        QTest::addColumn<QString>("name");
        const QString fallback = QStringLiteral("Wishing you a wonderful birthday filled with joy and bright moments.");
        // Here roll_no and age are JSON numbers, while a later row gives the age as the text "9";
        // both forms have to produce the same kind of pill.
        QTest::newRow("every pill") << R"({"student_name":"Ira","class_name":"Class 3","roll_no":7,"age":12,"wish":"Have fun"})"
                                    << "Green Vale" << QStringList{"Class 3", "Roll 7", "12 years"} << "Have fun" << "Green Vale"
                                    << "Ira";
        QTest::newRow("no pills") << R"({"student_name":"Ira"})" << "Green Vale" << QStringList{} << fallback << "Green Vale"
                                  << "Ira";
        // Two spaces, a null and an empty text each drop their pill. The record has no
        // student_name either, so the card shows "Student".
        QTest::newRow("blank and null values") << R"({"class_name":"  ","roll_no":null,"age":""})" << "Green Vale"
                                               << QStringList{} << fallback << "Green Vale" << "Student";
        QTest::newRow("an age alone") << R"({"age":"9"})" << "Green Vale" << QStringList{"9 years"} << fallback
                                      << "Green Vale" << "Student";
        // A wish that is present but empty is respected and stays empty; the next row's null is
        // treated like a missing key and gets the fallback.
        QTest::newRow("an empty wish") << R"({"wish":""})" << "Green Vale" << QStringList{} << "" << "Green Vale" << "Student";
        QTest::newRow("a null wish") << R"({"wish":null})" << "Green Vale" << QStringList{} << fallback << "Green Vale"
                                     << "Student";
        QTest::newRow("a blank school name") << "{}" << "   " << QStringList{} << fallback << "Quillbury" << "Student";
        QTest::newRow("no user") << "{}" << "<none>" << QStringList{} << fallback << "Quillbury" << "Student";
    }
    void content()
    {
        QFETCH(QString, card);
        QFETCH(QString, school);
        QFETCH(QStringList, pills);
        QFETCH(QString, wish);
        QFETCH(QString, schoolShown);
        QFETCH(QString, name);
        AppUser user;
        user.schoolName = school;
        const BirthdayCardContent c =
            birthdayCardContent(Json::parse(card.toStdString()), school == u"<none>" ? nullptr : &user, false);
        QStringList texts;
        for (const BirthdayCardContent::Pill &p : c.pills)
            texts << p.text;
        QCOMPARE(texts, pills);
        QCOMPARE(c.wish, wish);
        QCOMPARE(c.schoolName, schoolShown);
        QCOMPARE(c.studentName, name);
        // The laid-out card shows the same texts, each pill once.
        const ItemGroup layout = layoutBirthdayCard(c);
        QCOMPARE(textsWithRole(layout.items, QStringLiteral("pill.text")), pills);
        QCOMPARE(itemsWithRole(layout.items, QStringLiteral("pill")).size(), pills.size());
        // Wrapping may spread the wish over several items or lines. Joining with spaces and
        // turning line breaks into spaces gives back the single text, provided each break took the
        // place of one space.
        QCOMPARE(textsWithRole(layout.items, QStringLiteral("wish")).join(QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                 wish);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("caption");
        QTest::newRow("a name") << R"({"student_name":"Ananya Sharma"})" << "birthday_card_Ananya_Sharma.png"
                                << "Happy Birthday Ananya Sharma";
        // The doubled backslash is one backslash after JSON parsing, so the name is a/b\c:d*e?. In
        // the file name each separator becomes an underscore and the trailing one is dropped,
        // giving a_b_c_d_e, while the caption keeps the name as typed.
        QTest::newRow("unsafe characters") << R"({"student_name":"a/b\\c:d*e?"})" << "birthday_card_a_b_c_d_e.png"
                                           << "Happy Birthday a/b\\c:d*e?";
        QTest::newRow("cleans to nothing") << R"({"student_name":"..."})" << "birthday_card_student.png"
                                           << "Happy Birthday ...";
        // Without a name, the file name and the caption both use a lower-case "student", unlike
        // the capitalised "Student" drawn on the card.
        QTest::newRow("no name") << "{}" << "birthday_card_student.png" << "Happy Birthday student";
    }
    void fileNames()
    {
        QFETCH(QString, card);
        QFETCH(QString, file);
        QFETCH(QString, caption);
        const Json record = Json::parse(card.toStdString());
        QCOMPARE(birthdayCardFileName(record), file);
        QCOMPARE(birthdayShareText(record), caption);
    }

    void sizeAtRatioThree()
    {
        const BirthdayCardContent c = birthdayCardContent(Json{{"student_name", "Ira"}}, nullptr, false);
        const QImage image = renderBirthdayCard(c);
        QCOMPARE(image.width(), 1080);
        // The height is scaled before it is rounded, so a fractional layout height cannot be off
        // by up to three pixels. The width of 1080 is 360 units at ratio 3.
        QCOMPARE(image.height(), int(std::lround(layoutBirthdayCard(c).height * 3)));
        QVERIFY(layoutBirthdayCard(c).height >= 520);
        // The 5-unit white border, then the gradient's first colour near the top-left.
        const QImage plain = image.convertToFormat(QImage::Format_ARGB32);
        // Pixel (540, 6) is unit (180, 2), well inside the border, which is 15 pixels thick in the
        // image.
        QCOMPARE(plain.pixelColor(540, 6), QColor(Qt::white));
        const QColor face = plain.pixelColor(90, 60);
        // Unit (30, 20) is already a little way into the gradient, so green and blue may drift
        // further from the first colour than red does.
        QVERIFY2(qAbs(face.red() - 0xFF) <= 2 && qAbs(face.green() - 0xF7) <= 6 && qAbs(face.blue() - 0xED) <= 8,
                 qPrintable(face.name()));
        QCOMPARE(plain.pixelColor(0, 0).alpha(), 0); // the rounded corner
        // The narrow card keeps the window's width.
        QCOMPARE(layoutBirthdayCard(c, 300).width, 300.0);
    }

    // Pills wrap onto further lines and every line is centred in the column.
    void pillsWrapCentred()
    {
        // The class text is long enough to fill the first line by itself, which leaves the roll
        // and age pills to share the second.
        BirthdayCardContent c = birthdayCardContent(
            Json{{"class_name", "Class 10 - Section Rosewood"}, {"roll_no", "1234567"}, {"age", 15}}, nullptr, false);
        const ItemGroup layout = layoutBirthdayCard(c);
        const QList<PlacedItem> pills = itemsWithRole(layout.items, QStringLiteral("pill"));
        QCOMPARE(pills.size(), 3);
        QVERIFY(pills.at(1).rect.top() > pills.at(0).rect.bottom()); // a second line
        const qreal middle = layout.width / 2;
        QVERIFY(qAbs(pills.at(0).rect.center().x() - middle) < 0.01);
        // A line's centre is measured from the left edge of its first pill to the right edge of
        // its last. The tolerance of 0.01 only absorbs floating-point rounding.
        const qreal secondLine = (pills.at(1).rect.left() + pills.at(2).rect.right()) / 2;
        QVERIFY(qAbs(secondLine - middle) < 0.01);
        QCOMPARE(pills.at(2).rect.left() - pills.at(1).rect.right(), 8.0);
        QCOMPARE(pills.at(1).rect.top() - pills.at(0).rect.bottom(), 8.0);
    }

    void darkColours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("name");
        QTest::addColumn<QColor>("pillText");
        QTest::addColumn<QColor>("pillFill");
        QTest::addColumn<QColor>("wish");
        // The name keeps its dark ink in both modes, because the face behind it keeps its light
        // gradient; only the pills and the wish change.
        QTest::newRow("light") << false << QColor(0xFF1A1F36) << QColor(0xFF1A1F36) << QColor(Qt::white) << QColor(0xFF334155);
        QTest::newRow("dark") << true << QColor(0xFF1A1F36) << QColor(0xFFE8EDF5) << QColor(0xFF1E2235) << QColor(0xFFE8EDF5);
    }
    void darkColours()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, name);
        QFETCH(QColor, pillText);
        QFETCH(QColor, pillFill);
        QFETCH(QColor, wish);
        // The age is given so that there is a pill to inspect. The name and the wish come from
        // their fallbacks, so none of the lists read with first() below is empty.
        const ItemGroup layout = layoutBirthdayCard(birthdayCardContent(Json{{"age", 9}}, nullptr, dark));
        QCOMPARE(itemsWithRole(layout.items, QStringLiteral("name")).first().style.color, name);
        QCOMPARE(itemsWithRole(layout.items, QStringLiteral("pill.text")).first().style.color, pillText);
        QCOMPARE(itemsWithRole(layout.items, QStringLiteral("pill")).first().fill, pillFill);
        QCOMPARE(itemsWithRole(layout.items, QStringLiteral("wish")).first().style.color, wish);
        QCOMPARE(itemsWithRole(layout.items, QStringLiteral("face")).first().gradient.first(), QColor(0xFFFFF7ED));
    }
};

// A class with Q_OBJECT declared in a .cpp file needs its moc output included after the class is
// complete, or its meta-object would be undefined at link time.
QB_TEST_MAIN(TestBirthdayCard)
#include "test_birthday_card.moc"
