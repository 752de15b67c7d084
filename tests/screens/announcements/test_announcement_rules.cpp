// The notice board's rules as tables: the search filter, newest-first order by the three
// date keys, pages of ten with their "Load more" counts, category colours, the image URL
// rule, managers, and the editor's body.
#include "screens/announcements/announcement_rules.h"
#include "services/api_config.h"
#include "support/environment.h"

using namespace qb;
using namespace qb::announcements;

// Each test source builds its own program, so the declaration is needed here as well.
Q_DECLARE_METATYPE(qb::Json)

namespace {

// A braced list of Json values could also be read as one Json array. Naming the vector type gives
// one element per record.
std::vector<Json> records(std::initializer_list<Json> list) { return std::vector<Json>(list); }

// The rows are pointers, so the records behind them must still be alive; the tests keep the list
// in a local variable until the comparison is done.
QStringList ids(const std::vector<const Json *> &rows)
{
    QStringList out;
    for (const Json *r : rows)
        out << json::idText(*r);
    return out;
}

} // namespace

// The rules are plain functions, so the tests need neither a screen nor a backend: a data row
// holds the input and the expected result, and the slot compares the two. The only shared state is
// the API address, which the image URL rule reads.
class TestAnnouncementRules : public QObject
{
    Q_OBJECT

private slots:
    void init() { ApiConfig::setOverride(QStringLiteral("https://backend.test/api"), {}); }
    void cleanupTestCase() { ApiConfig::setOverride({}, {}); }

