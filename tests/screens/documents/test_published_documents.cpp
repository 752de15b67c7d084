// The rules of published documents: the staff list's grouping (rows skipped, class labels,
// ordering by character code, titles joined without regard to case), certificate types and
// their counts, the kinds of a document, file names, document dates with zones, the year,
// month and search filters, the class grid's columns, ZIP entry names, and the parents' lists'
// grouping keys and word tests.
#include "screens/documents/published_documents.h"
#include "support/environment.h"

using namespace qb;
using namespace qb::published;

// Needed by the data columns of type Json. The name is written with its namespace because the
// metatype system records the type under the text given here.
Q_DECLARE_METATYPE(qb::Json)

namespace {

// A null pointer leaves the key out, whereas " " is stored as given, so rows can tell a missing
// field from a blank one. The document key is set in every case, so a row without one has to be
// written out by hand.
Json row(const char *studentId, const char *name, const char *className, const char *section, Json document)
{
    Json r = Json::object();
    if (studentId)
        r["student_id"] = studentId;
    if (name)
        r["student_name"] = name;
    if (className)
        r["class_name"] = className;
    if (section)
        r["section"] = section;
    r["document"] = std::move(document);
    return r;
}

// The document type is filled in even when there is no title, so the object is not empty and the
// grouping does not skip it.
Json doc(const char *title, const char *created = nullptr)
{
    Json d = Json{{"document_type", "certificate"}};
    if (title)
        d["title"] = title;
    if (created)
        d["created_at"] = created;
    return d;
}

// The student is fixed and the title stands on its own: it need not match the titles of the
// documents passed in. Tests of title, search or date rules can therefore vary one part at a time.
PublishedDocumentItem itemWith(JsonList documents, QString title = QStringLiteral("Merit - Asha"))
{
    return {QStringLiteral("7"), QStringLiteral("Asha Rao"), QStringLiteral("10 - A"), std::move(title), std::move(documents)};
}

// Flattens groups into strings such as "10: Asha/Merit#2", where the number is the count of
// documents in the item. Groups and items keep their order, so one comparison checks labels,
// sorting, titles and merging together.
QStringList labelsOf(const std::vector<PublishedClassGroup> &groups)
{
    QStringList labels;
    for (const PublishedClassGroup &g : groups)
        labels << g.label + QStringLiteral(": ") + [&g] {
            QStringList names;
            for (const PublishedDocumentItem &i : g.items)
                names << i.studentName + QLatin1Char('/') + i.title + QLatin1Char('#') + QString::number(i.documents.size());
            return names.join(QStringLiteral(", "));
        }();
    return labels;
}

} // namespace

