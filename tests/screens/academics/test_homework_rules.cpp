// The homework rules as tables: day keys and day texts (under another locale too), the count
// texts, subject chips and the filter, attachment markers, subject colours, class and subject
// rows, the class name and subject sent, and the request body of the posting sheet.
#include "screens/academics/homework_rules.h"

#include <QLocale>
#include <QtTest>

using qb::Json;
namespace hw = qb::homework;

// Checks free functions that turn homework JSON into texts, dates, filters and a request body, by
// comparing their results with table rows. The two registrations let Json and an optional id serve
// as column types, and small helpers build the input lists and reduce results to titles. Nothing
// here needs a widget or a server, which is why the main macro is the one without a GUI. The tests
// share no members; the one global they touch is the default locale, which is put back straight
// away.
Q_DECLARE_METATYPE(Json)
Q_DECLARE_METATYPE(std::optional<qint64>)

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

// Turns the text of a JSON array into the list type the rules take. The order is kept, which the
// sorting and row-order checks rely on.
qb::JsonList list(const char *text)
{
    qb::JsonList rows;
    for (const Json &row : Json::parse(text))
        rows.push_back(row);
    return rows;
}

// Reduces a list to its titles, so that one comparison checks both which items were kept and in
// what order.
QStringList titles(const qb::JsonList &items)
{
    QStringList out;
    for (const Json &item : items)
        out.append(qb::json::text(qb::json::find(item, "title")));
    return out;
}

} // namespace

class HomeworkRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void dateOnly_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("day key") << Json("2026-12-05") << "2026-12-05";
        // The first ten characters are the day, so the time and the zone fall away.
        QTest::newRow("time and zone") << Json("2026-12-05T23:30:00.000000Z") << "2026-12-05";
        QTest::newRow("short text") << Json("5 Dec") << "5 Dec";
        // The text is cut but not validated: an unpadded date passes through as it is, although
        // homeworkDate would refuse that form.
        QTest::newRow("no leading zeros") << Json("2026-1-5") << "2026-1-5";
        QTest::newRow("null") << Json(nullptr) << "";
        // A number is turned into text and cut in the same way: 20261205123 has eleven digits, and
        // the first ten remain.
        QTest::newRow("number") << Json(20261205123LL) << "2026120512";
    }
    void dateOnly()
    {
        QFETCH(Json, value);
        QFETCH(QString, expected);
        QCOMPARE(hw::dateOnly(&value), expected);
    }

    void homeworkDate_data()
    {
        QTest::addColumn<Json>("item");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("day key") << parse("{\"due_date\":\"2026-12-05\"}") << QDate(2026, 12, 5);
        // The day is taken as written, with neither the late hour nor the offset moving it.
        QTest::newRow("timestamp keeps its day") << parse("{\"due_date\":\"2026-12-05T23:30:00+05:30\"}") << QDate(2026, 12, 5);
        // 1970-01-01 stands for a missing or unreadable date, so callers get a valid QDate in each
        // of these cases.
        QTest::newRow("missing") << parse("{}") << QDate(1970, 1, 1);
        QTest::newRow("not a date") << parse("{\"due_date\":\"tomorrow\"}") << QDate(1970, 1, 1);
        // Ten characters with two-digit parts are required; "2026-1-05" has nine and falls back.
        QTest::newRow("one-digit month") << parse("{\"due_date\":\"2026-1-05\"}") << QDate(1970, 1, 1);
        // The text has the right shape, but February has no 30th day, so it falls back too.
        QTest::newRow("impossible day") << parse("{\"due_date\":\"2026-02-30\"}") << QDate(1970, 1, 1);
    }
    void homeworkDate()
    {
        QFETCH(Json, item);
        QFETCH(QDate, expected);
        QCOMPARE(hw::homeworkDate(item), expected);
    }

    void friendlyDate_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // The month names must stay English under each of these locales. German, for instance,
        // would otherwise give "Dez" for December.
        for (const char *locale : {"en_GB", "de_DE", "hi_IN"}) {
            const QString l = QString::fromLatin1(locale);
            QTest::newRow(qPrintable(l + " December")) << l << "2026-12-05" << "5 Dec 2026";
            QTest::newRow(qPrintable(l + " March")) << l << "2025-03-14" << "14 Mar 2025";
            QTest::newRow(qPrintable(l + " May")) << l << "2027-05-01" << "1 May 2027";
        }
        // Text that is not a date is shown unchanged, while an empty key gets its own wording.
        QTest::newRow("not a date") << "en_GB" << "someday" << "someday";
        QTest::newRow("empty") << "en_GB" << "" << "No date";
    }
    void friendlyDate()
    {
        QFETCH(QString, locale);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // A default-constructed QLocale copies the current default, so this saves it for
        // restoring.
        const QLocale before;
        QLocale::setDefault(QLocale(locale));
        const QString text = hw::friendlyDate(key);
        // Restored before the comparison, because a failing QCOMPARE returns at once and would
        // leave the foreign locale set for later rows.
        QLocale::setDefault(before);
        QCOMPARE(text, expected);
    }

    void countText_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        // Zero takes the plural form; the singular is for exactly one.
        QTest::newRow("none") << 0 << "0 homework items";
        QTest::newRow("one") << 1 << "1 homework";
        QTest::newRow("two") << 2 << "2 homework items";
    }
    void countText()
    {
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(hw::countText(count), expected);
    }

    void subjectChipsAndFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("All keeps everything") << "All" << QStringList{"a", "b", "c", "d", "e"};
        // Item b stores " Science " with blanks around it and still matches, because the stored
        // subject is trimmed.
        QTest::newRow("trimmed match") << "Science" << QStringList{"b", "d"};
        // The comparison respects case, so the lower-case filter keeps nothing.
        QTest::newRow("case matters") << "science" << QStringList{};
        // A filter naming a subject that no item has gives an empty list; it does not fall back to
        // all items.
        QTest::newRow("gone subject") << "Hindi" << QStringList{};
    }
    void subjectChipsAndFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, kept);
        const auto items = list("[ {\"title\":\"a\",\"subject\":\"Mathematics\"}, {\"title\":\"b\",\"subject\":\" Science \"}, {\"title\":\"c\",\"subject\":\"\"}, {\"title\":\"d\",\"subject\":\"Science\"}, {\"title\":\"e\"}]");
        // "All" comes first, then each subject once. The two spellings of Science merge after
        // trimming, and items c and e, with an empty or missing subject, add no chip.
        QCOMPARE(hw::subjectChips(items), (QStringList{"All", "Mathematics", "Science"}));
        QCOMPARE(titles(hw::filterBySubject(items, filter)), kept);
    }

    // A parent's list: the active child's class, and homework naming no class.
    void ofClass_data()
    {
        QTest::addColumn<QString>("classId");
        QTest::addColumn<QStringList>("kept");
        // An empty class id turns the filter off, so the homework of both classes stays.
        QTest::newRow("no active class keeps everything") << "" << QStringList{"five", "two", "none", "text"};
        // The ids are compared as trimmed text: the number 5 and the text " 5 " both match "5".
        // The item without class_id belongs to every class and is kept as well.
        QTest::newRow("Class 5 - A") << "5" << QStringList{"five", "none", "text"};
        QTest::newRow("Class 2 - B") << "2" << QStringList{"two", "none"};
        // Even for a class without homework of its own, the item that names no class remains.
        QTest::newRow("a class with no homework") << "9" << QStringList{"none"};
    }
    void ofClass()
    {
        QFETCH(QString, classId);
        QFETCH(QStringList, kept);
        const auto items = list("[ {\"title\":\"five\",\"class_id\":5}, {\"title\":\"two\",\"class_id\":2}, {\"title\":\"none\"}, {\"title\":\"text\",\"class_id\":\" 5 \"}]");
        QCOMPARE(titles(hw::ofClass(items, classId)), kept);
    }

    void sortAndDay()
    {
        const auto items = list("[ {\"title\":\"old\",\"due_date\":\"2026-12-01\"}, {\"title\":\"none\"}, {\"title\":\"new\",\"due_date\":\"2026-12-09T10:00:00Z\"}, {\"title\":\"mid\",\"due_date\":\"2026-12-05\"}, {\"title\":\"mid2\",\"due_date\":\"2026-12-05 08:00\"}]");
        // The latest day comes first and the undated item last. Items mid and mid2 fall on the
        // same day, so they keep their input order; the 08:00 in mid2 plays no part.
        QCOMPARE(titles(hw::sortedByDueDate(items)), (QStringList{"new", "mid", "mid2", "old", "none"}));
        // The two are found under one day key although one is stored as a day and the other with a
        // time.
        QCOMPARE(titles(hw::itemsOnDay(items, "2026-12-05")), (QStringList{"mid", "mid2"}));
        QCOMPARE(titles(hw::itemsOnDay(items, "2026-12-09")), (QStringList{"new"}));
        // The undated item must not turn up under 1970-01-01, even though homeworkDate gives that
        // day for it.
        QVERIFY(hw::itemsOnDay(items, "1970-01-01").empty());
    }

    void attachmentMarkers_data()
    {
        QTest::addColumn<Json>("item");
        QTest::addColumn<bool>("teacher");
        QTest::addColumn<bool>("clip");
        QTest::addColumn<bool>("chip");
        // The three markers read different fields: the clip follows the flag, the chip follows the
        // URL, and the teacher's card accepts either. Here the flag is set and the URL is empty,
        // so the chip alone is off.
        QTest::newRow("flag without url") << parse("{\"has_attachment\":true,\"file_url\":\"\"}") << true << true << false;
        QTest::newRow("url without flag") << parse("{\"has_attachment\":false,\"file_url\":\"/a.pdf\"}") << true << false << true;
        // The flag counts only as a JSON boolean; the number 1 here and the text "true" in the
        // next row are both ignored.
        QTest::newRow("flag as number") << parse("{\"has_attachment\":1}") << false << false << false;
        QTest::newRow("flag as text") << parse("{\"has_attachment\":\"true\"}") << false << false << false;
        // The chip tests the URL untrimmed, so two blanks count as present, while the teacher's
        // card treats them as nothing.
        QTest::newRow("blank url") << parse("{\"file_url\":\"  \"}") << false << false << true;
        QTest::newRow("both") << parse("{\"has_attachment\":true,\"file_url\":\"/a.png\"}") << true << true << true;
        QTest::newRow("none") << parse("{}") << false << false << false;
    }
    void attachmentMarkers()
    {
        QFETCH(Json, item);
        QFETCH(bool, teacher);
        QFETCH(bool, clip);
        QFETCH(bool, chip);
        QCOMPARE(hw::teacherCardHasAttachment(item), teacher);
        QCOMPARE(hw::parentCardShowsClip(item), clip);
        QCOMPARE(hw::parentCardShowsAttachmentChip(item), chip);
    }

    void subjectColor_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<uint>("rgba");
        QTest::newRow("MATH") << "MATH" << 0xFFEF4444u;
        QTest::newRow("Mathematics") << "Mathematics" << 0xFFEF4444u;
        // "Maths" is not among the recognised names, unlike "MATH" and "Mathematics", so it gets
        // the same fallback colour as "General" and an empty subject.
        QTest::newRow("Maths") << "Maths" << 0xFF8B5CF6u;
        QTest::newRow("Science") << "Science" << 0xFF10B981u;
        // Case does not matter for the recognised subjects, as this row and the next show.
        QTest::newRow("english") << "english" << 0xFF3B82F6u;
        QTest::newRow("HINDI") << "HINDI" << 0xFFF59E0Bu;
        QTest::newRow("General") << "General" << 0xFF8B5CF6u;
        QTest::newRow("none") << "" << 0xFF8B5CF6u;
    }
    void subjectColor()
    {
        QFETCH(QString, subject);
        QFETCH(uint, rgba);
        // QColor::rgba() puts alpha in the top byte, so the leading FF in the expected values
        // means fully opaque.
        QCOMPARE(hw::subjectColor(subject).rgba(), rgba);
    }

    void postedClassName_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<std::optional<qint64>>("classId");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        const QString rows = "[{\"id\":5,\"name\":\"Class 5\",\"section\":\"A\"},{\"id\":6,\"name\":\"Class 6\"}]";
        // A class found among the rows wins over the stored name "Old". Class 6 has no section, so
        // its name stands alone.
        QTest::newRow("among the rows") << rows << std::optional<qint64>(6) << "Old" << "Class 6";
        // Class 9 is not in the rows, so the stored name is sent unchanged instead of being lost.
        QTest::newRow("not among them keeps stored") << rows << std::optional<qint64>(9) << "Class 9 - C" << "Class 9 - C";
        QTest::newRow("rows not arrived keeps stored") << "[]" << std::optional<qint64>(5) << "Class 5 - A" << "Class 5 - A";
        // With neither a row nor a stored name, the name is made from the id.
        QTest::newRow("no stored name") << "[]" << std::optional<qint64>(5) << "" << "Class #5";
        // A name of blanks counts as no name, so this ends in the made-up form as well.
        QTest::newRow("blank stored name") << rows << std::optional<qint64>(9) << "  " << "Class #9";
        // Without a class id the stored name is still used; if that is empty too, as in the next
        // row, the result is empty.
        QTest::newRow("no class, stored name") << rows << std::optional<qint64>() << "Class 4" << "Class 4";
        QTest::newRow("no class at all") << "[]" << std::optional<qint64>() << "" << "";
    }
    void postedClassName()
    {
        QFETCH(QString, rows);
        QFETCH(std::optional<qint64>, classId);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QCOMPARE(hw::postedClassName(list(qPrintable(rows)), classId, stored), expected);
    }

    void subjectField_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QList<qint64>>("chosen");
        QTest::addColumn<QString>("expected");
        // The flag for all subjects takes precedence, and the chosen id 2 leaves no trace in the
        // text.
        QTest::newRow("all wins over ids") << true << QList<qint64>{2} << "All subjects";
        // The text follows the order of the rows: ids 3 and 1 give "Maths, English" because id 1
        // comes first in the rows.
        QTest::newRow("row order, not chosen order") << false << QList<qint64>{3, 1} << "Maths, English";
        // An id without a matching row adds nothing, not even a placeholder.
        QTest::newRow("unknown id") << false << QList<qint64>{42} << "";
        QTest::newRow("nothing") << false << QList<qint64>{} << "";
    }
    void subjectField()
    {
        QFETCH(bool, all);
        QFETCH(QList<qint64>, chosen);
        QFETCH(QString, expected);
        // The second row has no name and the last has no id, to reach the two fallbacks checked
        // below.
        const auto rows = list("[{\"id\":1,\"name\":\"Maths\"},{\"id\":2},{\"id\":3,\"name\":\"English\"},{\"name\":\"No id\"}]");
        QCOMPARE(hw::subjectFieldText(rows, all, chosen), expected);
        QCOMPARE(hw::subjectLabel(rows[1]), QStringLiteral("Subject"));
        // A row without an id gives an empty result rather than some number, so callers have to
        // test it before use.
        QVERIFY(!hw::subjectId(rows[3]));
    }

    void subjectSearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("listed");
        // The query is trimmed and compared without regard to case, so "  SCI " finds "Science".
        QTest::newRow("blanks and capitals") << "  SCI " << "Science" << true;
        // A match may start anywhere in the label, not just at its beginning.
        QTest::newRow("inside the label") << "sci" << "Social Science" << true;
        QTest::newRow("empty query") << "" << "Hindi" << true;
        // After trimming, a query of blanks is empty, and an empty query lists every label.
        QTest::newRow("only blanks") << "   " << "Hindi" << true;
        QTest::newRow("no match") << "geo" << "Science" << false;
    }
    void subjectSearch()
    {
        QFETCH(QString, query);
        QFETCH(QString, label);
        QFETCH(bool, listed);
        // The function takes the label first and then the query, the reverse of the column order.
        QCOMPARE(hw::subjectMatches(label, query), listed);
    }

    void storedValues_data()
    {
        QTest::addColumn<Json>("item");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<QDate>("due");
        // The list [3, "4", "x", 3] becomes 3 and 4: the text "4" is read as a number, "x" is
        // dropped and the repeated 3 is kept once. As the list gave ids, subject_id 9 is ignored.
        QTest::newRow("list of ids and texts") << parse("{\"subject_ids\":[3,\"4\",\"x\",3],\"subject_id\":9,\"due_date\":\"2026-12-05\"}")
                                               << QList<qint64>{3, 4} << QDate(2026, 12, 5);
        // An empty list lets subject_id step in, even when that is stored as text.
        QTest::newRow("empty list falls back") << parse("{\"subject_ids\":[],\"subject_id\":\"9\",\"due_date\":\"2026-12-05T10:00:00Z\"}")
                                               << QList<qint64>{9} << QDate(2026, 12, 5);
        // A plain text is not taken as a list of ids, and there is no subject_id to fall back on,
        // so no ids result.
        QTest::newRow("nothing") << parse("{\"subject_ids\":\"3\",\"due_date\":\"soon\"}") << QList<qint64>{} << QDate(2000, 1, 1);
    }
    void storedValues()
    {
        QFETCH(Json, item);
        QFETCH(QList<qint64>, ids);
        QFETCH(QDate, due);
        QCOMPARE(hw::storedSubjectIds(item), ids);
        // The second argument is the day returned for an unreadable date. A day other than
        // 1970-01-01 shows that the caller's value is used.
        QCOMPARE(hw::storedDueDate(item, QDate(2000, 1, 1)), due);
    }

    // The body over new and edited homework, no, one and several URLs, all subjects on and off,
    // chosen ids or none, and an edited subject text that is kept.
    void requestBody_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<QList<qint64>>("chosen");
        QTest::addColumn<QString>("subjectText");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("expected");
        // The part of the body that is the same in each row. Bodies are compared as text, so the
        // order of the keys matters as much as their values.
        const QString tail = "\"title\":\"Fractions\",\"description\":\"Do 1-12\",\"class_id\":5,\"class_name\":\"Class 5 - A\",\"due_date\":\"2026-12-05\",";
        // With nothing chosen the subject becomes "General". The keys subject_id and file_url are
        // left out, not sent as null, while both lists are sent empty.
        QTest::newRow("new, no urls, none chosen")
            << false << QList<qint64>{} << "" << QStringList{}
            << "{\"subject\":\"General\",\"all_subjects\":false,\"subject_ids\":[]," + tail + "\"has_attachment\":false,\"file_urls\":[]}";
        // The subject text follows the rows, but subject_ids keeps the order of choice: [3,1] goes
        // with "Maths, English", and subject_id is the first chosen id, 3.
        QTest::newRow("new, one url, chosen ids")
            << false << QList<qint64>{3, 1} << "" << QStringList{"http://h/a.pdf"}
            << "{\"subject\":\"Maths, English\",\"all_subjects\":false,\"subject_ids\":[3,1],\"subject_id\":3," + tail
                   + "\"has_attachment\":true,\"file_url\":\"http://h/a.pdf\",\"file_urls\":[\"http://h/a.pdf\"]}";
        // For several URLs file_url holds the whole array written as text, hence the doubled
        // escapes, while file_urls holds the same addresses as a real array. A single URL goes
        // into file_url plainly.
        QTest::newRow("several urls, all subjects")
            << true << QList<qint64>{} << "" << QStringList{"http://h/a.pdf", "http://h/b.png"}
            << "{\"subject\":\"All Subjects\",\"all_subjects\":true,\"subject_ids\":[]," + tail
                   + "\"has_attachment\":true,\"file_url\":\"[\\\"http://h/a.pdf\\\",\\\"http://h/b.png\\\"]\",\"file_urls\":[\"http://h/a.pdf\",\"http://h/b.png\"]}";
        // With all subjects on, the ids already chosen still go out in subject_ids, but subject_id
        // is left out.
        QTest::newRow("all subjects keeps edited ids, no subject_id")
            << true << QList<qint64>{1} << "Maths" << QStringList{}
            << "{\"subject\":\"All Subjects\",\"all_subjects\":true,\"subject_ids\":[1]," + tail + "\"has_attachment\":false,\"file_urls\":[]}";
        // Removing each attachment still sends has_attachment as false and an empty file_urls.
        QTest::newRow("edit with every attachment removed")
            << false << QList<qint64>{1} << "Maths" << QStringList{}
            << "{\"subject\":\"Maths\",\"all_subjects\":false,\"subject_ids\":[1],\"subject_id\":1," + tail + "\"has_attachment\":false,\"file_urls\":[]}";
        // Id 77 is not among the rows, so its name cannot be looked up; the stored text is kept,
        // trimmed to "Art & Craft".
        QTest::newRow("edit keeps its subject text")
            << false << QList<qint64>{77} << " Art & Craft " << QStringList{"/storage/x.png"}
            << "{\"subject\":\"Art & Craft\",\"all_subjects\":false,\"subject_ids\":[77],\"subject_id\":77," + tail
                   + "\"has_attachment\":true,\"file_url\":\"/storage/x.png\",\"file_urls\":[\"/storage/x.png\"]}";
    }
    void requestBody()
    {
        QFETCH(bool, all);
        QFETCH(QList<qint64>, chosen);
        QFETCH(QString, subjectText);
        QFETCH(QStringList, urls);
        QFETCH(QString, expected);
        hw::HomeworkDraft draft;
        draft.subjectRows = list("[{\"id\":1,\"name\":\"Maths\"},{\"id\":2,\"name\":\"Science\"},{\"id\":3,\"name\":\"English\"}]");
        draft.allSubjects = all;
        draft.chosenIds = chosen;
        draft.subjectText = subjectText;
        // The blanks here and the line break in the description must be gone from the body: the
        // shared part expects "Fractions" and "Do 1-12".
        draft.title = QStringLiteral("  Fractions ");
        draft.description = QStringLiteral("\nDo 1-12  ");
        draft.classId = 5;
        draft.className = QStringLiteral("Class 5 - A");
        draft.dueDate = QDate(2026, 12, 5);
        draft.urls = urls;
        QCOMPARE(QString::fromStdString(qb::dumpJson(hw::requestBody(draft))), expected);
    }

    void attachmentNames_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("button");
        QTest::newRow("none") << 0 << "Attach PDF or Image (Max 5)";
        QTest::newRow("two") << 2 << "Add More Files (2/5)";
        QTest::newRow("four") << 4 << "Add More Files (4/5)";
        // At the limit of five the text is empty, since no further file can be added.
        QTest::newRow("full") << 5 << "";
    }
    void attachmentNames()
    {
        QFETCH(int, count);
        QFETCH(QString, button);
        QCOMPARE(hw::attachButtonText(count), button);
        // The name is the last part of the address, with the blank turned into an underscore and
        // the extension in lower case. This check and the next do not depend on the row.
        QCOMPARE(hw::keptUrlName(QStringLiteral("http://h/storage/hw/Work sheet.PDF"), 1), QStringLiteral("Work_sheet.pdf"));
        // An address ending in a slash has no file name, so the number passed in makes the name.
        QCOMPARE(hw::keptUrlName(QStringLiteral("http://h/storage/"), 3), QStringLiteral("Attachment 3"));
    }

    void dueDateRange_data()
    {
        QTest::addColumn<QDate>("current");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        // The body passes this same day as today, so the two must be changed together. A fixed day
        // keeps the results independent of the real clock.
        const QDate today(2026, 12, 18);
        QTest::newRow("new homework") << today << today << today.addDays(365);
        // The stored day lies before today, so the range starts there; otherwise the current value
        // would be outside its own range.
        QTest::newRow("stored in the past widens the start") << QDate(2026, 11, 2) << QDate(2026, 11, 2) << today.addDays(365);
        // A year from today ends on 2027-12-18. The stored 2028-01-01 lies beyond it and becomes
        // the end, while the start stays at today.
        QTest::newRow("stored beyond a year widens the end") << QDate(2028, 1, 1) << today << QDate(2028, 1, 1);
        QTest::newRow("inside the range") << QDate(2027, 3, 1) << today << today.addDays(365);
    }
    void dueDateRange()
    {
        QFETCH(QDate, current);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        const auto range = hw::dueDateRange(QDate(2026, 12, 18), current);
        QCOMPARE(range.first, first);
        QCOMPARE(range.last, last);
    }

    void detailUrls()
    {
        // A repeat in the value, and one that becomes a repeat only once made absolute.
        const Json item = parse("{\"file_url\":\"[\\\"http://127.0.0.1:9/storage/a.png\\\",\\\"http://127.0.0.1:9/storage/a.png\\\",\\\"\\\",\\\"http://example.org/b.pdf\\\"]\", \"file_urls\":[\"http://ignored/c.pdf\"]}");
        const QStringList urls = hw::detailAttachmentUrls(item);
        // Four entries shrink to two: the repeat and the empty one are dropped. The address in
        // file_urls is not added, because file_url already gave some.
        QCOMPARE(urls.size(), 2);
        // Just the ending is compared, so the check holds whichever host the address is given when
        // it is made absolute.
        QVERIFY(urls[0].endsWith(QStringLiteral("/storage/a.png")));
        QCOMPARE(urls[1], QStringLiteral("http://example.org/b.pdf"));
        const Json fallback = parse("{\"file_url\":null,\"file_urls\":[\"http://example.org/c.pdf\",\"http://example.org/c.pdf\"]}");
        // A null file_url makes file_urls the source, and repeats are dropped there too.
        QCOMPARE(hw::detailAttachmentUrls(fallback), QStringList{QStringLiteral("http://example.org/c.pdf")});
    }
};

QTEST_GUILESS_MAIN(HomeworkRulesTest)
#include "test_homework_rules.moc"
