/*
 * Puts a button-like field into a form and, on a click, opens a sheet that narrows the given class
 * rows down to one class id. A click runs pickAndApply, which awaits pick. That groups the rows by
 * level with levelsOf, shows one tile per level and, after a tile is clicked, one tile per section
 * of that level. A section tile closes the sheet with its id, which travels back through the
 * awaited result into m_value, the field's text and the onChanged callback. The static row readers
 * serve both the sheet and the closed field, so a class reads the same in each.
 */
#include "screens/administration/class_section_picker.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "screens/administration/admin_summary.h"
#include "screens/administration/admin_users_rules.h"
#include "widgets/form_fields.h"
#include "widgets/sheet_parts.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace qb {

namespace {

constexpr int kTileGap = 8;

// A button does not size itself from a layout placed inside it, so the minimum height is worked
// out from the two labels. The 24 added to them covers the 10 + 10 margins and the spacing of 2,
// with 2 pixels to spare.
QPushButton *levelTile(const QString &title, const QString &subtitle, const QString &objectName, QWidget *parent)
{
    auto *tile = new QPushButton(parent);
    tile->setObjectName(objectName);
    setStyleProperty(tile, "fieldRow", true);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(14, 10, 14, 10);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *heading = new QLabel(title, tile);
    heading->setObjectName(QStringLiteral("tileTitle"));
    heading->setStyleSheet(cssFont(Type::bodyStrong) + QStringLiteral(" background: transparent;"));
    // The labels and the arrow lie on top of the button; letting mouse events through them makes
    // the whole tile clickable.
    heading->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *line = new QLabel(subtitle, tile);
    line->setObjectName(QStringLiteral("tileSubtitle"));
    line->setProperty("secondary", true);
    line->setStyleSheet(cssFont(Type::small) + QStringLiteral(" background: transparent;"));
    line->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(heading);
    texts->addWidget(line);
    row->addLayout(texts, 1);
    auto *arrow = new QLabel(tile);
    arrow->setPixmap(icons::pixmapByName(QStringLiteral("chevron-right"), Palette::secondaryText.pick(), 18));
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(arrow);
    tile->setMinimumHeight(heading->sizeHint().height() + line->sizeHint().height() + 24);
    return tile;
}

// The sheet: as high as the page it shows, at most 74 % of the window's height, also when the
// window is resized while it is open.
class PickerSheet : public QWidget
{
public:
    // Follows the window through an event filter, since a resize of the window is not an event of
    // the sheet. The first fit is made here because no resize need come before the sheet is shown.
    explicit PickerSheet(QWidget *window)
    {
        setObjectName(QStringLiteral("classPickerSheet"));
        if (window) {
            m_window = window;
            window->installEventFilter(this);
            fitTo(window->height());
        }
    }
    ~PickerSheet() override
    {
        // The QPointer is null when the window was destroyed before the sheet, and then there is
        // no filter left to remove.
        if (m_window)
            m_window->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::Resize)
            fitTo(m_window->height());
        // The resize is only observed: the base class returns false, so the window still handles
        // its own event.
        return QWidget::eventFilter(watched, event);
    }

private:
    // Multiplies before dividing to stay in whole numbers: a window 800 high gives 800 * 74 / 100
    // = 592. The lower bound of 1 keeps a tiny window from giving a maximum height of 0.
    void fitTo(int windowHeight) { setMaximumHeight(std::max(1, windowHeight * kTallestPercent / 100)); }

    static constexpr int kTallestPercent = 74;
    QPointer<QWidget> m_window;
};

// A page of the sheet: its head above the list of tiles, which scrolls when the sheet is lower
// than the list.
QVBoxLayout *addPage(QVBoxLayout *pages, QWidget *page, QWidget *list)
{
    // Gives the page and the list a layout each but does not put the list into the page. The
    // caller adds the head first and then the scroll area holding the list, and that order sets
    // what stands on top.
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kTileGap);
    auto *tiles = new QVBoxLayout(list);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(kTileGap);
    pages->addWidget(page, 1);
    return tiles;
}

} // namespace