class TestPublishedDocuments : public QObject
{
    Q_OBJECT

private slots:
    void grouping_data()
    {
        QTest::addColumn<Json>("rows");
        QTest::addColumn<QStringList>("groups");
        // A missing id and a blank one are treated alike: without a student there is nothing to
        // group under, and the row is dropped.
        QTest::newRow("no student id skipped")
            << Json::array({row(nullptr, "A", "10", nullptr, doc("T")), row(" ", "B", "10", nullptr, doc("T"))})
            << QStringList();
        // The id here is a number, so the fallback key must also accept ids that are not text.
        QTest::newRow("id key used when student_id is missing")
            << Json::array({Json{{"id", 4}, {"student_name", "Ravi"}, {"class_name", "9"}, {"document", doc("T")}}})
            << QStringList{QStringLiteral("9: Ravi/T#1")};
        // Three forms of "no document": an empty object, a text and a missing key. With every row
        // skipped no group is made, not even an empty class.
        QTest::newRow("missing or empty document skipped")
            << Json::array({row("1", "A", "10", nullptr, Json::object()), row("2", "B", "10", nullptr, Json("text")),
                            Json{{"student_id", "3"}, {"class_name", "10"}}})
            << QStringList();
        // "10A" already contains "A" and stays as it is, while "10" becomes "10 - A". The joined
        // label sorts first because a blank has a lower character code than the letter A.
        QTest::newRow("section added unless contained")
            << Json::array({row("1", "A", "10A", "A", doc("T")), row("2", "B", "10", "A", doc("T"))})
            << QStringList{QStringLiteral("10 - A: B/T#1"), QStringLiteral("10A: A/T#1")};
        QTest::newRow("contained test is case-sensitive")
            << Json::array({row("1", "A", "10a", "A", doc("T"))}) << QStringList{QStringLiteral("10a - A: A/T#1")};
        // A missing or blank class reads "No Class", and a section is still added to it. A missing
        // student name becomes "Student", and a missing title takes the fallback that the test
        // passes to groupPublishedRows.
        QTest::newRow("no class")
            << Json::array({row("1", nullptr, nullptr, "B", doc("T")), row("2", "Zed", "  ", nullptr, doc(nullptr))})
            << QStringList{QStringLiteral("No Class: Zed/Certificate List#1"), QStringLiteral("No Class - B: Student/T#1")};
        // Plain character order puts "Class 10" before "Class 2", since 1 is below 2, and capitals
        // before small letters, so "Chen" comes before "bela" and "class 1" goes last. A
        // locale-aware or numeric sort would break this row.
        QTest::newRow("labels and names by character code")
            << Json::array({row("1", "bela", "Class 2", nullptr, doc("T")), row("2", "Amar", "Class 10", nullptr, doc("T")),
                            row("3", "Chen", "Class 2", nullptr, doc("T")), row("4", "Bela", "class 1", nullptr, doc("T"))})
            << QStringList{QStringLiteral("Class 10: Amar/T#1"), QStringLiteral("Class 2: Chen/T#1, bela/T#1"),
                           QStringLiteral("class 1: Bela/T#1")};
        // Items merge by student id and lower-cased title. Both documents of student 1 become one
        // item that keeps the first spelling, while student 2, with the same name and title, stays
        // apart.
        QTest::newRow("titles joined without regard to case")
            << Json::array({row("1", "Asha", "10", nullptr, doc("Merit - Asha")), row("1", "Asha", "10", nullptr, doc("MERIT - asha")),
                            row("2", "Asha", "10", nullptr, doc("Merit - Asha"))})
            << QStringList{QStringLiteral("10: Asha/Merit - Asha#2, Asha/Merit - Asha#1")};
    }

    void grouping()
    {
        QFETCH(Json, rows);
        QFETCH(QStringList, groups);
        JsonList list(rows.begin(), rows.end());
        QCOMPARE(labelsOf(groupPublishedRows(list, QStringLiteral("Certificate List"))), groups);
    }

    void certificateType_data()
    {
        // The type is the part of the title before the first " - " with its blanks. If that part
        // is empty the whole title is kept untrimmed, and a bare hyphen as in "Fee-Clearance" does
        // not split.
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("type");
        QTest::newRow("kind before dash") << "Transfer Certificate - Asha Rao" << "Transfer Certificate";
        QTest::newRow("first dash only") << "Merit - Asha - 2025" << "Merit";
        QTest::newRow("no dash") << "Merit" << "Merit";
        QTest::newRow("empty part keeps whole") << " - Asha" << " - Asha";
        QTest::newRow("hyphen without spaces") << "Fee-Clearance" << "Fee-Clearance";
    }

    void certificateType()
    {
        QFETCH(QString, title);
        QFETCH(QString, type);
        // The item has no documents: the type comes from the title alone.
        QCOMPARE(itemWith({}, title).certificateType(), type);
    }

