// The subject multi-select on its own: the names it starts from, the search, rows without a
// name, and what "Apply" writes into the field.
#include "screens/administration/subject_multi_select.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace qb;
using qb::Json;

namespace {

std::vector<Json> subjects(const QStringList &names)
{
    std::vector<Json> rows;
    for (const QString &name : names)
        rows.push_back(name == QLatin1String("<none>") ? Json{{"id", 0}} : Json{{"name", ss(name)}});
    return rows;
}

} // namespace

class SubjectMultiSelectTest : public QObject
{
    Q_OBJECT

private slots:
    void startAndApply_data()
    {
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("search");   // typed before the clicks
        QTest::addColumn<QStringList>("shown"); // rows shown after the search
        QTest::addColumn<QStringList>("clicks"); // shown rows clicked, by name
        QTest::addColumn<QString>("applied");
        // The field splits into "Maths", an empty part, "Science" and "Maths" again. What comes
        // out is trimmed, drops the empty part, keeps the first of the two "Maths" and is joined
        // with ", ".
        QTest::newRow("blanks, an empty part and a repeat") << QStringList{"Maths", "Science"} << " Maths ,, Science,Maths " << ""
                                                            << QStringList{"Maths", "Science"} << QStringList{} << "Maths, Science";
        // "Art" has no row to click, so it can only come from the field. It stands before "Maths"
        // because names already held come first and a newly ticked one is added at the end.
        QTest::newRow("a name no subject has stays") << QStringList{"Maths"} << "Art" << "" << QStringList{"Maths"}
                                                     << QStringList{"Maths"} << "Art, Maths";
        // "Maths" has no visible row when "Science" is clicked, so the result shows that ticks are
        // kept apart from the rows on display.
        QTest::newRow("a search hides a ticked name, which stays") << QStringList{"Maths", "Science"} << "Maths" << "sci"
                                                                   << QStringList{"Science"} << QStringList{"Science"} << "Maths, Science";
        QTest::newRow("a search in capitals") << QStringList{"Maths", "Science"} << "" << "MAT" << QStringList{"Maths"}
                                              << QStringList{"Maths"} << "Maths";
        QTest::newRow("a search that matches nothing") << QStringList{"Maths"} << "Maths" << "zz" << QStringList{}
                                                       << QStringList{} << "Maths";
        QTest::newRow("unticking") << QStringList{"Maths", "Science"} << "Maths, Science" << "" << QStringList{"Maths", "Science"}
                                   << QStringList{"Maths"} << "Science";
        QTest::newRow("nothing ticked writes an empty text") << QStringList{"Maths"} << "Maths" << "" << QStringList{"Maths"}
                                                             << QStringList{"Maths"} << "";
        // The nameless row is listed as an empty string here, and the next case shows it dropping
        // out after a single typed letter, since it has no text to match.
        QTest::newRow("a row without a name while the search is empty") << QStringList{"<none>", "Maths"} << "" << ""
                                                                        << QStringList{"", "Maths"} << QStringList{} << "";
        QTest::newRow("and once anything is typed") << QStringList{"<none>", "Maths"} << "" << "a" << QStringList{"Maths"}
                                                    << QStringList{} << "";
    }

    void startAndApply()
    {
        QFETCH(QStringList, offered);
        QFETCH(QString, field);
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, clicks);
        QFETCH(QString, applied);
        QLineEdit controller(field);
        int closed = 0;
        // The callback counts its calls, which lets the end of the test tell one close from none
        // or two.
        SubjectMultiSelectContent content(subjects(offered), &controller, [&closed] { ++closed; });
        auto *searchField = content.findChild<QLineEdit *>(QStringLiteral("subjectMultiSelectSearch"));
        QCOMPARE(searchField->placeholderText(), QStringLiteral("Search subjects..."));
        QTest::keyClicks(searchField, search);
        QCOMPARE(content.shownNames(), shown);
        // Names in "clicks" must be among the shown ones: a name that fits no box is passed over
        // without a failure here. The boxes are fetched again for each name and the inner loop
        // ends right after a click, so no box from an earlier list is used once a click has been
        // handled.
        for (const QString &name : clicks) {
            for (QCheckBox *box : content.findChildren<QCheckBox *>()) {
                if (box->text() == name) {
                    box->click();
                    break;
                }
            }
        }
        QCOMPARE(controller.text(), field); // nothing written before "Apply"
        content.findChild<QPushButton *>(QStringLiteral("subjectMultiSelectApply"))->click();
        QCOMPARE(controller.text(), applied);
        QCOMPARE(closed, 1);
    }
};

QTEST_MAIN(SubjectMultiSelectTest)
#include "test_subject_multi_select.moc"
