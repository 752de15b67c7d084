#include "screens/administration/class_section_picker.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "screens/administration/admin_summary.h"
#include "screens/administration/admin_users_rules.h"
#include "widgets/form_fields.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace qb {

namespace {

constexpr int kTileGap = 8;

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

QWidget *scrolling(QWidget *inner)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(inner);
    return scroll;
}

} // namespace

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
    m_field->setLayoutDirection(Qt::LeftToRight);
    column->addWidget(m_field);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("classSectionPickerError"));
    m_error->setStyleSheet(cssFont(Type::fieldMessage) + QStringLiteral(" color: %1;").arg(cssColor(Palette::error.pick())));
    m_error->hide();
    column->addWidget(m_error);
    connect(m_field, &QPushButton::clicked, this, [this] {
        if (m_classes.empty() || m_picking)
            return;
        launch(pickAndApply(), QStringLiteral("class picker"));
    });
    refresh();
}

std::optional<qint64> ClassSectionPicker::rowId(const Json &row)
{
    const Json *value = json::firstOf(row, {"id", "class_id"});
    if (json::isNone(value))
        return std::nullopt;
    bool ok = false;
    const qint64 id = json::text(value).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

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

std::vector<ClassSectionPicker::Level> ClassSectionPicker::levelsOf(const std::vector<Json> &classes)
{
    std::vector<Level> levels;
    for (const Json &row : classes) {
        if (!rowId(row))
            continue;
        const QString name = rowLevel(row);
        auto it = std::find_if(levels.begin(), levels.end(), [&name](const Level &l) { return l.name == name; });
        if (it == levels.end()) {
            levels.push_back(Level{name, {}});
            it = levels.end() - 1;
        }
        it->rows.push_back(row);
    }
    std::stable_sort(levels.begin(), levels.end(),
                     [](const Level &a, const Level &b) { return compareLevel(a.name, b.name) < 0; });
    for (Level &level : levels) {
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
    return !m_value || std::none_of(m_classes.begin(), m_classes.end(), [this](const Json &r) { return rowId(r) == m_value; });
}

void ClassSectionPicker::refresh()
{
    m_field->setText(QStringLiteral("  ") + shownText());
    m_field->setProperty("placeholder", showsPlaceholder());
    m_field->setStyleSheet(QStringLiteral("QPushButton { text-align: left; color: %1; }")
                               .arg(cssColor(showsPlaceholder() ? Palette::secondaryText.pick() : Palette::primaryText.pick())));
}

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
    return m_error->isVisible() ? m_error->text() : QString();
}

QCoro::Task<> ClassSectionPicker::pickAndApply()
{
    m_picking = true;
    QPointer<ClassSectionPicker> self(this);
    const std::optional<qint64> chosen = co_await pick();
    if (!self)
        co_return;
    m_picking = false;
    if (!chosen)
        co_return;
    m_value = chosen;
    refresh();
    // The enclosing form's checks decide when its message goes (onChanged tells them).
    if (m_onChanged)
        m_onChanged(*chosen);
}

QCoro::Task<std::optional<qint64>> ClassSectionPicker::pick()
{
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay())
        co_return std::nullopt;
    const std::vector<Level> levels = levelsOf(m_classes);

    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("classPickerSheet"));
    const int tallest = nav->height() * 74 / 100;
    sheet->setMaximumHeight(tallest);
    auto *outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(16, 8, 16, 16);
    auto *grip = new QFrame(sheet);
    grip->setFixedSize(40, 4);
    grip->setStyleSheet(QStringLiteral("background: %1;").arg(cssColor(Palette::outline.pick())));
    outer->addWidget(grip, 0, Qt::AlignHCenter);
    auto *pages = new QStackedWidget(sheet);
    pages->setObjectName(QStringLiteral("classPickerPages"));
    outer->addWidget(pages, 1);

    // First page: the levels.
    auto *first = new QWidget;
    first->setObjectName(QStringLiteral("classPickerLevels"));
    auto *firstColumn = new QVBoxLayout(first);
    firstColumn->setContentsMargins(0, 0, 0, 0);
    firstColumn->setSpacing(kTileGap);
    auto *title = new QLabel(QStringLiteral("Select Class"), first);
    title->setObjectName(QStringLiteral("classPickerTitle"));
    title->setStyleSheet(cssFont(Type::title));
    firstColumn->addWidget(title);
    auto *levelList = new QWidget;
    auto *levelColumn = new QVBoxLayout(levelList);
    levelColumn->setContentsMargins(0, 0, 0, 0);
    levelColumn->setSpacing(kTileGap);
    firstColumn->addWidget(scrolling(levelList), 1);
    pages->addWidget(first);

    // Second page: the sections of one level, built when a level is chosen.
    auto *second = new QWidget;
    second->setObjectName(QStringLiteral("classPickerSections"));
    auto *secondColumn = new QVBoxLayout(second);
    secondColumn->setContentsMargins(0, 0, 0, 0);
    secondColumn->setSpacing(kTileGap);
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
    secondColumn->addLayout(head);
    auto *sectionHolder = new QWidget;
    auto *sectionColumn = new QVBoxLayout(sectionHolder);
    sectionColumn->setContentsMargins(0, 0, 0, 0);
    secondColumn->addWidget(scrolling(sectionHolder), 1);
    pages->addWidget(second);

    const ModalHandle handle =
        nav->overlay()->openSheet(sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("classPickerScrim")});
    QObject::connect(back, &QToolButton::clicked, pages, [pages] { pages->setCurrentIndex(0); });

    int index = 0;
    for (const Level &level : levels) {
        auto *tile = levelTile(level.name, QString::number(level.rows.size()) + QStringLiteral(" section(s)"),
                               QStringLiteral("classLevel_%1").arg(index++), levelList);
        levelColumn->addWidget(tile);
        const Level copy = level;
        QObject::connect(tile, &QPushButton::clicked, pages, [pages, sectionTitle, sectionHolder, copy, handle] {
            sectionTitle->setText(QStringLiteral("Select Section — ") + copy.name);
            // A fresh list of the level's sections replaces the last one.
            if (QWidget *old = sectionHolder->findChild<QWidget *>(QStringLiteral("classSectionList"),
                                                                   Qt::FindDirectChildrenOnly))
                old->deleteLater();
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
                QObject::connect(tile, &QPushButton::clicked, list, [handle, id] { handle.close(QVariant::fromValue(id)); });
                column->addWidget(tile);
            }
            column->addStretch(1);
            sectionHolder->layout()->addWidget(list);
            pages->setCurrentIndex(1);
        });
    }
    levelColumn->addStretch(1);

    const QVariant result = co_await handle.result();
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.value<qint64>();
}

} // namespace qb
