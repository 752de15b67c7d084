#pragma once
// The day's birthday card: shown in its festive design, saved as a PNG into the downloads
// folder and handed to the platform's share action. Opened by the home prompt with the card it
// has loaded, or by the route "/birthday-card" (a notification's map may name "student_id").

#include "core/json.h"
#include "screens/documents/birthday_card.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace qb {

class AuthProvider;
class LoadingPage;
class SchoolApiService;

// The card painted into a widget from the same layout as the PNG, with its soft shadow.
class BirthdayCardView : public QWidget
{
    Q_OBJECT
public:
    explicit BirthdayCardView(documents::BirthdayCardContent content, QWidget *parent = nullptr);

    const documents::BirthdayCardContent &content() const { return m_content; }
    void setLogo(const QImage &logo);
    // The card's own width: 360 units, less when the space is narrower.
    qreal cardWidth() const;
    documents::ItemGroup cardLayout() const { return layoutBirthdayCard(m_content, cardWidth()); }

    // The card's height at a width, with the 16 units below it that hold its shadow.
    int heightFor(int width) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    documents::BirthdayCardContent m_content;
};

class BirthdayCardScreen : public QWidget
{
    Q_OBJECT
public:
    // card: the card the home prompt loaded (no request is made); else arguments are the
    // route's arguments, a map that may hold "student_id".
    BirthdayCardScreen(AuthProvider &auth, std::optional<Json> card = std::nullopt, const QVariant &arguments = {},
                       QWidget *parent = nullptr);
    ~BirthdayCardScreen() override;

    // The student id read from route arguments: the map's "student_id" as text, else empty.
    static QString studentIdFrom(const QVariant &arguments);

    LoadingPage *page() const { return m_page; }
    BirthdayCardView *cardView() const { return m_view; }

    // The card as PNG bytes at ratio 3; throws documents::BirthdayCardError.
    QCoro::Task<QByteArray> captureCard();
    // How a capture renders the card (tests replace it to reach the failure of an empty image).
    using Renderer = std::function<QImage(const documents::BirthdayCardContent &, qreal ratio, qreal width)>;
    void setRenderer(Renderer renderer) { m_renderer = std::move(renderer); }

    // Captures and writes the card; returns the file's full path.
    QCoro::Task<QString> saveCard(Json card);
    QCoro::Task<> download(Json card);
    QCoro::Task<> share(Json card);

signals:
    // A download or share ended (its popup or toast is showing).
    void actionEnded();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<std::optional<Json>> loadCard(QString studentId);
    bool showCard(std::optional<Json> &card);
    QCoro::Task<> fetchLogo();
    QCoro::Task<> playBirthdayAudio();
    QWidget *cardPage(const Json &card);

    AuthProvider *m_auth;
    std::shared_ptr<SchoolApiService> m_api;
    std::optional<Json> m_given;
    QString m_studentId;
    LoadingPage *m_page = nullptr;
    QPointer<BirthdayCardView> m_view;
    std::optional<QImage> m_logo; // fetched (or failed: a null image) once
    Renderer m_renderer;
    bool m_tunePlayed = false;
};

} // namespace qb
