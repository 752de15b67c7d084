/*
 * Builds the widgets of the parent's van page once and then only changes their texts and
 * visibility. The constructor stacks the home card, the map frame, the no-van panel, the van card
 * and the arrival question in one column. Each call of present() fills them from the facts and
 * decides which are seen; the map alone is created later, when there is a first centre. Clicks
 * leave as signals, and the view changes nothing by itself in reply, so the screen must call
 * present() and setAnswering() to show the outcome.
 */
#include "screens/transport/parent_van_view.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "services/map_tile_config.h"
#include "widgets/card_shadow.h"
#include "widgets/form_fields.h"
#include "widgets/server_state.h"
#include "widgets/text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr char32_t kVanIcon = 0xE9F5;
constexpr int kMapHeight = 260;
constexpr int kMapCorner = 16;
// The four bytes are alpha, red, green and blue, in that order; the leading FF makes each of these
// colours opaque.
const QColor kHomeGreen = QColor::fromRgba(0xFF10B981);
const QColor kQuestionAmber = QColor::fromRgba(0xFFF59E0B);
const QColor kApproveGreen = QColor::fromRgba(0xFF16A34A);
const QColor kRejectRed = QColor::fromRgba(0xFFDC2626);

} // namespace

VanHeroCard::VanHeroCard(QWidget *parent) : QFrame(parent)
{
    // The style sheet below selects the frame by this name, which keeps the rounded border off the
    // child widgets. Renaming one without the other would lose the corner.
    setObjectName(QStringLiteral("vanHero"));
    setProperty("card", true);
    setStyleSheet(QStringLiteral("QFrame#vanHero { border-radius: %1px; }").arg(Corner::leadCard));
    setGraphicsEffect(new CardShadowEffect(24, QPointF(0, 6), withOpacity(Palette::shadow.pick(), 0.16), 16, this));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    auto *heroRow = new QHBoxLayout;
    heroRow->setSpacing(14);
    column->addLayout(heroRow);
    auto *square = new QLabel(this);
    square->setObjectName(QStringLiteral("vanHeroIcon"));
    square->setFixedSize(52, 52);
    square->setAlignment(Qt::AlignCenter);
    square->setPixmap(icons::pixmap(kVanIcon, Palette::brand.pick(), 28));
    heroRow->addWidget(square, 0, Qt::AlignTop);
    auto *heroTexts = new QVBoxLayout;
    heroTexts->setSpacing(2);
    m_title = makeWrappedLabel(QString(), QStringLiteral("vanTitle"), Type::panelTitle, this);
    m_driver = makeWrappedLabel(QString(), QStringLiteral("vanDriver"), Type::small, this, Palette::secondaryText.pick());
    m_detail = makeWrappedLabel(QString(), QStringLiteral("vanDetail"), Type::smallBold.atSize(12), this, Palette::brand.pick());
    heroTexts->addWidget(m_title);
    heroTexts->addWidget(m_driver);
    heroTexts->addSpacing(8);
    heroTexts->addWidget(m_detail);
    // The stretch of 1 gives the texts the width that the fixed icon square leaves, so long plates
    // and names wrap inside it.
    heroRow->addLayout(heroTexts, 1);
}

void VanHeroCard::present(const QString &plate, const QString &driverLine, const QString &vanLine)
{
    m_title->setText(plate);
    m_driver->setText(driverLine);
    m_detail->setText(vanLine);
}

ToggleMapInputs liveMapInputs(const GeoPoint &center, QList<MapMarker> markers)
{
    ToggleMapInputs inputs;
    inputs.center = center;
    inputs.zoom = 15;
    inputs.userAgentAppId = MapTileConfig::appId();
    // markers is this function's own copy, so moving it on leaves the caller's list as it was.
    inputs.markers = std::move(markers);
    return inputs;
}

