// Esc closes a sheet or dialog whatever happened in it before, as the user meets it: a save
// that failed (the form locked, then given back) leaves Esc working, also after a click on the
// sheet's head; with a picker open over a sheet, Esc closes only the picker. The sheets are
// real ones of every kind: a register's form (FormBuilder in a bottom sheet), a dialog frame
// and a sheet built by hand, each saving against a loopback backend that refuses.
#include "screens/screen_fixture.h"

#include "screens/administration/admin_classes_list.h"
#include "screens/administration/admin_classes_screen.h"
#include "screens/administration/class_form_sheets.h"
#include "screens/library/library_registers.h"
#include "support/environment.h"
#include "support/navigation.h"
#include "support/workspace_fixture.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

const QString kSections = QStringLiteral("/api/admin/classes");
const QString kLevels = QStringLiteral("/api/admin/class-levels");
const QString kUsers = QStringLiteral("/api/admin/users");

CannedReply refused()
{
    return CannedReply::json(Json{{"success", false}, {"message", "The server is down for upkeep"}}, 500);
}

// Esc as the user presses it: to the widget with the keyboard focus, else to the window.
void pressEscape(QWidget *window)
{
    QWidget *target = QApplication::focusWidget();
    QTest::keyClick(target ? target : window, Qt::Key_Escape);
}

bool modalOpen(Navigator *navigator, const QString &name)
{
    return modalNamed(navigator, name).isOpen();
}

} // namespace

