/*
 * Turns each question into a coroutine that yields a typed answer. A question first goes through
 * ask(), which logs it and takes the oldest preloaded answer; an answer of the wrong kind ends in
 * std::logic_error. With none queued, it fills a DialogContent and awaits showDialog, which opens
 * it on the navigator's overlay; a clicked button closes the entry with a QVariant that the
 * question converts to its own result type. The file questions await platform::fileDialogs()
 * instead. The answer queue and the log are statics shared by all questions until reset() empties
 * them.
 */
#include "core/dialogs.h"

#include "core/navigator.h"
#include "core/app_theme.h"
#include "core/font_scale.h"
#include "core/icons.h"

#include <QDebug>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QQueue>
#include <QScrollArea>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace qb {

namespace {

// Only the most recent questions are kept.
constexpr int kAskedKept = 64;

// Answers wait here in the order preload() added them and leave from the front, so a test queues
// them in the order the questions will come.
QQueue<Dialogs::Answer> &answers()
{
    static QQueue<Dialogs::Answer> queue;
    return queue;
}

QList<Dialogs::Asked> &askedList()
{
    static QList<Dialogs::Asked> list;
    return list;
}

const char *questionName(Dialogs::Question question)
{
    // There is no default case, so a compiler can warn when a new Question has no name here; the
    // return after the switch covers values outside the enumeration.
    switch (question) {
    case Dialogs::Question::message: return "message";
    case Dialogs::Question::confirm: return "confirm";
    case Dialogs::Question::choose: return "choose";
    case Dialogs::Question::textInput: return "textInput";
    case Dialogs::Question::pickDate: return "pickDate";
    case Dialogs::Question::pickTime: return "pickTime";
    case Dialogs::Question::openFiles: return "openFiles";
    case Dialogs::Question::saveFile: return "saveFile";
    case Dialogs::Question::pickImage: return "pickImage";
    }
    return "question";
}

// Records the question and takes the preloaded answer for it, if there is one.
std::optional<Dialogs::Answer> ask(const Dialogs::Asked &asked)
{
    auto &list = askedList();
    // Logging comes before the look at the queue, so a question is recorded whether it is answered
    // by a preloaded answer or shown on screen. The 65th entry pushes out the first.
    list.append(asked);
    while (list.size() > kAskedKept)
        list.removeFirst();
    if (answers().isEmpty())
        return std::nullopt;
    return answers().dequeue();
}

// Being noreturn, this can end a switch's default case without a return after it. Thrown inside a
// question's coroutine, the error reaches whoever awaits that question.
[[noreturn]] void unfit(const Dialogs::Answer &, Dialogs::Question question)
{
    throw std::logic_error(std::string("the preloaded answer does not fit a ") + questionName(question));
}

// The button of a destructive answer, filled in the error colour.
void showInRed(QPushButton *button)
{
    // The colours are written into the style sheet as text at this moment; a later change of the
    // palette does not reach a button already made. Fill and border share %1.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border-color: %1; }")
                              .arg(cssColor(Palette::error.pick()), cssColor(Palette::onFill.pick())));
}

// The content of the in-window dialogs: title, text, a body and a row of buttons.
class DialogContent : public QWidget
{
public:
    // Lays out the fixed parts only. The body and the button row start empty, and the question
    // fills them before it hands the content to showDialog.
    DialogContent(const QString &title, const QString &text)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 20, 24, 16);
        layout->setSpacing(12);
        auto *titleLabel = new QLabel(title, this);
        titleLabel->setObjectName(QStringLiteral("dialogTitle"));
        titleLabel->setWordWrap(true);
        QFont font = scaledFont(titleLabel->font(), 1.25);
        font.setWeight(QFont::Bold);
        titleLabel->setFont(font);
        // An empty title leaves a hidden label, which takes no room in the layout; an empty text
        // creates no label at all.
        titleLabel->setVisible(!title.isEmpty());
        layout->addWidget(titleLabel);
        if (!text.isEmpty()) {
            auto *textLabel = new QLabel(text, this);
            textLabel->setObjectName(QStringLiteral("dialogText"));
            textLabel->setWordWrap(true);
            textLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
            layout->addWidget(textLabel);
        }
        m_body = new QVBoxLayout;
        m_body->setSpacing(4);
        layout->addLayout(m_body);
        m_buttons = new QHBoxLayout;
        // The stretch goes in before any button and pushes the row to the right edge. Buttons then
        // appear in the order they are added, so cancel, added first, stands left of OK.
        m_buttons->addStretch(1);
        m_buttons->setSpacing(8);
        layout->addLayout(m_buttons);
    }

    QVBoxLayout *body() const { return m_body; }

    // A button that closes this dialog's own entry with what result gives at that moment.
    QPushButton *addButton(const QString &objectName, const QString &label, std::function<QVariant()> result)
    {
        auto *button = new QPushButton(label, this);
        button->setObjectName(objectName);
        // The answer that goes ahead is the filled button; cancelling is a text button.
        if (objectName == QLatin1String("dialogCancel"))
            button->setProperty("variant", QStringLiteral("text"));
        // The overlay entry does not exist yet when the button is made, so it is looked up from
        // the button at the click. result() is evaluated before close() is entered, while the
        // input fields it reads are still there.
        QObject::connect(button, &QPushButton::clicked, button,
                         [button, result = std::move(result)] { Overlay::handleOf(button).close(result()); });
        m_buttons->addWidget(button);
        return button;
    }
    QPushButton *addButton(const QString &objectName, const QString &label, const QVariant &result)
    {
        // For answers fixed in advance: the value is copied into the function and returned
        // unchanged at the click.
        return addButton(objectName, label, [result] { return result; });
    }

