/*
 * Shows a school's registration request as two pages of one stack: the form, and the confirmation
 * that takes its place once the request has gone. The form builder's values travel as JSON through
 * formOf into a plain Form, which validate checks and send turns into the request body. The field
 * keys tie these steps together, so a key has to be spelled alike where the field is added, read
 * and reported. A failure comes back from send as text for the form's footer; no text means
 * success and leads to showSubmitted. The support line is read from a setting and split into the
 * forms needed for display, call and chat.
 */
#include "screens/session/school_registration_screen.h"

#include "core/app_log.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "context/auth_provider.h"
#include "services/school_api_service.h"
#include "widgets/attachment_actions.h"
#include "widgets/form_builder.h"
#include "widgets/form_fields.h"
#include "widgets/top_bar.h"

#include <QDebug>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>


namespace qb {

namespace {

// The first two bound the centred column of the form page and of the confirmation page; the third
// goes to the form's footer together with its note.
constexpr int kFormWidth = 1000;
constexpr int kSuccessWidth = 480;
constexpr int kSubmitWidth = 260;

// The answer for every failure that is not a SchoolApiException; send returns it in place of the
// failure's own text.
const QString kConnectionError = QStringLiteral("Connection error. Please try again.");

// The object name is also the style's selector, so the colours reach this button alone and two
// buttons in one card can differ. Names must therefore be distinct within a page. The chained arg
// calls fill the lowest free place markers in turn: %1 to %3 first, then the radius as %4, then
// the font and the hover colour as %5 and %6. darker(108) divides the colour's brightness by 1.08,
// a slight darkening under the pointer.
QPushButton *coloredButton(QWidget *parent, const QString &objectName, const QString &text, const QColor &background,
                           const QColor &foreground, const TextStyle &style)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton#%1 { background: %2; color: %3; border-radius: %4px; %5 }"
                                         "QPushButton#%1:hover { background: %6; }")
                              .arg(objectName, cssColor(background), cssColor(foreground))
                              .arg(Corner::card)
                              .arg(cssFont(style), cssColor(background.darker(108))));
    return button;
}

} // namespace

// Takes a share of the session holder's API service and keeps no reference to the holder itself,
// so later requests depend on m_api alone.
RegisterSchoolScreen::RegisterSchoolScreen(AuthProvider &auth, QWidget *parent)
    : QWidget(parent), m_api(auth.api())
{
    setObjectName(QStringLiteral("registerSchoolScreen"));
    // A plain QWidget subclass does not paint a style sheet background by itself; without this
    // attribute the brand colour set below would not appear.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#registerSchoolScreen { background: %1; }").arg(cssColor(Palette::brand.pick())));

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    auto *bar = new TopBar(QStringLiteral("Add Your School"), true, Palette::brand.pick(), this);
    connect(bar, &TopBar::backRequested, this, &RegisterSchoolScreen::back);
    page->addWidget(bar);

    m_pages = new QStackedWidget(this);
    // The form is the stack's single page at first. The confirmation is built after a successful
    // send, so it reads the support setting at that moment and not when the screen opens.
    m_pages->addWidget(buildForm());
    page->addWidget(m_pages, 1);
}

RegisterSchoolScreen::~RegisterSchoolScreen() = default;

// Reads the setting afresh on each call and keeps nothing, so a changed setting takes effect at
// the next call.
RegisterSchoolScreen::SupportContact RegisterSchoolScreen::supportContact()
{
    return supportContactFor(AttachmentActions::supportContactNumber());
}

// Splits the number from its right end: the last ten digits are the national number and whatever
// precedes them is the country code. For example "+91 12345-67890" is reduced to "911234567890",
// which gives national "1234567890", country "91" and display "+91 12345 67890".
RegisterSchoolScreen::SupportContact RegisterSchoolScreen::supportContactFor(const QString &setting)
{
    // The setting is the international form, digits only; anything else in it is dropped.
    QString digits = setting;
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    // A setting that is empty, or has no digit in it, gives three empty strings; buildSuccess
    // takes an empty international number as the sign to hide the support card.
    if (digits.isEmpty())
        return {};
    SupportContact contact;
    contact.international = digits;
    // right(10) returns the whole text when there are fewer than ten digits, so short numbers need
    // no case of their own.
    contact.national = digits.right(10);
    // Up to ten digits there is no country part to show, and international stays equal to the
    // digits given: no code is added. Exactly ten are grouped, "1234567890" as "12345 67890";
    // fewer are shown ungrouped.
    if (digits.size() <= 10) {
        contact.display = digits.size() == 10 ? digits.left(5) + QLatin1Char(' ') + digits.mid(5) : digits;
    } else {
        const QString country = digits.left(digits.size() - 10);
        contact.display = QLatin1Char('+') + country + QLatin1Char(' ') + contact.national.left(5) + QLatin1Char(' ') +
                          contact.national.mid(5);
    }
    return contact;
}

