#pragma once
// A multi-choice field: an outlined box with the label that names the chosen options in their
// order (or the all label, or the placeholder dimmed; a thin bar while the options load) and
// opens a bottom-sheet picker with an "all" tick, a search (trimmed, any letter case), one tick
// per option and an optional add button. The chosen set belongs to the caller: the field and the
// picker change it only through the actions they are given, and the caller hands the new state
// back with setState(). The picker shows the options the field had when it was opened.
//
// Object names start with the field's own name: "<name>Text", "<name>Progress"; the picker's
// content is "<name>Picker" with "<name>PickerAll", "<name>PickerSearch", "<name>PickerRow<id>",
// "<name>PickerEmpty", "<name>PickerAdd" and "<name>PickerClose".

#include "core/json.h"
#include "core/overlay.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QList>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace qb {

class ElidedLabel;
class SaveRoutine;

class MultiSelectField : public QFrame
{
    Q_OBJECT
public:
    struct Texts
    {
        QString all;         // the all label
        QString none;        // the placeholder
        QString search;      // the search hint; empty: "Search <label>"
        QString add;         // the add button; empty: "Add Option"
    };
    using LabelOf = std::function<QString(const Json &)>;
    using IdOf = std::function<std::optional<qint64>(const Json &)>;
    using AddAction = std::function<QCoro::Task<>()>;

    MultiSelectField(const QString &objectName, const QString &label, const QString &featherIcon, Texts texts, LabelOf labelOf,
                                     IdOf idOf, std::function<void(bool)> onAllChanged,
                                     std::function<void(qint64)> onToggle, QWidget *parent = nullptr);

    // The caller's state, handed in after every change.
    void setState(std::vector<Json> items, bool loading, bool all, QList<qint64> chosen, bool enabled);
    // The add action; none hides the picker's add button.
    void setAddAction(AddAction action) { m_add = std::move(action); }
    // The object name of the picker sheet, and the start of its parts' names ("<name>Row<id>",
    // "<name>Search" …); "<objectName>Picker" unless set.
    void setPickerName(const QString &name) { m_pickerName = name; }
    // Without a search field (true unless set); the picker's height range (a drag handle).
    void setSearchable(bool searchable) { m_searchable = searchable; }
    void setPickerHeights(SheetHeights heights) { m_pickerHeights = heights; }

    QString shownText() const;
    bool isDimmed() const { return m_dimmed; }
    bool canOpen() const { return m_enabled && !m_loading; }
    // Opens the picker when the field may open; the handle of the sheet (invalid otherwise).
    ModalHandle openPicker();
    ModalHandle picker() const { return m_picker; }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend class MultiSelectPickerSheet;
    void refresh();

    QString m_name;
    QString m_pickerName;
    QString m_label;
    Texts m_texts;
    LabelOf m_labelOf;
    IdOf m_idOf;
    std::function<void(bool)> m_onAllChanged;
    std::function<void(qint64)> m_onToggle;
    AddAction m_add;

    std::vector<Json> m_items;
    bool m_loading = false, m_all = false, m_enabled = true, m_dimmed = true, m_searchable = true;
    SheetHeights m_pickerHeights;
    QList<qint64> m_chosen;

    ElidedLabel *m_text = nullptr;
    QProgressBar *m_progress = nullptr;
    ModalHandle m_picker;
};

// The picker's content: its own copy of the all flag and the query; rows rebuilt on each change.
class MultiSelectPickerSheet : public QWidget
{
    Q_OBJECT
public:
    MultiSelectPickerSheet(MultiSelectField *field, std::vector<Json> items);
    void setHandle(ModalHandle handle) { m_handle = std::move(handle); }
    // Redraws the rows from the field's current state.
    void rebuild();

private:
    QCoro::Task<> runAdd();

    QPointer<MultiSelectField> m_field;
    std::vector<Json> m_items; // as the field had them when the picker opened
    bool m_all = false;
    QString m_query;
    ModalHandle m_handle;
    QCheckBox *m_allBox = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QPushButton *m_addButton = nullptr;
    SaveRoutine *m_adding = nullptr; // the add action in flight: its button is off meanwhile
};

} // namespace qb
