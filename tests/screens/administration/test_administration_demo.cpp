// The inventory and the alumni directory tried as a new user would, against the sample
// backend: the demo admin adds an asset, marks it damaged, exports the categories and opens
// the file; then adds an alumnus and finds them by their year.
#include "core/dialogs.h"
#include "screens/administration/alumni_screen.h"
#include "screens/administration/alumni_sheet.h"
#include "screens/administration/inventory_screen.h"
#include "screens/administration/inventory_sheet.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "services/api_config.h"
#include "support/card_clicks.h"
#include "support/environment.h"
#include "support/sample_backend_client.h"
#include "widgets/action_card_view.h"
#include "widgets/form_fields.h"
#include "widgets/record_list_model.h"

#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;

// These tests drive two administration screens from sign-in to saved record. One sample backend is
// started before the first test and serves both, while the fixture is torn down after each. Each
// test opens its screen with openAsAdmin, fills in a sheet and waits for the sheet to close and
// the list to reload before it touches the new record. Those waits allow 15 seconds where a
// backend answer is involved. The asset test goes on from its own saved record, so its steps have
// to run in the order written.
class AdministrationDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    ScreenFixture f;

    // Signs in, opens the route and waits for the first load to end. Gives null when sign-in or
    // opening fails or loading takes longer than 15 seconds, which the caller's QVERIFY reports.
    template <typename Screen>
    Screen *openAsAdmin(const QString &route)
    {
        if (!signInToSample(f, m_sample, "admin@greenfield.example", "Admin@123", SampleClock::fixed))
            return nullptr;
        AuthProvider *auth = f.auth.get();
        if (!f.open(route, [auth] { return new Screen(*auth); }))
            return nullptr;
        auto *screen = qobject_cast<Screen *>(f.navigator->currentPage());
        if (!QTest::qWaitFor([screen] { return !screen->isLoading(); }, 15000))
            return nullptr;
        return screen;
    }

    // Gives the first shown row whose name is exactly equal, or -1. The result changes with filter
    // and order, so callers look it up again just before use.
    static int rowNamed(RecordListModel *model, const QString &name)
    {
        for (int row = 0; row < model->rowCount(); ++row)
            if (json::text(json::find(model->record(row), "name")) == name)
                return row;
        return -1;
    }

    template <typename Screen>
    void chooseFromMenu(Screen *screen, ActionCardView *list, int row, const QString &menuName, const QString &action)
    {
        // Scrolled to, once the card stands still (the list just took the new record).
        QVERIFY(clickOnCard(list, row));
        QMenu *menu = nullptr;
        // The single equals sign is intended: the search is repeated and its result stored until
        // the menu exists. The template keyword is required because the type of screen is a
        // template parameter.
        QTRY_VERIFY(menu = screen->template findChild<QMenu *>(menuName));
        menu->findChild<QAction *>(action)->trigger();
        menu->close();
    }

