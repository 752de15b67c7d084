// The double-click rule, driven with clicks as the window system delivers them: on what acts,
// the presses that follow the first within the double-click interval and distance (the second,
// the third, ...) start nothing, whether the first click's action has ended (a button unlocked
// again) or has put something else under the pointer (a card list reloaded, a cell grid rebuilt,
// a sheet closed); two clicks that are no double click (too far apart in time or place) both act;
// and everything else takes every press as Qt delivers it: Qt's file dialog enters a folder and
// chooses a file, a list view's row and a selectable label's word get their double click, the
// fields, the calendar and the marked widgets keep theirs, and a stepping button steps on each
// click.
#include "core/overlay.h"
#include "support/environment.h"
#include "support/navigation.h"
#include "support/settle.h"
#include "support/window_clicks.h"
#include "widgets/action_card_view.h"
#include "widgets/attachment_dialogs.h"
#include "widgets/cell_grid.h"
#include "widgets/double_click_guard.h"
#include "widgets/record_list_model.h"
#include "widgets/record_list_view.h"

#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QStringListModel>
#include <QStyleOptionSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>

using namespace qb;
using namespace qb::test;

namespace {

enum class Scene {
    button,           // a button that acts on every click it takes
    cardView,         // painted cards whose action button reloads the list without its card
    recordList,       // record rows, a click on one reloads the list without it
    cellGrid,         // a grid of cards, a click on one rebuilds the grid without it
    sheet,            // a sheet's Save closes it over a page button under the same spot
    lineEdit,         // a double click selects the word under the pointer
    spinBox,          // each click on the up arrow steps the value
    calendar,         // a double click on a day chooses it
    zoomableImage,    // a double click zooms in
    markedWidget,     // a widget marked with takesDoubleClick
    markedBeneath,    // a button that hides itself over a marked widget
    steppingButton,   // a pager's Next, marked as taking every click
    fileDialogFolder, // Qt's own file dialog: a double click on a folder enters it
    fileDialogFile,   // Qt's own file dialog: a double click on a file chooses it
    listViewRow,      // a row of Qt's own list view gets its double click
    selectableLabel,  // a double click on a word of a selectable text selects it
};

// A widget that tells the presses and double clicks it receives.
class Recorder : public QWidget
{
public:
    explicit Recorder(QStringList *acted, QWidget *parent = nullptr) : QWidget(parent), m_acted(acted)
    {
        setMinimumSize(200, 60);
    }

protected:
    void mousePressEvent(QMouseEvent *) override { *m_acted << QStringLiteral("press"); }
    void mouseDoubleClickEvent(QMouseEvent *) override { *m_acted << QStringLiteral("double"); }

private:
    QStringList *m_acted;
};

// Cards in a grid, rebuilt with the cards given.
class CardGrid : public CellGrid
{
public:
    CardGrid() : CellGrid([](double) { return 3; }, [](double) { return 80; }, 8, 600) {}
    void show(const QStringList &names, const std::function<void(const QString &)> &onClick)
    {
        QList<QWidget *> cards;
        for (const QString &name : names) {
            auto *card = new QPushButton(name, this);
            card->setObjectName(name);
            // The grid is rebuilt after the click, as a reload answers later.
            connect(card, &QPushButton::clicked, this, [onClick, name] { onClick(name); }, Qt::QueuedConnection);
            cards << card;
        }
        setCards(cards);
    }
};

JsonList namesAsRecords(const QStringList &names)
{
    JsonList records;
    for (const QString &name : names)
        records.push_back(Json{{"name", name.toStdString()}});
    return records;
}

QString nameOf(const Json &record)
{
    return QString::fromStdString(record.value("name", std::string()));
}

// One scene on screen: where the clicks go, what acted, and when the first click's work is done.
struct Stage
{
    std::unique_ptr<QWidget> window;
    QPointer<Navigator> navigator;
    QPointer<QWidget> target;
    QPoint at;
    QStringList acted;
    std::function<bool()> firstClickDone = [] { return true; };
    std::function<QStringList()> result = [this] { return acted; };
    std::unique_ptr<RecordListModel> model;
    std::function<void(const QString &)> onCard;
    QStringList names = {QStringLiteral("Ananya Rao"), QStringLiteral("Kabir Singh"), QStringLiteral("Diya Verma")};
    QTemporaryDir folder;

    ~Stage() { destroyNavigator(navigator); }

