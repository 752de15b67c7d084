// The workspace form's searchable picker over 5,000 students: building the options from the
// loaded records (ids parsed, names with their class), and what every keystroke in the picker's
// search field runs (the case-insensitive filter of the option names, as the form's picker sheet
// does it).
// Unpaired: a floor doing the same work (the same options and kept names from plain Qt containers,
// compared name by name) is not written yet, so QtTest's time per run is printed alone, with no
// ratio.

#include "workspace/feature_form_rules.h"

#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTest>

using namespace qb;

class BenchWorkspacePicker : public QObject
{
    Q_OBJECT

    static constexpr int kStudents = 5'000;
    std::vector<Json> rows;

    static std::vector<Json> makeRows()
    {
        const char *const first[] = {"Aarav", "Ananya", "Kabir", "Diya", "Ishita", "Vihaan", "Meera", "Arjun"};
        const char *const last[] = {"Sharma", "Iyer", "Mehta", "Nair", "Khan", "Das", "Reddy"};
        std::vector<Json> list;
        list.reserve(kStudents);
        for (int i = 0; i < kStudents; ++i) {
            Json row = Json::object();
            row["id"] = 1000 + i;
            row["name"] = std::string(first[i % 8]) + " " + last[i % 7] + " " + std::to_string(i);
            row["class_name"] = "Class " + std::to_string(i % 12 + 1);
            list.push_back(std::move(row));
        }
        return list;
    }

private slots:
    void initTestCase() { rows = makeRows(); }

    // Once per opening: the options of the loaded list.
    void buildOptions()
    {
        QBENCHMARK {
            const QList<featureForm::Option> options = featureForm::optionsOf(featureForm::PickerKind::students, rows);
            QVERIFY(options.size() == kStudents);
        }
    }

    // Each keystroke of "meera 4" typed letter by letter.
    void filterPerKeystroke_data()
    {
        QTest::addColumn<QString>("typed");
        const QString word = QStringLiteral("meera 4");
        for (int n = 1; n <= word.size(); ++n)
            QTest::newRow(qPrintable(word.left(n))) << word.left(n);
    }
    void filterPerKeystroke()
    {
        QFETCH(QString, typed);
        QStandardItemModel model;
        for (const featureForm::Option &option : featureForm::optionsOf(featureForm::PickerKind::students, rows))
            model.appendRow(new QStandardItem(option.label));
        QSortFilterProxyModel filter;
        filter.setSourceModel(&model);
        filter.setFilterCaseSensitivity(Qt::CaseInsensitive);
        QBENCHMARK {
            filter.setFilterFixedString(QString());
            filter.setFilterFixedString(typed);
            QVERIFY(filter.rowCount() >= 0);
        }
    }
};

QTEST_MAIN(BenchWorkspacePicker)
#include "bench_workspace_picker.moc"