    void filter_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        // Records 3, 2 and 1 follow their dates downwards. Record 4 has no date, yet it is still
        // listed, at the end.
        QTest::newRow("empty shows all, newest first") << "" << QStringList{"3", "2", "1", "4"};
        QTest::newRow("capitals find small letters in a title") << "FEE" << QStringList{"2"};
        QTest::newRow("body is searched too") << "uniform" << QStringList{"3"};
        // Trimmed to "day" the search would also find "Monday" in record 3. With its blank kept it
        // matches "Sports Day" alone.
        QTest::newRow("untrimmed text is kept: leading blank") << " day" << QStringList{"1"};
        // Record 4 has neither title nor body, so there is no blank to find in it, although the
        // empty search does show it.
        QTest::newRow("blank alone matches texts with a blank") << " " << QStringList{"3", "2", "1"};
        QTest::newRow("nothing matches") << "zzz" << QStringList{};
        QTest::newRow("missing title and body are empty") << "untitled" << QStringList{};
    }
    void filter()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        const auto list = records({
            Json{{"id", 1}, {"title", "Sports Day"}, {"body", "Wear house colours."}, {"published_at", "2026-12-01"}},
            Json{{"id", 2}, {"title", "Term fee due"}, {"body", "Pay at the office."}, {"published_at", "2026-12-05"}},
            Json{{"id", 3}, {"title", "Dress"}, {"body", "Winter UNIFORM from Monday."}, {"published_at", "2026-12-10"}},
            Json{{"id", 4}},
        });
        QCOMPARE(ids(filterAndSort(list, search)), expected);
    }

    void order_data()
    {
        QTest::addColumn<Json>("list");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("published_at wins over created_at")
            << Json::array({Json{{"id", "a"}, {"published_at", "2026-01-01"}, {"created_at", "2026-12-01"}},
                            Json{{"id", "b"}, {"published_at", "2026-06-01"}}})
            << QStringList{"b", "a"};
        // A null counts as missing, so b is dated by created_at. The keys in use are April for c,
        // March for a and February for b, in three different spellings of a date.
        QTest::newRow("created_at, then updated_at when earlier keys are missing or null")
            << Json::array({Json{{"id", "a"}, {"updated_at", "2026-03-01T10:00:00Z"}},
                            Json{{"id", "b"}, {"published_at", nullptr}, {"created_at", "2026-02-01 09:00:00"}},
                            Json{{"id", "c"}, {"created_at", "2026-04-01T08:00:00.000000Z"}}})
            << QStringList{"c", "a", "b"};
        // x and y have no usable date and keep the order they came in, so the sort has to be
        // stable. Even a date from 2001 goes before them.
        QTest::newRow("unreadable and missing dates come last, in their order")
            << Json::array({Json{{"id", "x"}, {"published_at", "yesterday"}},
                            Json{{"id", "a"}, {"published_at", "2001-01-01"}},
                            Json{{"id", "y"}},
                            Json{{"id", "b"}, {"created_at", "2026-01-01T00:00"}}})
            << QStringList{"b", "a", "x", "y"};
        // The key is chosen by presence, not by whether it can be read. The empty text is present,
        // so a counts as undated and its created_at of 2026 is not looked at.
        QTest::newRow("an unreadable published_at does not fall through")
            << Json::array({Json{{"id", "a"}, {"published_at", ""}, {"created_at", "2026-01-01"}},
                            Json{{"id", "b"}, {"published_at", "2025-01-01"}}})
            << QStringList{"b", "a"};
        // 08:00 at +05:30 is 02:30 UTC, earlier than 03:00 UTC. Comparing the texts would give the
        // opposite order.
        QTest::newRow("time of day and offsets count")
            << Json::array({Json{{"id", "a"}, {"published_at", "2026-05-01T08:00:00+05:30"}},
                            Json{{"id", "b"}, {"published_at", "2026-05-01T03:00:00Z"}}})
            << QStringList{"b", "a"};
    }
    void order()
    {
        QFETCH(Json, list);
        QFETCH(QStringList, expected);
        // filterAndSort takes a vector, so the array is copied into one. It stays in a named
        // variable because the result points at records.
        std::vector<Json> rows(list.begin(), list.end());
        QCOMPARE(ids(filterAndSort(rows, QString())), expected);
    }

    void paging_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("more");
        QTest::newRow("25, first page") << 1 << 25 << 10 << 15;
        // Shown is the smaller of page * 10 and the count, and the rest remains: page 2 of 25
        // gives 20 and 5. A page past the end stops at the count, so the remainder does not go
        // below zero.
        QTest::newRow("25, second page") << 2 << 25 << 20 << 5;
        QTest::newRow("25, third page: no button") << 3 << 25 << 25 << 0;
        QTest::newRow("exactly 10") << 1 << 10 << 10 << 0;
        QTest::newRow("11") << 1 << 11 << 10 << 1;
        QTest::newRow("none") << 1 << 0 << 0 << 0;
        QTest::newRow("page past the end") << 9 << 25 << 25 << 0;
    }
    void paging()
    {
        QFETCH(int, page);
        QFETCH(int, count);
        QFETCH(int, shown);
        QFETCH(int, more);
        QCOMPARE(shownCount(page, count), shown);
        QCOMPARE(remainingCount(page, count), more);
    }

    void categoryColour_data()
    {
        QTest::addColumn<QString>("category");
        // QTest checks that a value's type is the column's type, so the colours are written as
        // unsigned literals.
        QTest::addColumn<uint>("rgba");
        QTest::newRow("Event") << "Event" << 0xFF4338CAu;
        QTest::newRow("event lower") << "event" << 0xFF4338CAu;
        QTest::newRow("VACATION") << "VACATION" << 0xFF059669u;
        QTest::newRow("Fee") << "Fee" << 0xFFD97706u;
        QTest::newRow("pTm") << "pTm" << 0xFFBE185Du;
        QTest::newRow("General") << "General" << 0xFF2563EBu;
        QTest::newRow("unknown") << "Sports" << 0xFF2563EBu;
        // Case is ignored but blanks are not, so " fee" gets the same default blue as an unknown
        // category.
        QTest::newRow("untrimmed is not a match") << " fee" << 0xFF2563EBu;
        QTest::newRow("empty") << "" << 0xFF2563EBu;
    }
    void categoryColour()
    {
        QFETCH(QString, category);
        QFETCH(uint, rgba);
        QCOMPARE(colorForCategory(category).rgba(), QRgb(rgba));
    }

    void imageUrlRule_data()
    {
        QTest::addColumn<Json>("value");
        QTest::addColumn<QString>("expected");
        // A null value in this table means that the record has no image_url at all; imageUrlRule
        // leaves the key out for it.
        QTest::newRow("missing") << Json() << "";
        QTest::newRow("blank") << Json("   ") << "";
        QTest::newRow("relative storage path made absolute") << Json("/storage/a.png") << "https://backend.test/storage/a.png";
        // The host and port are both replaced by the backend's, while the path is kept.
        QTest::newRow("loopback moved onto the backend") << Json("http://localhost:8000/storage/b.jpg")
                                                         << "https://backend.test/storage/b.jpg";
        QTest::newRow("absolute https kept, trimmed") << Json(" https://cdn.test/c.jpg ") << "https://cdn.test/c.jpg";
        QTest::newRow("plain http kept") << Json("http://cdn.test/d.jpg") << "http://cdn.test/d.jpg";
        // Of the full addresses in this table only http and https ones come through. The others
        // give an empty text, which means no picture.
        QTest::newRow("ftp dropped") << Json("ftp://cdn.test/e.jpg") << "";
        QTest::newRow("file dropped") << Json("file:///etc/passwd") << "";
        QTest::newRow("data dropped") << Json("data:image/png;base64,AAAA") << "";
        QTest::newRow("bare word dropped") << Json("photo.png") << "";
        // The number is not turned into text here, unlike the title and body in editorBody.
        QTest::newRow("a number is not a location") << Json(12) << "";
    }
    void imageUrlRule()
    {
        QFETCH(Json, value);
        QFETCH(QString, expected);
        Json record = Json::object();
        if (!value.is_null())
            record["image_url"] = value;
        QCOMPARE(imageUrl(record), expected);
    }

    void managers_data()
    {
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("manager");
        // Walks the enum by value, so it needs parent first, superAdmin last and no gaps. A role
        // added in between gets a row by itself and is expected not to be a manager until it is
        // listed below.
        for (int r = int(UserRole::parent); r <= int(UserRole::superAdmin); ++r) {
            const auto role = UserRole(r);
            const bool m = role == UserRole::admin || role == UserRole::receptionist || role == UserRole::officeExecutive
                || role == UserRole::superAdmin || role == UserRole::teacher;
            QTest::newRow(qPrintable(roleName(role))) << r << m;
        }
    }
    void managers()
    {
        QFETCH(int, role);
        QFETCH(bool, manager);
        QCOMPARE(isManager(UserRole(role)), manager);
    }

    void editorBody_data()
    {
        QTest::addColumn<Json>("record");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("removeImage");
        QTest::addColumn<Json>("expected");
        QTest::newRow("new notice")
            << Json() << "General" << false
            << Json{{"title", ""}, {"body", ""}, {"category", "General"}, {"image_url", ""}};
        // The category shown and the category kept are separate: the box displays General while
        // "Sports" goes back unchanged, so saving an edit does not reclassify the notice. Title
        // and body lose their outer blanks and line breaks.
        QTest::newRow("category outside the five is sent back")
            << Json{{"id", 4}, {"title", " Match "}, {"body", "Final\n"}, {"category", "Sports"}, {"image_url", "/storage/m.png"}}
            << "General" << false
            << Json{{"title", "Match"}, {"body", "Final"}, {"category", "Sports"}, {"image_url", "/storage/m.png"}};
        // The key is sent with an empty text, not left out.
        QTest::newRow("remove image sends the empty text")
            << Json{{"id", 5}, {"title", "Trip"}, {"body", "Zoo"}, {"category", "Event"}, {"image_url", "/storage/t.png"}}
            << "Event" << true
            << Json{{"title", "Trip"}, {"body", "Zoo"}, {"category", "Event"}, {"image_url", ""}};
        // 2026 is a whole number and becomes "2026"; 12.0 is a floating-point value and keeps its
        // decimal as "12.0". A blank category is really replaced in the body, unlike an unknown
        // one.
        QTest::newRow("blank category becomes General, numbers as text")
            << Json{{"id", 6}, {"title", 2026}, {"body", 12.0}, {"category", "  "}}
            << "General" << false
            << Json{{"title", "2026"}, {"body", "12.0"}, {"category", "General"}, {"image_url", ""}};
        // colorForCategory accepts "fee" in any case, but the editor's choice of category needs
        // the exact spelling.
        QTest::newRow("category in other case is not one of the five")
            << Json{{"id", 7}, {"title", "t"}, {"body", "b"}, {"category", "fee"}}
            << "General" << false
            << Json{{"title", "t"}, {"body", "b"}, {"category", "fee"}, {"image_url", ""}};
    }
    void editorBody()
    {
        QFETCH(Json, record);
        QFETCH(QString, shown);
        QFETCH(bool, removeImage);
        QFETCH(Json, expected);
        // A null pointer, not an empty record, tells editorTextsFor that the notice is new.
        EditorTexts texts = editorTextsFor(record.is_null() ? nullptr : &record);
        QCOMPARE(shownCategory(texts.category), shown);
        if (removeImage)
            texts.imageUrl.clear();
        // The qualifier is needed: inside this slot the plain name editorBody means the slot
        // itself.
        const Json body = announcements::editorBody(texts);
        // The dumped text tells a number from its spelling, 2026 from "2026", and a failure prints
        // both bodies in full.
        QCOMPARE(qs(body.dump()), qs(expected.dump()));
    }
};

QB_TEST_MAIN(TestAnnouncementRules)
#include "test_announcement_rules.moc"