    bool showWindow(QWidget *content, QSize size = QSize(600, 400))
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(content);
        window->resize(size);
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // Drops a row's name from the names and puts the rest in the model, as a reload would.
    void reloadWithout(const QString &name)
    {
        acted << name;
        names.removeAll(name);
        QMetaObject::invokeMethod(
            model.get(), [this] { model->setRecords(namesAsRecords(names)); }, Qt::QueuedConnection);
    }

    // Qt's own file dialog (not the desktop's), as the program opens one, in a folder holding a
    // folder and a file; the clicks go to the entry named, which the dialog lists once it has
    // read the folder.
    bool buildFileDialog(bool onFolder)
    {
        if (!folder.isValid() || !QDir(folder.path()).mkdir(QStringLiteral("Reports")))
            return false;
        QFile file(folder.filePath(QStringLiteral("marks.csv")));
        if (!file.open(QIODevice::WriteOnly) || file.write("name,marks\n") < 0)
            return false;
        file.close();
        auto *dialog = new QFileDialog(nullptr, QStringLiteral("Import"), folder.path());
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setFileMode(QFileDialog::ExistingFile);
        window.reset(dialog);
        dialog->resize(700, 450);
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog))
            return false;
        const QString name = onFolder ? QStringLiteral("Reports") : QStringLiteral("marks.csv");
        QAbstractItemView *view = nullptr;
        QModelIndex entry;
        const auto listed = [&] {
            for (auto *shown : dialog->findChildren<QAbstractItemView *>()) {
                if (!shown->isVisible() || (shown->objectName() != QLatin1String("listView") && shown->objectName() != QLatin1String("treeView")))
                    continue;
                for (int row = 0; row < shown->model()->rowCount(shown->rootIndex()); ++row) {
                    const QModelIndex index = shown->model()->index(row, 0, shown->rootIndex());
                    if (index.data().toString() == name) {
                        view = shown;
                        entry = index;
                        return true;
                    }
                }
            }
            return false;
        };
        if (!QTest::qWaitFor(listed, 10000))
            return false;
        target = view->viewport();
        at = view->visualRect(entry).center();
        const auto real = [](const QString &path) { return QFileInfo(path).canonicalFilePath(); };
        const QString reports = real(folder.filePath(QStringLiteral("Reports")));
        const QString marks = real(file.fileName());
        result = [dialog, onFolder, reports, marks, real]() -> QStringList {
            if (onFolder)
                return {real(dialog->directory().absolutePath()) == reports ? QStringLiteral("entered the folder")
                                                                             : QStringLiteral("stayed in ") + dialog->directory().absolutePath()};
            const QStringList chosen = dialog->selectedFiles();
            if (dialog->result() == QDialog::Accepted && chosen.size() == 1 && real(chosen.first()) == marks)
                return {QStringLiteral("chose the file")};
            return {QStringLiteral("chose nothing")};
        };
        return true;
    }

    bool build(Scene scene)
    {
        switch (scene) {
        case Scene::button: {
            auto *button = new QPushButton(QStringLiteral("Publish"));
            button->setMinimumSize(300, 60);
            QObject::connect(button, &QPushButton::clicked, button, [this] { acted << QStringLiteral("Publish"); });
            target = button;
            return showWindow(button);
        }
        case Scene::cardView: {
            model = std::make_unique<RecordListModel>();
            model->setRecords(namesAsRecords(names));
            auto *view = new ActionCardView([](const Json &record) {
                ActionCard card;
                card.title = nameOf(record);
                card.avatarText = card.title.left(1);
                card.actionIcon = QStringLiteral("check");
                card.actionTip = QStringLiteral("Verify");
                return card;
            });
            view->setModel(model.get());
            QObject::connect(view->cardDelegate(), &ActionCardDelegate::actionRequested, view,
                             [this](int row) { reloadWithout(nameOf(model->record(row))); });
            if (!showWindow(view))
                return false;
            target = view->viewport();
            at = view->actionButtonRect(0).center();
            firstClickDone = [this] { return model->rowCount() == 2; };
            return true;
        }
        case Scene::recordList: {
            model = std::make_unique<RecordListModel>();
            model->setCard({.title = RecordListModel::text("name")});
            model->setRecords(namesAsRecords(names));
            auto *view = new RecordListView;
            view->setModel(model.get());
            QObject::connect(view, &QListView::clicked, view,
                             [this](const QModelIndex &index) { reloadWithout(nameOf(model->record(index.row()))); });
            if (!showWindow(view))
                return false;
            target = view->viewport();
            at = view->visualRect(model->index(0, 0)).center();
            firstClickDone = [this] { return model->rowCount() == 2; };
            return true;
        }
        case Scene::cellGrid: {
            auto *grid = new CardGrid;
            onCard = [this, grid](const QString &name) {
                acted << name;
                names.removeAll(name);
                grid->show(names, onCard);
            };
            grid->show(names, onCard);
            if (!showWindow(grid))
                return false;
            target = grid->findChild<QPushButton *>(names.first());
            // The card that slides into the first card's place is under the pointer once the grid
            // is rebuilt.
            firstClickDone = [this, grid] {
                auto *now = grid->findChild<QPushButton *>(names.first());
                return acted.size() == 1 && now && now->isVisible() && now->geometry().topLeft() == QPoint(0, 0);
            };
            return true;
        }
        case Scene::sheet: {
            navigator = showBlankNavigator(QSize(900, 700));
            if (!navigator)
                return false;
            QWidget *page = navigator->currentPage();
            auto *content = new QWidget;
            content->setObjectName(QStringLiteral("saveSheet"));
            auto *column = new QVBoxLayout(content);
            auto *save = new QPushButton(QStringLiteral("Save"), content);
            save->setObjectName(QStringLiteral("sheetSave"));
            column->addWidget(save);
            const ModalHandle handle = navigator->overlay()->openSheet(content);
            QObject::connect(save, &QPushButton::clicked, save, [this, handle] {
                acted << QStringLiteral("Save");
                handle.close();
            });
            if (!QTest::qWaitFor([save] { return save->isVisible(); }))
                return false;
            // A button of the page under the sheet's Save: it shows once the sheet has gone.
            auto *beneath = new QPushButton(QStringLiteral("Open pass"), page);
            beneath->setGeometry(QRect(page->mapFromGlobal(save->mapToGlobal(QPoint(0, 0))), save->size()));
            beneath->show();
            beneath->lower();
            QObject::connect(beneath, &QPushButton::clicked, beneath, [this] { acted << QStringLiteral("Open pass"); });
            target = save;
            QWidget *top = navigator->window();
            const QPoint spot = top->mapFromGlobal(save->mapToGlobal(save->rect().center()));
            firstClickDone = [top, spot, beneath] { return top->childAt(spot) == beneath; };
            return true;
        }
        case Scene::lineEdit: {
            auto *edit = new QLineEdit(QStringLiteral("alpha beta gamma"));
            if (!showWindow(edit))
                return false;
            edit->setCursorPosition(8); // inside "beta"
            target = edit;
            at = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
            result = [edit] { return QStringList{QStringLiteral("selected ") + edit->selectedText()}; };
            return true;
        }
        case Scene::spinBox: {
            auto *box = new QSpinBox;
            box->setRange(0, 10);
            box->setMinimumSize(200, 40);
            if (!showWindow(box))
                return false;
            QStyleOptionSpinBox option;
            option.initFrom(box);
            option.subControls = QStyle::SC_SpinBoxUp;
            option.stepEnabled = QAbstractSpinBox::StepUpEnabled;
            target = box;
            at = box->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, box).center();
            result = [box] { return QStringList{QStringLiteral("value %1").arg(box->value())}; };
            return true;
        }
        case Scene::calendar: {
            auto *calendar = new QCalendarWidget;
            calendar->setSelectedDate(QDate(2026, 12, 10));
            QObject::connect(calendar, &QCalendarWidget::activated, calendar,
                             [this](QDate day) { acted << day.toString(Qt::ISODate); });
            if (!showWindow(calendar))
                return false;
            auto *days = calendar->findChild<QTableView *>();
            if (!days)
                return false;
            // A day in the middle of the month (the third row's fourth column).
            target = days->viewport();
            const QModelIndex day = days->model()->index(3, 3);
            at = days->visualRect(day).center();
            result = [this, calendar] {
                if (acted.size() == 1 && acted.first() == calendar->selectedDate().toString(Qt::ISODate)
                    && calendar->selectedDate() != QDate(2026, 12, 10))
                    return QStringList{QStringLiteral("chose the day")};
                return acted;
            };
            return true;
        }
        case Scene::zoomableImage: {
            auto *image = new ZoomableImage;
            QImage picture(400, 300, QImage::Format_RGB32);
            picture.fill(Qt::darkCyan);
            image->setImage(picture);
            if (!showWindow(image))
                return false;
            target = image;
            result = [image] { return QStringList{QStringLiteral("zoom %1").arg(image->zoom())}; };
            return true;
        }
        case Scene::markedWidget: {
            auto *recorder = new Recorder(&acted);
            takesDoubleClick(recorder);
            target = recorder;
            return showWindow(recorder);
        }
        case Scene::steppingButton: {
            auto *next = new QPushButton(QStringLiteral("Next"));
            next->setMinimumSize(300, 60);
            takesEveryClick(next);
            QObject::connect(next, &QPushButton::clicked, next, [this] { acted << QStringLiteral("Next"); });
            target = next;
            return showWindow(next);
        }
        case Scene::fileDialogFolder:
        case Scene::fileDialogFile:
            return buildFileDialog(scene == Scene::fileDialogFolder);
        case Scene::listViewRow: {
            auto *view = new QListView;
            auto *rows = new QStringListModel({QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma")}, view);
            view->setModel(rows);
            view->setEditTriggers(QAbstractItemView::NoEditTriggers);
            QObject::connect(view, &QListView::doubleClicked, view,
                             [this](const QModelIndex &index) { acted << QStringLiteral("double ") + index.data().toString(); });
            if (!showWindow(view))
                return false;
            target = view->viewport();
            at = view->visualRect(rows->index(1, 0)).center();
            return true;
        }
        case Scene::selectableLabel: {
            auto *label = new QLabel(QStringLiteral("alpha beta gamma"));
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setMinimumSize(300, 60);
            if (!showWindow(label))
                return false;
            // The middle of "beta" on the label's first line.
            const QFontMetrics metrics(label->font());
            target = label;
            at = QPoint(label->contentsRect().left() + metrics.horizontalAdvance(QStringLiteral("alpha "))
                            + metrics.horizontalAdvance(QStringLiteral("beta")) / 2,
                        label->contentsRect().top() + metrics.height() / 2);
            result = [label] { return QStringList{QStringLiteral("selected ") + label->selectedText()}; };
            return true;
        }
        case Scene::markedBeneath: {
            auto *holder = new QWidget;
            holder->setMinimumSize(300, 80);
            auto *recorder = new Recorder(&acted, holder);
            recorder->setGeometry(0, 0, 300, 80);
            takesDoubleClick(recorder);
            auto *button = new QPushButton(QStringLiteral("Save"), holder);
            button->setGeometry(0, 0, 300, 80);
            QObject::connect(button, &QPushButton::clicked, button, [this, button] {
                acted << QStringLiteral("Save");
                button->hide();
            });
            target = button;
            if (!showWindow(holder))
                return false;
            QWidget *top = window.get();
            const QPoint spot = top->mapFromGlobal(button->mapToGlobal(button->rect().center()));
            firstClickDone = [top, spot, recorder] { return top->childAt(spot) == recorder; };
            return true;
        }
        }
        return false;
    }
};

} // namespace