    // Four rows make three items, because Asha's two files share a title. Merit is therefore
    // counted twice, for Asha and Ravi, and not three times.
    void typeCountsCountItems()
    {
        const JsonList rows{row("1", "Asha", "10", nullptr, doc("Merit - Asha")),
                            row("1", "Asha", "10", nullptr, Json{{"title", "Merit - Asha"}, {"file_url", "/a.jpg"}}),
                            row("2", "Ravi", "10", nullptr, doc("Merit - Ravi")),
                            row("3", "Kiran", "10", nullptr, doc("Bonafide - Kiran"))};
        const std::vector<PublishedClassGroup> groups = groupPublishedRows(rows, QStringLiteral("x"));
        QCOMPARE(groups.size(), std::size_t(1));
        const QList<QPair<QString, int>> expected{{QStringLiteral("Merit"), 2}, {QStringLiteral("Bonafide"), 1}};
        // The pairs are compared in order. Merit stands before Bonafide, so the types are not
        // listed alphabetically.
        QCOMPARE(groups[0].typeCounts(), expected);
    }

    void kinds_data()
    {
        // PDF and image are not exclusive. A document with a known type and no file can be
        // produced in either format, so it counts as both, but only for its own family: a
        // certificate is not an ID card.
        QTest::addColumn<Json>("document");
        QTest::addColumn<bool>("pdf");
        QTest::addColumn<bool>("image");
        QTest::addColumn<bool>("certificatePdf");
        QTest::addColumn<bool>("certificateImage");
        QTest::addColumn<bool>("idCardPdf");
        QTest::addColumn<bool>("idCardImage");
        QTest::newRow("rendered certificate") << Json{{"document_type", "certificate"}} << true << true << true << true << false << false;
        QTest::newRow("rendered id card") << Json{{"document_type", "id_card"}} << true << true << false << false << true << true;
        QTest::newRow("pdf mime") << Json{{"mime_type", "Application/PDF"}} << true << false << true << false << true << false;
        QTest::newRow("image mime") << Json{{"mime_type", "IMAGE/png"}} << false << true << false << true << false << true;
        // The query is cut before the ending is read, and letter case is ignored. Otherwise
        // "x.jpg" in the token would turn this PDF into an image.
        QTest::newRow("name ends pdf, query cut") << Json{{"file_url", "/s/a.PDF?token=x.jpg"}} << true << false << true << false << true << false;
        // A file name outranks the address, so the .jpeg ending wins over .pdf. A blank file name,
        // as in the next row, counts as missing and the address is used.
        QTest::newRow("file_name first") << Json{{"file_name", "a.jpeg"}, {"file_url", "/s/a.pdf"}} << false << true << false << true << false << true;
        QTest::newRow("blank file_name skipped") << Json{{"file_name", "  "}, {"url", "/s/a.png"}} << false << true << false << true << false << true;
        // The image kinds differ between families: webp passes as a general image and as an ID
        // card image, but not as a certificate image.
        QTest::newRow("webp not a certificate image") << Json{{"file_name", "a.webp"}} << false << true << false << false << false << true;
        // Only the exact lower-case type counts as a document to render. With the capital letter
        // the kind depends on the file ending, and .docx is neither PDF nor image.
        QTest::newRow("type is exact") << Json{{"document_type", "Certificate"}, {"file_name", "a.docx"}} << false << false << false << false << false << false;
    }

    void kinds()
    {
        QFETCH(Json, document);
        QFETCH(bool, pdf);
        QFETCH(bool, image);
        QFETCH(bool, certificatePdf);
        QFETCH(bool, certificateImage);
        QFETCH(bool, idCardPdf);
        QFETCH(bool, idCardImage);
        QCOMPARE(isPdf(document), pdf);
        QCOMPARE(isImage(document), image);
        QCOMPARE(isPdfCertificateDoc(document), certificatePdf);
        QCOMPARE(isImageCertificateDoc(document), certificateImage);
        QCOMPARE(isPdfIdCardDoc(document), idCardPdf);
        QCOMPARE(isImageIdCardDoc(document), idCardImage);
    }