// The texts that depend on a record stay empty until the first present(), as the constructor has
// no facts to show.
ParentVanView::ParentVanView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("parentVanView"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 16, 16, 24);
    m_column->setSpacing(14);

    // The home location card.
    QFrame *home = makeCard(this, QStringLiteral("homeCard"), Corner::card, 16);
    // makeCard returns a plain QFrame. The cast is unchecked and relies on the card's layout being
    // a QVBoxLayout, here and for the arrival card below.
    auto *homeColumn = static_cast<QVBoxLayout *>(home->layout());
    homeColumn->setSpacing(10);
    auto *homeRow = new QHBoxLayout;
    homeRow->setSpacing(12);
    m_homeIcon = new QLabel(home);
    m_homeIcon->setObjectName(QStringLiteral("homeIcon"));
    m_homeIcon->setFixedSize(28, 28);
    homeRow->addWidget(m_homeIcon, 0, Qt::AlignTop);
    auto *homeTexts = new QVBoxLayout;
    homeTexts->setSpacing(2);
    m_homeTitle = makeWrappedLabel(QString(), QStringLiteral("homeTitle"), Type::cardTitle, home);
    m_homeSubtitle = makeWrappedLabel(QString(), QStringLiteral("homeSubtitle"), Type::small, home, Palette::secondaryText.pick());
    homeTexts->addWidget(m_homeTitle);
    homeTexts->addWidget(m_homeSubtitle);
    homeRow->addLayout(homeTexts, 1);
    homeColumn->addLayout(homeRow);
    m_homeButton = new BusyButton(QStringLiteral("Detect & Save Current Location"), home);
    m_homeButton->setObjectName(QStringLiteral("homeButton"));
    // The busy label has the same text that parentVanFacts gives for a running detection, so the
    // button reads alike whichever of the two sets it.
    m_homeButton->setBusyLabel(QStringLiteral("Detecting Location..."));
    connect(m_homeButton, &QPushButton::clicked, this, &ParentVanView::markHomeRequested);
    homeColumn->addWidget(m_homeButton);
    m_column->addWidget(home);

    // The map, in a frame of its own height.
    m_mapFrame = new QWidget(this);
    m_mapFrame->setObjectName(QStringLiteral("vanMapFrame"));
    m_mapFrame->setFixedHeight(kMapHeight);
    auto *mapLayout = new QVBoxLayout(m_mapFrame);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    // Hidden until there is a centre, so the column does not keep an empty gap of 260 pixels where
    // the map will go.
    m_mapFrame->hide();
    m_column->addWidget(m_mapFrame);

    m_noVan = new ServerState(QStringLiteral("No van assigned"),
                              QStringLiteral("Ask the school admin to assign a van to the selected student."), kVanIcon);
    m_noVan->setObjectName(QStringLiteral("noVanPanel"));
    // The panel was created without a parent; adding it to the column of this widget gives it one,
    // and with that an owner.
    m_column->addWidget(m_noVan);

    // The van card.
    m_hero = new VanHeroCard(this);
    m_column->addWidget(m_hero);

    // The arrival question.
    QFrame *question = makeCard(this, QStringLiteral("arrivalCard"), Corner::card, 16);
    m_question = question;
    auto *questionColumn = static_cast<QVBoxLayout *>(question->layout());
    questionColumn->setSpacing(8);
    // darker(140) divides the colour's brightness by 1.4: the amber's strongest channel, F5 or
    // 245, comes down to 175.
    QLabel *questionTitle = makeWrappedLabel(QString(), QStringLiteral("arrivalTitle"), Type::cardTitle, question, kQuestionAmber.darker(140));
    questionTitle->setText(QStringLiteral("Student reached home?"));
    questionColumn->addWidget(questionTitle);
    QLabel *ask = makeWrappedLabel(QString(), QStringLiteral("arrivalText"), Type::small, question, Palette::secondaryText.pick());
    ask->setText(QStringLiteral("The van has reached the saved home location. Please confirm."));
    questionColumn->addWidget(ask);
    auto *answers = new QHBoxLayout;
    answers->setSpacing(10);
    m_approve = new BusyButton(QStringLiteral("Approve"), question);
    m_approve->setObjectName(QStringLiteral("approveButton"));
    m_approve->setColor(kApproveGreen);
    m_reject = new BusyButton(QStringLiteral("Reject"), question);
    m_reject->setObjectName(QStringLiteral("rejectButton"));
    m_reject->setColor(kRejectRed);
    // These two words go unchanged through the screen's answer() to the backend, and the screen
    // compares with "approved" to choose its message. Changing a word here means changing it there
    // too.
    connect(m_approve, &QPushButton::clicked, this, [this] { emit answerRequested(QStringLiteral("approved")); });
    connect(m_reject, &QPushButton::clicked, this, [this] { emit answerRequested(QStringLiteral("rejected")); });
    answers->addWidget(m_approve);
    answers->addWidget(m_reject);
    questionColumn->addLayout(answers);
    m_column->addWidget(question);
    // The stretch takes the height left over, so the cards stay together at the top when few of
    // them are visible.
    m_column->addStretch(1);
}

// Safe to call again with any facts, since every widget is set anew from them; nothing shown
// depends on the call before except the map widget, which is reused.
void ParentVanView::present(const transport::ParentVanFacts &facts, const ToggleMapInputs &mapInputs)
{
    // Green marks a known home, from the backend or saved here; the brand colour means that none
    // is marked yet.
    m_homeIcon->setPixmap(icons::pixmapByName(QStringLiteral("home"), facts.home ? kHomeGreen : Palette::brand.pick(), 26));
    m_homeTitle->setText(facts.homeTitle);
    m_homeSubtitle->setText(facts.homeSubtitle);
    m_homeSubtitle->setVisible(!facts.homeSubtitle.trimmed().isEmpty());
    m_homeButton->setLabel(facts.homeButton);

    if (facts.mapCenter) {
        // The first centre creates the map, and later calls pass their inputs to the same widget,
        // so a live refresh does not replace it.
        if (!m_map) {
            m_map = new ToggleMap(mapInputs, m_mapFrame);
            m_map->setObjectName(QStringLiteral("vanMap"));
            m_map->setCornerRadius(kMapCorner);
            m_mapFrame->layout()->addWidget(m_map);
        } else {
            m_map->rebuild(mapInputs);
        }
    }
    // When the centre goes away the map is only hidden. It keeps its last inputs until a later
    // call brings a centre and rebuilds it.
    m_mapFrame->setVisible(facts.mapCenter.has_value());

    // Exactly one of the panel and the van card is visible, as both follow hasVan.
    m_noVan->setVisible(!facts.hasVan);
    m_hero->setVisible(facts.hasVan);
    // The card is filled even when hidden; without a van its plate and driver lines hold the
    // default texts.
    m_hero->present(facts.plate, facts.driverLine, facts.vanLine);
    m_question->setVisible(facts.pendingConfirmation.has_value());
}

// Both buttons go off together, so a second, contrary answer cannot be clicked while the first is
// being sent. The screen calls this when the routine's state changes and after each redraw.
void ParentVanView::setAnswering(bool answering)
{
    m_approve->setEnabled(!answering);
    m_reject->setEnabled(!answering);
}

} // namespace qb
