// The module workspace's rules as tables: who may do what in each register, the list's date
// order, search, paging and selection, the registers' item functions, the status chip's colours
// and what a tile shows.

#include "workspace/feature_config.h"
#include "support/feature_config_text.h"
#include "workspace/feature_list_rules.h"
#include "workspace/feature_registers.h"
#include "workspace/feature_requests.h"
#include "workspace/feature_tiles.h"
#include "screens/notices/notice_registers.h"
#include "support/environment.h"

#include <QTest>

using namespace qb;

namespace {

// Turns a literal into a Json value for the tests. The text must be valid JSON: in a debug build
// the assertion stops the run at a typo in a test's own data.
Json jsonOf(const char *text)
{
    auto value = parseJson(std::string_view(text));
    Q_ASSERT(value);
    return *value;
}

// "parent, teacher" for the roles of a set; "-" for none.
QString rolesText(const QList<UserRole> &roles)
{
    // The names keep the order of the list passed in. Lists from rightsOf follow test::allRoles(),
    // so the expected texts in the tables must name the roles in that same order, for instance
    // "teacher, admin, receptionist" and not "admin, teacher".
    QStringList names;
    for (UserRole role : roles)
        names << roleName(role);
    return names.isEmpty() ? QStringLiteral("-") : names.join(QStringLiteral(", "));
}

// A configuration of a register with every path set to the collection and the default sets.
FeatureScreenConfig testConfig(const QString &title = QStringLiteral("Library Books"))
{
    // Only listPath and createPath are set here. The update, delete, review and reply paths keep
    // their defaults, and a test switches such a right on by assigning its path.
    FeatureScreenConfig c;
    c.title = title;
    c.icon = 0xE923;
    c.listPath = c.createPath = QStringLiteral("/books");
    // Admin and librarian are the creators in every test built on this configuration, which is why
    // most edge case rows expect "admin, librarian" for adding.
    c.createRoles = {UserRole::admin, UserRole::librarian};
    c.emptyMessage = QStringLiteral("No books");
    c.titleOf = [](const Json &item) { return json::textOf(item, {"title"}); };
    c.subtitleOf = [](const Json &) { return QString(); };
    return c;
}

// Holds both an id and the status "pending", so the item itself blocks no right and the outcome
// depends on the configuration and the role alone.
const Json kPendingItem = jsonOf(R"({"id":12,"status":"pending"})");

// The outcome of asking every role about every right, one list per right, ready to be turned into
// text by rolesText.
struct Rights
{
    QList<UserRole> add, edit, remove, select, approve, reply;
};

// The roles that hold each right in a configuration (approve on a pending item with an id).
Rights rightsOf(const FeatureScreenConfig &config, const Json &item = kPendingItem)
{
    // Asks featureRights once per role and right. Adding and bulk selection are decided without an
    // item; the other four also look at the item, so passing another one can empty those lists.
    Rights r;
    for (UserRole role : test::allRoles()) {
        if (featureRights::canCreate(config, role))
            r.add << role;
        if (featureRights::mayEditItem(config, role, item))
            r.edit << role;
        if (featureRights::mayDeleteItem(config, role, item))
            r.remove << role;
        if (featureRights::canBulkSelect(config, role))
            r.select << role;
        if (featureRights::mayReviewItem(config, role, item))
            r.approve << role;
        if (featureRights::mayReplyItem(config, role, item))
            r.reply << role;
    }
    return r;
}

// Builds the expected instants of the date tests from a text without a zone.
QDateTime utc(const char *iso)
{
    QDateTime t = QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
    // Relabels the clock reading as UTC without shifting it: "2024-04-30T18:30:00.000" is first
    // read as local time and then means 18:30 UTC. A conversion with toUTC() would move it by the
    // local offset and spoil every expected value.
    t.setTimeSpec(Qt::UTC);
    return t;
}

} // namespace

