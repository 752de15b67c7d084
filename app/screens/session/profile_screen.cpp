/*
 * Builds the profile and settings page and keeps it in step with the session and the theme. A
 * LoadingPage reads the session's current user and hands it to rebuild, which empties and refills
 * the header and details cards and sets the switches; the changed signals of the session holder
 * and the theme provider start that same load again. The biometric card manages itself: rebuild
 * calls its refresh, the first refresh starts the device check, and both the check and a change of
 * the setting end in another refresh.
 */
#include "screens/session/profile_screen.h"

#include "context/auth_provider.h"
#include "context/sign_out.h"
#include "context/theme_provider.h"
#include "widgets/app_feedback.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "services/biometric_service.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"
#include "widgets/loading_page.h"
#include "widgets/save_routine.h"
#include "widgets/top_bar.h"
#include "widgets/school_logo.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr int kColumnWidth = 980;
// Width of each card in the left column. With the content at its full 980, these 340 and the gap
// of 20 leave 620 for the details.
constexpr int kSideWidth = 340;

// The profile loads nothing from the backend: its data are the session's current user.
QCoro::Task<std::optional<AppUser>> currentUser(QPointer<AuthProvider> auth)
{
    // A task although nothing is awaited, because the page's load is given one. The pointer is
    // taken by value, so the coroutine holds its own copy; a holder that is gone gives no user,
    // which the page treats as empty.
    co_return auth ? auth->user() : std::nullopt;
}

// The colour is picked at the moment of the call, so a label that outlives a theme change must be
// given the style again. refresh and rebuild do that for the two switch cards; the detail rows are
// simply made anew.
QString iconSquareStyle()
{
    return QStringLiteral("QLabel#iconSquare { background: %1; border-radius: %2px; }")
        .arg(cssColor(Palette::iconSquare.pick()))
        .arg(Corner::field);
}

void clearLayout(QLayout *layout)
{
    // takeAt hands each item over to the caller, so the loop ends when the layout is empty.
    // Widgets are deleted at once and not on a later turn, so no old row with the same object name
    // is left beside its replacement. Spacers are neither widget nor layout and need only the
    // delete at the end.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            delete widget;
        else if (QLayout *inner = item->layout())
            clearLayout(inner);
        // A nested layout is its own item, so this is the one delete it gets, after the recursion
        // has emptied it.
        delete item;
    }
}

// An icon in a small tinted square, as the cards of this page show them.
QLabel *iconSquare(QWidget *parent, const QString &featherName, const QColor &color)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QStringLiteral("iconSquare"));
    label->setFixedSize(40, 40);
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(icons::pixmapByName(featherName, color, 20));
    label->setStyleSheet(iconSquareStyle());
    return label;
}

// The layout is a QVBoxLayout, and the unchecked casts in the constructor and in rebuild rely on
// it. The margins are a default that the header and details cards replace.
QFrame *settingsCard(QWidget *parent, const QString &objectName)
{
    auto *card = new QFrame(parent);
    card->setObjectName(objectName);
    card->setProperty("card", true);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(0);
    return card;
}

// A title with a switch at the end of the row.
QHBoxLayout *switchRow(QWidget *card, QLabel *icon, const QString &title, QLabel **subtitle, QCheckBox *toggle)
{
    // The row has no parent yet: the caller must add it to the card's layout, which then takes
    // ownership.
    auto *row = new QHBoxLayout;
    row->setSpacing(14);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *titleLabel = new QLabel(title, card);
    setTextStyle(titleLabel, Type::label);
    texts->addWidget(titleLabel);
    // A null subtitle gives a row with the title alone, as for dark mode. Otherwise the label is
    // created empty and handed back through the pointer, for the caller to fill in.
    if (subtitle) {
        *subtitle = new QLabel(card);
        (*subtitle)->setObjectName(QStringLiteral("subtitle"));
        (*subtitle)->setProperty("secondary", true);
        texts->addWidget(*subtitle);
    }
    // The texts take all the spare width, which pushes the switch to the end of the row.
    row->addLayout(texts, 1);
    toggle->setProperty("switch", true);
    // The check box carries no text of its own, so assistive tools need the title as its name.
    toggle->setAccessibleName(title);
    toggle->setCursor(Qt::PointingHandCursor);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

// The switch's new state once the device's store has taken it, or none when the user did not
// verify their identity.
QCoro::Task<std::optional<bool>> switchBiometric(bool on, QString token)
{
    // Switching off asks for no verification. The result is given only after the store call has
    // finished; an exception from it passes through to the routine that runs this task.
    if (!on) {
        co_await BiometricService::disable();
        co_return false;
    }
    // A refused verification leaves before enable, so the store is not touched and the empty
    // result tells the caller to keep the old setting.
    if (!co_await BiometricService::authenticate(QStringLiteral("Verify identity to enable Biometric Login")))
        co_return std::nullopt;
    co_await BiometricService::enable(token);
    co_return true;
}

} // namespace

