// The registers as they are drawn at 1280×720, light and dark: the gate passes (a reviewer's
// and a parent's view), feedback, the leave tabs, and a register in select mode with the bulk
// bar. A few pixels are checked (page ground, chip grounds, the approve button); with
// QB_SCREENSHOT_DIR set, each picture is also written there.

#include "support/pictures.h"
#include "support/workspace_fixture.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "workspace/feature_form_sheet.h"
#include "workspace/feature_registers.h"
#include "screens/notices/notice_registers.h"
#include "support/environment.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include "widgets/multi_select_field.h"

using namespace qb;
using namespace qb::test;

namespace {

// The text must be well-formed JSON. The assertion stops a debug run at the bad literal, before
// the result is dereferenced.
Json parsed(const char *text)
{
    auto value = parseJson(std::string_view(text));
    Q_ASSERT(value);
    return *value;
}

// The first entry has to stay pending and keep its code, because the checks on tile 0 look for an
// approve button and for 482913. The entries also vary on purpose-relevant points: the last has no
// section, phone or code, and its created_at uses a "T" where the others use a space.
const char *const kGatepasses = R"([
 {"id":41,"student_name":"Aarav Sharma","parent_name":"Rajesh Sharma","pickup_person":"Sunita Sharma",
  "pickup_person_phone":"9876501234","relation":"Mother","class_name":"Class 5","section":"A",
  "head_teacher":"Priya Verma","reason":"Dental appointment at 11:30, will not return today","status":"pending",
  "created_at":"2025-03-14 09:20:00","verification_code":"482913"},
 {"id":40,"student_name":"Diya Sharma","parent_name":"Rajesh Sharma","pickup_person":"Rajesh Sharma",
  "pickup_person_phone":"9876543210","relation":"Father","class_name":"Class 2","section":"B",
  "head_teacher":"Neha Joshi","reason":"Family function","status":"approved","created_at":"2025-03-13 12:05:00",
  "verification_code":"190374","reviewer_name":"Front Desk"},
 {"id":38,"student_name":"Kabir Mehta","parent_name":"Anita Mehta","pickup_person":"Vikram Mehta",
  "relation":"uncle_aunt","class_name":"Class 7","head_teacher":"Priya Verma","reason":"Fever since morning",
  "status":"rejected","created_at":"2025-03-12T10:15:00"}
])";

// Three reply cases: a written reply, no admin_reply key, and an empty one. No entry has a status,
// and registersAsDrawn leaves out the chip check for a tile whose status is empty.
const char *const kFeedback = R"([
 {"id":9,"subject":"School bus timing","message":"The Route 4 bus has reached our stop 20 minutes late three times this week. Could the timing be checked?",
  "admin_reply":"Thank you. The transport desk has changed the driver's schedule from Monday.","created_at":"2025-03-13 08:10:00"},
 {"id":8,"subject":"Library hours","message":"Please keep the library open till 5 pm during exam weeks.","created_at":"2025-03-12 16:45:00"},
 {"id":7,"subject":"Canteen menu","message":"More fruit options in the canteen would be welcome.","admin_reply":"","created_at":"2025-03-10 11:00:00"}
])";

// One entry per status, with the pending one first because the leave-admin row expects tile 0 to
// be open for review. The ranges cover several days (17 to 19 March) and a single day, where
// from_date equals to_date.
const char *const kStudentLeave = R"([
 {"id":21,"student_name":"Aarav Sharma","class_name":"Class 5","section":"A","from_date":"2025-03-17","to_date":"2025-03-19",
  "reason":"Travelling to my grandparents' village for a family wedding","status":"pending","created_at":"2025-03-14 07:30:00"},
 {"id":20,"student_name":"Diya Sharma","class_name":"Class 2","section":"B","from_date":"2025-03-11","to_date":"2025-03-11",
  "reason":"Fever","status":"approved","created_at":"2025-03-10 19:00:00"},
 {"id":19,"student_name":"Kabir Mehta","class_name":"Class 7","from_date":"2025-03-05","to_date":"2025-03-06",
  "reason":"Sports trials at the district stadium","status":"rejected","created_at":"2025-03-04 09:00:00"}
])";

std::vector<Json> listOf(const char *text)
{
    std::vector<Json> items;
    // The array returned by parsed() lives until the loop ends, so the references into it stay
    // valid while each item is copied out.
    for (const Json &item : parsed(text))
        items.push_back(item);
    return items;
}

} // namespace