    void documentFileName_data()
    {
        // The name is settled in steps: a stored file name, trimmed, beats both title and format;
        // otherwise the cleaned title takes the requested format. With no format given the kind of
        // the document decides.
        QTest::addColumn<Json>("document");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("name");
        QTest::newRow("stored name wins") << Json{{"file_name", " tc.pdf "}} << "Merit" << "jpg" << "tc.pdf";
        QTest::newRow("format given") << Json{{"document_type", "certificate"}} << "Merit - Asha" << "jpg" << "Merit_-_Asha.jpg";
        // A rendered ID card is both PDF and image, so this row fixes the order of the tests: PDF
        // is asked first.
        QTest::newRow("pdf-like") << Json{{"document_type", "id_card"}} << "ID Card - Asha" << "" << "ID_Card_-_Asha.pdf";
        // An image gets the ending .jpg even when its address ends in .png.
        QTest::newRow("image-like") << Json{{"file_url", "/a.png"}} << "Photo" << "" << "Photo.jpg";
        QTest::newRow("neither") << Json{{"file_url", "/a.docx"}} << "Notes" << "" << "Notes.pdf";
        QTest::newRow("nothing left of the title") << Json{{"document_type", "certificate"}} << "..." << "pdf" << "document.pdf";
    }

    void documentFileName()
    {
        QFETCH(Json, document);
        QFETCH(QString, title);
        QFETCH(QString, format);
        QFETCH(QString, name);
        // The namespace is spelled out because the test method of the same name hides the function
        // inside this class. The date and name part tests below do so for the same reason.
        QCOMPARE(published::documentFileName(document, itemWith({document}, title), format), name);
    }

    void documentDate_data()
    {
        // A stamp without a zone keeps its date as written, while one with an offset is moved to
        // UTC first. The day, month or year shown can therefore differ from the text.
        QTest::addColumn<Json>("document");
        QTest::addColumn<QDate>("date");
        QTest::newRow("date") << Json{{"created_at", "2024-03-05"}} << QDate(2024, 3, 5);
        QTest::newRow("local stamp") << Json{{"created_at", "2024-12-31T23:30:00"}} << QDate(2024, 12, 31);
        QTest::newRow("space stamp") << Json{{"created_at", "2024-12-31 23:30:00"}} << QDate(2024, 12, 31);
        QTest::newRow("Z stamp with microseconds") << Json{{"created_at", "2024-12-31T23:30:00.000000Z"}} << QDate(2024, 12, 31);
        // 01:30 at +05:30 is 20:00 UTC on the day before, so the document belongs to 2024.
        QTest::newRow("offset moves into the previous year")
            << Json{{"created_at", "2025-01-01T01:30:00+05:30"}} << QDate(2024, 12, 31);
        // 22:00 at -04:00 is 02:00 UTC on the next day, which moves the document from May into
        // June.
        QTest::newRow("negative offset moves into the next month")
            << Json{{"created_at", "2024-05-31T22:00:00-04:00"}} << QDate(2024, 6, 1);
        QTest::newRow("offset without a colon") << Json{{"created_at", "2025-01-01T01:30:00+0530"}} << QDate(2024, 12, 31);
        QTest::newRow("hour offset, no seconds") << Json{{"created_at", "2024-05-31T22:00-03"}} << QDate(2024, 6, 1);
        QTest::newRow("lower-case t and z") << Json{{"created_at", "2024-12-31t23:30:00.5z"}} << QDate(2024, 12, 31);
        QTest::newRow("tab before the zone") << Json{{"created_at", "2024-05-31T22:00:00\t-04:00"}} << QDate(2024, 6, 1);
        QTest::newRow("a fraction needs seconds") << Json{{"created_at", "2024-05-31T22:00.5Z"}} << QDate();
        QTest::newRow("offset past 23 hours") << Json{{"created_at", "2024-05-31T22:00:00+24:00"}} << QDate();
        QTest::newRow("blank falls through to issued_at")
            << Json{{"created_at", " "}, {"issued_at", "2023-07-01"}} << QDate(2023, 7, 1);
        QTest::newRow("date key last") << Json{{"date", "2022-02-02"}} << QDate(2022, 2, 2);
        // The first key that is not blank is chosen before parsing, and its failure is final. Only
        // a blank value moves on to the next key, as in the issued_at row.
        QTest::newRow("unparseable first key gives none")
            << Json{{"created_at", "yesterday"}, {"date", "2022-02-02"}} << QDate();
        // A day that does not exist gives no date; it does not roll over into March.
        QTest::newRow("impossible day") << Json{{"created_at", "2024-02-30"}} << QDate();
        QTest::newRow("none") << Json::object() << QDate();
    }

