// A click beside a form sheet: with text the user typed in it, the sheet first asks "Discard
// changes?" and closes only when the user discards; without typed text (nothing typed, text set
// by the screen, typed and erased again, only a search typed) it closes at once, as it does for
// Esc and for a sheet that cannot be dismissed while it saves.
#include "core/dialogs.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "support/environment.h"
#include "support/navigation.h"
#include "widgets/form_builder.h"
#include "widgets/form_fields.h"
#include "widgets/sheet_parts.h"

#include <QFrame>
#include <QScrollArea>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

using namespace qb;
using namespace qb::test;

namespace {

enum class Field { line, plainText, richText, search, formText, formNotes, spinBox };
enum class Typing { none, typed, setByCode, typedAndErased };
enum class Answer { none, discard, keep };

// A form sheet built from the kit's parts with one field of the given kind; returns the sheet
// and the widget the user types into.
std::pair<QWidget *, QWidget *> makeSheet(Field kind)
{
    auto *sheet = new QFrame;
    sheet->setObjectName(QStringLiteral("testSheet"));
    auto *column = new QVBoxLayout(sheet);
    addSheetHead(sheet, QStringLiteral("Post Announcement"), QStringLiteral("test"));
    auto *content = new QWidget;
    auto *fields = new QVBoxLayout(content);
    QWidget *field = nullptr;
    switch (kind) {
    case Field::line: field = makeInputField(content, QStringLiteral("titleField"), QStringLiteral("Title"), QStringLiteral("type")); break;
    case Field::plainText: field = new QPlainTextEdit(content); break;
    case Field::richText: field = new QTextEdit(content); break;
    case Field::search: field = makeInputField(content, QStringLiteral("studentSearchField"), QStringLiteral("Search"), QStringLiteral("search")); break;
    case Field::spinBox: field = new QSpinBox(content); break;
    case Field::formText:
    case Field::formNotes: {
        auto *form = new FormBuilder(QStringLiteral("Post"), QStringLiteral("postButton"), content);
        form->addField({.kind = FieldKind::text, .key = "title", .label = QStringLiteral("TITLE")});
        form->addField({.kind = FieldKind::multiLine, .key = "message", .label = QStringLiteral("MESSAGE")});
        field = form->fieldWidget(kind == Field::formText ? "title" : "message");
        field->setProperty("testForm", QVariant::fromValue<QObject *>(form));
        break;
    }
    }
    if (field->parentWidget() == content)
        fields->addWidget(field);
    else
        fields->addWidget(field->parentWidget());
    column->addWidget(makeSheetScroll(content), 1);
    return {sheet, field};
}

void setByCode(QWidget *field)
{
    const QString text = QStringLiteral("Sports Day moved to Friday");
    if (auto *form = qobject_cast<FormBuilder *>(field->property("testForm").value<QObject *>())) {
        form->setValues(Json{{"title", "Sports Day"}, {"message", "Moved to Friday"}});
    } else if (auto *line = qobject_cast<QLineEdit *>(field)) {
        line->setText(text);
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(field)) {
        plain->setPlainText(text);
    } else if (auto *rich = qobject_cast<QTextEdit *>(field)) {
        rich->setPlainText(text);
    } else if (auto *spin = qobject_cast<QSpinBox *>(field)) {
        spin->setValue(7);
    }
}

// Where the keys go: the line edit inside a number box.
QWidget *typingTarget(QWidget *field)
{
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(field))
        return spin->findChild<QLineEdit *>();
    return field;
}

} // namespace

class SheetDiscardTest : public QObject
{
    Q_OBJECT

    QPointer<Navigator> navigator;

    // A left click on the dimmed page above the sheet.
    static void clickBeside(const ModalHandle &handle)
    {
        QWidget *scrim = handle.content()->parentWidget()->parentWidget();
        QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(scrim->width() / 2, 8));
    }

    // A sheet with a line field in which the user typed "Typed"; the field is nullptr when the
    // sheet never showed.
    std::pair<ModalHandle, QWidget *> openTypedSheet()
    {
        auto [sheet, input] = makeSheet(Field::line);
        const ModalHandle handle = navigator->overlay()->openSheet(sheet);
        if (!QTest::qWaitFor([field = input] { return field->isVisible(); }))
            return {handle, nullptr};
        QTest::keyClicks(input, QStringLiteral("Typed"));
        return {handle, input};
    }

    static int discardQuestions()
    {
        int n = 0;
        for (const Dialogs::Asked &asked : Dialogs::asked())
            n += asked.question == Dialogs::Question::confirm && asked.title == QStringLiteral("Discard changes?");
        return n;
    }