// ---- biometric card ----------------------------------------------------------------------------

BiometricToggle::BiometricToggle(AuthProvider &auth, QWidget *parent) : QFrame(parent), m_auth(&auth)
{
    setObjectName(QStringLiteral("biometricCard"));
    setProperty("card", true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    m_icon = iconSquare(this, QStringLiteral("shield"), Palette::brand.pick());
    m_switch = new QCheckBox(this);
    m_switch->setObjectName(QStringLiteral("biometricSwitch"));
    layout->addLayout(switchRow(this, m_icon, QStringLiteral("Biometric Login"), &m_subtitle, m_switch));
    m_changing = new SaveRoutine(this);
    m_changing->setButton(m_switch);
    // The device's store refused the setting: it stays as it was.
    m_changing->setFailureText([](std::exception_ptr error) {
        return QStringLiteral("Unable to change Biometric Login: ") + describeException(error);
    });
    // Connected to clicked, which setChecked does not send, so refresh cannot start a change. The
    // box has already flipped when change runs, so a path that does not store the new state has to
    // call refresh to flip it back.
    connect(m_switch, &QCheckBox::clicked, this, [this](bool on) { launch(change(on), QStringLiteral("biometric login")); });
    // Takes no space until the device has answered that it supports biometrics.
    hide();
}

// Copies the fields to the widgets and never the other way. It can run at any time, also in the
// middle of a change when the theme switches; the box then shows the old setting until the change
// is done.
void BiometricToggle::refresh()
{
    m_icon->setStyleSheet(iconSquareStyle());
    m_subtitle->setText(m_enabled ? QStringLiteral("Enabled") : QStringLiteral("Tap to enable"));
    {
        // Silences the signals that setChecked would send; the braces end the blocking right after
        // it.
        const QSignalBlocker blocker(m_switch);
        m_switch->setChecked(m_enabled);
    }
    // A refresh during a running change must not make the switch usable again.
    m_switch->setEnabled(!m_changing->isRunning());
    setVisible(!m_checking && m_supported);
    // The check is launched once per card. The flag is set before the launch because check itself
    // ends in refresh: with the order reversed, a check that finished at once would start another,
    // and so on.
    if (!m_started) {
        m_started = true;
        launch(check(), QStringLiteral("biometric check"));
    }
}

QCoro::Task<> BiometricToggle::check()
{
    // The card may be destroyed during either wait. The answers are therefore kept in locals, and
    // members are written only after the guard has been tested.
    auto alive = guard(this);
    const bool supported = co_await BiometricService::isDeviceSupported();
    const bool enabled = co_await BiometricService::isEnabled();
    if (!alive)
        co_return;
    m_supported = supported;
    m_enabled = enabled;
    m_checking = false;
    refresh();
}

// Stores the setting the user clicked and leaves the switch showing what is really in force. on is
// the state the box has already taken, while m_enabled still holds the old one.
QCoro::Task<> BiometricToggle::change(bool on)
{
    auto alive = guard(this);
    // A holder that is gone counts the same as a session without a token.
    const std::optional<QString> token = m_auth ? m_auth->accessToken() : std::nullopt;
    if (m_changing->isRunning() || !token || token->isEmpty()) {
        refresh(); // nothing happens: the switch shows the setting as it is
        co_return;
    }
    const auto work = [on, token = *token] { return switchBiometric(on, token); };
    // Two layers of optional keep the outcomes apart: an empty outer one means the run gave no
    // result, an empty inner one that the user did not verify, and a value that the store took the
    // setting.
    const std::optional<std::optional<bool>> changed = co_await m_changing->runFor(work);
    if (!alive)
        co_return;
    // The second test asks whether the inner optional holds a value, not whether that value is
    // true. Switching off gives an inner value of false: the test passes and m_enabled becomes
    // false. A refused verification gives an empty inner one, and m_enabled keeps its value.
    if (changed && *changed)
        m_enabled = **changed;
    // Reached by every outcome while the card lives: it puts back a switch whose change was not
    // stored and updates the subtitle.
    refresh();
}

// ---- profile -----------------------------------------------------------------------------------

ProfileScreen::ProfileScreen(AuthProvider &auth, ThemeProvider &theme, QWidget *parent)
    : QWidget(parent), m_auth(&auth), m_theme(&theme)
{
    setObjectName(QStringLiteral("profileScreen"));
    setAutoFillBackground(true);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    m_bar = new TopBar(QStringLiteral("Profile & Settings"), true, {}, this);
    popOnBack(m_bar, this);
    page->addWidget(m_bar);

    // Two columns on the desktop: who and the settings on the left, the details on the right.
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("profileColumn"));
    auto *columns = new QHBoxLayout(m_content);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->setSpacing(20);
    auto *left = new QVBoxLayout;
    left->setSpacing(14);
    auto *right = new QVBoxLayout;
    right->setSpacing(14);
    // Stretch 0 against 1: the left column keeps its fixed width and the details take whatever is
    // left.
    columns->addLayout(left, 0);
    columns->addLayout(right, 1);

    m_header = settingsCard(m_content, QStringLiteral("profileHeaderCard"));
    m_header->setFixedWidth(kSideWidth);
    m_header->layout()->setContentsMargins(24, 24, 24, 22);
    left->addWidget(m_header);

    QFrame *dark = settingsCard(m_content, QStringLiteral("darkModeCard"));
    dark->setFixedWidth(kSideWidth);
    m_darkIcon = iconSquare(dark, QStringLiteral("moon"), Palette::brand.pick());
    m_darkSwitch = new QCheckBox(dark);
    m_darkSwitch->setObjectName(QStringLiteral("darkModeSwitch"));
    static_cast<QVBoxLayout *>(dark->layout())->addLayout(switchRow(dark, m_darkIcon, QStringLiteral("Dark Mode"), nullptr, m_darkSwitch));
    // The box's own state is not used: the provider toggles its mode, and the load that follows
    // its changed signal sets the switch from the theme in force.
    connect(m_darkSwitch, &QCheckBox::clicked, this, [this] {
        if (m_theme)
            m_theme->toggle();
    });
    left->addWidget(dark);

    m_biometric = new BiometricToggle(auth, m_content);
    m_biometric->setFixedWidth(kSideWidth);
    left->addWidget(m_biometric);

    m_logout = new QPushButton(QStringLiteral("Logout"), m_content);
    m_logout->setObjectName(QStringLiteral("logoutButton"));
    setButtonIcon(m_logout, QStringLiteral("log-out"), Palette::onFill.pick());
    m_logout->setFixedHeight(50);
    m_logout->setFixedWidth(kSideWidth);
    m_logout->setCursor(Qt::PointingHandCursor);
    const QColor red = Palette::error.pick(false);
    // darker divides the brightness by the factor over 100: a value of 220 becomes 200 with 110
    // for hover and 176 with 125 for pressed. The first arg call fills %1 to %4 by number,
    // wherever they stand in the text, and the second fills %5.
    m_logout->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %4; border-radius: %5px; }"
                                           "QPushButton:hover { background: %2; }"
                                           "QPushButton:pressed { background: %3; }")
                                .arg(cssColor(red), cssColor(red.darker(110)), cssColor(red.darker(125)),
                                     cssColor(Palette::onFill.pick()))
                                .arg(Corner::field));
    connect(m_logout, &QPushButton::clicked, this, &ProfileScreen::logout);
    left->addSpacing(4);
    left->addWidget(m_logout);
    // Takes up the spare height, so the cards stay together at the top when the details are
    // taller.
    left->addStretch(1);

    m_details = settingsCard(m_content, QStringLiteral("profileDetailsCard"));
    m_details->layout()->setContentsMargins(20, 8, 20, 8);
    right->addWidget(m_details);
    right->addStretch(1);

    // The column starts at the top of the page rather than in its middle.
    QScrollArea *scroll = makeCentredColumn(this, m_content, kColumnWidth, 24, Qt::AlignTop);

    // The page's load reads the session's user; without one the page is empty. A change of the
    // session or of the theme, and F5, load it again.
    m_page = new LoadingPage(this);
    m_page->setContent(scroll);
    m_page->setEmptyPanel(new QWidget);
    // The first function reads the user through a copied guarded pointer. The second fills the
    // cards and reports whether there is anything to show; false selects the empty panel.
    m_page->setLoad<std::optional<AppUser>>([auth = m_auth] { return currentUser(auth); },
                                            [this](std::optional<AppUser> &user) {
                                                rebuild(user);
                                                return user.has_value();
                                            });
    page->addWidget(m_page, 1);

    // Both connections have the loading page as receiver, so they end with it.
    connect(&auth, &AuthProvider::changed, m_page, &LoadingPage::load);
    connect(&theme, &ThemeProvider::changed, m_page, &LoadingPage::load);
    // The cards are still blank at this point and this load fills them. It has to stay last,
    // because rebuild uses the bar, both cards, the dark mode switch and the biometric card.
    m_page->load();
}