    void documentDate()
    {
        QFETCH(Json, document);
        QFETCH(QDate, date);
        const std::optional<QDate> read = published::documentDate(document);
        // An invalid QDate stands for "no date" in the table, and two invalid dates compare equal.
        QCOMPARE(read.value_or(QDate()), date);
    }

    void dateFilter_data()
    {
        // Documents without a readable date pass only when year and month are both "all", since
        // any narrower choice needs a date to compare.
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<bool>("dated");   // documents 2023-11-20 and 2024-12-31T20:00Z (UTC)
        QTest::addColumn<bool>("undated");
        QTest::newRow("all, all") << "all" << "all" << true << true;
        QTest::newRow("2024, all: any document") << "2024" << "all" << true << false;
        QTest::newRow("2023, all") << "2023" << "all" << true << false;
        QTest::newRow("2022") << "2022" << "all" << false << false;
        QTest::newRow("all, November") << "all" << "11" << true << false;
        QTest::newRow("all, December") << "all" << "12" << true << false;
        // The item has one document from November 2023 and one from December 2024. Year and month
        // each match something, but not in the same document, so the item is left out.
        QTest::newRow("2024, November: not the same document") << "2024" << "11" << false << false;
        QTest::newRow("2023, November") << "2023" << "11" << true << false;
    }

    void dateFilter()
    {
        QFETCH(QString, year);
        QFETCH(QString, month);
        QFETCH(bool, dated);
        QFETCH(bool, undated);
        // 2025-01-01T01:00+05:00 is 2024-12-31 in UTC.
        const PublishedDocumentItem withDates = itemWith({doc("a", "2023-11-20"), doc("a", "2025-01-01T01:00:00+05:00")});
        // One date cannot be parsed and the other is missing; the filter treats both as undated.
        const PublishedDocumentItem withoutDates = itemWith({doc("a", "soon"), doc("a")});
        QCOMPARE(matchesDateFilter(withDates, year, month), dated);
        QCOMPARE(matchesDateFilter(withoutDates, year, month), undated);
    }

    void search_data()
    {
        // The search text is trimmed and compared without regard to case, and an empty or blank
        // one matches everything.
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("matches");
        QTest::newRow("empty") << "" << true;
        QTest::newRow("blank") << "   " << true;
        QTest::newRow("name, any case, trimmed") << "  ASHA " << true;
        QTest::newRow("class") << "10 - a" << true;
        QTest::newRow("title") << "merit" << true;
        // The fields are searched as one joined text, so a phrase may run from the end of "Asha
        // Rao" into the start of "10 - A".
        QTest::newRow("across the joins") << "rao 10" << true;
        QTest::newRow("title to nothing") << "merit x" << false;
        QTest::newRow("other") << "ravi" << false;
    }

    void search()
    {
        QFETCH(QString, search);
        QFETCH(bool, matches);
        QCOMPARE(matchesSearch(itemWith({}), search), matches);
    }