class TestSheetEscape : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;

    // The register's "Add" sheet of the syllabus, as the teacher opens it; its save refused.
    bool openSyllabusForm()
    {
        f.signIn("teacher");
        f.backend->on("GET", QStringLiteral("/api/syllabus"), CannedReply::json(listReply({})));
        f.backend->on("POST", QStringLiteral("/api/syllabus"), refused());
        const Json classes = Json::parse(R"([{"id":3,"name":"Grade 5","section":"A"}])");
        f.backend->on("GET", QStringLiteral("/api/meta/classes"), CannedReply::json(envelope(classes)));
        f.backend->on("GET", QStringLiteral("/api/admin/classes"), CannedReply::json(envelope(classes)));
        f.backend->on("GET", QStringLiteral("/api/subjects"), CannedReply::json(envelope(Json::parse(R"([{"id":8,"name":"Science"}])"))));
        if (!f.openWorkspace(libraryRegisters::syllabus()))
            return false;
        click(f.barButton(QStringLiteral("featureAdd")));
        if (!QTest::qWaitFor([this] { return f.sheet() && f.sheet()->isVisible(); }, 10000))
            return false;
        auto *title = f.shownInSheet<QLineEdit>(QStringLiteral("titleField"));
        if (!title)
            return false;
        click(title);
        QTest::keyClicks(title, QStringLiteral("Chapter 4"));
        return pickAll(QStringLiteral("featureClassesField")) && pickAll(QStringLiteral("featureSubjectsField"));
    }

    // Ticks "All" in the picker of a targeting field of the form, then closes the picker by its ✕.
    bool pickAll(const QString &field)
    {
        QWidget *row = f.shownInSheet(field);
        if (!row)
            return false;
        click(row);
        QCheckBox *all = nullptr;
        if (!QTest::qWaitFor([&] { return (all = f.navigator->findChild<QCheckBox *>(field + QStringLiteral("PickerAll"))) && all->isVisible(); }, 5000))
            return false;
        // On its box, where it is painted (the row is wider than the box and its text).
        QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(8, all->height() / 2));
        if (!QTest::qWaitFor([all] { return all->isChecked(); }, 5000))
            return false;
        auto *close = f.navigator->findChild<QAbstractButton *>(field + QStringLiteral("PickerClose"));
        if (!close)
            return false;
        click(close);
        return QTest::qWaitFor([this] { return f.navigator->overlay()->modals().size() == 1; }, 5000);
    }

    AdminClassesScreen *openClasses()
    {
        f.backend->on("GET", kSections, CannedReply::json(envelope(Json::parse(
            R"([{"id":5,"name":"10th","section":"A","class_level_id":10,"class_level_name":"10th","teacher_name":"Priya Verma","room_no":"204","capacity":40}])"))));
        f.backend->on("GET", kLevels, CannedReply::json(envelope(Json::parse(R"([{"id":10,"name":"10th"}])"))));
        f.backend->on("GET", kUsers, CannedReply::json(envelope(Json::parse(R"([{"id":1,"name":"Priya Verma"}])"))));
        f.backend->on("POST", kLevels, refused());
        f.backend->on("PUT", kSections + QStringLiteral("/5"), refused());
        f.auth = f.signedIn(nullptr, false, backendUser("admin"));
        if (!f.open(QStringLiteral("/admin-classes"), [this] { return new AdminClassesScreen(*f.auth); }))
            return nullptr;
        auto *screen = qobject_cast<AdminClassesScreen *>(f.navigator->currentPage());
        if (!screen || !QTest::qWaitFor([screen] { return !screen->page()->isLoading(); }, 10000))
            return nullptr;
        return screen;
    }

    // The "Add Class" dialog, a dialog frame.
    bool openAddClass()
    {
        if (!openClasses())
            return false;
        click(f.find<QPushButton>(QStringLiteral("adminClassesAddClass")));
        AddClassLevelDialog *dialog = nullptr;
        if (!QTest::qWaitFor([&] { return (dialog = f.find<AddClassLevelDialog>(QStringLiteral("addClassDialog"))) != nullptr; }, 5000))
            return false;
        QTest::keyClicks(dialog->nameField(), QStringLiteral("11th"));
        return true;
    }

    // The edit sheet of a class section, built by hand, opened from the tile's menu.
    bool openClassEdit()
    {
        AdminClassesScreen *screen = openClasses();
        if (!screen)
            return false;
        ClassListModel *model = screen->list()->classModel();
        int row = -1;
        for (int i = 0; i < model->rowCount(); ++i)
            if (model->item(i).kind == ClassListModel::Kind::tile)
                row = i;
        if (row < 0)
            return false;
        const QRect rect = screen->list()->visualRect(model->index(row));
        QTest::mouseClick(screen->list()->viewport(), Qt::LeftButton, {}, ClassListDelegate::menuRect(rect).center());
        QMenu *menu = nullptr;
        if (!QTest::qWaitFor([&] { return (menu = screen->findChild<QMenu *>(QStringLiteral("classActionsMenu"))) != nullptr; }, 5000))
            return false;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->findChild<QAction *>(QStringLiteral("classActionEdit"))).center());
        ClassEditSheet *sheet = nullptr;
        if (!QTest::qWaitFor([&] { return (sheet = f.find<ClassEditSheet>(QStringLiteral("classEditSheet"))) && !sheet->isLoading(); }, 10000))
            return false;
        typeInto(sheet->roomField(), QStringLiteral("305"));
        return true;
    }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void escapeAfterAFailedSave_data()
    {
        QTest::addColumn<QString>("sheet");  // which real sheet
        QTest::addColumn<QString>("modal");  // the name of its entry in the overlay
        QTest::addColumn<QString>("save");   // its save button
        QTest::addColumn<QString>("head");   // a label of its head, clicked before Esc ("" for none)
        QTest::newRow("register form in a bottom sheet") << "syllabus" << "featureFormSheet" << "featureFormSave" << "";
        QTest::newRow("register form, then a click on its head")
            << "syllabus" << "featureFormSheet" << "featureFormSave" << "featureFormTitle";
        QTest::newRow("dialog frame") << "addClass" << "addClassDialog" << "addClassConfirm" << "";
        QTest::newRow("sheet built by hand") << "classEdit" << "classEditSheet" << "classSaveButton" << "";
    }
    void escapeAfterAFailedSave()
    {
        QFETCH(QString, sheet);
        QFETCH(QString, modal);
        QFETCH(QString, save);
        QFETCH(QString, head);
        if (sheet == QLatin1String("syllabus"))
            QVERIFY(openSyllabusForm());
        else if (sheet == QLatin1String("addClass"))
            QVERIFY(openAddClass());
        else
            QVERIFY(openClassEdit());
        QVERIFY(modalOpen(f.navigator, modal));
        QWidget *content = modalNamed(f.navigator, modal).content();
        QVERIFY(content);

        QWidget *button = nullptr;
        for (auto *candidate : content->findChildren<QPushButton *>(save))
            if (candidate->isVisible())
                button = candidate;
        QVERIFY2(button, qPrintable(save));
        click(button);
        QTRY_VERIFY2(currentToastText().contains(QStringLiteral("The server is down for upkeep")), qPrintable(currentToastText()));
        QTRY_VERIFY(button->isEnabled());
        QVERIFY(modalOpen(f.navigator, modal));

        if (!head.isEmpty()) {
            auto *label = content->findChild<QWidget *>(head);
            QVERIFY2(label, qPrintable(head));
            QTest::mouseClick(label, Qt::LeftButton);
        }
        pressEscape(f.navigator->window());
        QTRY_VERIFY(!modalOpen(f.navigator, modal));
        QVERIFY(f.navigator->overlay()->modals().isEmpty());
    }

    // A picker over a sheet: Esc closes the picker and keeps the sheet; Esc again closes it.
    void escapeClosesOnlyThePicker()
    {
        QVERIFY(openSyllabusForm());
        QWidget *classes = f.shownInSheet(QStringLiteral("featureClassesField"));
        QVERIFY(classes);
        click(classes);
        QTRY_COMPARE(f.navigator->overlay()->modals().size(), 2);
        QTRY_VERIFY(modalOpen(f.navigator, QStringLiteral("featureClassesFieldPicker")));
        pressEscape(f.navigator->window());
        QTRY_COMPARE(f.navigator->overlay()->modals().size(), 1);
        QVERIFY(modalOpen(f.navigator, QStringLiteral("featureFormSheet")));
        pressEscape(f.navigator->window());
        QTRY_VERIFY(f.navigator->overlay()->modals().isEmpty());
    }
};

QTEST_MAIN(TestSheetEscape)
#include "test_sheet_escape.moc"
