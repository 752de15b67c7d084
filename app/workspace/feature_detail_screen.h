#pragma once
// The read-only page of one item of a module workspace register. The list opens it when a tile
// is tapped outside select mode, handing over the register's configuration and the item as it
// was loaded; the page asks the backend for nothing and offers no edit, review or delete.
//
// A feedback register shows the feedback card alone. Any other register shows the header card
// (the register's icon, the item's title and subtitle, one block per attachment with "Open" and
// "Download"), the gate pass's "Print" and "Download PDF" for the staff who hand passes out,
// and every other key of the item as a labelled row.

#include "widgets/attachment_buttons.h"
#include "widgets/attachment_preview.h"
#include "core/json.h"
#include "workspace/feature_config.h"
#include "workspace/feature_tiles.h"

#include <qcoro/qcorotask.h>

#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QPushButton;

namespace qb {

class AuthProvider;
class SaveRoutine;

// One row of the rows card: a label and a value. A date row has no label: a calendar icon
// stands in its place.
struct DetailRow
{
    QString label;
    QString value;
    bool isDate = false;
    friend bool operator==(const DetailRow &, const DetailRow &) = default;
};

// The feedback card of the page: the register's icon, "Feedback", the title, the body and the
// admin's reply, painted as the list paints a feedback tile, without menu or status chip.
class FeedbackInfoCard : public QWidget
{
    Q_OBJECT
public:
    FeedbackInfoCard(FeatureTile tile, QWidget *parent = nullptr);
    const FeatureTile &tile() const { return m_tile; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    FeatureTile m_tile;
};

// "Print" and "Download PDF" of an approved gate pass, side by side. Each is disabled while its
// document is being built; failures show in the page's snack bar.
class GatepassDocumentActions : public QWidget
{
    Q_OBJECT
public:
    explicit GatepassDocumentActions(Json item, QWidget *parent = nullptr);

private:
    QCoro::Task<> print();
    QCoro::Task<> download();

    Json m_item;
    QPushButton *m_print = nullptr;
    QPushButton *m_download = nullptr;
    SaveRoutine *m_printing = nullptr;    // locks Print while the page is printed
    SaveRoutine *m_downloading = nullptr; // locks Download PDF while the file is written
};

class FeatureDetailScreen : public QWidget
{
    Q_OBJECT
public:
    FeatureDetailScreen(FeatureScreenConfig config, Json item, AuthProvider &auth, QWidget *parent = nullptr);

    const FeatureScreenConfig &config() const { return m_config; }
    const Json &item() const { return m_item; }
    // What the page shows (set when it is built).
    const QList<DetailRow> &rows() const { return m_rows; }
    const QStringList &attachments() const { return m_urls; }

    // The keys that never become rows.
    static const QStringList &hiddenKeys();
    // The rows of an item, in the item's own key order. hideVerificationCode: the viewer holds
    // the register's Approve right, so the gate pass's approval code is no row.
    static QList<DetailRow> detailRows(const Json &item, bool hideVerificationCode = false);
    // The value of the created_at row: "5 Jan 2024" for an ISO-8601 date or date-time (the day
    // in UTC when the text has a zone, as written when it has none), else the text before its
    // first "T".
    static QString createdAtText(const QString &text);
    // "pickup_person_phone" gives "Pickup Person Phone".
    static QString labelOf(const QString &key);
    // The absolute http(s) addresses of the item's attachments, without repeats.
    static QStringList attachmentUrls(const Json &item);
    // Whether the gate-pass documents are offered: a gate-pass register (not a feedback one),
    // an item whose status is "approved" and a viewer who is admin, teacher or receptionist.
    static bool offersGatepassDocuments(const FeatureScreenConfig &config, const Json &item,
                                        std::optional<UserRole> role);

private:
    void buildFeedback(QWidget *body);
    void buildDetail(QWidget *body, std::optional<UserRole> role);

    FeatureScreenConfig m_config;
    Json m_item;
    QPointer<AuthProvider> m_auth;
    QList<DetailRow> m_rows;
    QStringList m_urls;
};

} // namespace qb