    void filteredGroupsAndYears()
    {
        const JsonList rows{row("1", "Asha", "10", "A", doc("Merit - Asha", "2024-04-02")),
                            row("2", "Ravi", "10", "A", doc("Merit - Ravi", "2023-04-09")),
                            row("3", "Kiran", "9", nullptr, doc("Merit - Kiran"))};
        const std::vector<PublishedClassGroup> groups = groupPublishedRows(rows, QStringLiteral("x"));
        // Years come newest first. Kiran's document has no date and adds no year.
        QCOMPARE(documentYears(groups), (QStringList{QStringLiteral("2024"), QStringLiteral("2023")}));
        PublishedFilters filters;
        QCOMPARE(labelsOf(filteredGroups(groups, filters)).size(), 2);
        filters.year = QStringLiteral("2024");
        // Filtering works on items inside a group: Ravi's 2023 document goes while Asha's stays.
        // Class 9 is left with no item and disappears along with its label.
        QCOMPARE(labelsOf(filteredGroups(groups, filters)), QStringList{QStringLiteral("10 - A: Asha/Merit - Asha#1")});
        // Starting from fresh filters keeps the year 2024 out of the next check.
        filters = PublishedFilters();
        filters.classLabel = QStringLiteral("9");
        filters.search = QStringLiteral("asha");
        // The filters must all hold at once. Asha does exist, but in class "10 - A", so class 9
        // together with "asha" leaves nothing.
        QVERIFY(filteredGroups(groups, filters).empty());
    }

    void gridColumns_data()
    {
        // Below 700 there is one column. From there on 36 pixels of padding come off, 12 lie
        // between tiles, and the fewest columns that keep a tile within 280 are used. At 1280,
        // 1244 remain: four tiles would be 302 wide, so there are five.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("narrow") << 400 << 1;
        QTest::newRow("699") << 699 << 1;
        QTest::newRow("700: 664 inside, three tiles") << 700 << 3;
        QTest::newRow("656 is below 700") << 656 << 1;
        // 900 - 36 = 864, less two gaps of 12 is 840, and three tiles are exactly 280 wide. One
        // more pixel would push them over the limit, so 901 already needs a fourth column.
        QTest::newRow("three tiles of exactly 280") << 900 << 3;
        QTest::newRow("one more pixel") << 901 << 4;
        // Three columns here would give (876 - 24) / 3 = 284, which is too wide. Dividing the
        // inner width by 292 comes out at exactly 3 and would miss that there is one gap fewer
        // than there are tiles.
        QTest::newRow("876 inside is three times 292") << 912 << 4;
        QTest::newRow("1280") << 1280 << 5;
    }

