// Drop-downs under the program's style, as a user meets them: one long choice never lays a form
// out wider than its sheet (every field stays inside the sheet, whichever way the form is built),
// the open list shows that choice whole, and an open list shows as many rows as there is room
// for below the field, all of them when they fit.
#include "core/app_theme.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "support/environment.h"
#include "support/navigation.h"
#include "support/window_clicks.h"
#include "widgets/form_builder.h"
#include "widgets/form_fields.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

using namespace qb;
using namespace qb::test;

namespace {

constexpr int kSheetWidth = 420;

// Seventy characters: a hostel's name as a warden types it.
const QString kLongChoice = QStringLiteral("North Wing Residential Block for Senior Students and Visiting Wardens");

enum class Form { builderField, builderRow, captionedSideBySide };

QStringList choicesWithTheLongOne()
{
    return {QStringLiteral("Boys Hostel"), kLongChoice, QStringLiteral("Girls Hostel")};
}

// A form of the kind, holding the long choice in its drop-down "longChoice".
QWidget *formOf(Form kind)
{
    if (kind != Form::captionedSideBySide) {
        auto *form = new FormBuilder(QStringLiteral("Save"), QStringLiteral("fitSave"));
        QList<FieldOption> options;
        for (const QString &choice : choicesWithTheLongOne())
            options.append({Json(choice.toStdString()), choice});
        if (kind == Form::builderRow)
            form->beginRow();
        form->addField({.kind = FieldKind::dropDown, .key = "hostel", .label = QStringLiteral("HOSTEL"), .icon = QStringLiteral("home"),
                        .options = options, .objectName = QStringLiteral("longChoice")});
        form->addField({.kind = FieldKind::text, .key = "room", .label = QStringLiteral("ROOM")});
        if (kind == Form::builderRow)
            form->endRow();
        form->addField({.kind = FieldKind::multiLine, .key = "notes", .label = QStringLiteral("NOTES")});
        return form;
    }
    // Two columns side by side, each a captioned drop-down with its leading icon, and fields
    // under them across the whole width.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    auto *row = new QHBoxLayout;
    auto *left = new QVBoxLayout;
    auto *right = new QVBoxLayout;
    row->addLayout(left, 1);
    row->addLayout(right, 1);
    column->addLayout(row);
    auto *hostel = new QComboBox(content);
    hostel->setObjectName(QStringLiteral("longChoice"));
    hostel->addItems(choicesWithTheLongOne());
    hostel->setCurrentIndex(1);
    new ComboIcon(hostel, QStringLiteral("home"));
    addLabelledField(left, content, QStringLiteral("Hostel"), hostel);
    auto *room = new QComboBox(content);
    room->setObjectName(QStringLiteral("room"));
    room->addItems({QStringLiteral("Boys Hostel - Room 12"), QStringLiteral("Boys Hostel - Room 14")});
    new ComboIcon(room, QStringLiteral("hash"));
    addLabelledField(right, content, QStringLiteral("Room"), room);
    addLabelledField(column, content, QStringLiteral("Notes"), makeInputField(content, QStringLiteral("notes"), QStringLiteral("Notes"), {}));
    auto *save = new QPushButton(QStringLiteral("Select All"), content);
    column->addWidget(save);
    return content;
}

// The widgets of content a user reads or uses, each with where it lies in card.
QList<QWidget *> fieldsOf(QWidget *content)
{
    QList<QWidget *> fields;
    for (QWidget *w : content->findChildren<QWidget *>()) {
        const bool field = qobject_cast<QComboBox *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w)
                           || qobject_cast<QLabel *>(w);
        if (field && w->isVisible() && !qobject_cast<QLineEdit *>(w->parentWidget()))
            fields.append(w);
    }
    return fields;
}

} // namespace

Q_DECLARE_METATYPE(Form)

class DropDownFitTest : public QObject
{
    Q_OBJECT

    QPointer<Navigator> m_nav;

    static QWidget *openList(QComboBox *box)
    {
        QWidget *popup = box->view()->window();
        if (!clickInWindow(box).window || !QTest::qWaitFor([popup] { return popup->isVisible(); }, 5000))
            return nullptr;
        return popup;
    }

private slots:
    void init()
    {
        applyApplicationTheme(AppTheme::buildLight(QColor::fromRgba(Palette::brand.light)));
        m_nav = showBlankNavigator(QSize(800, 600));
        QVERIFY(m_nav);
    }
    void cleanup() { destroyNavigator(m_nav); }

