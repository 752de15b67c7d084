#pragma once
// A searchable single-choice sheet on the navigator's overlay: a search field, focused at once,
// above the options in the caller's order. Typing keeps the options whose label, lower-cased,
// contains the query, lower-cased; nothing is sorted. The row of the current value carries a
// check mark in a circle, every other row an empty circle. A click on a row (or Enter on it, or
// Enter in the search field when one row is left) closes the sheet with that option's value;
// a dismissal gives none and changes nothing.
//
// Object names start with ChoiceSheetSetup::namePrefix ("choice" unless set): the content
// "<p>Sheet", its heading "<p>Title", the search field "<p>Search", the list "<p>List", the
// no-match text "<p>Empty" and the scrim "<p>Scrim".

#include "core/overlay.h"

#include <qcoro/qcorotask.h>

#include <QAbstractListModel>
#include <QFrame>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListView;

namespace qb {

// One choice: the value the sheet gives back and the text it shows and searches.
struct ChoiceOption
{
    QVariant value;
    QString label;
};

struct ChoiceSheetSetup
{
    // The search field's caption (its placeholder), e.g. "Select Class".
    QString searchHint;
    // A heading above the search field; none when empty.
    QString title;
    // The query is trimmed before it is matched (the lower-casing always happens).
    bool trimQuery = false;
    // A row above the options, shown whatever the query ("All classes").
    std::optional<ChoiceOption> firstRow;
    // Shown centred in place of the options when none matches the query; empty: an empty list.
    QString noMatchText;
    // A drag handle and a height range; unset: as high as the options, as far as the window has room.
    SheetHeights heights;
    QString namePrefix = QStringLiteral("choice");
};

// The rows the sheet shows: the first row (when set), then the options that match the query.
class ChoiceListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Role { ValueRole = Qt::UserRole + 1, CurrentRole };

    ChoiceListModel(std::vector<ChoiceOption> options, QVariant selected, std::optional<ChoiceOption> firstRow,
                    bool trimQuery, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // Keeps the options whose lower-cased label contains the lower-cased query.
    void setQuery(const QString &query);
    // The options (not the first row) that match the query.
    int matchCount() const { return int(m_shown.size()); }
    int optionCount() const { return int(m_options.size()); }

private:
    const ChoiceOption &optionAt(int row) const;

    std::vector<ChoiceOption> m_options;
    QVariant m_selected;
    std::optional<ChoiceOption> m_firstRow;
    bool m_trimQuery;
    std::vector<int> m_shown; // indexes into m_options, in their order
};

class ChoiceSheet : public QFrame
{
    Q_OBJECT
public:
    ChoiceSheet(std::vector<ChoiceOption> options, QVariant selected, ChoiceSheetSetup setup, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QListView *list() const { return m_list; }
    ChoiceListModel *model() const { return m_model; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void choose(const QModelIndex &index);
    void refresh();

    ChoiceListModel *m_model;
    QLineEdit *m_search;
    QListView *m_list;
    QLabel *m_empty;
    QString m_noMatchText;
};

// Opens the sheet on the navigator's overlay; the chosen option's value, or none when the sheet
// was dismissed (or no navigator is up). selected is the current value; an invalid QVariant
// marks no row.
QCoro::Task<std::optional<QVariant>> pickChoice(std::vector<ChoiceOption> options, QVariant selected,
                                                ChoiceSheetSetup setup);

} // namespace qb