    void gridColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(classGridColumns(width), columns);
        if (width >= 700) {
            // Repeats the layout arithmetic to check the width limit itself. Integer division
            // drops the remainder, so the exact boundary is held by the 900 and 901 rows.
            const int inner = width - 36;
            QVERIFY((inner - (columns - 1) * 12) / columns <= 280);
        }
    }

    void entryNames_data()
    {
        // A taken name gets a number starting at 2, placed before the last dot. The number rises
        // until the name is free: with a.pdf and a_2.pdf in use the result is a_3.pdf. Without a
        // dot it goes at the end.
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unique");
        QTest::newRow("free") << QStringList() << "a.pdf" << "a.pdf";
        QTest::newRow("second") << QStringList{QStringLiteral("a.pdf")} << "a.pdf" << "a_2.pdf";
        QTest::newRow("third") << QStringList{QStringLiteral("a.pdf"), QStringLiteral("a_2.pdf")} << "a.pdf" << "a_3.pdf";
        QTest::newRow("no extension") << QStringList{QStringLiteral("a")} << "a" << "a_2";
        QTest::newRow("last dot only") << QStringList{QStringLiteral("a.b.jpg")} << "a.b.jpg" << "a.b_2.jpg";
    }

    void entryNames()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, name);
        QFETCH(QString, unique);
        QCOMPARE(uniqueEntryName(name, taken), unique);
    }

    void namePart_data()
    {
        // Hyphens and letter case are kept, and a run of other characters gives one underscore: "
        // / " turns "a / b" into a_b, not a___b.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("part");
        QTest::newRow("keyword") << "id card" << "id_card";
        QTest::newRow("label") << "Class 5 - A" << "Class_5_-_A";
        QTest::newRow("runs") << "a / b" << "a_b";
    }

    void namePart()
    {
        QFETCH(QString, text);
        QFETCH(QString, part);
        QCOMPARE(published::namePart(text), part);
    }

    void parentGroups_data()
    {
        QTest::addColumn<bool>("certificates");
        QTest::addColumn<Json>("documents");
        QTest::addColumn<QStringList>("groups"); // student id/title#count
        // The certificate key ignores case and the number of blanks, so the PDF and the JPEG of
        // one certificate form a single item under the first title.
        QTest::newRow("certificate titles join over case and spacing")
            << true << Json::array({Json{{"title", "Transfer Certificate"}, {"file_name", "tc.pdf"}},
                                    Json{{"title", "transfer  certificate"}, {"file_name", "tc.jpg"}}})
            << QStringList{QStringLiteral("1/Transfer Certificate#2")};
        // The third title has two blanks and does not contain "id card", so it is filtered out
        // altogether. That is why no second group is expected.
        QTest::newRow("id card titles join over case only")
            << false << Json::array({Json{{"title", "ID Card"}}, Json{{"title", "id card"}}, Json{{"title", "ID  Card"}}})
            << QStringList{QStringLiteral("1/ID Card#2")};
        // The word may stand in the title or in the file name. Both documents share a title, but
        // only the one whose file name has the word is counted.
        QTest::newRow("certificate word in the file name")
            << true << Json::array({Json{{"title", "Report card"}, {"file_name", "Certificate-2024.pdf"}},
                                    Json{{"title", "Report card"}, {"file_name", "report.pdf"}}})
            << QStringList{QStringLiteral("1/Report card#1")};
        QTest::newRow("id card word in the file name, any case")
            << false << Json::array({Json{{"title", "Photo"}, {"file_name", "Asha_ID CARD.png"}}, Json{{"title", "Photo"}}})
            << QStringList{QStringLiteral("1/Photo#1")};
        // A document without a title is accepted even though nothing in it names its kind, and it
        // takes the rule's own default title.
        QTest::newRow("untitled documents count")
            << true << Json::array({Json{{"file_url", "/x.pdf"}}}) << QStringList{QStringLiteral("1/Certificate#1")};
        QTest::newRow("untitled id card")
            << false << Json::array({Json{{"document_type", "id_card"}}}) << QStringList{QStringLiteral("1/ID Card#1")};
    }

    void parentGroups()
    {
        QFETCH(bool, certificates);
        QFETCH(Json, documents);
        QFETCH(QStringList, groups);
        // One child with id 1 owns all the documents, which is why each expected entry begins with
        // "1/".
        ChildDocuments child{QStringLiteral("1"), QStringLiteral("Asha"), QStringLiteral("5 - A"), {}};
        for (const Json &d : documents)
            child.documents.push_back(d);
        QStringList found;
        // The same function serves both lists; the rule passed in decides the word test, how
        // titles are compared and the default title.
        for (const StudentDocumentGroup &g : groupStudentDocuments({child}, certificates ? kCertificateRule : kIdCardRule))
            found << g.studentId + QLatin1Char('/') + g.title + QLatin1Char('#') + QString::number(g.documents.size());
        QCOMPARE(found, groups);
    }

    // The child is part of the grouping key. Two children with the same certificate title keep
    // separate groups, in the order in which the children were given.
    void twoChildrenSameTitle()
    {
        const Json certificate{{"title", "Merit Certificate"}};
        const std::vector<ChildDocuments> children{{QStringLiteral("1"), QStringLiteral("Asha"), {}, {certificate}},
                                                   {QStringLiteral("2"), QStringLiteral("Ravi"), {}, {certificate}}};
        const std::vector<StudentDocumentGroup> groups = groupStudentDocuments(children, kCertificateRule);
        QCOMPARE(groups.size(), std::size_t(2));
        QCOMPARE(groups[0].studentName, QStringLiteral("Asha"));
        QCOMPARE(groups[1].studentName, QStringLiteral("Ravi"));
    }
};

QB_TEST_MAIN(TestPublishedDocuments)
#include "test_published_documents.moc"