private:
    QVBoxLayout *m_body = nullptr;
    QHBoxLayout *m_buttons = nullptr;
};

// Shows content as a dialog on the main navigator's overlay and waits for its result.
QCoro::Task<QVariant> showDialog(QWidget *content, QString objectName)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator) {
        // Before the main window exists there is nowhere to ask: the question is cancelled.
        qWarning().noquote() << "A dialog was asked for before the main window exists:" << objectName;
        // The content has no parent at this point, so nothing else would free it. The invalid
        // QVariant returned next is what the questions read as cancelled.
        delete content;
        co_return QVariant();
    }
    ModalOptions options;
    options.objectName = objectName;
    const ModalHandle handle = navigator->overlay()->openDialog(content, options);
    co_return co_await handle.result();
}

} // namespace

// ---- answers ----

Dialogs::Answer Dialogs::Answer::text(const QString &value)
{
    // Only the field that belongs to the kind is filled; the others keep their defaults, so a
    // reader must check kind() first.
    Answer a(Kind::text);
    a.m_text = value;
    return a;
}

Dialogs::Answer Dialogs::Answer::index(int value)
{
    Answer a(Kind::index);
    a.m_index = value;
    return a;
}

Dialogs::Answer Dialogs::Answer::file(const QString &path)
{
    // A single path becomes a list of one, so the file questions have just Kind::files to handle.
    return files(QStringList{path});
}

Dialogs::Answer Dialogs::Answer::files(const QStringList &paths)
{
    Answer a(Kind::files);
    a.m_files = paths;
    return a;
}

void Dialogs::preload(const Answer &answer)
{
    answers().enqueue(answer);
}

int Dialogs::pendingAnswers()
{
    return static_cast<int>(answers().size());
}

QList<Dialogs::Asked> Dialogs::asked()
{
    // Returned by value: a list taken by a test does not change when more questions are asked.
    return askedList();
}

void Dialogs::reset()
{
    answers().clear();
    askedList().clear();
}

// ---- questions ----

QCoro::Task<> Dialogs::message(const QString &title, const QString &text, const QString &okLabel)
{
    // There is no result to give, so yes, no and cancel all simply finish the message; text, index
    // and files are refused.
    if (const auto answer = ask({Question::message, title, text, {}})) {
        if (answer->kind() != Answer::Kind::yes && answer->kind() != Answer::Kind::no
            && answer->kind() != Answer::Kind::cancel)
            unfit(*answer, Question::message);
        co_return;
    }
    auto *content = new DialogContent(title, text);
    // Focus given to the content lands on the OK button, so the keyboard can answer at once. The
    // value true is not read by anyone.
    content->setFocusProxy(content->addButton(QStringLiteral("dialogOk"), okLabel, true));
    co_await showDialog(content, QStringLiteral("messageDialog"));
}

QCoro::Task<bool> Dialogs::confirm(const QString &title, const QString &text, const QString &okLabel,
                                   const QString &cancelLabel, bool destructive)
{
    if (const auto answer = ask({Question::confirm, title, text, {}})) {
        switch (answer->kind()) {
        case Answer::Kind::yes: co_return true;
        case Answer::Kind::no:
        case Answer::Kind::cancel: co_return false;
        default: unfit(*answer, Question::confirm);
        }
    }
    auto *content = new DialogContent(title, text);
    content->addButton(QStringLiteral("dialogCancel"), cancelLabel, false);
    QPushButton *ok = content->addButton(QStringLiteral("dialogOk"), okLabel, true);
    if (destructive)
        showInRed(ok);
    content->setFocusProxy(ok);
    const QVariant result = co_await showDialog(content, QStringLiteral("confirmDialog"));
    // An invalid QVariant converts to false, so a question that could not be shown counts as
    // declined.
    co_return result.toBool();
}

