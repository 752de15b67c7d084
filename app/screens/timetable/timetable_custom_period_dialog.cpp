/*
 * Runs the dialog as a coroutine: askCustomPeriod() puts the widget on the navigator's overlay and
 * suspends until the modal handle delivers a result. Inside the dialog the text field holds the
 * answer. A chip click writes its name into the field, and a change of the text makes markChip()
 * compare the chips with it again. Apply closes the handle with the trimmed text and Cancel closes
 * it without a value, which the waiting coroutine turns into an empty optional.
 */
#include "screens/timetable/timetable_custom_period_dialog.h"

#include "core/app_theme.h"
#include "core/font_scale.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "widgets/flow_layout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qb {

const QStringList &TimetableCustomPeriodDialog::presets()
{
    // Built on the first call and shared afterwards. The position matters: it becomes the chip's
    // index and the number in its object name, so "Recess", third in the list, is
    // customPeriodChip2.
    static const QStringList names{QStringLiteral("Lunch Break"),   QStringLiteral("Assembly"),      QStringLiteral("Recess"),
                                   QStringLiteral("Library"),       QStringLiteral("Sports / PT"),   QStringLiteral("Zero Period"),
                                   QStringLiteral("Activity Period"), QStringLiteral("Study Hall"), QStringLiteral("Club Activity"),
                                   QStringLiteral("Moral Science"), QStringLiteral("Free Period")};
    return names;
}

TimetableCustomPeriodDialog::TimetableCustomPeriodDialog(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("customPeriodContent"));
    const QString brand = cssColor(Palette::brand.pick());
    // A chosen preset stands out in the accent blue.
    setStyleSheet(QStringLiteral("QPushButton[chip=\"true\"]:checked { background: %1; color: %2; border-color: %1; }")
                      .arg(brand, cssColor(Palette::onFill.pick())));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);

    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    auto *icon = new QLabel(this);
    icon->setPixmap(icons::pixmapByName(QStringLiteral("coffee"), Palette::brand.pick(), 22));
    head->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("Add Custom Period"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    QFont font = scaledFont(title->font(), 1.25);
    font.setWeight(QFont::Bold);
    title->setFont(font);
    head->addWidget(title, 1);
    column->addLayout(head);

    auto *line = new QLabel(QStringLiteral("Choose a quick preset or type any custom period name:"), this);
    line->setWordWrap(true);
    column->addWidget(line);

    auto *wrap = new QWidget(this);
    auto *flow = new FlowLayout(wrap, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &name : presets()) {
        auto *chip = new QPushButton(name, wrap);
        chip->setObjectName(QStringLiteral("customPeriodChip%1").arg(m_chips.size()));
        // The style sheet above selects on this property; without it a checked chip would not get
        // the accent colours.
        chip->setProperty("chip", true);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFocusPolicy(Qt::TabFocus);
        flow->addWidget(chip);
        m_chips.append(chip);
        // The name is captured by value, while m_field is reached through this when the click
        // comes. That matters because the field is created further down and is still null while
        // the chips are being built.
        connect(chip, &QPushButton::clicked, this, [this, name] {
            m_field->setText(name);
            m_field->setFocus();
        });
    }
    column->addWidget(wrap);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("customPeriodField"));
    m_field->setPlaceholderText(QStringLiteral("e.g. Lunch Break, Assembly, Yoga..."));
    m_field->setAccessibleName(QStringLiteral("Custom Period / Activity Name"));
    m_field->addAction(QIcon(icons::pixmapByName(QStringLiteral("edit-2"), Palette::brand.pick(), 18)), QLineEdit::LeadingPosition);
    auto *caption = new QLabel(QStringLiteral("Custom Period / Activity Name"), this);
    caption->setBuddy(m_field);
    column->addWidget(caption);
    column->addWidget(m_field);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->setSpacing(8);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("customPeriodCancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    buttons->addWidget(cancel);
    m_apply = new QPushButton(QStringLiteral("Apply Period"), this);
    m_apply->setObjectName(QStringLiteral("customPeriodApply"));
    buttons->addWidget(m_apply);
    column->addLayout(buttons);

    // The handle is looked up from the widget itself, so the dialog can be built before
    // openDialog() has made one.
    connect(cancel, &QPushButton::clicked, this, [this] { Overlay::handleOf(this).close(); });
    connect(m_apply, &QPushButton::clicked, this, [this] {
        // Typing "  Yoga " yields "Yoga". Text of nothing but spaces trims to empty, and the
        // dialog then stays open.
        const QString name = m_field->text().trimmed();
        if (!name.isEmpty())
            Overlay::handleOf(this).close(name);
    });
    // Enter goes through the button's click, so it passes the same trimming and blank check as a
    // press on Apply.
    connect(m_field, &QLineEdit::returnPressed, m_apply, &QPushButton::click);
    connect(m_field, &QLineEdit::textChanged, this, &TimetableCustomPeriodDialog::markChip);
    setFocusProxy(m_field);
    markChip();
}

void TimetableCustomPeriodDialog::markChip()
{
    // The match is exact and case-sensitive: "Recess " marks the Recess chip because the field is
    // trimmed, "recess" marks none. setChecked() emits toggled but not clicked, so marking a chip
    // does not write back into the field.
    const QString name = m_field->text().trimmed();
    for (QPushButton *chip : std::as_const(m_chips))
        chip->setChecked(chip->text() == name);
}

QCoro::Task<std::optional<QString>> askCustomPeriod()
{
    Navigator *navigator = Navigator::instance();
    // Without a navigator there is no overlay to open on, and the caller gets the same answer as
    // for a cancelled dialog.
    if (!navigator)
        co_return std::nullopt;
    auto *content = new TimetableCustomPeriodDialog;
    ModalOptions options;
    options.objectName = QStringLiteral("customPeriodDialog");
    const ModalHandle handle = navigator->overlay()->openDialog(content, options);
    content->field()->setFocus();
    const QVariant result = co_await handle.result();
    // Closing without a value leaves the variant invalid. Apply never closes with a blank name, so
    // a name it returns has at least one character.
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toString();
}

} // namespace qb