private slots:
    void init()
    {
        Dialogs::reset();
        navigator = showBlankNavigator();
        QVERIFY(navigator);
    }
    void cleanup()
    {
        destroyNavigator(navigator);
        Dialogs::reset();
    }

    void aClickBesideAsksBeforeTypedTextIsLost_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("typing");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<bool>("closes");

        const auto row = [](const char *name, Field field, Typing typing, Answer answer, bool asks, bool closes) {
            QTest::newRow(name) << int(field) << int(typing) << int(answer) << asks << closes;
        };
        row("untouched", Field::line, Typing::none, Answer::none, false, true);
        row("typed, discarded", Field::line, Typing::typed, Answer::discard, true, true);
        row("typed, kept", Field::line, Typing::typed, Answer::keep, true, false);
        row("typed notes, discarded", Field::plainText, Typing::typed, Answer::discard, true, true);
        row("typed notes, kept", Field::plainText, Typing::typed, Answer::keep, true, false);
        row("typed rich text, kept", Field::richText, Typing::typed, Answer::keep, true, false);
        row("form builder field, kept", Field::formText, Typing::typed, Answer::keep, true, false);
        row("form builder notes, discarded", Field::formNotes, Typing::typed, Answer::discard, true, true);
        row("text set by the screen", Field::line, Typing::setByCode, Answer::none, false, true);
        row("notes set by the screen", Field::plainText, Typing::setByCode, Answer::none, false, true);
        row("rich text set by the screen", Field::richText, Typing::setByCode, Answer::none, false, true);
        row("form filled by the screen", Field::formNotes, Typing::setByCode, Answer::none, false, true);
        row("typed and erased", Field::line, Typing::typedAndErased, Answer::none, false, true);
        row("only a search typed", Field::search, Typing::typed, Answer::none, false, true);
        row("a number typed", Field::spinBox, Typing::typed, Answer::none, false, true);
    }
    void aClickBesideAsksBeforeTypedTextIsLost()
    {
        QFETCH(int, field);
        QFETCH(int, typing);
        QFETCH(int, answer);
        QFETCH(bool, asks);
        QFETCH(bool, closes);
        auto [sheet, input] = makeSheet(Field(field));
        const ModalHandle handle = navigator->overlay()->openSheet(sheet);
        QTRY_VERIFY(input->isVisible());
        QWidget *target = typingTarget(input);
        QVERIFY(target);
        switch (Typing(typing)) {
        case Typing::none: break;
        case Typing::typed: QTest::keyClicks(target, QStringLiteral("42 Sports Day")); break;
        case Typing::setByCode: setByCode(input); break;
        case Typing::typedAndErased:
            QTest::keyClicks(target, QStringLiteral("ab"));
            QTest::keyClick(target, Qt::Key_Backspace);
            QTest::keyClick(target, Qt::Key_Backspace);
            break;
        }
        if (Answer(answer) == Answer::discard)
            Dialogs::preload(Dialogs::Answer::yes());
        else if (Answer(answer) == Answer::keep)
            Dialogs::preload(Dialogs::Answer::no());

        clickBeside(handle);
        QTRY_COMPARE(handle.isOpen(), !closes);
        QCOMPARE(discardQuestions(), asks ? 1 : 0);
        QCOMPARE(Dialogs::pendingAnswers(), 0);
        if (asks) {
            const Dialogs::Asked question = Dialogs::asked().constLast();
            QCOMPARE(question.text, QStringLiteral("What you typed in this form will be lost."));
        }
        if (!closes) {
            // Kept: the text is still there, and the next click beside asks again.
            QVERIFY(sheetHoldsTypedText(handle.content()));
            Dialogs::preload(Dialogs::Answer::yes());
            clickBeside(handle);
            QTRY_VERIFY(!handle.isOpen());
            QCOMPARE(discardQuestions(), 2);
        }
    }

    // Esc, and a sheet that saves, go as before: Esc closes the sheet without asking, and while
    // the sheet cannot be dismissed a click beside it neither asks nor closes it.
    void escAndSavingAskNothing()
    {
        const auto [handle, input] = openTypedSheet();
        QVERIFY(input);
        handle.setDismissible(false);
        clickBeside(handle);
        QVERIFY(handle.isOpen());
        handle.setDismissible(true);
        QTest::keyClick(input, Qt::Key_Escape);
        QTRY_VERIFY(!handle.isOpen());
        QCOMPARE(discardQuestions(), 0);
    }

    // The question is the kit's confirmation on screen: "Keep Editing" leaves the sheet open
    // and a click beside the question itself keeps editing too.
    void theQuestionOnScreen()
    {
        const auto [handle, input] = openTypedSheet();
        QVERIFY(input);
        clickBeside(handle);
        QTRY_COMPARE(navigator->overlay()->modals().size(), 2);
        auto *keep = navigator->findChild<QPushButton *>(QStringLiteral("dialogCancel"));
        QVERIFY(keep);
        QCOMPARE(keep->text(), QStringLiteral("Keep Editing"));
        QCOMPARE(navigator->findChild<QPushButton *>(QStringLiteral("dialogOk"))->text(), QStringLiteral("Discard"));
        // A second click beside the sheet lands on the question's scrim: it keeps editing.
        const ModalHandle question = navigator->overlay()->modals().constLast();
        clickBeside(question);
        QTRY_COMPARE(navigator->overlay()->modals().size(), 1);
        QVERIFY(handle.isOpen());
        QCOMPARE(qobject_cast<QLineEdit *>(input)->text(), QStringLiteral("Typed"));
        // Asked again (once the first question has handed back its answer), Discard closes both.
        QTRY_VERIFY((clickBeside(handle), navigator->overlay()->modals().size() == 2));
        QTest::mouseClick(navigator->findChild<QPushButton *>(QStringLiteral("dialogOk")), Qt::LeftButton);
        QTRY_VERIFY(!handle.isOpen());
        QTRY_COMPARE(navigator->overlay()->modals().size(), 0);
    }
};

QB_TEST_MAIN(SheetDiscardTest)
#include "test_sheet_discard.moc"