// ---- the form ----------------------------------------------------------------------------------

QWidget *RegisterSchoolScreen::buildForm()
{
    // The card starts without a parent and is handed to makeCentredColumn at the end, when the
    // page that holds it exists.
    QFrame *card = makeCard(nullptr, QStringLiteral("registrationCard"), Corner::large, 24);
    // The school on the left, its administrator on the right; the request's button below both.
    m_form = new FormBuilder(QStringLiteral("Submit Request"), QStringLiteral("submitRequestButton"), card);
    // Checked as a whole on submitting, never while typing: the messages stay until the next submit.
    m_form->checks()->setClearing(FieldChecks::Clearing::atNextSave);
    card->layout()->addWidget(m_form);

    // Fills the parts that all fields share; the logo and phone fields add their own settings to
    // the result before it is added. The key given here is the name under which formOf looks up
    // the value and validate reports a problem, so renaming one means changing all of them.
    const auto text = [](FieldKind kind, const char *key, const QString &label, const QString &hint, const QString &icon) {
        FieldDef def;
        def.kind = kind;
        def.key = key;
        def.label = label;
        def.hint = hint;
        def.icon = icon;
        return def;
    };
    m_form->addHeading(QStringLiteral("School Information"), QStringLiteral("Fill in your school details to request registration."));
    m_form->addField(text(FieldKind::text, "school_name", QStringLiteral("SCHOOL NAME"), QStringLiteral("e.g. Sunrise Public School"),
                          QStringLiteral("home")));
    m_form->addField(text(FieldKind::text, "city", QStringLiteral("CITY"), QStringLiteral("e.g. Amritsar"), QStringLiteral("map-pin")));
    // The logo: the chosen file's name, or the hint; a clear button once chosen.
    FieldDef logo = text(FieldKind::image, "logo", QStringLiteral("SCHOOL LOGO (OPTIONAL)"), QStringLiteral("Tap to choose logo image"),
                          QStringLiteral("image"));
    logo.dialogTitle = QStringLiteral("Select School Logo (JPG/PNG)");
    logo.extensions = QStringList{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")};
    m_form->addField(logo);

    // Fields go in by order of the calls: those above belong to the school's column, those from
    // here on to the administrator's.
    m_form->nextColumn();
    m_form->addHeading(QStringLiteral("Admin Account"), QStringLiteral("This will be your login credentials after approval."));
    m_form->addField(text(FieldKind::text, "admin_name", QStringLiteral("YOUR NAME"), QStringLiteral("Full name"), QStringLiteral("user")));
    m_form->addField(text(FieldKind::email, "email", QStringLiteral("EMAIL ADDRESS"), QStringLiteral("admin@sunriseschool.in"),
                          QStringLiteral("mail")));
    // Digits only, at most ten: anything else is refused as it is typed.
    FieldDef phone = text(FieldKind::phone, "phone", QStringLiteral("CONTACT NUMBER"), QStringLiteral("10-digit mobile number"),
                           QStringLiteral("phone"));
    phone.maxLength = 10;
    m_form->addField(phone);
    m_form->addField(text(FieldKind::password, "password", QStringLiteral("PASSWORD"), QStringLiteral("Min. 8 characters"),
                          QStringLiteral("lock")));
    m_form->addField(text(FieldKind::password, "password_confirmation", QStringLiteral("CONFIRM PASSWORD"),
                          QStringLiteral("Re-enter password"), QStringLiteral("lock")));
    // Needs no capture, because formOf and validate are static and work on the values passed in
    // alone. The result is keyed by the same field keys as above, which is how a message finds its
    // row.
    m_form->setValidator([](const Json &values) { return validate(formOf(values)); });

    // The footer: the error, what happens next, and the button that sends the request.
    FormFooter *footer = m_form->footer();
    footer->setNote(QStringLiteral("Your request will be reviewed by our team. You will be notified once approved."), kSubmitWidth);
    m_submit = footer->button();
    m_submit->setColor(Palette::brand.pick());
    // Appended to the sheet the button already has instead of replacing it, so its present rules
    // stay; between rules of equal weight the later one wins, here for radius and font.
    m_submit->setStyleSheet(m_submit->styleSheet() + QStringLiteral("QPushButton { border-radius: %1px; %2 }")
                                                         .arg(Corner::card)
                                                         .arg(cssFont(Type::titleMedium)));
    // The form sends through its own save routine: its fields locked and its button's ring
    // while the request runs, the failure in its footer.
    m_form->setSubmitAction([this](const Json &) { return send(m_api, formValues(), m_form->file("logo")); });
    connect(m_form, &FormBuilder::submitted, this, &RegisterSchoolScreen::showSubmitted);

    // Made without a parent; the stack takes ownership when the constructor adds the returned
    // page.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("registrationForm"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    // At the top of the page, so that error lines appearing under fields do not move the card.
    pageLayout->addWidget(makeCentredColumn(page, card, kFormWidth, 20, Qt::AlignTop));
    return page;
}

// The values are placed by position, so their order must be that of Form's members: schoolName,
// city, adminName, email, phone, password, confirmation. All seven are QString, hence the compiler
// would not notice two of them swapped.
RegisterSchoolScreen::Form RegisterSchoolScreen::formOf(const Json &values)
{
    const auto value = [&values](const char *key) { return json::text(json::find(values, key)); };
    return Form{value("school_name"), value("city"),     value("admin_name"),           value("email"),
                value("phone"),       value("password"), value("password_confirmation")};
}

RegisterSchoolScreen::Form RegisterSchoolScreen::formValues() const
{
    return formOf(m_form->values());
}

// Each row gets at most one message, since emptiness is tested first and the finer test runs in
// the else branch. An empty result means that every row passed. Text rows are judged after
// trimming, just as send trims them, so what is checked is what is sent; a city of three spaces
// counts as missing. The patterns are static and so are built once, on the first call.
QHash<QString, QString> RegisterSchoolScreen::validate(const Form &form)
{
    // \w and \d of the patterns are ASCII here: letters, digits and "_"; digits.
    static const QRegularExpression email(QStringLiteral("^[A-Za-z0-9_.+-]+@[A-Za-z0-9_-]+\\.[A-Za-z0-9_]+$"));
    // Exactly ten digits once surrounding spaces are gone: " 1234567890 " passes, while nine
    // digits or a leading "+" do not.
    static const QRegularExpression phone(QStringLiteral("^[0-9]{10}$"));
    QHash<QString, QString> problems;
    if (form.schoolName.trimmed().isEmpty())
        problems.insert(QStringLiteral("school_name"), QStringLiteral("School name is required"));
    if (form.city.trimmed().isEmpty())
        problems.insert(QStringLiteral("city"), QStringLiteral("City is required"));
    if (form.adminName.trimmed().isEmpty())
        problems.insert(QStringLiteral("admin_name"), QStringLiteral("Name is required"));
    if (form.email.trimmed().isEmpty())
        problems.insert(QStringLiteral("email"), QStringLiteral("Email is required"));
    else if (!email.match(form.email.trimmed()).hasMatch())
        problems.insert(QStringLiteral("email"), QStringLiteral("Enter a valid email"));
    if (form.phone.trimmed().isEmpty())
        problems.insert(QStringLiteral("phone"), QStringLiteral("Contact number is required"));
    else if (!phone.match(form.phone.trimmed()).hasMatch())
        problems.insert(QStringLiteral("phone"), QStringLiteral("Enter a valid 10-digit number"));
    // Passwords are taken exactly as typed: spaces count.
    if (form.password.isEmpty())
        problems.insert(QStringLiteral("password"), QStringLiteral("Password is required"));
    else if (form.password.size() < 8)
        problems.insert(QStringLiteral("password"), QStringLiteral("Minimum 8 characters"));
    // Judged apart from the password's own length. With "abc" typed in both rows the password row
    // reports the minimum of 8 and this row passes; with both rows empty, both report.
    if (form.confirmation.isEmpty())
        problems.insert(QStringLiteral("password_confirmation"), QStringLiteral("Please confirm your password"));
    else if (form.confirmation != form.password)
        problems.insert(QStringLiteral("password_confirmation"), QStringLiteral("Passwords do not match"));
    return problems;
}

// Serves the top bar's back button and the confirmation's "Back to Login" alike. Without a
// navigator it does nothing.
void RegisterSchoolScreen::back()
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return;
    // Opened as the first page (by its route), there is nothing to go back to but the sign-in.
    if (!navigator->pop())
        launch(navigator->replace(QStringLiteral("/login")), QStringLiteral("back to sign-in"));
}

