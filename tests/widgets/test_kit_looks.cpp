// The kit under the application's theme (palette, menu palette and style sheet, as the program
// applies them), checked on its pixels and geometry: a text coloured on a sheet keeps its colour,
// a menu's destructive entry is red whether selected or not, a raised tool button on a coloured
// ground shows that ground on hover, the scrim dims the page in both themes, a sheet's scroll
// bar stays out of its rounded corner, a picker row is as high as a text field, a multi-line
// field shows the lines it is given in full, a picker sheet is as high as its rows, and a saved
// file's name breaks at its separators.
#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "support/environment.h"
#include "support/navigation.h"
#include "widgets/action_menu.h"
#include "widgets/attachment_dialogs.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/multi_select_field.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qb;

namespace {

const QColor kSeed(0xFF2563EB);

// Colours within a small distance of each other (anti-aliased text is counted by its core).
bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <= tolerance;
}

int pixelsNear(const QImage &image, const QRect &area, const QColor &colour, int tolerance = 40)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += near(image.pixelColor(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

double luminance(const QColor &c)
{
    return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
}

void applyTheme(bool dark)
{
    ThemeProvider::setDarkFlag(dark);
    applyApplicationTheme(dark ? AppTheme::buildDark(kSeed) : AppTheme::buildLight(kSeed));
}

QImage windowImage(QWidget *inside)
{
    return inside->window()->grab().toImage();
}

QRect rectInWindow(const QWidget *w, const QRect &rect)
{
    return rect.translated(w->mapTo(w->window(), QPoint(0, 0)));
}

} // namespace

class KitLooksTest : public QObject
{
    Q_OBJECT

    QPointer<Navigator> m_nav;

    void addThemes()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

private slots:
    void init()
    {
        m_nav = new Navigator;
        m_nav->addRoute(QStringLiteral("/home"), [](const RouteSettings &) {
            auto *page = new QWidget;
            page->setObjectName(QStringLiteral("page"));
            return page;
        });
        QVERIFY(test::showNavigator(m_nav, QStringLiteral("/home"), QSize(800, 600)));
    }
    void cleanup()
    {
        test::destroyNavigator(m_nav);
        qApp->setStyleSheet(QString());
        ThemeProvider::setDarkFlag(false);
    }

    // A label coloured with setTextColor on a sheet's card keeps its colour: a palette colour
    // would not, the card's ground turns the label's text role into Text.
    void textOnASheetKeepsItsColour_data() { addThemes(); }
    void textOnASheetKeepsItsColour()
    {
        QFETCH(bool, dark);
        applyTheme(dark);
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(24, 24, 24, 24);
        auto *label = new QLabel(QStringLiteral("Required Required"), content);
        label->setFont(Type::headline.font());
        const QColor error = Palette::error.pick(dark);
        setTextColor(label, error);
        column->addWidget(label);
        const ModalHandle handle = m_nav->overlay()->openSheet(content, ModalOptions{});
        QTRY_VERIFY(label->isVisible() && label->width() > 0);
        const QImage image = windowImage(label);
        const QRect area = rectInWindow(label, label->rect());
        QVERIFY2(pixelsNear(image, area, error) > 40, "no text in the error colour");
        QCOMPARE(pixelsNear(image, area, Palette::primaryText.pick(dark), 30), 0);
        handle.close();
    }

    // "Delete" in a menu of the kit is red, idle and selected; "Edit" keeps the text colour
    // (not the white of a selection) when it is selected.
    void destructiveMenuEntryIsRed_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("selected");
        QTest::newRow("light") << false << false;
        QTest::newRow("light, selected") << false << true;
        QTest::newRow("dark") << true << false;
        QTest::newRow("dark, selected") << true << true;
    }
    void destructiveMenuEntryIsRed()
    {
        QFETCH(bool, dark);
        QFETCH(bool, selected);
        applyTheme(dark);
        ActionMenu menu;
        menu.setFont(Type::headline.font());
        QAction *edit = menu.addIconAction(QStringLiteral("edit-2"), QStringLiteral("Edit"));
        QAction *remove = menu.addDestructiveAction(QStringLiteral("trash-2"), QStringLiteral("Delete"));
        QVERIFY(ActionMenu::isDestructive(remove));
        QVERIFY(!ActionMenu::isDestructive(edit));
        menu.popup(QPoint(100, 100));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        const QColor error = Palette::error.pick(dark);
        const QColor text = Palette::primaryText.pick(dark);
        // The text part of each entry, after its icon.
        auto textArea = [&menu](QAction *action) { return menu.actionGeometry(action).adjusted(40, 0, 0, 0); };
        if (selected)
            menu.setActiveAction(remove);
        QImage image = menu.grab().toImage();
        QVERIFY2(pixelsNear(image, textArea(remove), error) > 20, "Delete is not red");
        QCOMPARE(pixelsNear(image, textArea(remove), text, 30), 0);
        QCOMPARE(pixelsNear(image, textArea(edit), error), 0);
        if (selected) {
            menu.setActiveAction(edit);
            image = menu.grab().toImage();
            QVERIFY2(pixelsNear(image, textArea(edit), text, 30) > 20, "a selected entry lost the text colour");
        }
    }

    // A raised tool button with a light icon on a band of the seed colour: hovered, it shows a
    // halo over the band, never the card-coloured square that hid its icon.
    void raisedToolButtonOnAColouredBand_data() { addThemes(); }
    void raisedToolButtonOnAColouredBand()
    {
        QFETCH(bool, dark);
        applyTheme(dark);
        auto *page = m_nav->currentPage();
        auto *band = new QFrame(page);
        band->setObjectName(QStringLiteral("band"));
        band->setAttribute(Qt::WA_StyledBackground);
        band->setStyleSheet(QStringLiteral("QFrame#band { background: %1; }").arg(cssColor(kSeed)));
        auto *row = new QHBoxLayout(band);
        auto *button = new QToolButton(band);
        button->setAutoRaise(true);
        button->setIcon(icons::pixmapByName(QStringLiteral("edit-2"), Palette::onFill.pick(dark), 20));
        button->setIconSize(QSize(20, 20));
        row->addWidget(button);
        row->addStretch(1);
        band->setGeometry(0, 0, 300, 60);
        band->show();
        QTRY_VERIFY(button->isVisible());
        button->setAttribute(Qt::WA_UnderMouse, true);
        button->update();
        const QImage image = windowImage(button);
        const QRect area = rectInWindow(button, button->rect());
        // Beside the icon, inside the button: the band (darkened or lightened a little).
        const QColor beside = image.pixelColor(area.left() + 3, area.center().y());
        QVERIFY2(near(beside, kSeed, 120), qPrintable(beside.name()));
        QVERIFY2(pixelsNear(image, area, Palette::onFill.pick(dark), 30) > 10, "the icon does not show");
        QVERIFY(pixelsNear(image, area, Palette::onFill.pick(dark), 30) < area.width() * area.height() / 3);
    }

    // The scrim over the page darkens it clearly in both themes.
    void scrimDimsThePage_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<double>("most"); // the dimmed page's luminance, at most, as a share of the page's
        QTest::newRow("light") << false << 0.5;
        QTest::newRow("dark") << true << 0.25;
    }
    void scrimDimsThePage()
    {
        QFETCH(bool, dark);
        QFETCH(double, most);
        applyTheme(dark);
        QWidget *page = m_nav->currentPage();
        page->setAttribute(Qt::WA_StyledBackground);
        page->setStyleSheet(QStringLiteral("QWidget#page { background: %1; }").arg(cssColor(Palette::pageBackground.pick(dark))));
        const QPoint spot(20, 20);
        const QColor before = windowImage(page).pixelColor(page->mapTo(page->window(), spot));
        auto *content = new QLabel(QStringLiteral("sheet"));
        const ModalHandle handle = m_nav->overlay()->openSheet(content, ModalOptions{});
        QTRY_VERIFY(content->isVisible());
        const QColor after = windowImage(page).pixelColor(page->mapTo(page->window(), spot));
        QVERIFY2(luminance(after) <= most * luminance(before), qPrintable(before.name() + QStringLiteral(" → ") + after.name()));
        handle.close();
    }

    // A sheet whose content is one scroll area: the scroll bar's handle starts below the
    // sheet's rounded top-right corner, and the corners stay round.
    void sheetScrollBarStaysOutOfTheCorner()
    {
        applyTheme(false);
        auto *content = new QWidget;
        auto *outer = new QVBoxLayout(content);
        outer->setContentsMargins(0, 0, 0, 0);
        auto *scroll = new QScrollArea(content);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *inner = new QLabel(QStringLiteral("tall"));
        inner->setMinimumHeight(2000);
        scroll->setWidget(inner);
        outer->addWidget(scroll);
        content->setMinimumHeight(400);
        const ModalHandle handle = m_nav->overlay()->openSheet(content, ModalOptions{});
        QScrollBar *bar = scroll->verticalScrollBar();
        QTRY_VERIFY(bar->isVisible());
        QWidget *card = content->parentWidget();
        QTRY_VERIFY(bar->property("sheetCorner").toBool());
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.sliderPosition = bar->sliderPosition();
        option.sliderValue = bar->value();
        option.pageStep = bar->pageStep();
        option.singleStep = bar->singleStep();
        const QRect slider = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        const QPoint top = bar->mapTo(card, slider.topRight());
        QVERIFY2(top.y() >= AppTheme::buildLight(kSeed).bottomSheet.topRadius, qPrintable(QString::number(top.y())));
        // The scroll area's content does not paint a square over the rounded corners: just
        // inside the card's top-left pixel the dimmed page shows, not the card's colour.
        const QImage image = windowImage(card);
        const QPoint corner = card->mapTo(card->window(), QPoint(1, 1));
        const QColor cardColour = Palette::card.pick(false);
        QVERIFY2(!near(image.pixelColor(corner), cardColour, 30), qPrintable(image.pixelColor(corner).name()));
        handle.close();
    }

    // A picker row of the field ground (a button with an icon and one line) stands as high as
    // the kit's text fields beside it.
    void pickerRowIsAsHighAsAField_data() { addThemes(); }
    void pickerRowIsAsHighAsAField()
    {
        QFETCH(bool, dark);
        applyTheme(dark);
        QWidget *page = m_nav->currentPage();
        auto *column = new QVBoxLayout(page);
        QLineEdit *field = makeInputField(page, QStringLiteral("nameField"), QStringLiteral("Name"), QStringLiteral("user"));
        auto *row = new QPushButton(QStringLiteral("No class assigned"), page);
        row->setIcon(icons::pixmapByName(QStringLiteral("layers"), Palette::brand.pick(dark), 18));
        setStyleProperty(row, "fieldRow", true);
        column->addWidget(field);
        column->addWidget(row);
        column->addStretch(1);
        QTRY_VERIFY(row->isVisible());
        QCOMPARE(row->height(), field->height());
    }

    // A drop-down with a leading icon: the icon stands inside the box, left of the text, which
    // starts after it, unfocused and focused, in both themes.
    void dropDownIconLeavesRoomForTheText_data() { addThemes(); }
    void dropDownIconLeavesRoomForTheText()
    {
        QFETCH(bool, dark);
        applyTheme(dark);
        QWidget *page = m_nav->currentPage();
        auto *column = new QVBoxLayout(page);
        auto *box = new QComboBox(page);
        box->setObjectName(QStringLiteral("hostelBox"));
        box->addItem(QStringLiteral("Boys Hostel"));
        auto *icon = new ComboIcon(box, QStringLiteral("home"));
        column->addWidget(box);
        column->addStretch(1);
        QTRY_VERIFY(box->isVisible());
        for (const bool focused : {false, true}) {
            if (focused) {
                box->setFocus();
                QTRY_VERIFY(box->hasFocus());
            }
            QStyleOptionComboBox option;
            option.initFrom(box);
            option.editable = false;
            const QRect text = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
            const QRect drawn = icon->label()->geometry();
            QVERIFY(box->rect().contains(drawn));
            QVERIFY2(drawn.right() < text.left(), qPrintable(QStringLiteral("icon ends at %1, text starts at %2").arg(drawn.right()).arg(text.left())));
            QVERIFY(!icon->label()->pixmap().isNull());
        }
    }

    // A drop-down opened by a click shows all its choices whole when the window has room: none
    // cut at the bottom, nothing to scroll, in both themes.
    void dropDownShowsEveryChoiceWhole_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("choices");
        for (const bool dark : {false, true}) {
            for (const int choices : {3, 4, 7, 9})
                QTest::addRow("%s, %d choices", dark ? "dark" : "light", choices) << dark << choices;
        }
    }
    void dropDownShowsEveryChoiceWhole()
    {
        QFETCH(bool, dark);
        QFETCH(int, choices);
        applyTheme(dark);
        QWidget *page = m_nav->currentPage();
        auto *column = new QVBoxLayout(page);
        auto *box = new QComboBox(page);
        box->setObjectName(QStringLiteral("priorityBox"));
        for (int i = 0; i < choices; ++i)
            box->addItem(QStringLiteral("Choice %1").arg(i + 1));
        column->addWidget(box);
        column->addStretch(1);
        QTRY_VERIFY(box->isVisible());
        QTest::mouseClick(box, Qt::LeftButton);
        QAbstractItemView *list = box->view();
        QTRY_VERIFY(list->isVisible());
        QTRY_VERIFY(list->window()->isVisible());
        const QRect shown = list->viewport()->rect();
        for (int row = 0; row < choices; ++row) {
            const QRect item = list->visualRect(box->model()->index(row, 0));
            QVERIFY2(item.top() >= shown.top() && item.bottom() <= shown.bottom(),
                     qPrintable(QStringLiteral("choice %1 at %2..%3 of a list %4 high")
                                    .arg(row + 1).arg(item.top()).arg(item.bottom()).arg(shown.height())));
        }
        QCOMPARE(list->verticalScrollBar()->maximum(), 0);
        box->hidePopup();
    }

    // setVisibleLines: the lines asked for show in full (nothing to scroll), one more scrolls.
    void multiLineFieldShowsItsLines_data()
    {
        QTest::addColumn<int>("lines");
        QTest::newRow("two lines") << 2;
        QTest::newRow("four lines") << 4;
    }
    void multiLineFieldShowsItsLines()
    {
        QFETCH(int, lines);
        applyTheme(false);
        QWidget *page = m_nav->currentPage();
        auto *column = new QVBoxLayout(page);
        auto *edit = new QPlainTextEdit(page);
        setTextStyle(edit, Type::body);
        column->addWidget(edit);
        column->addStretch(1);
        setVisibleLines(edit, lines);
        QStringList text;
        for (int i = 0; i < lines; ++i)
            text << QStringLiteral("Line %1").arg(i + 1);
        edit->setPlainText(text.join(QLatin1Char('\n')));
        QTRY_VERIFY(edit->isVisible());
        QTRY_COMPARE(edit->verticalScrollBar()->maximum(), 0);
        edit->appendPlainText(QStringLiteral("One more"));
        QTRY_COMPARE(edit->verticalScrollBar()->maximum(), 1);
    }

    // A multi-select's picker with a few rows: each row is a comfortable line, and the sheet is
    // as high as its rows, not a tall sheet with the rows crowded at its top.
    void pickerSheetFitsItsRows()
    {
        applyTheme(false);
        QWidget *page = m_nav->currentPage();
        auto *column = new QVBoxLayout(page);
        auto *field = new MultiSelectField(
            QStringLiteral("classesField"), QStringLiteral("Classes"), QStringLiteral("grid"),
            {.all = QStringLiteral("All classes"), .none = QStringLiteral("Select classes"), .search = {}, .add = {}},
            [](const Json &row) { return QString::fromStdString(row.value("name", std::string())); },
            [](const Json &row) { return std::optional<qint64>(row.value("id", qint64(0))); }, [](bool) {}, [](qint64) {}, page);
        column->addWidget(field);
        column->addStretch(1);
        std::vector<Json> classes{Json{{"id", 1}, {"name", "Class 1 - A"}}, Json{{"id", 2}, {"name", "Class 2 - B"}},
                                  Json{{"id", 3}, {"name", "Class 3 - A"}}};
        field->setState(classes, false, false, {}, true);
        QTRY_VERIFY(field->isVisible());
        const ModalHandle handle = field->openPicker();
        QVERIFY(handle.isOpen());
        QWidget *sheet = handle.content();
        QList<QCheckBox *> rows;
        QTRY_VERIFY((rows = sheet->findChildren<QCheckBox *>(QRegularExpression(QStringLiteral("Row\\d+$")))).size() == 3
                    && rows.constFirst()->isVisible());
        for (QCheckBox *row : rows)
            QVERIFY2(row->height() >= 40, qPrintable(QString::number(row->height())));
        QWidget *card = sheet->parentWidget();
        // Below the last row only the sheet's own margin (and the layout's spacing) remain.
        const int lastBottom = rows.constLast()->mapTo(card, QPoint(0, rows.constLast()->height())).y();
        QTRY_VERIFY2(card->height() - lastBottom <= 40, qPrintable(QStringLiteral("%1 below the rows").arg(card->height() - lastBottom)));
        handle.close();
    }

    // The saved-file popup breaks a long file name after its separators, never inside a number
    // or a word, and shows it whole.
    void savedFileNameBreaksAtItsSeparators_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("receipt") << QStringLiteral("Fee_Receipt_Aarav_Sharma_Class_5A_20261219_143205.pdf");
        QTest::newRow("dashes") << QStringLiteral("payroll-batch-december-2026-teaching-staff-1234567.csv");
    }
    void savedFileNameBreaksAtItsSeparators()
    {
        QFETCH(QString, name);
        applyTheme(false);
        FileSavedPopup popup(QStringLiteral("File saved"), name);
        popup.resize(340, popup.heightForWidth(340) > 0 ? popup.heightForWidth(340) : 300);
        popup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&popup));
        auto *label = popup.findChild<ElidedLabel *>(QStringLiteral("fileSavedName"));
        QVERIFY(label);
        const QStringList lines = label->visibleLines();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines.join(QString()), name);
        for (int i = 0; i + 1 < lines.size(); ++i)
            QVERIFY2(QStringLiteral("_-.").contains(lines.at(i).back()), qPrintable(lines.join(QStringLiteral(" | "))));
    }
};

QB_TEST_MAIN(KitLooksTest)
#include "test_kit_looks.moc"