Q_DECLARE_METATYPE(Scene)

class DoubleClickGuardTest : public QObject
{
    Q_OBJECT

private slots:
    void quickClicks_data()
    {
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        const int distance = QGuiApplication::styleHints()->mouseDoubleClickDistance();
        QTest::addColumn<Scene>("scene");
        QTest::addColumn<int>("gapMs");    // from each click to the next
        QTest::addColumn<int>("presses");  // the clicks after the first
        QTest::addColumn<QPoint>("moved"); // how far the later clicks land from the first
        QTest::addColumn<QStringList>("acted");
        const auto row = [](const char *name, Scene scene, int gapMs, const QStringList &acted, QPoint moved = {}, int presses = 1) {
            QTest::newRow(name) << scene << gapMs << presses << moved << acted;
        };

        const QStringList once{QStringLiteral("Publish")};
        const QStringList twice{QStringLiteral("Publish"), QStringLiteral("Publish")};
        row("button, 60 ms", Scene::button, 60, once);
        row("button, 150 ms", Scene::button, 150, once);
        row("button, a few pixels on", Scene::button, 60, once, QPoint(distance, -distance));
        row("button, three presses 110 ms apart", Scene::button, 110, once, {}, 2);
        row("button, a run of presses, each within the interval of the last", Scene::button, interval * 3 / 4, once, {}, 3);
        row("button, two clicks past the interval", Scene::button, interval + 1, twice);
        row("button, two clicks apart on it", Scene::button, 60, twice, QPoint(distance + 20, 0));

        const QStringList first{QStringLiteral("Ananya Rao")};
        row("card view reloaded under the pointer", Scene::cardView, 60, first);
        row("card view reloaded, 150 ms", Scene::cardView, 150, first);
        row("card view reloaded, three presses 110 ms apart", Scene::cardView, 110, first, {}, 2);
        row("card view, two clicks past the interval", Scene::cardView, interval + 1,
            {QStringLiteral("Ananya Rao"), QStringLiteral("Kabir Singh")});
        row("record list reloaded under the pointer", Scene::recordList, 60, first);
        row("cell grid rebuilt under the pointer", Scene::cellGrid, 150, first);
        row("cell grid rebuilt, three presses 110 ms apart", Scene::cellGrid, 110, first, {}, 2);
        row("sheet closed over a page button", Scene::sheet, 60, {QStringLiteral("Save")});
        row("sheet closed, three presses 110 ms apart", Scene::sheet, 110, {QStringLiteral("Save")}, {}, 2);
        row("sheet closed, two clicks past the interval", Scene::sheet, interval + 1, {QStringLiteral("Save"), QStringLiteral("Open pass")});

        row("text field selects the word", Scene::lineEdit, 60, {QStringLiteral("selected beta")});
        row("selectable label selects the word", Scene::selectableLabel, 60, {QStringLiteral("selected beta")});
        row("number box steps twice", Scene::spinBox, 60, {QStringLiteral("value 2")});
        row("number box steps on each of four clicks", Scene::spinBox, 150, {QStringLiteral("value 4")}, {}, 3);
        row("stepping button steps on each of four clicks", Scene::steppingButton, 150,
            {QStringLiteral("Next"), QStringLiteral("Next"), QStringLiteral("Next"), QStringLiteral("Next")}, {}, 3);
        row("calendar chooses the day", Scene::calendar, 60, {QStringLiteral("chose the day")});
        row("file dialog enters the folder", Scene::fileDialogFolder, 60, {QStringLiteral("entered the folder")});
        row("file dialog chooses the file", Scene::fileDialogFile, 60, {QStringLiteral("chose the file")});
        row("list view row gets its double click", Scene::listViewRow, 60, {QStringLiteral("double beta")});
        row("image viewer zooms in", Scene::zoomableImage, 60, {QStringLiteral("zoom 2")});
        row("marked widget gets its double click", Scene::markedWidget, 60, {QStringLiteral("press"), QStringLiteral("double")});
        row("marked widget shown by the first click gets nothing", Scene::markedBeneath, 60, {QStringLiteral("Save")});
    }