// Each test is data-driven: one row is one picture, drawn in a fresh fixture, then probed at a few
// points. The row's tag chooses what is opened and also names the saved file.
class WorkspacePicturesTest : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;
    // Held for the length of one data row; cleanup() releases it only after the fixture is torn
    // down.
    std::unique_ptr<ThemeProvider> theme;

    // Takes a point in widget coordinates and scales it to the image's real pixels. At a device
    // pixel ratio of 2, (4, 716) reads pixel (8, 1432).
    static QColor at(const QImage &image, QPoint point) { return image.pixelColor(point * image.devicePixelRatio()); }

    void applyTheme(bool dark) { theme = applyTestTheme(dark); }

    // Draws the whole navigator, so sheets and bars inside it are included. The file is named
    // after the current data tag, such as gatepass-admin-dark.png, so tags must differ across both
    // tests or one picture would replace another.
    QImage picture()
    {
        // Pending layout and update events are handled first, so the grab shows the settled page.
        QCoreApplication::processEvents();
        const QImage image = f.navigator->grab().toImage();
        savePicture(image, QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".png"));
        return image;
    }

    // The point of a list row's part, in the navigator's coordinates.
    QPoint onNavigator(FeatureTileView *view, int row, TilePart part, QPoint offset) const
    {
        const QRect rect = view->partRect(row, part);
        return view->viewport()->mapTo(f.navigator, rect.topLeft() + offset);
    }
    QPoint chipPoint(FeatureTileView *view, int row) const
    {
        // The chip's rectangle is relative to its row, so the row's own position is added before
        // mapping. The point is halfway across and 2 pixels below the top edge, for example (40,
        // 2) in a chip 80 wide, to meet the ground and not the label.
        const QRect chip = view->layoutOf(row).statusChip;
        const QRect rowRect = view->visualRect(view->tileModel()->index(row));
        return view->viewport()->mapTo(f.navigator, rowRect.topLeft() + chip.topLeft() + QPoint(chip.width() / 2, 2));
    }