// The starting classId is kept even when no row carries it; the field then shows the placeholder
// while value() still returns the id.
ClassSectionPicker::ClassSectionPicker(QString label, QString placeholder, std::vector<Json> classes,
                                       std::optional<qint64> classId, std::function<void(qint64)> onChanged,
                                       bool required, QWidget *parent)
    : QWidget(parent),
      m_label(std::move(label)),
      m_placeholder(std::move(placeholder)),
      m_classes(std::move(classes)),
      m_value(classId),
      m_onChanged(std::move(onChanged)),
      m_required(required)
{
    setObjectName(QStringLiteral("classSectionPicker"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_caption = new QLabel(m_label, this);
    m_caption->setObjectName(QStringLiteral("classSectionPickerLabel"));
    m_caption->setProperty("caption", true);
    column->addWidget(m_caption);
    m_field = new QPushButton(this);
    m_field->setObjectName(QStringLiteral("classSectionPickerField"));
    m_field->setIcon(icons::pixmapByName(QStringLiteral("layers"), Palette::brand.pick(), 18));
    setStyleProperty(m_field, "fieldRow", true);
    // Keeps the icon to the left of the text in right-to-left layouts too, matching the left
    // alignment set in refresh.
    m_field->setLayoutDirection(Qt::LeftToRight);
    column->addWidget(m_field);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("classSectionPickerError"));
    m_error->setStyleSheet(cssFont(Type::fieldMessage) + QStringLiteral(" color: %1;").arg(cssColor(Palette::error.pick())));
    m_error->hide();
    column->addWidget(m_error);
    // A click does nothing without rows to offer, or while m_picking says that a sheet of this
    // field is already open.
    connect(m_field, &QPushButton::clicked, this, [this] {
        if (m_classes.empty() || m_picking)
            return;
        launch(pickAndApply(), QStringLiteral("class picker"));
    });
    refresh();
}

// Goes through the value's text, so an id stored as the text "12" gives 12, while "12a" or an
// empty text gives none.
std::optional<qint64> ClassSectionPicker::rowId(const Json &row)
{
    const Json *value = json::firstOf(row, {"id", "class_id"});
    if (json::isNone(value))
        return std::nullopt;
    bool ok = false;
    const qint64 id = json::text(value).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// Rows whose level name is blank all read as "Class", so levelsOf gathers them under that one
// heading.
QString ClassSectionPicker::rowLevel(const Json &row)
{
    const QString level = trimText(json::textOf(row, {"class_level_name", "class_name", "name"}));
    return level.isEmpty() ? QStringLiteral("Class") : level;
}

QString ClassSectionPicker::rowSection(const Json &row)
{
    const QString section = trimText(json::textOf(row, {"section"}));
    return section.isEmpty() ? QStringLiteral("Section") : section;
}

// Groups in one pass over the rows, then sorts the levels and, within each, the sections. Names
// must match exactly after trimming, so "Class 5" and "class 5" become two levels.
std::vector<ClassSectionPicker::Level> ClassSectionPicker::levelsOf(const std::vector<Json> &classes)
{
    std::vector<Level> levels;
    for (const Json &row : classes) {
        // The section tiles in pick dereference rowId without a check and rely on this skip.
        if (!rowId(row))
            continue;
        const QString name = rowLevel(row);
        auto it = std::find_if(levels.begin(), levels.end(), [&name](const Level &l) { return l.name == name; });
        if (it == levels.end()) {
            levels.push_back(Level{name, {}});
            // push_back may move the vector's storage, which makes the iterator found before it
            // invalid, so it is taken again.
            it = levels.end() - 1;
        }
        it->rows.push_back(row);
    }
    // Levels that compareLevel ranks as equal stay in the order in which the rows first named
    // them.
    std::stable_sort(levels.begin(), levels.end(),
                     [](const Level &a, const Level &b) { return compareLevel(a.name, b.name) < 0; });
    for (Level &level : levels) {
        // Sections compare as text, not as numbers: "A" comes before "b", but "10" comes before
        // "2". Names that differ only in case keep the caller's order.
        std::stable_sort(level.rows.begin(), level.rows.end(), [](const Json &a, const Json &b) {
            return QString::compare(rowSection(a).toLower(), rowSection(b).toLower(), Qt::CaseSensitive) < 0;
        });
    }
    return levels;
}

QString ClassSectionPicker::shownText() const
{
    if (m_value) {
        for (const Json &row : m_classes) {
            if (rowId(row) == m_value)
                return rowLevel(row) + QStringLiteral(" - ") + rowSection(row);
        }
    }
    return m_placeholder;
}

bool ClassSectionPicker::showsPlaceholder() const
{
    // Has to agree with shownText, as refresh takes the text from one and the colour from the
    // other. Testing m_value first matters: an empty value would otherwise equal the empty id of a
    // row without one.
    return !m_value || std::none_of(m_classes.begin(), m_classes.end(), [this](const Json &r) { return rowId(r) == m_value; });
}

void ClassSectionPicker::refresh()
{
    m_field->setText(QStringLiteral("  ") + shownText());
    // The property is set before the style sheet, because setting the sheet makes Qt work out the
    // style again and so take in the new property.
    m_field->setProperty("placeholder", showsPlaceholder());
    m_field->setStyleSheet(QStringLiteral("QPushButton { text-align: left; color: %1; }")
                               .arg(cssColor(showsPlaceholder() ? Palette::secondaryText.pick() : Palette::primaryText.pick())));
}

// Reads the state without touching the widgets, so a form can ask whether the field passes without
// a message appearing; validate is the variant that shows it.
std::optional<QString> ClassSectionPicker::failure() const
{
    if (m_required && !m_value)
        return QStringLiteral("Class is required");
    return std::nullopt;
}

std::optional<QString> ClassSectionPicker::validate()
{
    const std::optional<QString> failed = failure();
    setFieldMessage(m_field, m_error, failed.value_or(QString()));
    return failed;
}

QString ClassSectionPicker::errorText() const
{
    // isVisible is also false while a parent is hidden, so the text comes back empty on a page
    // that is not on screen.
    return m_error->isVisible() ? m_error->text() : QString();
}

QCoro::Task<> ClassSectionPicker::pickAndApply()
{
    m_picking = true;
    // The form can be destroyed while the sheet is open. The coroutine would then resume on a dead
    // object, so self is tested before any member is used.
    QPointer<ClassSectionPicker> self(this);
    const std::optional<qint64> chosen = co_await pick();
    if (!self)
        co_return;
    m_picking = false;
    // Closing the sheet without a choice keeps the earlier value and does not call onChanged.
    // Choosing the same section again does call it.
    if (!chosen)
        co_return;
    m_value = chosen;
    refresh();
    // The enclosing form's checks decide when its message goes (onChanged tells them).
    if (m_onChanged)
        m_onChanged(*chosen);
}

// Uses the picker's members only before the co_await; afterwards it works on locals alone, so it
// can still finish when the picker itself has gone.
QCoro::Task<std::optional<qint64>> ClassSectionPicker::pick()
{
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay())
        co_return std::nullopt;
    const std::vector<Level> levels = levelsOf(m_classes);

    // The sheet is whole before it opens, so it opens as high as its tiles.
    auto *sheet = new PickerSheet(nav);
    auto *outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(16, 8, 16, 16);
    auto *grip = new QFrame(sheet);
    grip->setFixedSize(40, 4);
    grip->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(Palette::outline.pick())));
    outer->addWidget(grip, 0, Qt::AlignHCenter);
    // The two pages, one shown at a time: the sheet takes the height of the one shown.
    auto *pages = new QVBoxLayout;
    pages->setContentsMargins(0, 0, 0, 0);
    outer->addLayout(pages, 1);

    // First page: the levels.
    auto *first = new QWidget(sheet);
    first->setObjectName(QStringLiteral("classPickerLevels"));
    auto *levelList = new QWidget;
    levelList->setObjectName(QStringLiteral("classLevelList"));
    QVBoxLayout *levelColumn = addPage(pages, first, levelList);
    auto *title = new QLabel(QStringLiteral("Select Class"), first);
    title->setObjectName(QStringLiteral("classPickerTitle"));
    title->setStyleSheet(cssFont(Type::title));
    first->layout()->addWidget(title);
    QScrollArea *levelScroll = makeSheetScroll(levelList);
    levelScroll->setObjectName(QStringLiteral("classLevelScroll"));
    first->layout()->addWidget(levelScroll);

    // Second page: the sections of one level, listed when a level is chosen.
    auto *second = new QWidget(sheet);
    second->setObjectName(QStringLiteral("classPickerSections"));
    auto *sectionHolder = new QWidget;
    QVBoxLayout *sectionColumn = addPage(pages, second, sectionHolder);
    // This column holds a single list widget, which brings its own spacing between the tiles.
    sectionColumn->setSpacing(0);
    auto *head = new QHBoxLayout;
    auto *back = new QToolButton(second);
    back->setObjectName(QStringLiteral("classPickerBack"));
    back->setIcon(icons::pixmapByName(QStringLiteral("arrow-left"), Palette::primaryText.pick(), 20));
    back->setProperty("plain", true);
    auto *sectionTitle = new QLabel(second);
    sectionTitle->setObjectName(QStringLiteral("classPickerSectionTitle"));
    sectionTitle->setStyleSheet(cssFont(Type::title));
    head->addWidget(back);
    head->addWidget(sectionTitle, 1);
    static_cast<QVBoxLayout *>(second->layout())->addLayout(head);
    QScrollArea *sectionScroll = makeSheetScroll(sectionHolder);
    sectionScroll->setObjectName(QStringLiteral("classSectionScroll"));
    second->layout()->addWidget(sectionScroll);
    second->hide();
    // Captures plain pointers to children of the sheet. The connections that use it have the sheet
    // as their context, so they end with it.
    const auto showPage = [first, second](bool sections) {
        first->setVisible(!sections);
        second->setVisible(sections);
    };
    QObject::connect(back, &QToolButton::clicked, sheet, [showPage] { showPage(false); });

    int index = 0;
    for (const Level &level : levels) {
        auto *tile = levelTile(level.name, QString::number(level.rows.size()) + QStringLiteral(" section(s)"),
                               QStringLiteral("classLevel_%1").arg(index++), levelList);
        levelColumn->addWidget(tile);
        // The click handler keeps its own copy of the level, since the levels vector belongs to
        // the coroutine and ends with it, while the tile belongs to the sheet.
        const Level copy = level;
        QObject::connect(tile, &QPushButton::clicked, sheet, [showPage, sectionTitle, sectionHolder, sectionColumn, copy] {
            sectionTitle->setText(QStringLiteral("Select Section — ") + copy.name);
            // A fresh list of the level's sections replaces the last one.
            if (QWidget *old = sectionHolder->findChild<QWidget *>(QStringLiteral("classSectionList"), Qt::FindDirectChildrenOnly)) {
                // deleteLater takes effect once control is back in the event loop; hiding the old
                // list now keeps it from taking room beside the new one until then.
                old->hide();
                old->deleteLater();
            }
            auto *list = new QWidget(sectionHolder);
            list->setObjectName(QStringLiteral("classSectionList"));
            auto *column = new QVBoxLayout(list);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(kTileGap);
            int i = 0;
            for (const Json &row : copy.rows) {
                const QString section = rowSection(row);
                auto *tile = levelTile(section, copy.name + QStringLiteral(" - ") + section,
                                       QStringLiteral("classSection_%1").arg(i++), list);
                const qint64 id = *rowId(row);
                // The id leaves the sheet as its result, wrapped as a qint64 because the end of
                // pick reads it back as that type.
                QObject::connect(tile, &QPushButton::clicked, list, [tile, id] { Overlay::handleOf(tile).close(QVariant::fromValue(id)); });
                column->addWidget(tile);
            }
            sectionColumn->addWidget(list);
            showPage(true);
        });
    }

    const ModalHandle handle =
        nav->overlay()->openSheet(sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("classPickerScrim")});
    const QVariant result = co_await handle.result();
    // An invalid result means that no section tile closed the sheet. An id of 0 is still a valid
    // result and is returned as a choice.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.value<qint64>();
}

} // namespace qb
