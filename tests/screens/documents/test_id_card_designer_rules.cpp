// The designer's rules apart from its widgets: the class label, the students of a class, whose
// phone a card carries, the pack's names and the entry names that never replace each other.
#include "screens/documents/id_card_designer_rules.h"
#include "support/environment.h"

#include <QtTest>

using namespace qb;
using namespace qb::documents;

// These table-driven checks call the designer's pure functions directly, with no window or
// backend. A data slot fills rows of input and expected output, and the slot of the same name runs
// once per row, fetching the columns by name. The rows are independent, and the time stamp is
// handed in as fixed text, so file names come out alike on every run. Json is declared a metatype
// because QtTest carries column values as Qt metatypes and the tables hold whole records.
Q_DECLARE_METATYPE(Json)

class TestIdCardDesignerRules : public QObject
{
    Q_OBJECT

private slots:
    void classLabels_data()
    {
        QTest::addColumn<Json>("schoolClass"); // null: no class selected
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("pack");
        QTest::newRow("none") << Json() << "All_Classes" << "ID_Cards_All_Classes_20261219_093005.zip";
        // Name and section are joined with " - ". The pack name then turns spaces into underscores
        // and keeps the hyphen, so "Class 5 - A" becomes "Class_5_-_A".
        QTest::newRow("name and section") << Json{{"id", 5}, {"name", "Class 5"}, {"section", "A"}} << "Class 5 - A"
                                          << "ID_Cards_Class_5_-_A_20261219_093005.zip";
        // A section of blanks counts as no section, so no dangling " - " is left, and class_name
        // stands in for a missing name.
        QTest::newRow("class_name, no section") << Json{{"id", 5}, {"class_name", "Nursery"}, {"section", " "}} << "Nursery"
                                                << "ID_Cards_Nursery_20261219_093005.zip";
        QTest::newRow("no name") << Json{{"id", 5}, {"class_section", "B"}} << "Class - B" << "ID_Cards_Class_-_B_20261219_093005.zip";
    }
    void classLabels()
    {
        QFETCH(Json, schoolClass);
        QFETCH(QString, label);
        QFETCH(QString, pack);
        // A null Json stands for "no class selected", which the functions take as a null pointer
        // rather than as an empty record.
        const Json *c = schoolClass.is_null() ? nullptr : &schoolClass;
        QCOMPARE(classLabel(c), label);
        QCOMPARE(idCardPackName(c, QStringLiteral("20261219_093005")), pack);
    }

    void classStudentsByEitherKey()
    {
        // The class id comes under either key and as a number or as text, and both must match "5".
        // The fourth record has no class at all.
        const Records students = {Json{{"id", 1}, {"class_id", 5}}, Json{{"id", 2}, {"school_class_id", "5"}},
                                  Json{{"id", 3}, {"class_id", 6}}, Json{{"id", 4}}};
        // An empty id means no filter, so even the student without a class is returned.
        QCOMPARE(classStudents(students, QString()).size(), size_t(4));
        const Records five = classStudents(students, QStringLiteral("5"));
        QCOMPARE(five.size(), size_t(2));
        QCOMPARE(studentIdOf(five.at(1)), QStringLiteral("2"));
    }

    // The typed Parent Mobile text goes only on the selected person's card.
    void parentPhones_data()
    {
        QTest::addColumn<Json>("person");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("phone");
        QTest::newRow("selected: the typed text") << Json{{"parent_phone", "9000"}} << true << "9111";
        QTest::newRow("another: its own") << Json{{"parent_phone", "9000"}} << false << "9000";
        // The guardian's phone wins by rule and not by position: father_phone comes first in the
        // record here.
        QTest::newRow("another: guardian before father") << Json{{"father_phone", "3"}, {"guardian_phone", "2"}} << false << "2";
        QTest::newRow("another: staff phone") << Json{{"phone", "98123"}} << false << "98123";
        QTest::newRow("another without a phone: none") << Json{{"name", "X"}} << false << "";
    }
    void parentPhones()
    {
        QFETCH(Json, person);
        QFETCH(bool, selected);
        QFETCH(QString, phone);
        IdCardSettings settings;
        // The blanks around the typed number must be trimmed, since the expected text is "9111".
        settings.parentPhone = QStringLiteral(" 9111 ");
        QCOMPARE(cardParentPhone(settings, person, selected), phone);
        // The published payload must agree with the drawn card. A missing phone has to be an empty
        // string there, because get would throw on null.
        QCOMPARE(QString::fromStdString(idCardRenderPayload(settings, person, selected)["parent_phone"].get<std::string>()), phone);
    }

    void entryNames_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("unique");
        QTest::newRow("no repeats") << QStringList{"ID_Card_A.jpg", "ID_Card_B.jpg"} << QStringList{"ID_Card_A.jpg", "ID_Card_B.jpg"};
        QTest::newRow("three alike") << QStringList{"ID_Card_A.pdf", "ID_Card_A.pdf", "ID_Card_A.pdf"}
                                     << QStringList{"ID_Card_A.pdf", "ID_Card_A_2.pdf", "ID_Card_A_3.pdf"};
        // The third name repeats the second. Its first candidate, ID_Card_A_2.pdf, is held by the
        // first entry, so it moves on to _3.
        QTest::newRow("a name already taken by a suffix") << QStringList{"ID_Card_A_2.pdf", "ID_Card_A.pdf", "ID_Card_A.pdf"}
                                                          << QStringList{"ID_Card_A_2.pdf", "ID_Card_A.pdf", "ID_Card_A_3.pdf"};
        // Names that differ only in letter case would overwrite each other when unpacked on a file
        // system that ignores case, so the later one gets a suffix but keeps its own letters.
        QTest::newRow("letter case alike") << QStringList{"ID_Card_Asha.jpg", "ID_Card_ASHA.jpg"}
                                           << QStringList{"ID_Card_Asha.jpg", "ID_Card_ASHA_2.jpg"};
    }
    void entryNames()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, unique);
        QCOMPARE(uniqueEntryNames(names), unique);
    }

    void fileNames_data()
    {
        QTest::addColumn<Json>("person");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("title");
        QTest::newRow("name") << Json{{"name", "Asha Rao"}} << "ID_Card_Asha_Rao_20261219_093005.jpg" << "ID_Card_Asha_Rao.jpg"
                              << "ID Card - Asha Rao";
        QTest::newRow("no name") << Json::object() << "ID_Card_Student_20261219_093005.jpg" << "ID_Card_Student.jpg"
                                 << "ID Card - Student";
        // A name made only of marks is treated in three ways: the file name falls back to Student,
        // the entry name puts one underscore for all three marks, and the title keeps the text as
        // it is.
        QTest::newRow("only marks") << Json{{"name", "***"}} << "ID_Card_Student_20261219_093005.jpg" << "ID_Card__.jpg"
                                    << "ID Card - ***";
    }
    void fileNames()
    {
        QFETCH(Json, person);
        QFETCH(QString, file);
        QFETCH(QString, entry);
        QFETCH(QString, title);
        QCOMPARE(idCardFileName(person, QStringLiteral("jpg"), QStringLiteral("20261219_093005")), file);
        QCOMPARE(idCardEntryName(person, QStringLiteral("jpg")), entry);
        QCOMPARE(idCardTitle(person), title);
    }
};

QB_TEST_MAIN(TestIdCardDesignerRules)
#include "test_id_card_designer_rules.moc"