// Static, with every argument taken by value: the coroutine's frame owns its copies and its share
// of the service, so a request under way does not touch the screen even if that has been closed.
// Returns no text on success and otherwise the text to show.
QCoro::Task<std::optional<QString>> RegisterSchoolScreen::send(std::shared_ptr<SchoolApiService> api, Form form,
                                                                std::optional<FormFile> logo)
{
    Json body = Json::object();
    body["school_name"] = ss(form.schoolName.trimmed());
    body["city"] = ss(form.city.trimmed());
    body["admin_name"] = ss(form.adminName.trimmed());
    body["email"] = ss(form.email.trimmed());
    body["phone"] = ss(form.phone.trimmed());
    // Both passwords go out untrimmed, matching validate, which counts and compares them as typed;
    // trimming here could send a password other than the one the user entered.
    body["password"] = ss(form.password);
    body["password_confirmation"] = ss(form.confirmation);
    // No chosen logo is passed on as an empty path, since the service takes a plain string.
    const QString logoPath = logo ? logo->path : QString();
    try {
        // A failure of the request is thrown again at this co_await, so the await has to stand
        // inside the try block for the handlers below to see it.
        co_await api->submitSchoolRequest(std::move(body), logoPath);
    } catch (const SchoolApiException &e) {
        // The service's own message is shown unchanged. This handler must come before the
        // catch-all, which would otherwise swallow it and leave only the general connection text.
        co_return e.message;
    } catch (...) {
        // The failure's own words stay in the log: the page says what the user can act on.
        qCDebug(qb::appLog).noquote() << "School registration not sent:" << describeException(std::current_exception());
        co_return kConnectionError;
    }
    co_return std::nullopt;
}