    void quickClicks()
    {
        QFETCH(Scene, scene);
        QFETCH(int, gapMs);
        QFETCH(int, presses);
        QFETCH(QPoint, moved);
        QFETCH(QStringList, acted);
        Stage stage;
        QVERIFY(stage.build(scene));
        QVERIFY(stage.target);
        const WindowClick first = clickInWindow(stage.target, stage.at);
        QVERIFY(first.window);
        // What the first click started has ended (a reload, a sheet gone) before the next click.
        QTRY_VERIFY(stage.firstClickDone());
        QVERIFY(drainEvents());
        for (int press = 1; press <= presses; ++press) {
            clickAgain(first, gapMs * press, moved);
            QVERIFY(drainEvents());
        }
        QCOMPARE(stage.result(), acted);
    }

    // A click of another button does not follow the left one.
    void otherButtonIsNoSecondClick()
    {
        Stage stage;
        QVERIFY(stage.build(Scene::markedWidget));
        WindowClick first = clickInWindow(stage.target, {}, Qt::RightButton);
        first.button = Qt::LeftButton;
        clickAgain(first, 60);
        QVERIFY(drainEvents());
        QCOMPARE(stage.acted, (QStringList{QStringLiteral("press"), QStringLiteral("press")}));
    }

    // After a dropped second click the next click acts as usual.
    void nextClickActs()
    {
        Stage stage;
        QVERIFY(stage.build(Scene::button));
        QVERIFY(doubleClickInWindow(stage.target));
        clickInWindow(stage.target);
        QVERIFY(drainEvents());
        QCOMPARE(stage.acted, (QStringList{QStringLiteral("Publish"), QStringLiteral("Publish")}));
        auto *button = qobject_cast<QPushButton *>(stage.target.data());
        QVERIFY(button && !button->isDown());
    }
};

QB_TEST_MAIN(DoubleClickGuardTest)
#include "test_double_click_guard.moc"
