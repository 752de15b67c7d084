#pragma once
// Section management: one section name (a letter such as A, or a house name) given to several
// class levels in one request. The levels are searched by name and ticked; "Select All" ticks
// every level, those the search hides included, and the counter counts them all. While the
// request runs the section name, the tick boxes, "Select All", "Clear" and "Create Section"
// are disabled; the search and the reload button stay usable.

#include "core/json.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qb {

class AuthProvider;
class BusyButton;
class LoadingPage;
class SaveRoutine;
class SchoolApiService;

class SectionManagementScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SectionManagementScreen(AuthProvider &auth, QWidget *parent = nullptr);
    ~SectionManagementScreen() override;

    void reload();
    QCoro::Task<> save();

    LoadingPage *page() const { return m_page; }
    const std::vector<Json> &levels() const { return m_levels; }
    // The ticked level ids, in the order they were ticked.
    const QList<qint64> &selection() const { return m_selection; }
    bool isSaving() const;
    QListWidget *levelList() const { return m_list; }

signals:
    void saveFinished();

private:
    void showLevels();
    void setTicked(qint64 id, bool ticked);
    void updateCounter();

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    std::vector<Json> m_levels;
    QList<qint64> m_selection;
    QString m_search;
    SaveRoutine *m_saving = nullptr;
    bool m_filling = false;

    LoadingPage *m_page = nullptr;
    QLineEdit *m_sectionName = nullptr;
    QLineEdit *m_searchField = nullptr;
    QPushButton *m_selectAll = nullptr;
    QPushButton *m_clear = nullptr;
    QLabel *m_counter = nullptr;
    QListWidget *m_list = nullptr;
    BusyButton *m_create = nullptr;
};

} // namespace qb