private slots:
    void init() { f.setUp(); }
    void cleanup()
    {
        // The order matters: the screens go while the theme they were drawn with still exists,
        // then the theme itself, then the test-wide theme state is reset for the next row.
        f.tearDown();
        theme.reset();
        resetTestTheme();
    }

    // Five views in two themes give ten rows. In a tag such as gatepass-parent-dark, the first
    // part picks the register and the second the role, except for books-select.
    void registersAsDrawn_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("dark");
        for (const char *view : {"gatepass-admin", "gatepass-parent", "feedback-admin", "leave-admin", "books-select"}) {
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(QLatin1String(view), dark ? "dark" : "light")))
                    << QString::fromLatin1(view) << dark;
        }
    }
    void registersAsDrawn()
    {
        QFETCH(QString, view);
        QFETCH(bool, dark);
        applyTheme(dark);
        // "gatepass-parent" gives "parent". "books-select" gives "select", which is no role, so
        // the next line signs in as admin for it.
        const QString role = view.section(QLatin1Char('-'), 1, 1);
        f.signIn(role == QLatin1String("select") ? "admin" : role.toLatin1().constData());
        // The replies are registered before any page opens, so they are ready for its first
        // request. All are set for every view; a view simply leaves the others unused.
        f.backend->on("GET", QStringLiteral("/api/gatepasses"), CannedReply::json(listReply(listOf(kGatepasses))));
        f.backend->on("GET", QStringLiteral("/api/feedback"), CannedReply::json(listReply(listOf(kFeedback))));
        f.backend->on("GET", QStringLiteral("/api/leave-requests"), CannedReply::json(listReply(listOf(kStudentLeave))));
        std::vector<Json> shelf;
        const QStringList titles = {"The Jungle Book", "Wings of Fire", "Malgudi Days", "The Blue Umbrella",
                                    "Panchatantra Tales", "Discovery of India", "Godan", "Train to Pakistan"};
        for (int i = 0; i < titles.size(); ++i) {
            // The day counts down from 10 and is padded to two digits: the first book gets
            // 2025-03-10 and the eighth 2025-03-03.
            Json item = bookItem(i + 1, titles.at(i), QStringLiteral("2025-03-%1T10:00:00").arg(10 - i % 9, 2, 10, QLatin1Char('0')));
            item["author"] = i % 2 ? "Shelf B" : "Shelf A";
            // Every third book, starting with the first, is issued (ids 1, 4 and 7), so both
            // statuses appear in the picture.
            item["status"] = i % 3 ? "available" : "issued";
            shelf.push_back(item);
        }
        f.backend->on("GET", QStringLiteral("/api/books"), CannedReply::json(listReply(shelf)));

        FeatureTileView *list = nullptr;
        if (view.startsWith(QLatin1String("leave"))) {
            QPointer<LeaveScreen> leave;
            // The factory stores the new screen in the guarded pointer as it hands it over, which
            // gives the test access to the page after opening.
            QVERIFY(f.openPage(QStringLiteral("/leave"), [this, &leave] { return leave = new LeaveScreen(*f.auth); }));
            // The workspace pointer is tested first on each try, since it may still be null while
            // the page is being built.
            QTRY_VERIFY(leave->workspace() && leave->workspace()->state() == ModuleFeatureScreen::State::content);
            // The steps shared by all views read f.screen, so it is pointed at the workspace
            // inside the leave page.
            f.screen = leave->workspace();
        } else if (view.startsWith(QLatin1String("books"))) {
            QVERIFY(f.openWorkspace(booksConfig()));
        } else {
            const FeatureScreenConfig config = view.startsWith(QLatin1String("gatepass")) ? registers::gatepass()
                                                                                         : registers::feedback();
            QVERIFY(f.openWorkspace(config));
        }
        QCOMPARE(f.screen->state(), ModuleFeatureScreen::State::content);
        list = f.list();
        if (view == QLatin1String("books-select")) {
            // Holding row 0 both enters select mode and selects that row; the check box on row 2
            // then brings the count to 2.
            QVERIFY(f.holdDown(0, [this] { return f.screen->selectMode(); }));
            QVERIFY(f.clickPart(2, TilePart::checkBox));
            QTRY_COMPARE(f.screen->selectedIds().size(), 2);
        }
        // The pixel checks below measure row 0, so it must be in view when the picture is taken.
        list->scrollToTop();
        const QImage image = picture();

        // The page ground beside the tiles.
        QCOMPARE(at(image, QPoint(4, f.navigator->height() - 4)).rgb(), Palette::pageBackground.pick(dark).rgb());
        // The first tile's chip ground follows its status.
        const QString status = f.tile(0).status.value_or(QString());
        if (!status.isEmpty())
            QCOMPARE(at(image, chipPoint(list, 0)).rgb(), statusChipColors(status, dark).background.rgb());
        if (view == QLatin1String("gatepass-admin") || view == QLatin1String("leave-admin")) {
            QVERIFY(f.tile(0).mayReview);
            // The offset (12, 4) lands inside the button near its top left corner, away from the
            // label. The button's fill is the colour named approvedText.
            QCOMPARE(at(image, onNavigator(list, 0, TilePart::approve, QPoint(12, 4))).rgb(),
                     workspaceColors::approvedText.pick(dark).rgb());
        }
        if (view == QLatin1String("gatepass-admin"))
            QVERIFY(f.tile(0).gatepass->approvalCode.isEmpty()); // reviewers ask the parent for it
        if (view == QLatin1String("gatepass-parent"))
            QCOMPARE(f.tile(0).gatepass->approvalCode, QStringLiteral("482913"));
        if (view == QLatin1String("books-select"))
            QVERIFY(f.inScreen(QStringLiteral("featureBulkBar"))->isVisible());
    }

    // The form as drawn: the gate-pass form, the circular form with its files, and both picker
    // sheets, light and dark.
    void formsAsDrawn_data()
    {
        // Four forms in two themes give eight rows. The "form-" prefix keeps their file names
        // apart from those of the registers.
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("dark");
        for (const char *view : {"form-gatepass", "form-circular", "form-picker", "form-multiselect"}) {
            for (bool dark : {false, true})
                QTest::newRow(qPrintable(QStringLiteral("%1-%2").arg(QLatin1String(view), dark ? "dark" : "light")))
                    << QString::fromLatin1(view) << dark;
        }
    }
    void formsAsDrawn()
    {
        QFETCH(QString, view);
        QFETCH(bool, dark);
        applyTheme(dark);
        // The circular is edited as a teacher; the other three forms are opened through the add
        // button as a receptionist.
        f.signIn(view == QLatin1String("form-circular") ? "teacher" : "receptionist");
        f.backend->on("GET", QStringLiteral("/api/gatepasses"), CannedReply::json(listReply(listOf(kGatepasses))));
        f.backend->on("GET", QStringLiteral("/api/circulars"), CannedReply::json(listReply(listOf(R"([
 {"id":5,"title":"Annual sports day","description":"Sports day is on Saturday; the kit list and the ground map are attached.",
  "file_urls":["/storage/uploads/circulars/a/kit-list.pdf","/storage/uploads/circulars/b/ground-map.png"],"published_at":"2025-03-12 10:00:00"}])"))));
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(envelope(parsed(
            R"([{"id":5,"name":"Class 5","section":"A"},{"id":6,"name":"Class 5","section":"B"},{"id":7,"name":"Class 6","section":"A"},)"
            R"({"id":8,"name":"Class 7"},{"id":9,"name":"Class 8","section":"C"}])"))));
        f.backend->on("GET", QStringLiteral("/api/meta/students"), CannedReply::json(envelope(parsed(
            R"([{"id":1001,"name":"Aarav Sharma","class_name":"Class 5"},{"id":1004,"name":"Ananya Iyer","class_name":"Class 5"},)"
            R"({"id":1007,"name":"Kabir Mehta","class_name":"Class 5"},{"id":1009,"name":"Meera Nair","class_name":"Class 5"}])"))));
        // This default serves both form-gatepass and form-picker; the other two views replace it.
        FeatureScreenConfig config = registers::gatepass();
        if (view == QLatin1String("form-circular"))
            config = registers::circulars();
        if (view == QLatin1String("form-multiselect")) {
            config = registers::circulars();
            config.title = QStringLiteral("Class Notices");
            // The signed-in receptionist is made a creator here so that the add button can be
            // used, and classTargeted goes with the classes field that is opened further down.
            config.createRoles = {UserRole::receptionist};
            config.classTargeted = true;
        }
        QVERIFY(f.openWorkspace(config));
        if (view == QLatin1String("form-circular")) {
            // Editing the existing circular, instead of adding one, starts the form with the two
            // files it already has.
            QVERIFY(!f.openMenu(0).isEmpty());
            QVERIFY(f.chooseMenuEntry(QStringLiteral("featureMenuEdit")));
        } else {
            click(f.barButton(QStringLiteral("featureAdd")));
        }
        // The sheet is looked up afresh on each call, so the wait below can poll until it exists.
        auto sheet = [this] { return f.navigator->findChild<FeatureFormSheet *>(QStringLiteral("featureFormSheet")); };
        QTRY_VERIFY(sheet() && sheet()->isVisible());
        // Returns the first widget of that name not hidden within the sheet, or null if there is
        // none. The sheet must already exist when this is called.
        auto shown = [&](const QString &name) -> QWidget * {
            for (QWidget *w : sheet()->findChildren<QWidget *>(name))
                if (w->isVisibleTo(sheet()))
                    return w;
            return nullptr;
        };
        if (view == QLatin1String("form-gatepass")) {
            // Setting the property by name works without knowing the field's class; the phone
            // field is a plain QLineEdit and is cast instead.
            shown(QStringLiteral("pickupPersonField"))->setProperty("text", QStringLiteral("Sunita Sharma"));
            qobject_cast<QLineEdit *>(shown(QStringLiteral("pickupPersonPhoneField")))->setText(QStringLiteral("9876501234"));
        }
        if (view == QLatin1String("form-circular")) {
            QTemporaryDir dir;
            QFile out(dir.filePath(QStringLiteral("exam-timetable.pdf")));
            // Resizing gives the file a length of 240 KiB (240 × 1024 bytes) without writing any
            // content.
            QVERIFY(out.open(QIODevice::WriteOnly) && out.resize(245760));
            out.close();
            // The answer is queued before the click, because the click is what asks for a file.
            f.fake.fileDialogs->pickAnswers.enqueue({out.fileName()});
            click(shown(QStringLiteral("featureAttachButton")));
            // Two files from the circular and the one just picked make three rows.
            QTRY_COMPARE(sheet()->findChildren<QWidget *>(QStringLiteral("featureAttachmentRow")).size(), 3);
        }
        if (view == QLatin1String("form-picker")) {
            click(shown(QStringLiteral("classIdField")));
            // The picker is searched for from the navigator, not from the form sheet.
            QTRY_VERIFY(f.navigator->findChild<QWidget *>(QStringLiteral("pickerSheet")));
        }
        if (view == QLatin1String("form-multiselect")) {
            QTRY_VERIFY(shown(QStringLiteral("featureClassesField")));
            auto *classes = qobject_cast<MultiSelectField *>(shown(QStringLiteral("featureClassesField")));
            QVERIFY(classes->openPicker().isValid());
            QTRY_VERIFY(f.navigator->findChild<QWidget *>(QStringLiteral("featureClassesFieldPicker")));
            // The row names end in the class id, so these two clicks choose Class 5 B (6) and
            // Class 7 (8). The form's state is expected to follow while the picker is still open,
            // which is how it gets drawn.
            f.navigator->findChild<QCheckBox *>(QStringLiteral("featureClassesFieldPickerRow6"))->click();
            f.navigator->findChild<QCheckBox *>(QStringLiteral("featureClassesFieldPickerRow8"))->click();
            QTRY_COMPARE(sheet()->state().classIds, (QList<qint64>{6, 8}));
        }
        const QImage image = picture();
        // Dividing by the ratio returns to logical size: 2560×1440 at a ratio of 2 is 1280×720.
        QCOMPARE(image.size() / image.devicePixelRatio(), QSize(1280, 720));
    }
};

// The class is declared with Q_OBJECT in a .cpp file, so the moc output has to be included here
// after it.
QB_TEST_MAIN(WorkspacePicturesTest)
#include "test_workspace_pictures.moc"