// Qt Test runs the private slots in order, initTestCase first. A slot whose name ends in _data
// fills a table, and the slot of the same name without that ending then runs once per row, reading
// its columns by name with QFETCH or QTEST. A column's name and type must therefore agree in both.
class FeatureRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The dates below are written for this zone (CTest pins it; a plain run sets it here).
        qputenv("TZ", "Asia/Kolkata");
        // Makes the C library read the changed TZ. The expected instants rely on local time being
        // 5 h 30 min ahead of UTC; in another zone the rows with local dates would fail.
        tzset();
    }

    // ---- Rights ---------------------------------------------------------------------------

    void rightsByRegister_data()
    {
        // An index into the list of configurations in rightsByRegister, where 0 is teacher leave
        // and 5 is feedback. The string literals of the rows are stored as QString by the test
        // data's stream operator, which matches the QString columns.
        QTest::addColumn<int>("config");
        QTest::addColumn<QString>("add");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("remove");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("approve");
        QTest::addColumn<QString>("reply");
        QTest::newRow("teacher leave") << 0 << "teacher" << "-" << "-" << "-" << "admin, receptionist" << "-";
        // The same register appears twice, since studentLeave takes a flag for being shown in the
        // tabs. Only the reviewers differ: the super admin is added when the register stands
        // alone.
        QTest::newRow("student leave in the tabs")
            << 1 << "parent" << "-" << "-" << "-" << "teacher, admin, receptionist" << "-";
        QTest::newRow("student leave alone")
            << 2 << "parent" << "-" << "-" << "-" << "teacher, admin, receptionist, superAdmin" << "-";
        // Parents and teachers may ask for a gate pass but not decide on one; the other creators
        // may do both.
        QTest::newRow("gate pass") << 3 << "parent, teacher, admin, receptionist, officeExecutive, superAdmin" << "-"
                                   << "-" << "-" << "admin, receptionist, officeExecutive, superAdmin" << "-";
        // Editing follows the creators while deleting has its own roles: an office executive or a
        // librarian can edit a circular but not delete it, and a super admin can delete one but
        // neither add nor edit.
        QTest::newRow("circulars") << 4 << "teacher, admin, receptionist, officeExecutive, librarian"
                                   << "teacher, admin, receptionist, officeExecutive, librarian"
                                   << "teacher, admin, receptionist, superAdmin" << "-" << "-" << "-";
        // Replying is separate from adding: the super admin can answer feedback without being able
        // to write any.
        QTest::newRow("feedback") << 5 << "parent, teacher, admin, receptionist" << "-" << "-" << "-" << "-"
                                  << "admin, receptionist, superAdmin";
    }
    void rightsByRegister()
    {
        QFETCH(int, config);
        // The order must match the numbers in the config column; inserting a register in the
        // middle would silently test rows against the wrong one.
        const QList<FeatureScreenConfig> configs = {registers::teacherLeave(), registers::studentLeave(true),
                                                    registers::studentLeave(false), registers::gatepass(),
                                                    registers::circulars(), registers::feedback()};
        const Rights r = rightsOf(configs.at(config));
        // QTEST compares the value with the current row's column of the given name, so the
        // expected texts need no QFETCH.
        QTEST(rolesText(r.add), "add");
        QTEST(rolesText(r.edit), "edit");
        QTEST(rolesText(r.remove), "remove");
        QTEST(rolesText(r.select), "select");
        QTEST(rolesText(r.approve), "approve");
        QTEST(rolesText(r.reply), "reply");
        // No user: no right at all.
        const FeatureScreenConfig &c = configs.at(config);
        QVERIFY(!featureRights::canCreate(c, std::nullopt));
        QVERIFY(!featureRights::mayEditItem(c, std::nullopt, kPendingItem));
        QVERIFY(!featureRights::mayDeleteItem(c, std::nullopt, kPendingItem));
        QVERIFY(!featureRights::mayReviewItem(c, std::nullopt, kPendingItem));
        QVERIFY(!featureRights::mayReplyItem(c, std::nullopt, kPendingItem));
    }

    // The student register seen alone is reviewed only by the default reviewers that the leave
    // screen does not give the tabs to: the super admin.
    void studentLeaveAloneIsReviewedOnlyBySuperAdmin()
    {
        // Row "student leave alone" gives this configuration four reviewers: teacher, admin,
        // receptionist and superAdmin. Dropping those whose leave screen has tabs must leave just
        // the last one.
        const FeatureScreenConfig alone = registers::studentLeave(false);
        QList<UserRole> reviewers;
        for (UserRole role : test::allRoles()) {
            // Both conditions are needed. A parent also gets the single layout but may not review,
            // and a teacher may review but sees the tabs.
            if (LeaveScreen::layoutFor(role) == LeaveScreen::Layout::single
                && featureRights::mayReviewItem(alone, role, kPendingItem))
                reviewers << role;
        }
        QCOMPARE(rolesText(reviewers), QStringLiteral("superAdmin"));
        // Without a user the screen falls back to the single layout, so layoutFor must accept an
        // empty optional.
        QCOMPARE(LeaveScreen::layoutFor(std::nullopt), LeaveScreen::Layout::single);
        QCOMPARE(LeaveScreen::layoutFor(UserRole::teacher), LeaveScreen::Layout::tabs);
        QCOMPARE(LeaveScreen::layoutFor(UserRole::parent), LeaveScreen::Layout::single);
    }

    void rightsEdgeCases_data()
    {
        // Selects the case of the switch in rightsEdgeCases that changes the base configuration.
        QTest::addColumn<int>("edge");
        QTest::addColumn<QString>("add");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("remove");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("approve");
        QTest::addColumn<QString>("reply");
        // Roles and the bulk selection flag are both set, yet without a path to send the deletion
        // to neither right is given.
        QTest::newRow("delete roles without a delete path: nobody deletes or selects")
            << 0 << "admin, librarian" << "-" << "-" << "-" << "-" << "-";
        // Editing is tied to createRoles and deleting to the default deleters, so the librarian
        // edits without deleting and the teacher deletes without editing. Selection goes with
        // deletion, as its roles are the same.
        QTest::newRow("update path: only creators edit, deleters do not")
            << 1 << "admin, librarian" << "admin, librarian" << "teacher, admin, receptionist, superAdmin"
            << "teacher, admin, receptionist, superAdmin" << "-" << "-";
        // The update path is present here, which shows that an empty set of creators is enough to
        // close editing too.
        QTest::newRow("no create roles: no add and no edit") << 2 << "-" << "-" << "-" << "-" << "-" << "-";
        QTest::newRow("reply path: the fixed repliers, never a teacher")
            << 3 << "admin, librarian" << "-" << "-" << "-" << "-" << "admin, receptionist, superAdmin";
        // The title holds both words, and that takes the review right away even from the admin who
        // is named in reviewRoles and has a review path.
        QTest::newRow("gatepass and feedback in one title: no review buttons")
            << 4 << "admin, librarian" << "-" << "-" << "-" << "-" << "-";
        QTest::newRow("review path with the default reviewers")
            << 5 << "admin, librarian" << "-" << "-" << "-" << "teacher, admin, receptionist, superAdmin" << "-";
        // The register's own set replaces the default deleters instead of adding to them: admin, a
        // default deleter, is missing from the expected roles.
        QTest::newRow("delete roles of the register's own")
            << 6 << "admin, librarian" << "-" << "librarian, libraryStaff" << "librarian, libraryStaff" << "-" << "-";
    }
    void rightsEdgeCases()
    {
        QFETCH(int, edge);
        // Each row starts from a fresh configuration, so the settings of one case cannot leak into
        // the next.
        FeatureScreenConfig c = testConfig();
        switch (edge) {
        case 0:
            // The path is left unset on purpose; this case is about roles that have nowhere to
            // send a deletion.
            c.deleteRoles = RoleSet{UserRole::admin, UserRole::teacher};
            c.bulkSelect = true;
            break;
        case 1:
            c.updatePath = c.deletePath = c.listPath;
            c.bulkSelect = true;
            break;
        case 2:
            c.createRoles = {};
            c.updatePath = c.listPath;
            break;
        case 3:
            c.replyPath = c.listPath;
            break;
        case 4:
            // Both title switches must be on for this case, and the review path and roles are
            // filled in so that the title is the only thing left to refuse the right.
            c.title = QStringLiteral("Gatepass Feedback");
            c.reviewPath = c.listPath;
            c.reviewRoles = RoleSet{UserRole::admin};
            break;
        // reviewRoles stays unset, which brings in the default reviewers.
        case 5: c.reviewPath = c.listPath; break;
        case 6:
            c.deletePath = c.listPath;
            c.deleteRoles = RoleSet{UserRole::librarian, UserRole::libraryStaff};
            c.bulkSelect = true;
            break;
        }
        const Rights r = rightsOf(c);
        QTEST(rolesText(r.add), "add");
        QTEST(rolesText(r.edit), "edit");
        QTEST(rolesText(r.remove), "remove");
        QTEST(rolesText(r.select), "select");
        QTEST(rolesText(r.approve), "approve");
        QTEST(rolesText(r.reply), "reply");
    }

    // Approve and Reject need exactly "pending" (any case) and an id; the other per-item rights
    // need the id.
    void itemRights_data()
    {
        // The raw JSON of one item. The column "approve" is the expected review right, and
        // "changes" is shared by edit, delete and reply, which must agree on every row.
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<bool>("approve");
        QTest::addColumn<bool>("changes");
        QTest::newRow("pending") << QByteArray(R"({"id":1,"status":"pending"})") << true << true;
        QTest::newRow("Pending with a capital P") << QByteArray(R"({"id":1,"status":"Pending"})") << true << true;
        // The case of the status is ignored but its spaces are not trimmed, so this item can be
        // edited but not approved.
        QTest::newRow("pending and a trailing space") << QByteArray(R"({"id":1,"status":"pending "})") << false << true;
        QTest::newRow("approved") << QByteArray(R"({"id":1,"status":"approved"})") << false << true;
        QTest::newRow("no status") << QByteArray(R"({"id":1})") << false << true;
        // An id need not be a number; any non-empty text will do.
        QTest::newRow("text id") << QByteArray(R"({"id":"gp-9","status":"pending"})") << true << true;
        QTest::newRow("no id") << QByteArray(R"({"status":"pending"})") << false << false;
        // A null or empty id counts the same as no id at all, and closes all four rights even
        // though the status is pending.
        QTest::newRow("null id") << QByteArray(R"({"id":null,"status":"pending"})") << false << false;
        QTest::newRow("empty id") << QByteArray(R"({"id":"","status":"pending"})") << false << false;
    }
    void itemRights()
    {
        QFETCH(QByteArray, item);
        QFETCH(bool, approve);
        QFETCH(bool, changes);
        FeatureScreenConfig c = testConfig();
        // All four paths are set, and the admin used below belongs to the creators and to the
        // default deleters, reviewers and repliers. Only the item can then make a right fail.
        c.updatePath = c.deletePath = c.reviewPath = c.replyPath = c.listPath;
        const Json record = *parseJson(item);
        QCOMPARE(featureRights::mayReviewItem(c, UserRole::admin, record), approve);
        QCOMPARE(featureRights::mayEditItem(c, UserRole::admin, record), changes);
        QCOMPARE(featureRights::mayDeleteItem(c, UserRole::admin, record), changes);
        QCOMPARE(featureRights::mayReplyItem(c, UserRole::admin, record), changes);
    }

    void titleSwitches_data()
    {
        // These switches are read from the register's title, so renaming a register can change how
        // it behaves.
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("feedback");
        QTest::addColumn<bool>("gatepass");
        QTest::newRow("Feedback") << "Feedback" << true << false;
        QTest::newRow("Mess Feedback") << "Mess Feedback" << true << false;
        QTest::newRow("Gatepass") << "Gatepass" << false << true;
        // The word is found anywhere in the title and in any case, but it must be one word: "Gate
        // Pass" in the next row does not count.
        QTest::newRow("GATEPASS Desk") << "GATEPASS Desk" << false << true;
        QTest::newRow("gate and pass as two words") << "Gate Pass" << false << false;
        QTest::newRow("both") << "Gatepass Feedback" << true << true;
        QTest::newRow("Circulars") << "Circulars" << false << false;
    }
    void titleSwitches()
    {
        QFETCH(QString, title);
        // Nothing but the title differs between the rows.
        const FeatureScreenConfig c = testConfig(title);
        QTEST(featureSwitch::feedback(c), "feedback");
        QTEST(featureSwitch::gatepass(c), "gatepass");
    }

    // ---- List: dates ----------------------------------------------------------------------

    void itemDates_data()
    {
        // One item as JSON, and the instant that itemDateMs must derive from it, written in UTC.
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QDateTime>("expected");
        // The rank of the keys decides, not their order in the JSON. A date without a time is
        // local midnight, so 2024-05-01 00:00 becomes 18:30 UTC on 30 April.
        QTest::newRow("due_date wins over created_at")
            << QByteArray(R"({"created_at":"2025-01-01T10:00:00","due_date":"2024-05-01"})") << utc("2024-04-30T18:30:00.000");
        // A text that cannot be read as a date does not end the search; the next key is tried. A
        // space between date and time is accepted, and 10:00 local is 04:30 UTC.
        QTest::newRow("unreadable first key passed over")
            << QByteArray(R"({"due_date":"soon","created_at":"2025-01-01 10:00:00"})") << utc("2025-01-01T04:30:00.000");
        QTest::newRow("null first key passed over")
            << QByteArray(R"({"published_at":null,"from_date":"2024-06-10"})") << utc("2024-06-09T18:30:00.000");
        // With no usable date the item gets 1970-01-01 00:00 local time, which is 19,800,000 ms
        // before the epoch here. The value is negative, so callers must not take a negative result
        // for an error.
        QTest::newRow("only an unreadable updated_at: 1970 local")
            << QByteArray(R"({"updated_at":"not a date"})") << utc("1969-12-31T18:30:00.000");
        QTest::newRow("no date keys: 1970 local") << QByteArray(R"({"title":"x"})") << utc("1969-12-31T18:30:00.000");
        // Only texts are read as dates; a number that could pass for a timestamp is passed over
        // like a missing value.
        QTest::newRow("a number is not a date") << QByteArray(R"({"created_at":1714521600})") << utc("1969-12-31T18:30:00.000");
    }
    void itemDates()
    {
        QFETCH(QByteArray, item);
        QFETCH(QDateTime, expected);
        // Compared as milliseconds, so the zone label of the expected QDateTime plays no part.
        QCOMPARE(featureList::itemDateMs(*parseJson(item)), expected.toMSecsSinceEpoch());
    }

    void newestFirst()
    {
        // The input is deliberately out of order. "jan-local" is 04:30 UTC and so half an hour
        // newer than "jan-utc" at 04:00 UTC. "may" sorts by its due date of 2024 and not by its
        // creation in 2025, which puts it after "june".
        const std::vector<Json> items = {
            jsonOf(R"({"id":"undated","updated_at":"garbage"})"),
            jsonOf(R"({"id":"may","due_date":"2024-05-01","created_at":"2025-01-01T10:00:00"})"),
            jsonOf(R"({"id":"jan-utc","created_at":"2025-01-01T04:00:00Z"})"),   // 09:30 local
            jsonOf(R"({"id":"jan-local","created_at":"2025-01-01 10:00:00"})"), // 04:30 UTC
            jsonOf(R"({"id":"undated-2"})"),
            jsonOf(R"({"id":"june","from_date":"2024-06-10"})"),
        };
        // Declared before the list so that it is destroyed after it; the list holds a pointer to
        // its owner. The other list tests keep the same order.
        QObject owner;
        featureList::ListModels list(&owner);
        list.setItems(items);
        // With no search text every item is a match. The two undated items share the 1970 fallback
        // and stay in the order in which they were given, so the sort must be stable.
        QCOMPARE(list.matchIds(), (QStringList{"jan-local", "jan-utc", "june", "may", "undated", "undated-2"}));
    }

    // ---- List: search ---------------------------------------------------------------------

    void search_data()
    {
        // "keys" are the configured search keys, where an empty list means that all values of the
        // item are searched; "typed" is the raw text of the search field.
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        // The two raw strings are joined into one JSON object. It has one value of each kind, and
        // both an integer 12 and a decimal 12.0.
        const QByteArray item = R"({"id":12,"ratio":12.0,"title":"Annual Day","paid":true,"note":null,)"
                                R"("meta":{"room":"B-204","tags":["Drama","music"]}})";
        // Spaces alone are trimmed to an empty query, which filters nothing out.
        QTest::newRow("empty query matches") << item << QStringList() << "   " << true;
        QTest::newRow("text, any case, trimmed") << item << QStringList() << "  ANNUAL day " << true;
        QTest::newRow("integer") << item << QStringList() << "12" << true;
        // Only "ratio" can match this, so the decimal must keep its ".0" when it is turned into
        // text; as "12" it would not be found.
        QTest::newRow("decimal as written") << item << QStringList() << "12.0" << true;
        QTest::newRow("boolean") << item << QStringList() << "true" << true;
        // A null gives no text to search, so typing the word does not find items with empty
        // fields.
        QTest::newRow("null is no text") << item << QStringList() << "null" << false;
        QTest::newRow("nested object value") << item << QStringList() << "b-204" << true;
        QTest::newRow("nested list value") << item << QStringList() << "MUSIC" << true;
        QTest::newRow("key names are not searched") << item << QStringList() << "room" << false;
        QTest::newRow("no such text") << item << QStringList() << "sports" << false;
        // The id and the ratio both hold 12, but neither is searched once "title" is the only
        // configured key.
        QTest::newRow("configured keys only") << item << QStringList{"title"} << "12" << false;
        QTest::newRow("configured key matches") << item << QStringList{"title", "id"} << "12" << true;
        QTest::newRow("absent and null keys left out") << item << QStringList{"missing", "note"} << "null" << false;
        // Naming a key that holds an object searches everything below it, here down to an entry of
        // the "tags" list.
        QTest::newRow("configured nested key") << item << QStringList{"meta"} << "drama" << true;
    }
    void search()
    {
        QFETCH(QByteArray, item);
        QFETCH(QStringList, keys);
        QFETCH(QString, typed);
        QObject owner;
        featureList::ListModels list(&owner);
        list.setSearchKeys(keys);
        list.setItems({*parseJson(item)});
        list.setSearchText(typed);
        // There is a single item, so the count is 1 for a match and 0 for none.
        QTEST(list.matchCount() == 1, "matches");
    }

    void paging_data()
    {
        QTest::addColumn<int>("loadMore"); // times "Load more" is pressed
        // A page holds 10 items. The shown count is the smaller of 10 times the page and the
        // matches, and the remaining count is the rest: 25 matches on page 2 show 20 and leave 5.
        QTest::addColumn<int>("matches");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("remaining");
        QTest::newRow("25 on page 1") << 0 << 25 << 1 << 10 << 15;
        QTest::newRow("25 on page 2") << 1 << 25 << 2 << 20 << 5;
        QTest::newRow("25 on page 3") << 2 << 25 << 3 << 25 << 0;
        QTest::newRow("exactly 10") << 0 << 10 << 1 << 10 << 0;
        QTest::newRow("11") << 0 << 11 << 1 << 10 << 1;
        // An empty list is still on page 1, not page 0.
        QTest::newRow("none") << 0 << 0 << 1 << 0 << 0;
        // Four presses on 12 items stop at page 2, since nothing is left to load after the first;
        // the page number must not run ahead of the items.
        QTest::newRow("no page beyond the end") << 4 << 12 << 2 << 12 << 0;
    }
    void paging()
    {
        QFETCH(int, loadMore);
        QFETCH(int, matches);
        QObject owner;
        featureList::ListModels list(&owner);
        JsonList items;
        // The items carry no date, which is enough here because only counts are compared.
        for (int i = 0; i < matches; ++i)
            items.push_back(Json{{"id", i}});
        list.setItems(std::move(items));
        for (int i = 0; i < loadMore; ++i)
            list.loadMore();
        QTEST(list.page(), "page");
        QTEST(list.shownCount(), "shown");
        QTEST(list.remaining(), "remaining");
    }

    // A new search or a reload goes back to the first page; the same search again keeps it.
    void pagingAfterChanges()
    {
        QObject owner;
        featureList::ListModels list(&owner);
        JsonList items;
        // Gives 15 "odd" and 15 "even" items, so a search for either leaves a second page of only
        // 5.
        for (int i = 0; i < 30; ++i)
            items.push_back(Json{{"id", i}, {"title", i % 2 ? "odd" : "even"}});
        // Passed as a copy and not moved, because the same items are loaded again at the end.
        list.setItems(items);
        list.loadMore();
        // The query was empty and stays empty, so the page reached by loading more must survive:
        // still 20 items shown.
        list.setSearchText(QString());
        QCOMPARE(list.shownCount(), 20);
        list.setSearchText(QStringLiteral("odd"));
        QCOMPARE(list.page(), 1);
        QCOMPARE(list.shownCount(), 10);
        list.loadMore();
        // Trimmed and without regard to case this is the query already set, so page 2 is kept and
        // all 15 matches show. A reset would show 10.
        list.setSearchText(QStringLiteral(" ODD "));
        QCOMPARE(list.shownCount(), 15);
        // Unlike the repeated search, loading the items again returns to page 1 even though they
        // are the same.
        list.setItems(items);
        QCOMPARE(list.page(), 1);
        QCOMPARE(list.shownCount(), 10);
    }

    void selectionAfterReload_data()
    {
        // The ids selected before a reload, the ids that can be selected after it, and the
        // selection that must remain.
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("kept");
        // The result follows the order of the selection, not that of the items present.
        QTest::newRow("all present, order kept") << QStringList{"3", "1", "2"} << QStringList{"1", "2", "3"}
                                                 << QStringList{"3", "1", "2"};
        QTest::newRow("one gone") << QStringList{"3", "1", "2"} << QStringList{"1", "2"} << QStringList{"1", "2"};
        QTest::newRow("all gone") << QStringList{"3"} << QStringList{"1"} << QStringList{};
    }
    void selectionAfterReload()
    {
        QFETCH(QStringList, selected);
        QFETCH(QStringList, present);
        // A set has no order of its own, so the order of the result can only come from the
        // selected list.
        const QSet<QString> selectable(present.begin(), present.end());
        QTEST(featureList::prunedSelection(selected, selectable), "kept");
    }

    // The list filters in date order and reports the matches' ids.
    void registerFiltersNewestFirst()
    {
        // The dates are not in order, and one matching book has no id, so the shown rows and the
        // ids can be told apart.
        std::vector<Json> items = {jsonOf(R"({"id":1,"title":"Old book","created_at":"2024-01-01"})"),
                                   jsonOf(R"({"title":"No id book","created_at":"2024-06-01"})"),
                                   jsonOf(R"({"id":3,"title":"New book","created_at":"2024-03-01"})"),
                                   jsonOf(R"({"id":4,"title":"Magazine","created_at":"2024-04-01"})")};
        QObject owner;
        featureList::ListModels list(&owner);
        list.setSearchKeys({QStringLiteral("title")});
        list.setItems(std::move(items));
        list.setSearchText(QStringLiteral("Book"));
        QStringList titles;
        for (int row = 0; row < list.shownCount(); ++row)
            titles << json::textOf(list.shownItem(row), {"title"});
        // "Magazine" lacks the searched word and is filtered out; the other three run from June
        // back to January.
        QCOMPARE(titles, (QStringList{"No id book", "New book", "Old book"}));
        // The book without an id is shown but has no entry here. The number of ids can therefore
        // be smaller than the number of matches, and a row number must not be used as an index
        // into the ids.
        QCOMPARE(list.matchIds(), (QStringList{"3", "1"}));
    }

    // ---- Registers' item functions ---------------------------------------------------------

    void leaveTexts_data()
    {
        // Each item is read both as a student's and as a teacher's leave, since the two registers
        // share the subtitle and the status and differ in the title.
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("studentTitle");
        QTest::addColumn<QString>("teacherTitle");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("status");
        // Equal dates collapse into one, and a section of spaces is dropped, so the class stands
        // alone in the brackets.
        QTest::newRow("same day")
            << QByteArray(R"({"student_name":"Kabir","class_name":"5","section":" ","from_date":"2025-03-10",)"
                          R"("to_date":"2025-03-10","reason":"Fever","status":"approved","teacher_name":"Priya"})")
            << "Kabir (5)" << "Priya (Teacher)" << "2025-03-10 \u2022 Fever" << "approved";
        // Values are trimmed before they are joined. A missing teacher name gives the fallback
        // title, and a missing status reads as "pending".
        QTest::newRow("later to date")
            << QByteArray(R"({"student_name":" Ira ","class_name":"6","section":"B","from_date":"2025-03-10 ",)"
                          R"("to_date":"2025-03-12","reason":" Wedding "})")
            << "Ira (6 - B)" << "Teacher Leave Request" << "2025-03-10 to 2025-03-12 \u2022 Wedding" << "pending";
        // With one part of the subtitle missing the bullet goes too, and a name made of spaces
        // counts as no name.
        QTest::newRow("no dates") << QByteArray(R"({"student_name":"Kabir","reason":"Fever","teacher_name":"  "})")
                                  << "Kabir" << "Teacher Leave Request" << "Fever" << "pending";
        // Without a student name the section is not appended to the fallback title. A to date on
        // its own is shown without "to", and a status that is present keeps its own spelling.
        QTest::newRow("to date alone, no reason")
            << QByteArray(R"({"to_date":"2025-03-12","section":"A","status":"Rejected"})")
            << "Student Leave Request" << "Teacher Leave Request" << "2025-03-12" << "Rejected";
        // The section alone fills the brackets without a dash, and a null status is treated like
        // an absent one.
        QTest::newRow("section alone") << QByteArray(R"({"student_name":"Kabir","section":"A","status":null})")
                                       << "Kabir (A)" << "Teacher Leave Request" << "" << "pending";
        QTest::newRow("nothing") << QByteArray("{}") << "Student Leave Request" << "Teacher Leave Request" << ""
                                 << "pending";
        // Numbers are turned into text and not dropped, even for the status: 1 is shown as "1" and
        // does not become "pending".
        QTest::newRow("numbers as text") << QByteArray(R"({"student_name":"Kabir","class_name":5,"status":1})")
                                         << "Kabir (5)" << "Teacher Leave Request" << "" << "1";
    }
    void leaveTexts()
    {
        QFETCH(QByteArray, item);
        const Json record = *parseJson(item);
        QTEST(registers::studentLeaveTitle(record), "studentTitle");
        QTEST(registers::teacherLeaveTitle(record), "teacherTitle");
        QTEST(registers::leaveSubtitle(record), "subtitle");
        // leaveStatus returns an optional; an empty one would turn into "" here and fail, since
        // every row expects a text.
        QTEST(registers::leaveStatus(record).value_or(QString()), "status");
        // The configurations use these functions.
        QCOMPARE(registers::studentLeave(true).titleOf(record), registers::studentLeaveTitle(record));
        QCOMPARE(registers::teacherLeave().titleOf(record), registers::teacherLeaveTitle(record));
        QCOMPARE(registers::teacherLeave().subtitleOf(record), registers::leaveSubtitle(record));
    }

    void otherRegisterTexts_data()
    {
        // An index into the three configurations listed in otherRegisterTexts: gate pass,
        // circulars, feedback.
        QTest::addColumn<int>("config");
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("chip"); // "" for no chip
        QTest::newRow("gate pass") << 0 << QByteArray(R"({"pickup_person":"Sunita","reason":"Doctor","status":"approved"})")
                                   << "Sunita" << "Doctor" << "approved";
        QTest::newRow("gate pass without fields")
            << 0 << QByteArray("{}") << "Gatepass Request" << "" << "pending";
        QTest::newRow("gate pass with a null pickup person")
            << 0 << QByteArray(R"({"pickup_person":null})") << "Gatepass Request" << "" << "pending";
        // The chip of a circular is its publishing time, exactly as the item has it.
        QTest::newRow("published circular")
            << 1 << QByteArray(R"({"title":"Holiday","description":"Closed on Friday","published_at":"2025-03-01 09:00:00"})")
            << "Holiday" << "Closed on Friday" << "2025-03-01 09:00:00";
        // Without a publishing time there is no chip at all, unlike the gate pass, which falls
        // back to "pending".
        QTest::newRow("unpublished circular") << 1 << QByteArray(R"({"description":"Draft"})") << "Circular" << "Draft" << "";
        QTest::newRow("replied feedback")
            << 2 << QByteArray(R"({"subject":"Bus","message":"Late again","admin_reply":"Fixed"})") << "Bus"
            << "Late again" << "Replied";
        // An empty reply counts as no reply, so the feedback stays "Open", just as with a null
        // reply in the next row.
        QTest::newRow("feedback with an empty reply")
            << 2 << QByteArray(R"({"subject":"Bus","admin_reply":""})") << "Bus" << "" << "Open";
        QTest::newRow("feedback without a reply") << 2 << QByteArray(R"({"admin_reply":null})") << "Feedback" << ""
                                                  << "Open";
    }
    void otherRegisterTexts()
    {
        QFETCH(int, config);
        QFETCH(QByteArray, item);
        const QList<FeatureScreenConfig> configs = {registers::gatepass(), registers::circulars(), registers::feedback()};
        const FeatureScreenConfig &c = configs.at(config);
        const Json record = *parseJson(item);
        QTEST(c.titleOf(record), "title");
        QTEST(c.subtitleOf(record), "subtitle");
        // Turns the missing chip into "", so a chip with an empty text would look the same to this
        // test.
        QTEST(featureStatusText(c, record).value_or(QString()), "chip");
    }

    void registerSettings()
    {
        const FeatureScreenConfig gate = registers::gatepass();
        QStringList keys;
        // A star marks a required field, so the comparison below covers the keys, their order and
        // which may be left blank. Here that is only relation_other.
        for (const FeatureField &f : gate.fields)
            keys << f.key + (f.required ? QStringLiteral("*") : QString());
        // The checks by position below rely on this one: QCOMPARE leaves the test when it fails,
        // so at(0) to at(6) are reached only with these seven fields in this order.
        QCOMPARE(keys, (QStringList{"class_id*", "student_id*", "relation*", "relation_other", "pickup_person*",
                                    "pickup_person_phone*", "reason*"}));
        // In the order above these are class_id, student_id, relation and relation_other; the last
        // one is tied to the choice made in the relation field.
        QVERIFY(gate.fields.at(0).classPicker && gate.fields.at(1).studentPicker && gate.fields.at(2).relationChoice
                && gate.fields.at(3).otherWhenRelation);
        // Index 5 is the pickup person's phone and index 6 the reason, which gets several lines.
        QCOMPARE(gate.fields.at(5).keyboardType, KeyboardKind::phone);
        QCOMPARE(gate.fields.at(6).maxLines, 4);
        const FeatureScreenConfig circulars = registers::circulars();
        QVERIFY(circulars.fields.at(2).isAttachment());
        QCOMPARE(circulars.fields.at(1).maxLines, 3);
        // What the registers have in common: no bulk selection, search bar, class or subject
        // targeting or extra actions, and new items go to the same path that the list is read
        // from.
        for (const FeatureScreenConfig &c : {registers::teacherLeave(), registers::studentLeave(true),
                                             registers::studentLeave(false), gate, circulars, registers::feedback()}) {
            QVERIFY(!c.bulkSelect && !c.searchBar && !c.classTargeted && !c.subjectTargeted);
            QCOMPARE(c.searchHint, QStringLiteral("Search"));
            QVERIFY(!c.extraActions);
            QCOMPARE(c.createPath, c.listPath);
        }
        // The first two leave fields must both be date fields; the comparison takes the two flags
        // as one value.
        QCOMPARE(registers::leaveFields().at(0).date && registers::leaveFields().at(1).date, true);
    }

    // ---- Requests -------------------------------------------------------------------------

    void requestBodies()
    {
        // The bodies are compared as text, so the order of the keys counts as well. The note
        // starts with the status in capitalised form: "approved" gives "Approved from mobile app".
        QCOMPARE(dumpJson(featureRequests::reviewBody(QStringLiteral("approved"))),
                 std::string(R"({"status":"approved","review_note":"Approved from mobile app"})"));
        QCOMPARE(dumpJson(featureRequests::reviewBody(QStringLiteral("rejected"))),
                 std::string(R"({"status":"rejected","review_note":"Rejected from mobile app"})"));
        // The verification code is a key of its own, present only when a code is passed; the two
        // bodies above do not contain it, not even as null.
        QCOMPARE(dumpJson(featureRequests::reviewBody(QStringLiteral("approved"), QStringLiteral("123456"))),
                 std::string(R"({"status":"approved","review_note":"Approved from mobile app","verification_code":"123456"})"));
        QCOMPARE(dumpJson(featureRequests::replyBody(QStringLiteral("  Thanks \n"))), std::string(R"({"admin_reply":"Thanks"})"));
        QCOMPARE(featureRequests::itemPath(QStringLiteral("/gatepasses"), QStringLiteral("7")), QStringLiteral("/gatepasses/7"));
        // The id is percent-encoded so that it stays one path segment: "/" becomes %2F, "?" %3F,
        // "=" %3D and "#" %23. Left as they are, these characters would change which path or query
        // is requested.
        QCOMPARE(featureRequests::itemPath(QStringLiteral("/circulars"), QStringLiteral("../admin?x=1#y")),
                 QStringLiteral("/circulars/..%2Fadmin%3Fx%3D1%23y"));
        QCOMPARE(featureRequests::bulkDeleteTitle(3, QStringLiteral("Circulars")), QStringLiteral("Delete 3 Circulars?"));
    }

    void codeLength_data()
    {
        // The text as typed and the code that is accepted from it.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code"); // "" for none
        QTest::newRow("six digits") << "123456" << "123456";
        // Six characters were typed but only five remain after trimming, so the length must be
        // measured after the trim.
        QTest::newRow("a space and five digits") << " 12345" << "";
        QTest::newRow("five digits") << "12345" << "";
        QTest::newRow("six digits with spaces around") << " 123456 " << "123456";
        // Only the length is checked here, not whether the characters are digits.
        QTest::newRow("letters are not checked") << "abcdef" << "abcdef";
        QTest::newRow("empty") << "" << "";
    }
    void codeLength()
    {
        QFETCH(QString, typed);
        // A refused code is an empty optional and shows up as "" in the table.
        QTEST(featureRequests::acceptedGatepassCode(typed).value_or(QString()), "code");
    }

    // ---- Tiles ----------------------------------------------------------------------------

    void chipColours_data()
    {
        // Colours are written as 0xAARRGGBB, the form that QColor::rgba() returns, with full
        // opacity in the first byte.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<uint>("foreground");
        QTest::addColumn<uint>("background");
        QTest::newRow("approved light") << "approved" << false << 0xFF10B981u << 0xFFD1FAE5u;
        // The dark scheme changes only the background; the text colour of each state is the same
        // in both.
        QTest::newRow("Approved dark") << "Approved" << true << 0xFF10B981u << 0xFF064E3Bu;
        // The word is looked for anywhere in the text and in any case, so a phrase such as "Fee
        // PAID" is coloured too.
        QTest::newRow("paid light") << "Fee PAID" << false << 0xFF10B981u << 0xFFD1FAE5u;
        QTest::newRow("rejected light") << "rejected" << false << 0xFFEF4444u << 0xFFFEE2E2u;
        QTest::newRow("rejected phrase dark") << "Request was rejected by office" << true << 0xFFEF4444u << 0xFF7F1D1Du;
        QTest::newRow("pending light") << "pending" << false << 0xFFF59E0Bu << 0xFFFEF3C7u;
        QTest::newRow("open dark") << "Open" << true << 0xFFF59E0Bu << 0xFF78350Fu;
        // The words for approval are tried before those for rejection, so a text with both turns
        // green. Changing that order would change this row.
        QTest::newRow("approved wins over rejected") << "approved, not rejected" << false << 0xFF10B981u << 0xFFD1FAE5u;
        // A text with none of the known words gets the amber of "pending". This is what a
        // circular's chip, which shows its publishing time, ends up with.
        QTest::newRow("a date") << "2025-03-01 09:00:00" << false << 0xFFF59E0Bu << 0xFFFEF3C7u;
    }
    void chipColours()
    {
        QFETCH(QString, text);
        QFETCH(bool, dark);
        QFETCH(uint, foreground);
        QFETCH(uint, background);
        const StatusChipColors c = statusChipColors(text, dark);
        QCOMPARE(c.text.rgba(), foreground);
        QCOMPARE(c.background.rgba(), background);
    }

    void gatepassSummary_data()
    {
        // The expected chips are compared as a list, so their order counts: parent, pickup person,
        // phone, relation, class, head teacher, date.
        QTest::addColumn<QByteArray>("item");
        QTest::addColumn<bool>("showCode");
        QTest::addColumn<QString>("student");
        QTest::addColumn<QStringList>("chips");
        QTest::addColumn<QString>("code");
        // Every value loses its outer spaces, class and section share one chip, and the creation
        // time is cut down to its date.
        QTest::newRow("everything")
            << QByteArray(R"({"student_name":"Kabir","parent_name":"Rajesh","pickup_person":" Sunita ",)"
                          R"("pickup_person_phone":" 98765 ","relation":" Mother ","class_name":"5","section":"A",)"
                          R"("head_teacher":"Priya","created_at":"2025-03-10 09:15:00","verification_code":" 482913 "})")
            << true << "Kabir" << QStringList{"Rajesh", "Sunita", "98765", "Mother", "5 - A", "Priya", "2025-03-10"}
            << "482913";
        // Student, parent and head teacher have placeholders, while a blank pickup person, phone,
        // relation or class gives no chip. A creation time written with "T" is shown whole, unlike
        // the one with a space above.
        QTest::newRow("defaults, no pickup person, no code")
            << QByteArray(R"({"pickup_person":"  ","created_at":"2025-03-10T09:15:00Z","section":" "})") << true
            << "Student" << QStringList{"Parent", "Head Teacher", "2025-03-10T09:15:00Z"} << "";
        // The item does contain a code; with showCode off the summary leaves it empty, so the
        // painting code never receives it.
        QTest::newRow("code hidden from a reviewer")
            << QByteArray(R"({"student_name":"Ira","class_name":"6","verification_code":"111222"})") << false << "Ira"
            << QStringList{"Parent", "6", "Head Teacher"} << "";
    }
    void gatepassSummary()
    {
        QFETCH(QByteArray, item);
        QFETCH(bool, showCode);
        const GatepassSummary s = GatepassSummary::of(*parseJson(item), showCode);
        QTEST(s.studentName, "student");
        QStringList chips;
        for (const MiniInfo &info : s.chips)
            chips << info.text;
        QTEST(chips, "chips");
        QTEST(s.approvalCode, "code");
    }

    // What a tile lays out: its trailing control, line limits and the review buttons.
    void tileLayout_data()
    {
        // 1 makes a feedback tile and 0 an ordinary one. "menu" sets the right to delete, which is
        // what brings the menu onto the tile.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("selectMode");
        QTest::addColumn<bool>("menu");
        QTest::addColumn<bool>("review");
        QTest::addColumn<QString>("trailing");
        QTest::newRow("plain tile: chevron") << 0 << false << false << false << "chevron";
        QTest::newRow("with a menu") << 0 << false << true << false << "menu";
        // The check box takes the place of the menu, so a tile in select mode offers no second way
        // to delete.
        QTest::newRow("select mode: check box over the menu") << 0 << true << true << false << "checkBox";
        QTest::newRow("review buttons") << 0 << false << false << true << "chevron";
        // A feedback tile has no chevron to fall back on, so without a menu its trailing edge
        // stays empty.
        QTest::newRow("feedback without a menu") << 1 << false << false << false << "none";
        QTest::newRow("feedback with a menu") << 1 << false << true << false << "menu";
    }
    void tileLayout()
    {
        QFETCH(int, kind);
        QFETCH(bool, selectMode);
        QFETCH(bool, menu);
        QFETCH(bool, review);
        FeatureTile tile;
        tile.kind = kind == 1 ? FeatureTile::Kind::feedback : FeatureTile::Kind::item;
        tile.id = QStringLiteral("1");
        // 660 characters of title and 2000 of subtitle are far more than fits at this width, so
        // both texts run into their line limits.
        tile.title = QStringLiteral("Title word ").repeated(60);
        tile.subtitle = QStringLiteral("word ").repeated(400);
        tile.status = QStringLiteral("pending");
        tile.selectMode = selectMode;
        tile.mayDelete = menu;
        tile.mayReview = review;
        const TileLayout l = TilePainter::layout(tile, 600);
        QVERIFY(l.title.lines.size() <= 2);
        // The last line must end in an ellipsis (U+2026) to show that the title was cut.
        QVERIFY(l.title.lines.constLast().endsWith(QChar(0x2026)));
        // Feedback gets five lines of subtitle and other tiles three.
        QCOMPARE(int(l.subtitle.lines.size()), kind == 1 ? 5 : 3);
        QString trailing = QStringLiteral("none");
        // A control that is not laid out has a null rectangle. The chain checks them by rank,
        // check box before menu before chevron, and names the first one present.
        if (!l.checkBox.isNull())
            trailing = QStringLiteral("checkBox");
        else if (!l.menu.isNull())
            trailing = QStringLiteral("menu");
        else if (!l.chevron.isNull())
            trailing = QStringLiteral("chevron");
        QTEST(trailing, "trailing");
        QCOMPARE(!l.approve.isNull() && !l.reject.isNull(), review);
        if (review) {
            QVERIFY(l.reject.right() < l.approve.left()); // "Reject" on the left, same widths
            QCOMPARE(l.reject.width(), l.approve.width());
            // The hit test must agree with the layout: a click in the middle of the button's
            // rectangle is reported as that button and not as the card under it.
            QCOMPARE(l.hit(l.approve.center()), TilePart::approve);
        }
        QVERIFY(l.card.contains(l.statusChip));
        // Just inside the card's corner there is no control, so the card itself is hit. The point
        // (1, 1) lies in the margin around the card and hits nothing.
        QCOMPARE(l.hit(l.card.topLeft() + QPoint(3, 3)), TilePart::card);
        QCOMPARE(l.hit(QPoint(1, 1)), TilePart::none);
    }
};

// Supplies the program's main function for this test class. The moc output included below is
// needed because a class with Q_OBJECT is declared in this source file and not in a header.
QB_TEST_MAIN(FeatureRulesTest)
#include "test_feature_rules.moc"