QString ProfileScreen::roleLabel(UserRole role)
{
    QString name = roleName(role);
    // An empty name has no first character to change, so it is returned as it is.
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    return name;
}

// Joins what is known of the class: "5" and "A" give "5 - Section A", while "N/A" and "A" give
// "Section A". "N/A" counts as missing only in exactly this spelling. With both parts missing the
// text is empty, and detailsOf leaves the row out.
QString ProfileScreen::classText(const Student &student)
{
    const QString className = student.className.trimmed();
    const QString section = student.section.trimmed();
    QStringList parts;
    if (!className.isEmpty() && className != QLatin1String("N/A"))
        parts << className;
    if (!section.isEmpty() && section != QLatin1String("N/A"))
        parts << QStringLiteral("Section ") + section;
    return parts.join(QStringLiteral(" - "));
}

// The rows come in display order. Email, role and school are present for every user, so one
// without a phone or an active student gets three rows. A phone is listed whenever it is set,
// whereas the student's rows also need a text that is not blank; trimming serves that test only
// and the stored roll number and teacher name are shown as they are.
QList<ProfileScreen::Detail> ProfileScreen::detailsOf(const AppUser &user)
{
    QList<Detail> rows;
    const QString role = roleLabel(user.role);
    rows << Detail{QStringLiteral("mail"), QStringLiteral("Email"), user.email};
    if (user.phone)
        rows << Detail{QStringLiteral("phone"), QStringLiteral("Phone"), *user.phone};
    rows << Detail{QStringLiteral("briefcase"), QStringLiteral("Role"), role};
    if (const Student *student = user.activeStudent()) {
        const QString className = classText(*student);
        if (!className.isEmpty())
            rows << Detail{QStringLiteral("book-open"), QStringLiteral("Class"), className};
        if (!student->rollNo.trimmed().isEmpty())
            rows << Detail{QStringLiteral("hash"), QStringLiteral("Roll Number"), student->rollNo};
        if (!student->teacherName.trimmed().isEmpty())
            rows << Detail{QStringLiteral("user"), QStringLiteral("Teacher"), student->teacherName};
    }
    rows << Detail{QStringLiteral("home"), QStringLiteral("School"), user.schoolName};
    return rows;
}

