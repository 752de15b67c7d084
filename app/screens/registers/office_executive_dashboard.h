#pragma once
// The office executive's home: the day's figures of the front-office registers as eight
// overview cards, the follow-up banner, a row of quick actions, the queue of pending work and
// the grid of office modules. Every tap pushes a route name; the dashboard changes no record.
//
// The figures come from the backend's summary; when that call fails in any way, the seven
// register lists are read (every page, all seven at once) and counted here. Only the newest load
// is applied; a failure outside those two paths shows its text in the error box and every count
// as 0. Refresh (the header's button and F5) loads again with the figures kept on screen.

#include "core/async.h"
#include "core/json.h"
#include "screens/registers/front_office_rules.h"

#include <qcoro/qcorotask.h>

#include <QColor>
#include <QDate>
#include <QPointer>
#include <QWidget>

#include <memory>

class QAction;
class QGridLayout;
class QLabel;
class QToolButton;

namespace qb {

class AuthProvider;
class ProgressRing;
class SchoolApiService;

namespace office {

// The eight keys of the summary, in the order of the overview cards.
QStringList summaryKeys();
// A summary value as a whole number: a JSON whole number as it is; anything else (missing, a
// decimal number even 3.0, a text even of digits, a flag) 0.
qint64 summaryCount(const Json &summary, std::string_view key);

// The seven lists the summary is counted from when the backend's summary fails.
struct OfficeLists
{
    JsonList enquiries, visitors, appointments, studentRequests, complaints, couriers, missingDocuments;
};
// The eight counts over the lists for the day key ("yyyy-MM-dd").
Json countSummary(const OfficeLists &lists, const QString &day);

// "Monday, 5 Jan 2026".
QString dashboardDateLine(const QDate &date);
// "1 enquiry needs follow-up today", "2 enquiries need follow-up today".
QString followUpBannerLine(qint64 count);

} // namespace office

// One tappable element of the dashboard (an overview card, the banner, a quick action, a queue
// row or a module tile), painted in the theme's colours of the moment.
class OfficeDashTile : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { card, banner, chip, row, module };
    struct Data
    {
        Kind kind = Kind::card;
        QString title;
        QString subtitle;
        QString icon; // a Feather name
        QColor color;
        QString route;
        QString key; // the summary key whose count it shows (cards, rows)
    };

    explicit OfficeDashTile(Data data, QWidget *parent = nullptr);

    const Data &data() const { return m_data; }
    void setCount(qint64 count, bool loading);
    qint64 count() const { return m_count; }
    // The title as drawn now (the banner's line follows its count).
    QString text() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void activated(const QString &route);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    Data m_data;
    qint64 m_count = 0;
    bool m_loading = true;
    bool m_hover = false;
};

class OfficeExecutiveDashboard : public QWidget
{
    Q_OBJECT
public:
    explicit OfficeExecutiveDashboard(AuthProvider &auth, QWidget *parent = nullptr);
    ~OfficeExecutiveDashboard() override;

    // Loads the summary (without an access token: nothing).
    void load();

    const Json &summary() const { return m_summary; }
    bool isLoading() const { return m_loading; }
    QString errorText() const { return m_error; }
    QAction *refreshAction() const { return m_refresh; }
    QList<OfficeDashTile *> tiles() const { return m_tiles; }
    OfficeDashTile *banner() const { return m_banner; }

signals:
    // The newest load ended (stored or failed).
    void loadFinished();
    // A load ended after a newer one had started, and was dropped.
    void staleLoadDropped();

protected:
    // Step one of a load: the backend's summary, or the counts over the seven lists when it
    // fails in any way. Throws only on what neither path handles.
    virtual QCoro::Task<Json> fetchSummary(std::shared_ptr<SchoolApiService> api, QString token);
    void changeEvent(QEvent *event) override;

private:
    QCoro::Task<> run();
    void redraw();
    void paintColours();
    OfficeDashTile *addTile(OfficeDashTile::Data data, QWidget *parent = nullptr);

    QPointer<AuthProvider> m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    Generation m_generation;
    Json m_summary = Json::object();
    bool m_loading = true;
    QString m_error;

    QAction *m_refresh = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_date = nullptr;
    ProgressRing *m_ring = nullptr;
    QToolButton *m_refreshButton = nullptr;
    QLabel *m_errorBox = nullptr;
    OfficeDashTile *m_banner = nullptr;
    QList<QLabel *> m_sections;
    QList<OfficeDashTile *> m_tiles;
};

} // namespace qb
