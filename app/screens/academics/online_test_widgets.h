#pragma once
// The parts the online tests screens place: the tile of one test, the editor of one question,
// the class field with its picker, the question card and answer tiles of the attempt screen, the
// score board shown after a submission, and the results sheet of one test. Each part draws what
// it is given and hands taps back through the actions it is given; none calls the backend.

#include "core/json.h"
#include "screens/academics/online_test_rules.h"
#include "widgets/multi_select_field.h"

#include <QFrame>
#include <QWidget>

#include <exception>
#include <functional>
#include <optional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace qb {

class ElidedLabel;

// The text to show for a failure: a SchoolApiException's message, else the error's own text.
QString failureText(std::exception_ptr error);

// One test of the list: icon, title, description (or "<duration> minutes"), and for a manager
// an edit and a red delete button; for a taker "Review <score>" in green once attempted, else
// "Start" in blue. A tap on the tile opens the test.
class TestTile : public QFrame
{
    Q_OBJECT
public:
    TestTile(const Json &test, bool manage, std::function<void()> onOpen, std::function<void()> onEdit,
             std::function<void()> onDelete, QWidget *parent = nullptr);

    QString title() const;
    QString subtitle() const;
    // The taker's status text ("Start", "Review 7"); empty for a manager.
    QString status() const;
    QAbstractButton *editButton() const { return m_edit; }
    QAbstractButton *deleteButton() const { return m_delete; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void()> m_onOpen;
    ElidedLabel *m_title = nullptr;
    ElidedLabel *m_subtitle = nullptr;
    QLabel *m_status = nullptr;
    QAbstractButton *m_edit = nullptr;
    QAbstractButton *m_delete = nullptr;
};

// One question of the editor: "Question <n>", the options A to D two to a row, and "Correct
// answer". Every change is written straight into the draft that draft() returns.
class QuestionEditor : public QFrame
{
    Q_OBJECT
public:
    QuestionEditor(int position, std::function<onlineTests::QuestionDraft &()> draft, QWidget *parent = nullptr);

    QLineEdit *questionField() const { return m_question; }
    QLineEdit *optionField(int index) const { return m_options[index]; }
    QComboBox *correctField() const { return m_correct; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<onlineTests::QuestionDraft &()> m_draft;
    QLineEdit *m_question = nullptr;
    QLineEdit *m_options[4] = {};
    QComboBox *m_correct = nullptr;
};

// The target classes of a test: the kit's multi-choice field labelled "Classes" ("All Classes",
// "Select classes"), whose picker has no search and a drag handle. Names: "classTargetField",
// its picker "classTargetPicker" (rows "classTargetPickerRow<id>", "classTargetPickerAll").
class OnlineClassTargetField : public MultiSelectField
{
    Q_OBJECT
public:
    OnlineClassTargetField(std::function<void(bool)> onAllChanged, std::function<void(qint64)> onToggle,
                           QWidget *parent = nullptr);
};

// One answer option: the letter badge, the text and, in review, a tick or a cross. Coloured by
// its look (correct green, wrong red, selected blue, else neutral).
class AnswerOptionTile : public QFrame
{
    Q_OBJECT
public:
    AnswerOptionTile(const QString &letter, const QString &text, onlineTests::OptionState state,
                     std::function<void()> onTap, QWidget *parent = nullptr);

    onlineTests::OptionLook look() const { return m_state.look(); }
    bool isTappable() const { return bool(m_onTap); }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    onlineTests::OptionState m_state;
    std::function<void()> m_onTap;
    QLabel *m_badge = nullptr;
};

// One question of the attempt screen: "<n>. <question>" and the four option tiles.
class AttemptQuestionCard : public QFrame
{
    Q_OBJECT
public:
    AttemptQuestionCard(int position, const Json &question, const std::optional<QString> &selected,
                        const std::optional<QString> &correct, bool review, std::function<void(const QString &)> onChoose,
                        QWidget *parent = nullptr);

    AnswerOptionTile *option(const QString &letter) const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A rounded translucent pill with a white icon and one line of white text.
class ResultPill : public QFrame
{
    Q_OBJECT
public:
    ResultPill(const QString &featherIcon, const QString &text, QWidget *parent = nullptr);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
};

// One wrong answer on an amber card: the question, "Your answer: …" in red, "Correct answer: …"
// in green.
class WrongAnswerTile : public QFrame
{
    Q_OBJECT
public:
    explicit WrongAnswerTile(const Json &wrong, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The score board after a submission: pass or fail badge, the school and student on a blue card
// with the score, percentage and bar, the wrong answers (or the all-correct note) and "Done",
// which closes the dialog with true.
class ScoreBoardDialog : public QWidget
{
    Q_OBJECT
public:
    ScoreBoardDialog(const Json &result, const QString &schoolName, const QString &studentName, const QString &className,
                     QWidget *parent = nullptr);

    const onlineTests::ScoreFigures &figures() const { return m_figures; }
    // Opens the dialog on the main overlay (Done is the only way out); completes when it closes.
    static QCoro::Task<> open(Json result, QString schoolName, QString studentName, QString className);

private:
    onlineTests::ScoreFigures m_figures;
};

// The attempts of one test, highest score first; "No attempts yet." when there are none.
class ResultsSheet : public QWidget
{
    Q_OBJECT
public:
    explicit ResultsSheet(std::vector<Json> results, QWidget *parent = nullptr);
};

} // namespace qb
