#pragma once
// The school-wide promotion: the next session's dates (its name follows from them), a choice
// per class section of where its students go next, the backend's preview of the counts, and
// "Prepare", which records the moves. Nobody moves until that session is activated in the
// academic sessions dialog.
//
// A preview that answers after a date or a choice has changed is dropped, so "Prepare" only
// ever sends the choices that were previewed.

#include "core/json.h"
#include "core/overlay.h"
#include "screens/administration/promotion_rules.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QMap>
#include <QPointer>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace qb {

class SaveRoutine;

class AdminClassesScreen;

// The read-only "Session Start" and "Session End" fields with the "Current: " hint and the
// "Session: " line. A click on a field opens the date picker; a pick sets the fields by the
// promotion's date rules and emits changed().
class SessionDateFields : public QWidget
{
    Q_OBJECT
public:
    SessionDateFields(const Json &currentSession, QDate today, QWidget *parent = nullptr);

    const promotion::DateFields &dates() const { return m_dates; }
    QString sessionName() const { return m_name; }
    QLineEdit *startField() const { return m_start; }
    QLineEdit *endField() const { return m_end; }

    // Opens the picker for one field (what a click does).
    QCoro::Task<> pick(bool start);

signals:
    void changed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void show();

    QDate m_today;
    promotion::DateFields m_dates;
    QString m_name;
    QLineEdit *m_start = nullptr;
    QLineEdit *m_end = nullptr;
    QLabel *m_nameLine = nullptr;
};

class SchoolPromotionSheet : public QFrame
{
    Q_OBJECT
public:
    SchoolPromotionSheet(AdminClassesScreen *screen, qb::JsonList classes, const Json &currentSession);

    SessionDateFields *dateFields() const { return m_dates; }
    // The choice field of a class section (nullptr for a class without an id).
    QComboBox *choiceField(qint64 classId) const { return m_fields.value(classId); }
    QPushButton *previewButton() const { return m_preview; }
    QPushButton *prepareButton() const { return m_prepare; }
    QLabel *panel() const { return m_panel; }
    bool isBusy() const;
    const std::optional<Json> &heldPreview() const { return m_held; }
    promotion::Choices choices() const;

    QCoro::Task<> previewPromotion();
    QCoro::Task<> preparePromotion();

signals:
    void actionFinished();

private:
    void discardPreview();
    void refreshActions();
    void showPreview();

    QPointer<AdminClassesScreen> m_screen;
    qb::JsonList m_classes;
    QMap<qint64, QString> m_choices;
    QMap<qint64, QComboBox *> m_fields;
    std::optional<Json> m_held;
    SaveRoutine *m_saving = nullptr;
    quint64 m_generation = 0;

    SessionDateFields *m_dates = nullptr;
    QLabel *m_panel = nullptr;
    QProgressBar *m_progress = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_prepare = nullptr;
};

// Loads the class sections and the sessions, then opens the sheet; completes when it closes.
QCoro::Task<> showPromotionDialog(QPointer<AdminClassesScreen> screen);

// The date the sheets take as today (the platform clock, local time).
QDate promotionToday();

} // namespace qb
