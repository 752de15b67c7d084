// The rules by which the dashboards read backend values: the storage panel's figures and
// colours, sizes of byte counts, class titles, the reception's counts (a page's total), the
// notices' pictures and colours, and the birthday mark's key.
#include "screens/home/dashboard_values.h"

#include "services/api_config.h"
#include "support/environment.h"

#include <QTest>

using namespace qb;

// Rows carry backend records as JSON text that each slot parses, so a number, a numeric text, a
// null and a missing field stay distinct cases, as they would in a reply.
class DashboardValuesTest : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the other slots. The picture rows depend on this address: site paths are
    // expected under its host and port, without the /api part.
    void initTestCase() { ApiConfig::setOverride(QStringLiteral("http://127.0.0.1:9/api"), QStringLiteral("key")); }

    // Expected colours are the panel's own constants, held as quint32 in the column. The
    // percentage appears twice, as the rounded text and as the exact fill, because the two can
    // differ.
    void storagePanel_data()
    {
        QTest::addColumn<QString>("storage");
        QTest::addColumn<QString>("planLine");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<double>("fill");
        QTest::addColumn<quint32>("color");
        QTest::addColumn<QString>("usedLine");
        // An empty record must still give complete lines, with "Storage" as the plan name and
        // zeros for the figures.
        QTest::newRow("nothing loaded") << "{}" << "Storage plan - 0.0 GB/year" << "0%" << 0.0 << kStorageNormal
                                        << "0.00 GB used of 0.0 GB";
        // The limit is in units of 1024 to the GB: 5120 / 1024 = 5.0. This size keeps one decimal,
        // while the 10 and 150 GB in the next rows are written without.
        QTest::newRow("5120 MB") << R"({"storage_limit_mb":5120,"storage_plan_name":"Basic"})" << "Basic plan - 5.0 GB/year"
                                 << "0%" << 0.0 << kStorageNormal << "0.00 GB used of 5.0 GB";
        QTest::newRow("10240 MB") << R"({"storage_limit_mb":10240})" << "Storage plan - 10 GB/year" << "0%" << 0.0
                                  << kStorageNormal << "0.00 GB used of 10 GB";
        QTest::newRow("153600 MB as text") << R"({"storage_limit_mb":"153600"})" << "Storage plan - 150 GB/year" << "0%"
                                           << 0.0 << kStorageNormal << "0.00 GB used of 150 GB";
        // The percentage is held within 0 to 100: 120 fills the bar and no more, and -5 in the
        // next row leaves it empty. Being over 100 % gives the warning colour; the full colour is
        // not reached by the figure.
        QTest::newRow("120 % is full width") << R"({"storage_usage_percent":120})" << "Storage plan - 0.0 GB/year"
                                             << "100%" << 100.0 << kStorageWarning << "0.00 GB used of 0.0 GB";
        QTest::newRow("-5 %") << R"({"storage_usage_percent":-5})" << "Storage plan - 0.0 GB/year" << "0%" << 0.0
                              << kStorageNormal << "0.00 GB used of 0.0 GB";
        // The colour is chosen from the exact figure, not the shown one: the text says 80%, but
        // 79.6 is below the limit of 80 and keeps the normal colour.
        QTest::newRow("79.6 rounds up, stays green") << R"({"storage_usage_percent":79.6})" << "Storage plan - 0.0 GB/year"
                                                     << "80%" << 79.6 << kStorageNormal << "0.00 GB used of 0.0 GB";
        QTest::newRow("80 is amber") << R"({"storage_usage_percent":"80"})" << "Storage plan - 0.0 GB/year" << "80%"
                                     << 80.0 << kStorageWarning << "0.00 GB used of 0.0 GB";
        // The status "full" overrides the percentage, so even 10 % gets the full colour. It is
        // matched with exact capitals, as the next row shows.
        QTest::newRow("full is red at 10 %") << R"({"storage_usage_percent":10,"storage_status":"full"})"
                                             << "Storage plan - 0.0 GB/year" << "10%" << 10.0 << kStorageFull
                                             << "0.00 GB used of 0.0 GB";
        QTest::newRow("Full with a capital is not full")
            << R"({"storage_usage_percent":10,"storage_status":"Full"})" << "Storage plan - 0.0 GB/year" << "10%" << 10.0
            << kStorageNormal << "0.00 GB used of 0.0 GB";
        // 9148000000 / 1073741824 is about 8.52. The percentage is not worked out from the two
        // sizes, which would give about 85 %; with no percentage sent it stays at 0. A null plan
        // name is treated like a missing one.
        QTest::newRow("used bytes") << R"({"storage_used_bytes":9148000000,"storage_limit_mb":10240,"storage_plan_name":null})"
                                    << "Storage plan - 10 GB/year" << "0%" << 0.0 << kStorageNormal
                                    << "8.52 GB used of 10 GB";
        QTest::newRow("words read as 0") << R"({"storage_usage_percent":"lots","storage_used_bytes":true})"
                                         << "Storage plan - 0.0 GB/year" << "0%" << 0.0 << kStorageNormal
                                         << "0.00 GB used of 0.0 GB";
    }
    void storagePanel()
    {
        QFETCH(QString, storage);
        const StorageView view = storageView(Json::parse(storage.toStdString()));
        // QTEST compares with the named column directly. The colour is fetched by hand because the
        // column holds a plain number, which must first become a QColor; fromRgba also reads the
        // alpha in the top byte.
        QTEST(view.planLine(), "planLine");
        QTEST(view.percentText(), "percent");
        QTEST(view.percent, "fill");
        QFETCH(quint32, color);
        QCOMPARE(view.color, QColor::fromRgba(color));
        QTEST(view.usedLine(), "usedLine");
    }

    // Units change at powers of 1024, and the number of decimals goes with the unit: none for
    // bytes, one for KB, two for MB and GB. So 1536 is 1536 / 1024 = "1.5 KB", but 1048576 is
    // "1.00 MB". A numeric text counts as its number; a word or null counts as 0.
    void sizeTexts_data()
    {
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << "0" << "0 B";
        QTest::newRow("1023") << "1023" << "1023 B";
        QTest::newRow("1024") << "1024" << "1.0 KB";
        QTest::newRow("1536") << "1536" << "1.5 KB";
        QTest::newRow("1048576") << "1048576" << "1.00 MB";
        QTest::newRow("1073741824") << "1073741824" << "1.00 GB";
        QTest::newRow("the text 2048") << "\"2048\"" << "2.0 KB";
        QTest::newRow("a word") << "\"many\"" << "0 B";
        QTest::newRow("null") << "null" << "0 B";
    }
    void sizeTexts()
    {
        QFETCH(QString, bytes);
        const Json value = Json::parse(bytes.toStdString());
        QTEST(sizeText(&value), "text");
    }

    // The two titles agree while there is a name and part ways without one. The card puts "Class"
    // in its place and keeps the section after the dash; the sheet shows the section alone, and
    // "Class workspace" if that is missing too.
    void classTitles_data()
    {
        QTest::addColumn<QString>("klass");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("5 and A") << R"({"name":5,"section":"A"})" << "5 - A" << "5 - A";
        // A section of blanks counts as none, so no dash is left hanging.
        QTest::newRow("blank section") << R"({"name":5,"section":"  "})" << "5" << "5";
        QTest::newRow("no name") << R"({"section":"A"})" << "Class - A" << "A";
        QTest::newRow("null name") << R"({"name":null,"section":"A"})" << "Class - A" << "A";
        QTest::newRow("neither") << "{}" << "Class" << "Class workspace";
        // Blanks are looked at only to decide whether there is a section; the section itself is
        // not trimmed. " B" after " - " therefore gives two spaces.
        QTest::newRow("section kept as sent") << R"({"name":"Class 7","section":" B"})" << "Class 7 -  B" << "Class 7 -  B";
    }
    void classTitles()
    {
        QFETCH(QString, klass);
        const Json record = Json::parse(klass.toStdString());
        QTEST(teacherClassTitle(record), "card");
        QTEST(classToolsTitle(record), "sheet");
    }

    // The status is compared without regard to capitals but with its blanks, so " pending" is not
    // counted. A missing or null status is not counted either, and the number 1 is compared as
    // text instead of failing. The qint64 casts are needed because Qt Test checks each value's
    // type against its column.
    void receptionCounts_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<qint64>("pending");
        QTest::newRow("any capitals") << R"([{"status":"pending"},{"status":"Pending"},{"status":"PENDING"}])" << qint64(3);
        QTest::newRow("approved, blanks, none, null")
            << R"([{"status":"approved"},{"status":" pending"},{"status":"pending "},{},{"status":null}])" << qint64(0);
        QTest::newRow("empty") << "[]" << qint64(0);
        QTest::newRow("a number is compared by its text") << R"([{"status":1},{"status":"pending"}])" << qint64(1);
    }
    void receptionCounts()
    {
        QFETCH(QString, rows);
        // The range expression keeps the parsed array alive for the whole loop, and each row is
        // added to a list of its own because pendingCount takes a JsonList.
        JsonList list;
        for (const Json &row : Json::parse(rows.toStdString()))
            list.push_back(row);
        QTEST(pendingCount(list), "pending");
    }

    // A count from one page of a paged reply is the page's total.
    void recordCounts_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<qint64>("count");
        QTest::newRow("plain list") << R"({"success":true,"data":[{"id":1},{"id":2}]})" << qint64(2);
        QTest::newRow("page in data") << R"({"success":true,"data":{"data":[{"id":1}],"current_page":1,"total":486}})"
                                      << qint64(486);
        QTest::newRow("page at the top") << R"({"data":[{"id":1},{"id":2}],"total":40})" << qint64(40);
        QTest::newRow("meta total") << R"({"data":[{"id":1}],"meta":{"current_page":1,"total":12}})" << qint64(12);
        QTest::newRow("total of no number") << R"({"data":[{"id":1}],"total":"many"})" << qint64(1);
        QTest::newRow("negative total") << R"({"data":[{"id":1}],"total":-3})" << qint64(1);
        QTest::newRow("empty page of many") << R"({"success":true,"data":{"data":[],"total":0}})" << qint64(0);
    }
    void recordCounts()
    {
        QFETCH(QString, body);
        const Json reply = Json::parse(body.toStdString());
        // Rows and total are read from the same reply separately and joined in the order of
        // ListPage's members; recordCount then chooses between them.
        SchoolApiService::ListPage page{SchoolApiService::extractList(reply), SchoolApiService::extractTotal(reply)};
        QTEST(recordCount(page), "count");
    }

    // Paths under storage, with or without a leading slash, are completed with the server's
    // address, and blanks around them are dropped. A full https address is kept as it is. What
    // fits no rule gives an empty text, including other relative paths and ftp.
    void noticePictures_data()
    {
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("url");
        QTest::newRow("storage path") << R"({"image_url":"storage/notices/a.jpg"})" << "http://127.0.0.1:9/storage/notices/a.jpg";
        QTest::newRow("site path") << R"({"image_url":" /storage/announcements/sports.png "})"
                                   << "http://127.0.0.1:9/storage/announcements/sports.png";
        QTest::newRow("no rule applies") << R"({"image_url":"notices/a.jpg"})" << "";
        QTest::newRow("ftp") << R"({"image_url":"ftp://files.example/a.jpg"})" << "";
        QTest::newRow("https elsewhere") << R"({"image_url":"https://cdn.example/a.jpg"})" << "https://cdn.example/a.jpg";
        QTest::newRow("blank") << R"({"image_url":"  "})" << "";
        QTest::newRow("none") << "{}" << "";
    }
    void noticePictures()
    {
        QFETCH(QString, notice);
        QTEST(noticeImageUrl(Json::parse(notice.toStdString())), "url");
    }

    void noticeTexts_data()
    {
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("category");
        QTest::addColumn<quint32>("color");
        // The message is taken first and the body only stands in for it; with neither, the text is
        // empty. A missing title becomes "Announcement".
        QTest::newRow("body for a missing message") << R"({"title":"Sports","body":"On the ground","category":"Event"})"
                                                    << "Sports" << "On the ground" << "Event" << 0xFF4338CAu;
        // Capitals do not matter for the colour, yet the category itself is returned as sent, so
        // "VACATION" stays in capitals.
        QTest::newRow("message wins") << R"({"message":"M","body":"B","category":"VACATION"})" << "Announcement"
                                      << "M" << "VACATION" << 0xFF059669u;
        QTest::newRow("fee") << R"({"category":"fee"})" << "Announcement" << "" << "fee" << 0xFFD97706u;
        QTest::newRow("ptm") << R"({"category":"Ptm"})" << "Announcement" << "" << "Ptm" << 0xFFBE185Du;
        // A missing category becomes "General", which has the same colour as a category without
        // one of its own, such as "Sports" in the next row.
        QTest::newRow("no category") << "{}" << "Announcement" << "" << "General" << 0xFF2563EBu;
        QTest::newRow("other") << R"({"category":"Sports"})" << "Announcement" << "" << "Sports" << 0xFF2563EBu;
    }
    void noticeTexts()
    {
        QFETCH(QString, notice);
        QFETCH(quint32, color);
        const Json record = Json::parse(notice.toStdString());
        QTEST(noticeTitle(record), "title");
        QTEST(noticeMessage(record), "message");
        QTEST(noticeCategory(record), "category");
        // The colour is looked up from the category just returned, not from the record, so the
        // "General" default goes through the same lookup as a sent category.
        QCOMPARE(noticeCategoryColor(noticeCategory(record)), QColor::fromRgba(color));
    }

    void noticePageColours()
    {
        // Three colours repeat by page: index 3 is back at the first and index 4 at the second.
        const QList<quint32> expected = {0xFF1E3A8A, 0xFF065F46, 0xFF7C2D12, 0xFF1E3A8A, 0xFF065F46};
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(noticePageColor(i), QColor::fromRgba(expected.at(i)));
    }

    // The key joins the user, the student and the day, so a mark set on one day does not hold for
    // the next. Month and day have no leading zeros: 9 March 2026 ends in 2026_3_9. Padding them
    // would change the keys, and marks stored under the old ones would no longer be found.
    void birthdayMarkKeys_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("key");
        QTest::newRow("no leading zeros") << R"({"student_id":"s204"})" << QDate(2026, 3, 9)
                                          << "birthday_card_seen_u17_s204_2026_3_9";
        // A numeric id is written as its digits, so 204 and "204" give the same key part. With no
        // id at all, the word "student" takes its place in the next row.
        QTest::newRow("numeric id") << R"({"student_id":204})" << QDate(2026, 12, 17) << "birthday_card_seen_u17_204_2026_12_17";
        QTest::newRow("no student") << R"({"student_name":"Ira"})" << QDate(2026, 3, 9)
                                    << "birthday_card_seen_u17_student_2026_3_9";
        QTest::newRow("next day") << R"({"student_id":"s204"})" << QDate(2026, 3, 10)
                                  << "birthday_card_seen_u17_s204_2026_3_10";
    }
    void birthdayMarkKeys()
    {
        QFETCH(QString, card);
        QFETCH(QDate, day);
        QTEST(birthdayMarkKey(QStringLiteral("u17"), Json::parse(card.toStdString()), day), "key");
    }

    // The same dots stand for statistics that are not loaded, a missing field and a null. Values
    // are shown as sent, so 92.5 is not rounded.
    void statTexts_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("stats");
        QTest::addColumn<QString>("text");
        QTest::newRow("not loaded") << false << "{}" << "...";
        QTest::newRow("92.5 as sent") << true << R"({"v":92.5})" << "92.5";
        QTest::newRow("text") << true << R"({"v":"18"})" << "18";
        QTest::newRow("null") << true << R"({"v":null})" << "...";
        QTest::newRow("missing") << true << R"({})" << "...";
    }
    void statTexts()
    {
        QFETCH(bool, loaded);
        QFETCH(QString, stats);
        // An empty optional means not loaded, which is different from a loaded but empty record;
        // in that case the stats column is not parsed.
        const std::optional<Json> map = loaded ? std::optional<Json>(Json::parse(stats.toStdString())) : std::nullopt;
        QTEST(statText(map, "v"), "text");
    }
};

QB_TEST_MAIN(DashboardValuesTest)
#include "test_dashboard_values.moc"