    void aLongChoiceStaysInsideItsSheet_data()
    {
        QTest::addColumn<Form>("form");
        QTest::newRow("a field of a built form") << Form::builderField;
        QTest::newRow("fields side by side in a built form") << Form::builderRow;
        QTest::newRow("captioned drop-downs side by side") << Form::captionedSideBySide;
    }
    void aLongChoiceStaysInsideItsSheet()
    {
        QFETCH(Form, form);
        QWidget *content = formOf(form);
        auto *box = content->findChild<QComboBox *>(QStringLiteral("longChoice"));
        QVERIFY(box);
        box->setCurrentIndex(1);
        const ModalHandle handle = m_nav->overlay()->openSheet(content, ModalOptions{.maxWidth = kSheetWidth});
        QTRY_VERIFY(content->isVisible());
        QWidget *card = content->parentWidget();
        QTRY_COMPARE(card->width(), kSheetWidth);
        // Laid out at the sheet's width, nothing reaches past its edges.
        QTRY_VERIFY(box->width() > 0 && content->width() <= card->width());
        for (QWidget *field : fieldsOf(content)) {
            const QRect inCard(field->mapTo(card, QPoint(0, 0)), field->size());
            QVERIFY2(card->rect().contains(inCard), qPrintable(QStringLiteral("%1 %2 lies at %3,%4 %5×%6 in a sheet %7 wide")
                                                                   .arg(QString::fromLatin1(field->metaObject()->className()),
                                                                        field->objectName())
                                                                   .arg(inCard.x())
                                                                   .arg(inCard.y())
                                                                   .arg(inCard.width())
                                                                   .arg(inCard.height())
                                                                   .arg(card->width())));
        }
        // The open list shows the choice whole.
        const int choiceWidth = QFontMetrics(box->view()->font()).horizontalAdvance(kLongChoice);
        QWidget *popup = openList(box);
        QVERIFY(popup);
        const QRect row = box->view()->visualRect(box->model()->index(1, 0));
        QVERIFY2(row.width() >= choiceWidth, qPrintable(QStringLiteral("the row is %1 wide for a choice %2 wide").arg(row.width()).arg(choiceWidth)));
        QVERIFY(box->screen()->availableGeometry().contains(popup->geometry()));
        box->hidePopup();
        handle.close();
    }

    void anOpenListShowsTheRowsThereIsRoomFor_data()
    {
        QTest::addColumn<int>("choices");
        QTest::newRow("eleven roles") << 11;
        QTest::newRow("thirteen periods") << 13;
        QTest::newRow("more than the screen holds") << 80;
    }
    void anOpenListShowsTheRowsThereIsRoomFor()
    {
        QFETCH(int, choices);
        // A drop-down at the top of a tall dialog: the room below it reaches the foot of the screen.
        auto *content = new QWidget;
        content->setObjectName(QStringLiteral("roleDialog"));
        content->setMinimumHeight(500);
        auto *column = new QVBoxLayout(content);
        auto *box = new QComboBox(content);
        for (int i = 1; i <= choices; ++i)
            box->addItem(QStringLiteral("Choice %1").arg(i));
        column->addWidget(box);
        column->addWidget(new QLabel(QStringLiteral("The rest of the form"), content));
        column->addStretch(1);
        auto *nav = m_nav.data();
        const ModalHandle handle = nav->overlay()->openDialog(content);
        QTRY_VERIFY(box->isVisible());
        QWidget *popup = openList(box);
        QVERIFY(popup);
        QAbstractItemView *view = box->view();
        QTRY_VERIFY(view->viewport()->height() > 0);
        const QRect viewport = view->viewport()->rect();
        int whole = 0;
        for (int row = 0; row < choices; ++row) {
            if (viewport.contains(view->visualRect(box->model()->index(row, 0))))
                ++whole;
        }
        const QRect screen = box->screen()->availableGeometry();
        QVERIFY(screen.contains(popup->geometry()));
        const int rowHeight = view->visualRect(box->model()->index(0, 0)).height();
        const int roomBelow = screen.bottom() - box->mapToGlobal(QPoint(0, box->height())).y();
        if (choices * rowHeight < roomBelow) {
            // All of them, with no scroll bar.
            QCOMPARE(whole, choices);
            QVERIFY(!view->verticalScrollBar()->isVisible());
        } else {
            // As many as the room below holds: past Qt's ten, the list reaching the screen's foot.
            QVERIFY2(whole > 10, qPrintable(QStringLiteral("%1 rows shown whole").arg(whole)));
            QVERIFY(popup->geometry().bottom() >= screen.bottom() - rowHeight);
        }
        box->hidePopup();
        handle.close();
    }
};

QB_TEST_MAIN(DropDownFitTest)
#include "test_drop_down_fit.moc"
