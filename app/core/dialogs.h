#pragma once
// The one way the app asks the user something: messages, confirmations, choices, a line of
// text, and the file dialogs. Every question is awaited, never exec()'d: the questions are
// in-window dialogs on the overlay of the main navigator, the file dialogs go through the
// platform's FileDialogs.
//
// Tests preload the next answers; a question with a preloaded answer shows nothing and takes
// the answer. Every question is recorded (kind, title, text, options) so tests can check what
// was asked. Without a preloaded answer the real dialog is shown, and its buttons have stable
// object names ("dialogOk", "dialogCancel", "dialogOption<i>", the field "dialogInput").

#include "platform/platform.h"

#include <qcoro/qcorotask.h>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

namespace qb {

// How the field of Dialogs::textInput looks: its hint, how many lines it shows (more than one:
// a multi-line field, where Enter starts a new line) and whether the answer that goes ahead
// shows in red.
struct TextInputLook
{
    QString placeholder;
    int lines = 1;
    bool destructive = false;
};

class Dialogs
{
public:
    enum class Question { message, confirm, choose, textInput, pickDate, pickTime, openFiles, saveFile, pickImage };

    // A preloaded answer. yes, no and cancel fit every question (yes does not fit the file
    // dialogs); text fits textInput, pickDate ("yyyy-MM-dd") and pickTime ("HH:mm"); index fits
    // choose; file and files fit the file dialogs.
    class Answer
    {
    public:
        enum class Kind { yes, no, cancel, text, index, files };
        static Answer yes() { return Answer(Kind::yes); }
        static Answer no() { return Answer(Kind::no); }
        static Answer cancel() { return Answer(Kind::cancel); }
        static Answer text(const QString &value);
        static Answer index(int value);
        static Answer file(const QString &path);
        static Answer files(const QStringList &paths);

        Kind kind() const { return m_kind; }
        QString textValue() const { return m_text; }
        int indexValue() const { return m_index; }
        QStringList filesValue() const { return m_files; }

    private:
        explicit Answer(Kind kind) : m_kind(kind) {}
        Kind m_kind;
        QString m_text;
        int m_index = -1;
        QStringList m_files;
    };

    struct Asked
    {
        Question question;
        QString title;
        QString text;        // the message, the field's label, or the suggested file name
        QStringList options; // the choices of choose
        int marked = -1;     // the option of choose shown as the current one
    };

    // A message with one button.
    static QCoro::Task<> message(const QString &title, const QString &text,
                                 const QString &okLabel = QStringLiteral("OK"));
    // True only when the user pressed okLabel. A destructive question shows okLabel in red.
    static QCoro::Task<bool> confirm(const QString &title, const QString &text,
                                     const QString &okLabel = QStringLiteral("OK"),
                                     const QString &cancelLabel = QStringLiteral("Cancel"),
                                     bool destructive = false);
    // The index of the chosen option, or -1 when cancelled. With marked in range, every option
    // carries a mark: a selected one on option marked, an unselected one on the others.
    static QCoro::Task<int> choose(const QString &title, const QStringList &options,
                                   const QString &cancelLabel = QStringLiteral("Cancel"), int marked = -1);
    // The text entered, or std::nullopt when cancelled.
    static QCoro::Task<std::optional<QString>> textInput(const QString &title, const QString &label,
                                                         const QString &initialText = {},
                                                         const QString &okLabel = QStringLiteral("OK"),
                                                         const QString &cancelLabel = QStringLiteral("Cancel"),
                                                         TextInputLook look = {});

    // A day from a calendar that offers first … last, opened on initial (today when invalid);
    // std::nullopt when cancelled. The calendar is named "dialogCalendar".
    static QCoro::Task<std::optional<QDate>> pickDate(const QString &title, QDate initial, QDate first, QDate last);
    // A time of day, opened on initial (the next whole hour when invalid); std::nullopt when
    // cancelled. The editor is named "dialogTime".
    static QCoro::Task<std::optional<QTime>> pickTime(const QString &title, QTime initial);

    // The file dialogs; an empty answer means cancelled.
    static QCoro::Task<QStringList> openFiles(const QString &title, const QList<FileFilter> &filters = {},
                                              bool multiple = false);
    static QCoro::Task<QString> saveFile(const QString &title, const QString &suggestedName,
                                         const QList<FileFilter> &filters = {});
    static QCoro::Task<QString> pickImage(const QString &title);

    // Tests: queue the next answer, see what is left and what was asked.
    static void preload(const Answer &answer);
    static int pendingAnswers();
    static QList<Asked> asked();
    // Forgets the queued answers and what was asked.
    static void reset();
};

} // namespace qb
