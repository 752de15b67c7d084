#pragma once
// The small views the analytics tabs are made of: statistic cards and mini cards, the card
// that holds a chart, section titles, progress rows, legend entries, the ring gauge and the
// person rows of the defaulter and top-student lists. All are painted, so a tab of forty rows
// builds and paints at once.

#include <QColor>
#include <QFrame>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

class QLabel;

namespace qb {

// A rounded card ground in the theme's card colour, optionally with a border, optionally with
// the soft shadow of the analytics cards (black at 4 %, 2 down, blur 8).
class CardGround : public QWidget
{
    Q_OBJECT
public:
    CardGround(int radius, bool shadow, bool border, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Paints the card's own content over the ground.
    virtual void paintContent(QPainter &) {}

private:
    int m_radius;
    bool m_border;
};

// An icon on a tinted tile, a label and a value that fades in over 800 ms when first shown.
class AnalyticsStatCard : public CardGround
{
    Q_OBJECT
    Q_PROPERTY(qreal valueOpacity READ valueOpacity)
public:
    AnalyticsStatCard(char32_t icon, const QString &label, const QString &value, const QColor &color, QWidget *parent = nullptr);

    char32_t icon() const { return m_icon; }
    QString label() const { return m_label; }
    QString value() const { return m_value; }
    QColor color() const { return m_color; }
    qreal valueOpacity() const { return m_fade.currentValue().toReal(); }
    bool isFading() const { return m_fade.state() == QAbstractAnimation::Running; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter &painter) override;
    void showEvent(QShowEvent *event) override;

private:
    char32_t m_icon;
    QString m_label;
    QString m_value;
    QColor m_color;
    QVariantAnimation m_fade;
    bool m_shown = false;
};

// A small bordered card: a label over a value in colour, centred.
class MiniCard : public CardGround
{
    Q_OBJECT
public:
    MiniCard(const QString &label, const QString &value, const QColor &color, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QString value() const { return m_value; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter &painter) override;

private:
    QString m_label;
    QString m_value;
    QColor m_color;
};

// A card exactly height high with 16 of padding around child.
class ChartCard : public CardGround
{
    Q_OBJECT
public:
    ChartCard(int height, QWidget *child, QWidget *parent = nullptr);
    QWidget *child() const { return m_child; }

private:
    QWidget *m_child;
};

// A section heading.
QLabel *makeSectionTitle(const QString &title, QWidget *parent = nullptr);

// A label with a value at its right over a thin bar filled to value / max.
class ProgressRow : public QWidget
{
    Q_OBJECT
public:
    ProgressRow(const QString &label, double value, double max, const QColor &color,
                std::optional<QString> suffix = std::nullopt, QWidget *parent = nullptr);

    QString label() const { return m_label; }
    QString valueText() const { return m_valueText; }
    double fraction() const { return m_fraction; }
    QColor color() const { return m_color; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QString m_valueText;
    double m_fraction;
    QColor m_color;
};

// A coloured rounded square and a label: the legend of a chart or a count.
class LegendEntry : public QWidget
{
    Q_OBJECT
public:
    struct Look
    {
        int square;
        int textSize;
        int above;
        int below;
    };
    // The count legend under the ring: a 10 square, text of 12, 4 below.
    static constexpr Look kDot{10, 12, 0, 4};
    // The pie's legend: a 12 square, text of 11, 3 above and below.
    static constexpr Look kPie{12, 11, 3, 3};

    LegendEntry(const QColor &color, const QString &label, Look look, QWidget *parent = nullptr);

    QColor color() const { return m_color; }
    QString label() const { return m_label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color;
    QString m_label;
    Look m_look;
};

// The ring of today's attendance: a 120 ring (stroke 12, round ends) filled to fraction over
// its track, the rate in its middle, in a 140 × 140 square.
class RingGauge : public QWidget
{
    Q_OBJECT
public:
    RingGauge(double fraction, const QString &centreText, const QColor &color, QWidget *parent = nullptr);

    double fraction() const { return m_fraction; }
    QString centreText() const { return m_text; }
    QSize sizeHint() const override { return {140, 140}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction;
    QString m_text;
    QColor m_color;
};

// One row of a people list: a round avatar (an icon or a rank), a title over a subtitle and a
// trailing figure.
class PersonRow : public CardGround
{
    Q_OBJECT
public:
    struct Avatar
    {
        QColor ground;
        QColor ink;
        char32_t icon = 0;  // drawn when set,
        QString text;       // else this text (a rank)
    };

    PersonRow(Avatar avatar, const QString &title, const QString &subtitle, const QString &trailing,
              const QColor &trailingColor, int trailingSize, QWidget *parent = nullptr);

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    QString trailing() const { return m_trailing; }
    const Avatar &avatar() const { return m_avatar; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter &painter) override;

private:
    Avatar m_avatar;
    QString m_title;
    QString m_subtitle;
    QString m_trailing;
    QColor m_trailingColor;
    int m_trailingSize;
};

// The colour of a label's caption text (0xFF757575) and of the ring's track by the theme.
QColor captionColor();
QColor trackColor();

} // namespace qb