private slots:
    void initTestCase()
    {
        QString error;
        // Without the backend neither test can run, so a failed start ends the run here with the
        // reason as the message.
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        ApiConfig::setOverride({}, {});
    }
    void cleanup()
    {
        f.tearDown();
        Dialogs::reset();
    }

    void adminAddsAnAssetMarksItDamagedAndExports()
    {
        InventoryScreen *screen = openAsAdmin<InventoryScreen>(QStringLiteral("/inventory"));
        QVERIFY(screen);
        // Taken before anything is added, since the sample data sets the starting count. It must
        // not be empty, and one more is expected after the save.
        const int before = int(screen->assets().size());
        QVERIFY(before > 0);
        // Also read before the add, and compared only after the edit: if it showed 3, it must show
        // 4 once the asset is damaged.
        const QString maintenance = f.find<QLabel>(QStringLiteral("maintenanceChipValue"))->text();

        click(f.find<QToolButton>(QStringLiteral("inventoryAddButton")));
        AssetSheet *sheet = nullptr;
        QTRY_VERIFY(sheet = f.find<AssetSheet>(QStringLiteral("assetSheet")));
        typeInto(f.field(QStringLiteral("assetNameField")), QStringLiteral("Smart TV"));
        typeInto(f.field(QStringLiteral("assetCodeField")), QStringLiteral("AV-TV-02"));
        typeInto(f.field(QStringLiteral("assetQuantityField")), QStringLiteral("2"));
        typeInto(f.field(QStringLiteral("assetUnitCostField")), QStringLiteral("45000"));
        // Chosen by its visible text, so the test does not depend on the order of the categories.
        sheet->categoryField()->setCurrentIndex(sheet->categoryField()->findText(QStringLiteral("Audio & Projection")));
        typeInto(f.field(QStringLiteral("assetLocationField")), QStringLiteral("Library"));
        click(sheet->saveButton());
        // The sheet closing shows that the save went through; the row appears only with the reload
        // that follows, so it has a wait of its own.
        QTRY_VERIFY_WITH_TIMEOUT(!f.find<AssetSheet>(QStringLiteral("assetSheet")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(rowNamed(screen->shownAssets(), QStringLiteral("Smart TV")) >= 0, 15000);
        QCOMPARE(int(screen->assets().size()), before + 1);
        // The reload after the save has ended: the rows stay where they are while the card is clicked.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 15000);

        // Marked damaged: it shows under "Damaged" and counts for maintenance.
        chooseFromMenu(screen, screen->assetList(), rowNamed(screen->shownAssets(), QStringLiteral("Smart TV")),
                       QStringLiteral("assetMenu"), QStringLiteral("assetMenuEdit"));
        QTRY_VERIFY(sheet = f.find<AssetSheet>(QStringLiteral("assetSheet")));
        // The sheet is filled from the stored record here, so this checks that the category came
        // back from the backend as it was chosen.
        QCOMPARE(sheet->categoryField()->currentText(), QStringLiteral("Audio & Projection"));
        sheet->conditionField()->setCurrentIndex(sheet->conditionField()->findText(QStringLiteral("DAMAGED")));
        click(sheet->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!f.find<AssetSheet>(QStringLiteral("assetSheet")), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QLabel>(QStringLiteral("maintenanceChipValue"))->text() == QString::number(maintenance.toInt() + 1), 15000);
        // The chip is clicked after the reload has ended, so the filter works on the updated rows.
        QTRY_VERIFY(!screen->isLoading());
        click(f.find<QPushButton>(QStringLiteral("conditionChip_damaged")));
        QVERIFY(rowNamed(screen->shownAssets(), QStringLiteral("Smart TV")) >= 0);

        // The categories exported into the downloads folder, and opened from the popup.
        screen->tabs()->setCurrentIndex(1);
        click(f.find<QToolButton>(QStringLiteral("exportCategoriesButton")));
        ModalHandle popup;
        // The handle is fetched anew on each try, because the popup appears only once the export
        // has been written.
        QTRY_VERIFY_WITH_TIMEOUT((popup = modalNamed(f.navigator, QStringLiteral("fileSavedContent"))).isValid(), 15000);
        click(popup.content()->findChild<QPushButton *>(QStringLiteral("fileSavedOpen")));
        // The fixture's file opener records the path instead of starting a program, and that path
        // leads to the exported file.
        QTRY_COMPARE(f.fake.fileOpener->opened.size(), 1);
        const QString path = f.fake.fileOpener->opened.first();
        QVERIFY(QFileInfo(path).fileName().startsWith(QStringLiteral("inventory_categories_")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray csv = file.readAll();
        // The header and the line ends are fixed, a carriage return and a line feed. The id before
        // the category is left open, since the backend gives it out.
        QVERIFY(csv.startsWith("id,name,icon\r\n"));
        QVERIFY(csv.contains(",Audio & Projection,package\r\n"));
        // Closed before it is removed, as Windows does not delete an open file. Removing it keeps
        // the test's export out of the downloads folder.
        file.close();
        QFile::remove(path);
    }

    void adminAddsAnAlumnusAndFindsThemByYear()
    {
        AlumniScreen *screen = openAsAdmin<AlumniScreen>(QStringLiteral("/alumni"));
        QVERIFY(screen);
        click(f.find<QToolButton>(QStringLiteral("alumniAddButton")));
        QTRY_VERIFY(f.find<AlumnusSheet>(QStringLiteral("alumnusSheet")));
        typeInto(f.field(QStringLiteral("alumnusNameField")), QStringLiteral("Devika Menon"));
        typeInto(f.field(QStringLiteral("alumnusYearField")), QStringLiteral("2016"));
        typeInto(f.field(QStringLiteral("alumnusLastClassField")), QStringLiteral("12-B"));
        typeInto(f.field(QStringLiteral("alumnusCityField")), QStringLiteral("Chennai"));
        click(f.find<AlumnusSheet>(QStringLiteral("alumnusSheet"))->saveButton());
        QTRY_VERIFY_WITH_TIMEOUT(!f.find<AlumnusSheet>(QStringLiteral("alumnusSheet")), 15000);
        QPushButton *chip = nullptr;
        // The chip for 2016 is looked up again until it exists, as the year chips follow the
        // reloaded records.
        QTRY_VERIFY_WITH_TIMEOUT(chip = f.find<QPushButton>(QStringLiteral("alumniYear_2016")), 15000);
        // The count of 1 relies on the sample data having no other alumnus of 2016.
        QCOMPARE(chip->text(), QStringLiteral("2016 (1)"));
        QTRY_VERIFY(chip->isVisible());
        click(chip);
        // Both conditions are needed: the loading flag alone could be read before the filter has
        // started, and the size alone while a load is still running.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading() && screen->alumni().size() == 1, 15000);
        QCOMPARE(json::text(json::find(screen->alumni().front(), "name")), QStringLiteral("Devika Menon"));
        // The number in the title follows the filtered list, so it is 1 here and not the size of
        // the whole directory.
        QCOMPARE(screen->title(), QStringLiteral("Alumni Directory (1)"));
    }
};

QB_TEST_MAIN(AdministrationDemoTest)
#include "test_administration_demo.moc"