void ProfileScreen::showEvent(QShowEvent *event)
{
    // Back only while this page has one beneath it.
    Navigator *navigator = Navigator::instance();
    // Worked out at each show, since the pages beneath can differ from one show to the next. The
    // ancestor test covers a profile embedded in the top page.
    QWidget *top = navigator ? navigator->currentPage() : nullptr;
    const bool onTop = top && (top == this || top->isAncestorOf(this));
    // onTop can be true only with a navigator, so the short circuit keeps canPop from being called
    // on a null pointer.
    m_bar->setBackVisible(onTop && navigator->canPop());
    QWidget::showEvent(event);
}

// Runs at every load, so it must give the same page however often it is called. Without a user it
// hides the bar and returns early: the cards are left alone, and the biometric check does not
// start before the first user arrives.
void ProfileScreen::rebuild(const std::optional<AppUser> &current)
{
    m_bar->setVisible(current.has_value());
    if (!current)
        return;
    const AppUser &user = *current;
    const QColor primary = QColor::fromRgba(user.primaryColor);
    m_bar->setColor(primary);

    // Header: the school's logo and name, the person's name and a chip with the role.
    auto *header = static_cast<QVBoxLayout *>(m_header->layout());
    // Without this each load would add a second logo, name and chip below the first.
    clearLayout(header);
    auto *logo = new SchoolLogo(user.schoolLogoUrl, 82, Palette::iconSquare.pick(), primary, 20, m_header);
    logo->setObjectName(QStringLiteral("schoolLogo"));
    header->addWidget(logo, 0, Qt::AlignHCenter);
    header->addSpacing(14);
    auto *school = new ElidedLabel(user.schoolName, m_header);
    school->setObjectName(QStringLiteral("schoolName"));
    school->setMaxLines(2);
    school->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    school->setColor(Palette::secondaryText.pick());
    setTextStyle(school, Type::bodyStrong);
    header->addWidget(school);
    header->addSpacing(4);
    auto *name = new ElidedLabel(user.name, m_header);
    name->setObjectName(QStringLiteral("userName"));
    name->setMaxLines(2);
    name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setTextStyle(name, Type::titleLarge);
    header->addWidget(name);
    header->addSpacing(10);
    auto *chip = new QLabel(roleLabel(user.role), m_header);
    chip->setObjectName(QStringLiteral("roleChip"));
    setTextStyle(chip, Type::chip);
    // A copy, because the alpha set next must not reach primary, which is also the chip's text
    // colour in the light theme.
    QColor chipGround = primary;
    chipGround.setAlphaF(ThemeProvider::isDark() ? 0.30 : 0.12);
    // On the dark theme the text takes the palette's primary colour, so it stays readable whatever
    // colour the school has.
    const QColor chipText = ThemeProvider::isDark() ? Palette::primaryText.pick() : primary;
    chip->setStyleSheet(QStringLiteral("QLabel#roleChip { background: %1; color: %2; border-radius: %3px; %4 }")
                            .arg(cssColor(chipGround), cssColor(chipText))
                            .arg(Corner::chip)
                            .arg(cssPadding(Inset::chip)));
    header->addWidget(chip, 0, Qt::AlignHCenter);

    // Details, one row each, with a divider between rows.
    auto *details = static_cast<QVBoxLayout *>(m_details->layout());
    clearLayout(details);
    const QList<Detail> rows = detailsOf(user);
    for (int i = 0; i < rows.size(); ++i) {
        const Detail &detail = rows.at(i);
        auto *row = new QWidget(m_details);
        // Gives each row a name without spaces, so "Roll Number" becomes detailRollNumber. The
        // label is copied first because remove changes the string in place and detail is const.
        row->setObjectName(QStringLiteral("detail") + QString(detail.label).remove(QLatin1Char(' ')));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 12, 0, 12);
        line->setSpacing(14);
        line->addWidget(iconSquare(row, detail.icon, Palette::brand.pick()), 0, Qt::AlignVCenter);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *label = new QLabel(detail.label, row);
        label->setObjectName(QStringLiteral("label"));
        label->setProperty("secondary", true);
        // The secondary labels' size of the style sheet gives way to the footnote's.
        label->setStyleSheet(cssFont(Type::footnote));
        texts->addWidget(label);
        auto *value = new ElidedLabel(detail.value, row);
        value->setObjectName(QStringLiteral("value"));
        value->setMaxLines(2);
        setTextStyle(value, Type::label);
        texts->addWidget(value);
        line->addLayout(texts, 1);
        details->addWidget(row);
        // No divider after the last row: five rows get four.
        if (i + 1 < rows.size()) {
            auto *divider = new QFrame(m_details);
            divider->setFrameShape(QFrame::HLine);
            details->addWidget(divider);
        }
    }

    // Dark mode follows the theme in force.
    const bool dark = m_theme && m_theme->themeMode() == ThemeMode::dark;
    // With no theme provider dark is false, so the sun is shown and the switch is off. This card
    // outlives the rebuild, so its pixmap and square are renewed here for the current theme.
    m_darkIcon->setPixmap(icons::pixmapByName(dark ? QStringLiteral("moon") : QStringLiteral("sun"), Palette::brand.pick(), 20));
    m_darkIcon->setStyleSheet(iconSquareStyle());
    {
        const QSignalBlocker blocker(m_darkSwitch);
        m_darkSwitch->setChecked(dark);
    }
    // The first call also starts the device check; later ones renew the card's colours and state.
    m_biometric->refresh();
}

void ProfileScreen::logout()
{
    // Does nothing once the session holder is gone. The page opens no other page itself: all that
    // follows the click is left to signOut.
    if (AuthProvider *auth = m_auth)
        qb::signOut(*auth);
}

} // namespace qb