// Runs when the form reports a successful submit. The flag lets the confirmation be built and
// added once, however often the signal arrives, and is what isSubmitted reports. The form page
// stays in the stack, hidden behind the new one.
void RegisterSchoolScreen::showSubmitted()
{
    if (m_submitted)
        return;
    m_submitted = true;
    QWidget *success = buildSuccess();
    m_pages->addWidget(success);
    m_pages->setCurrentWidget(success);
}

// ---- the confirmation page ---------------------------------------------------------------------

QWidget *RegisterSchoolScreen::buildSuccess()
{
    // The colours are picked once, while the page is built, and written into the style sheets and
    // icons below as fixed values.
    const QColor brand = Palette::brand.pick();
    const QColor green = Palette::success.pick();
    const QColor card = Palette::card.pick();
    const QColor onFill = Palette::onFill.pick();

    auto *column = new QWidget;
    column->setObjectName(QStringLiteral("successColumn"));
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *mark = new QLabel(column);
    mark->setObjectName(QStringLiteral("successMark"));
    mark->setFixedSize(76, 76);
    mark->setAlignment(Qt::AlignCenter);
    mark->setPixmap(icons::pixmapByName(QStringLiteral("check-circle"), green, 40));
    mark->setStyleSheet(QStringLiteral("QLabel#successMark { background: %1; border-radius: %2px; }").arg(cssColor(card)).arg(Corner::large));
    layout->addWidget(mark, 0, Qt::AlignHCenter);
    layout->addSpacing(20);

    auto *title = new QLabel(QStringLiteral("Request Submitted!"), column);
    title->setObjectName(QStringLiteral("successTitle"));
    title->setAlignment(Qt::AlignHCenter);
    setTextStyle(title, Type::headline);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(onFill)));
    layout->addWidget(title);
    layout->addSpacing(10);

    auto *text = new QLabel(QStringLiteral("Your school registration request has been sent to the super admin for review.\n\n"
                                           "Once approved, you will be able to log in with the credentials you provided."),
                            column);
    text->setObjectName(QStringLiteral("successText"));
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    setTextStyle(text, Type::bodyMedium);
    // The same colour as the title at three quarters of its opacity, which sets the explanation
    // back behind the heading.
    text->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(withOpacity(onFill, 0.75))));
    layout->addWidget(text);
    layout->addSpacing(24);

    // The support card, only when the support line is set.
    const SupportContact contact = supportContact();
    // Built in full even without a support number, then hidden further down; that way the code
    // that fills and connects it needs no second branch.
    auto *support = new QFrame(column);
    support->setObjectName(QStringLiteral("supportCard"));
    support->setStyleSheet(QStringLiteral("QFrame#supportCard { background: %1; border-radius: %2px; }").arg(cssColor(card)).arg(Corner::panel));
    auto *supportLayout = new QVBoxLayout(support);
    supportLayout->setContentsMargins(20, 20, 20, 20);
    supportLayout->setSpacing(0);
    auto *headingRow = new QHBoxLayout;
    headingRow->setSpacing(8);
    headingRow->addStretch(1);
    auto *headingIcon = new QLabel(support);
    headingIcon->setPixmap(icons::pixmapByName(QStringLiteral("phone-call"), brand, 18));
    headingRow->addWidget(headingIcon);
    auto *headingText = new QLabel(QStringLiteral("Approval & Help Support"), support);
    setTextStyle(headingText, Type::cardTitle);
    headingRow->addWidget(headingText);
    headingRow->addStretch(1);
    supportLayout->addLayout(headingRow);
    supportLayout->addSpacing(8);
    auto *line = new QLabel(QStringLiteral("For instant approval & support, call or WhatsApp us on:"), support);
    line->setAlignment(Qt::AlignHCenter);
    line->setWordWrap(true);
    line->setProperty("secondary", true);
    line->setStyleSheet(cssFont(Type::smallStrong));
    supportLayout->addWidget(line);
    supportLayout->addSpacing(12);
    auto *number = new QLabel(contact.display, support);
    number->setObjectName(QStringLiteral("supportNumber"));
    number->setAlignment(Qt::AlignCenter);
    // Lets the user mark and copy the number, for instance to dial it from another device.
    number->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextStyle(number, Type::figure);
    number->setStyleSheet(QStringLiteral("QLabel#supportNumber { background: %1; border-radius: %2px; %3 }")
                              .arg(cssColor(Palette::fieldFill.pick()))
                              .arg(Corner::button)
                              .arg(cssPadding(Inset::pill)));
    supportLayout->addWidget(number, 0, Qt::AlignHCenter);
    supportLayout->addSpacing(16);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    QPushButton *call = coloredButton(support, QStringLiteral("callNowButton"), QStringLiteral("Call Now"), brand, onFill, Type::buttonStrong);
    setButtonIcon(call, QStringLiteral("phone"), onFill, 16);
    QPushButton *chat = coloredButton(support, QStringLiteral("whatsAppButton"), QStringLiteral("WhatsApp"), green, onFill, Type::buttonStrong);
    setButtonIcon(chat, QStringLiteral("message-circle"), onFill, 16);
    actions->addWidget(call, 1);
    actions->addWidget(chat, 1);
    supportLayout->addLayout(actions);
    layout->addWidget(support);
    // Without a support line there is nothing to call: the number and both buttons stay hidden.
    support->setVisible(!contact.international.isEmpty());
    // A hidden card takes up no room in the layout, but a spacing item would still do so; it is
    // therefore added only together with a visible card.
    if (!contact.international.isEmpty())
        layout->addSpacing(16);

    // Colours the other way round from the call button: brand text on the card's colour, because
    // this button stands directly on the brand background.
    QPushButton *backToLogin =
        coloredButton(column, QStringLiteral("backToLoginButton"), QStringLiteral("Back to Login"), card, brand, Type::titleMedium);
    backToLogin->setFixedHeight(50);
    layout->addWidget(backToLogin);

    // The hand-offs of the share channel: the national number for a call, the international one
    // (from the setting) with the request's message for the chat.
    connect(call, &QPushButton::clicked, this, [] {
        // Asks for the contact again at the click instead of using the one shown, so it needs no
        // capture. The screen as context object ends the connection when the screen is destroyed.
        launch(AttachmentActions::callPhone(supportContact().national), QStringLiteral("support call"));
    });
    connect(chat, &QPushButton::clicked, this, [] { launch(AttachmentActions::openWhatsApp(), QStringLiteral("support chat")); });
    connect(backToLogin, &QPushButton::clicked, this, &RegisterSchoolScreen::back);

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("successPage"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    // Takes no alignment argument, unlike the form's page: this page has no error lines that could
    // change its height.
    pageLayout->addWidget(makeCentredColumn(page, column, kSuccessWidth, 28));
    return page;
}

} // namespace qb