QCoro::Task<int> Dialogs::choose(const QString &title, const QStringList &options, const QString &cancelLabel, int marked)
{
    // An out-of-range mark is treated as no mark and logged as -1: with three options, 0 to 2 mark
    // an option, while 3 or -1 draw plain buttons.
    const bool marks = marked >= 0 && marked < options.size();
    if (const auto answer = ask({Question::choose, title, {}, options, marks ? marked : -1})) {
        switch (answer->kind()) {
        case Answer::Kind::index:
            // With three options, -1 to 2 are accepted, -1 meaning cancelled. Anything else is an
            // error in the test and throws instead of handing the caller an index outside its
            // list.
            if (answer->indexValue() < -1 || answer->indexValue() >= options.size())
                throw std::logic_error("the preloaded choice is not one of the options");
            co_return answer->indexValue();
        case Answer::Kind::no:
        case Answer::Kind::cancel: co_return -1;
        default: unfit(*answer, Question::choose);
        }
    }
    auto *content = new DialogContent(title, {});
    // Created without a parent because the scroll area takes ownership in setWidget below.
    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(2);
    for (int i = 0; i < options.size(); ++i) {
        auto *option = new QPushButton(options.at(i), list);
        option->setObjectName(QStringLiteral("dialogOption%1").arg(i));
        option->setFlat(true);
        option->setProperty("variant", QStringLiteral("text"));
        if (marks) {
            const bool current = i == marked;
            option->setCheckable(true);
            option->setChecked(current);
            option->setIcon(QIcon(icons::pixmapByName(current ? QStringLiteral("check-circle") : QStringLiteral("circle"),
                                                      current ? Palette::brand.pick() : Palette::secondaryText.pick(), 18)));
        }
        // A click on an option answers the question by itself, so this dialog has no OK button.
        // The index is captured by value, giving each button its own.
        QObject::connect(option, &QPushButton::clicked, option, [option, i] { Overlay::handleOf(option).close(i); });
        listLayout->addWidget(option);
    }
    auto *scroll = new QScrollArea(content);
    scroll->setObjectName(QStringLiteral("dialogOptions"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list follows the width of the viewport, which fits with the horizontal scroll bar being
    // switched off; long lists scroll vertically.
    scroll->setWidgetResizable(true);
    scroll->setWidget(list);
    scroll->viewport()->setAutoFillBackground(false);
    // This must come after setWidget, which turns autoFillBackground on for the widget it is
    // given; set earlier, it would be undone and the list would paint its own background over the
    // dialog's.
    list->setAutoFillBackground(false);
    content->body()->addWidget(scroll);
    content->addButton(QStringLiteral("dialogCancel"), cancelLabel, -1);
    const QVariant result = co_await showDialog(content, QStringLiteral("chooseDialog"));
    // The validity check is needed because toInt() on an invalid QVariant gives 0, which would
    // read as the first option being chosen.
    co_return result.isValid() ? result.toInt() : -1;
}

namespace {

// The height that shows lines of text in field with no scroll bar: the style sheet's border and
// padding (the frame's margins once polished), the document's margins, and each line rounded up
// to a whole pixel with one to spare below the last.
int heightForLines(QPlainTextEdit *field, int lines)
{
    // The style sheet's font, border and padding take effect when the widget is polished, so this
    // has to run before the margins and the font are read.
    field->ensurePolished();
    const QMargins frame = field->contentsMargins();
    const int document = 2 * int(std::ceil(field->document()->documentMargin()));
    const QFontMetricsF metrics(field->font());
    // Example: a line height of 15.2 rounds up to 16, so three lines need 48; with a document
    // margin of 4 on both sides and a frame of 6 above and below, the result is 48 + 8 + 12 + 1 =
    // 69. A count below 1 is treated as one line.
    const int text = std::max(1, lines) * int(std::ceil(std::max(metrics.height(), metrics.lineSpacing())));
    return text + document + frame.top() + frame.bottom() + 1;
}

// The month arrows of a calendar drawn in the colour of text on the navigation bar's fill.
void tintMonthArrows(QCalendarWidget *calendar)
{
    const QColor ink = Palette::onFill.pick();
    const QList<QPair<QString, QString>> arrows{{QStringLiteral("qt_calendar_prevmonth"), QStringLiteral("chevron-left")},
                                                {QStringLiteral("qt_calendar_nextmonth"), QStringLiteral("chevron-right")}};
    for (const auto &[name, icon] : arrows) {
        // The arrows are tool buttons inside QCalendarWidget, reachable only by the object names
        // Qt gives them. If a name is not found, that arrow keeps its default icon.
        if (auto *arrow = calendar->findChild<QToolButton *>(name)) {
            arrow->setIcon(QIcon(icons::pixmapByName(icon, ink, 20)));
            arrow->setIconSize(QSize(20, 20));
        }
    }
}

} // namespace

QCoro::Task<std::optional<QString>> Dialogs::textInput(const QString &title, const QString &label,
                                                       const QString &initialText, const QString &okLabel,
                                                       const QString &cancelLabel, TextInputLook look)
{
    if (const auto answer = ask({Question::textInput, title, label, {}})) {
        switch (answer->kind()) {
        case Answer::Kind::text: co_return answer->textValue();
        case Answer::Kind::no:
        case Answer::Kind::cancel: co_return std::nullopt;
        default: unfit(*answer, Question::textInput);
        }
    }
    auto *content = new DialogContent(title, label);
    // Cancel answers with an invalid QVariant, not an empty string, so that cancelling stays
    // distinct from pressing OK on an empty field.
    content->addButton(QStringLiteral("dialogCancel"), cancelLabel, QVariant());
    QWidget *input = nullptr;
    QPushButton *ok = nullptr;
    if (look.lines > 1) {
        auto *field = new QPlainTextEdit(initialText, content);
        field->setPlaceholderText(look.placeholder);
        // Without this, Tab would insert a tab character and the keyboard could not move from the
        // field to the buttons.
        field->setTabChangesFocus(true);
        field->setFixedHeight(heightForLines(field, look.lines));
        ok = content->addButton(QStringLiteral("dialogOk"), okLabel, [field] { return QVariant(field->toPlainText()); });
        input = field;
    } else {
        auto *field = new QLineEdit(initialText, content);
        field->setPlaceholderText(look.placeholder);
        // OK (or Enter in the field) answers what the field holds at that moment.
        ok = content->addButton(QStringLiteral("dialogOk"), okLabel, [field] { return QVariant(field->text()); });
        // Enter goes through the button's click, so both ways of answering run the same closing
        // code. The multi-line field has no such link, since Enter belongs to its text.
        QObject::connect(field, &QLineEdit::returnPressed, ok, &QPushButton::click);
        input = field;
    }
    input->setObjectName(QStringLiteral("dialogInput"));
    content->body()->addWidget(input);
    if (look.destructive)
        showInRed(ok);
    content->setFocusProxy(input);
    const QVariant result = co_await showDialog(content, QStringLiteral("textInputDialog"));
    // Cancelled gives std::nullopt, while OK on an empty field gives an optional holding "".
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toString();
}

QCoro::Task<std::optional<QDate>> Dialogs::pickDate(const QString &title, QDate initial, QDate first, QDate last)
{
    // The initial day is logged as the question's text in ISO form; an invalid one is logged as
    // "".
    if (const auto answer = ask({Question::pickDate, title, initial.toString(Qt::ISODate), {}})) {
        switch (answer->kind()) {
        case Answer::Kind::text: {
            const QDate date = QDate::fromString(answer->textValue(), Qt::ISODate);
            if (!date.isValid())
                throw std::logic_error("the preloaded date is not yyyy-MM-dd");
            co_return date;
        }
        case Answer::Kind::no:
        case Answer::Kind::cancel: co_return std::nullopt;
        default: unfit(*answer, Question::pickDate);
        }
    }
    auto *content = new DialogContent(title, {});
    auto *calendar = new QCalendarWidget(content);
    calendar->setObjectName(QStringLiteral("dialogCalendar"));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);
    tintMonthArrows(calendar);
    // The range applies only when both ends are valid; otherwise the calendar keeps its own
    // limits. It is set before the selection so that the selected day is held within it.
    if (first.isValid() && last.isValid())
        calendar->setDateRange(first, last);
    calendar->setSelectedDate(initial.isValid() ? initial : QDate::currentDate());
    content->body()->addWidget(calendar);
    content->addButton(QStringLiteral("dialogCancel"), QStringLiteral("Cancel"), QVariant());
    QPushButton *ok = content->addButton(QStringLiteral("dialogOk"), QStringLiteral("OK"),
                                         [calendar] { return QVariant(calendar->selectedDate()); });
    // Enter or a double-click on a day answers like OK; a single click only moves the selection.
    QObject::connect(calendar, &QCalendarWidget::activated, ok, &QPushButton::click);
    content->setFocusProxy(calendar);
    const QVariant result = co_await showDialog(content, QStringLiteral("pickDateDialog"));
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toDate();
}

QCoro::Task<std::optional<QTime>> Dialogs::pickTime(const QString &title, QTime initial)
{
    if (const auto answer = ask({Question::pickTime, title, initial.toString(QStringLiteral("HH:mm")), {}})) {
        switch (answer->kind()) {
        case Answer::Kind::text: {
            // The same HH:mm pattern is used for the log, the preloaded answer and the editor, so
            // seconds are not part of the answer format.
            const QTime time = QTime::fromString(answer->textValue(), QStringLiteral("HH:mm"));
            if (!time.isValid())
                throw std::logic_error("the preloaded time is not HH:mm");
            co_return time;
        }
        case Answer::Kind::no:
        case Answer::Kind::cancel: co_return std::nullopt;
        default: unfit(*answer, Question::pickTime);
        }
    }
    auto *content = new DialogContent(title, {});
    auto *editor = new QTimeEdit(content);
    editor->setObjectName(QStringLiteral("dialogTime"));
    editor->setDisplayFormat(QStringLiteral("HH:mm"));
    const QTime now = QTime::currentTime();
    // The minutes are dropped before the hour is added: 14:25 becomes 14:00 and then 15:00. QTime
    // wraps at midnight, so 23:40 opens on 00:00.
    editor->setTime(initial.isValid() ? initial : QTime(now.hour(), 0).addSecs(3600));
    content->body()->addWidget(editor);
    content->addButton(QStringLiteral("dialogCancel"), QStringLiteral("Cancel"), QVariant());
    content->addButton(QStringLiteral("dialogOk"), QStringLiteral("OK"), [editor] { return QVariant(editor->time()); });
    content->setFocusProxy(editor);
    const QVariant result = co_await showDialog(content, QStringLiteral("pickTimeDialog"));
    if (!result.isValid())
        co_return std::nullopt;
    co_return result.toTime();
}

QCoro::Task<QStringList> Dialogs::openFiles(const QString &title, const QList<FileFilter> &filters, bool multiple)
{
    if (const auto answer = ask({Question::openFiles, title, {}, {}})) {
        switch (answer->kind()) {
        // When only one file may be picked, a longer preloaded list is cut to its first path;
        // mid(0, 1) on an empty list stays empty, which means cancelled.
        case Answer::Kind::files: co_return multiple ? answer->filesValue() : answer->filesValue().mid(0, 1);
        case Answer::Kind::no:
        case Answer::Kind::cancel: co_return QStringList();
        default: unfit(*answer, Question::openFiles);
        }
    }
    // The platform's dialogs do not pass through showDialog, so this path does not look for a
    // navigator.
    co_return co_await platform::fileDialogs().pickFiles(title, filters, multiple);
}

QCoro::Task<QString> Dialogs::saveFile(const QString &title, const QString &suggestedName,
                                       const QList<FileFilter> &filters)
{
    if (const auto answer = ask({Question::saveFile, title, suggestedName, {}})) {
        switch (answer->kind()) {
        // value(0) gives the first path, or an empty string when the list is empty, so an empty
        // preloaded list also reads as cancelled.
        case Answer::Kind::files: co_return answer->filesValue().value(0);
        case Answer::Kind::no:
        case Answer::Kind::cancel: co_return QString();
        default: unfit(*answer, Question::saveFile);
        }
    }
    co_return co_await platform::fileDialogs().saveFile(title, suggestedName, filters);
}

QCoro::Task<QString> Dialogs::pickImage(const QString &title)
{
    if (const auto answer = ask({Question::pickImage, title, {}, {}})) {
        switch (answer->kind()) {
        // As in saveFile, just the first preloaded path counts and further ones are ignored.
        case Answer::Kind::files: co_return answer->filesValue().value(0);
        case Answer::Kind::no:
        case Answer::Kind::cancel: co_return QString();
        default: unfit(*answer, Question::pickImage);
        }
    }
    co_return co_await platform::fileDialogs().pickImage(title);
}

} // namespace qb
