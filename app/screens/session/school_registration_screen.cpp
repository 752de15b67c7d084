#include "screens/session/school_registration_screen.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "platform/platform.h"
#include "services/school_api_service.h"
#include "widgets/elided_label.h"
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
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>


namespace qb {

namespace {

constexpr QRgb kBrandBlue = 0xFF2563EB;
constexpr QRgb kSuccessGreen = 0xFF16A34A;
constexpr int kFormWidth = 1000;
constexpr int kSuccessWidth = 480;

const QString kConnectionError = QStringLiteral("Connection error. Please try again.");
const char *const kShareChannel = "tavenmoor/share";

// The order of the rows, top to bottom.
const QStringList kRowOrder = {QStringLiteral("school_name"), QStringLiteral("city"),     QStringLiteral("admin_name"),
                               QStringLiteral("email"),       QStringLiteral("phone"),    QStringLiteral("password"),
                               QStringLiteral("password_confirmation")};

QPushButton *coloredButton(QWidget *parent, const QString &objectName, const QString &text, const QColor &background,
                           const QColor &foreground, int pixelSize, int weight)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton#%1 { background: %2; color: %3; border-radius: 14px; font-size: %4px; "
                                         "font-weight: %5; padding: 12px 16px; }"
                                         "QPushButton#%1:hover { background: %6; }")
                              .arg(objectName, background.name(QColor::HexArgb), foreground.name())
                              .arg(pixelSize)
                              .arg(weight)
                              .arg(background.darker(108).name(QColor::HexArgb)));
    return button;
}

} // namespace

RegisterSchoolScreen::RegisterSchoolScreen(QWidget *parent)
    : QWidget(parent), m_api(std::make_unique<SchoolApiService>())
{
    setObjectName(QStringLiteral("registerSchoolScreen"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QWidget#registerSchoolScreen { background: %1; }").arg(QColor::fromRgba(kBrandBlue).name()));

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    QFrame *bar = makeTopBar(this, QStringLiteral("Add Your School"), true, QColor::fromRgba(kBrandBlue));
    connect(bar->findChild<QToolButton *>(QStringLiteral("backButton")), &QToolButton::clicked, this, &RegisterSchoolScreen::back);
    page->addWidget(bar);

    m_pages = new QStackedWidget(this);
    m_pages->addWidget(buildForm());
    page->addWidget(m_pages, 1);
}

RegisterSchoolScreen::~RegisterSchoolScreen() = default;

RegisterSchoolScreen::SupportContact RegisterSchoolScreen::supportContact()
{
    return SupportContact{QStringLiteral("+91 98140 22611"), QStringLiteral("9814022611"), QStringLiteral("919814022611")};
}

QString RegisterSchoolScreen::chatMessage()
{
    return QStringLiteral("Hello, I have submitted a school registration request on Quillbury. Please approve my request and assist.");
}

// ---- the form ----------------------------------------------------------------------------------

QLineEdit *RegisterSchoolScreen::addInput(QWidget *card, QVBoxLayout *layout, const QString &key, const QString &caption, const QString &hint,
                                          const QString &icon)
{
    QString objectName = key;
    // school_name → schoolNameField
    const QStringList words = key.split(QLatin1Char('_'));
    objectName = words.first();
    for (int i = 1; i < words.size(); ++i)
        objectName += words.at(i).left(1).toUpper() + words.at(i).mid(1);
    objectName += QStringLiteral("Field");
    QLineEdit *field = makeInputField(card, objectName, hint, icon, true);
    addLabelledField(layout, card, caption, field);
    QLabel *problem = makeFieldMessage(card, objectName + QStringLiteral("Error"));
    layout->addSpacing(4);
    layout->addWidget(problem);
    layout->addSpacing(8);
    m_inputs.insert(key, field);
    m_problems.insert(key, problem);
    return field;
}

QWidget *RegisterSchoolScreen::buildForm()
{
    QFrame *card = makeCard(nullptr, QStringLiteral("registrationCard"), 24, 24);
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    // The school on the left, its administrator on the right; the request's button below both.
    auto *columns = new QHBoxLayout;
    columns->setSpacing(28);
    auto *left = new QVBoxLayout;
    left->setSpacing(0);
    auto *right = new QVBoxLayout;
    right->setSpacing(0);
    columns->addLayout(left, 1);
    auto *divider = new QFrame(card);
    divider->setFrameShape(QFrame::VLine);
    columns->addWidget(divider);
    columns->addLayout(right, 1);
    layout->addLayout(columns);

    addHeading(left, card, QStringLiteral("School Information"), QStringLiteral("Fill in your school details to request registration."),
               18, 14);
    addInput(card, left, QStringLiteral("school_name"), QStringLiteral("SCHOOL NAME"), QStringLiteral("e.g. Sunrise Public School"),
             QStringLiteral("home"));
    addInput(card, left, QStringLiteral("city"), QStringLiteral("CITY"), QStringLiteral("e.g. Amritsar"), QStringLiteral("map-pin"));

    // The logo picker: the chosen file's name, or the hint; a clear button once chosen.
    m_logoRow = new QPushButton(card);
    m_logoRow->setObjectName(QStringLiteral("logoPicker"));
    m_logoRow->setProperty("fieldRow", true);
    m_logoRow->setFixedHeight(48);
    m_logoRow->setCursor(Qt::PointingHandCursor);
    m_logoRow->setAccessibleName(QStringLiteral("School logo"));
    auto *row = new QHBoxLayout(m_logoRow);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(10);
    auto *icon = new QLabel(m_logoRow);
    icon->setObjectName(QStringLiteral("logoIcon"));
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon);
    auto *text = new ElidedLabel(QString(), m_logoRow);
    text->setObjectName(QStringLiteral("logoText"));
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    text->setMaxLines(1);
    text->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->addWidget(text, 1);
    m_logoClear = new QToolButton(m_logoRow);
    m_logoClear->setObjectName(QStringLiteral("logoClearButton"));
    m_logoClear->setToolTip(QStringLiteral("Remove logo"));
    m_logoClear->setCursor(Qt::PointingHandCursor);
    m_logoClear->setAutoRaise(true);
    m_logoClear->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; padding: 4px; }"));
    row->addWidget(m_logoClear);
    addLabelledField(left, card, QStringLiteral("SCHOOL LOGO (OPTIONAL)"), m_logoRow);
    left->addStretch(1);
    connect(m_logoRow, &QPushButton::clicked, this, [this] {
        if (!m_submitting)
            launch(pickLogo(), QStringLiteral("school logo"));
    });
    connect(m_logoClear, &QToolButton::clicked, this, [this] {
        m_logoName.reset();
        m_logoPath.reset();
        updateLogoRow();
    });

    addHeading(right, card, QStringLiteral("Admin Account"), QStringLiteral("This will be your login credentials after approval."),
               18, 14);
    addInput(card, right, QStringLiteral("admin_name"), QStringLiteral("YOUR NAME"), QStringLiteral("Full name"), QStringLiteral("user"));
    QLineEdit *email = addInput(card, right, QStringLiteral("email"), QStringLiteral("EMAIL ADDRESS"),
                                QStringLiteral("admin@sunriseschool.in"), QStringLiteral("mail"));
    email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    QLineEdit *phone = addInput(card, right, QStringLiteral("phone"), QStringLiteral("CONTACT NUMBER"), QStringLiteral("10-digit mobile number"),
                                QStringLiteral("phone"));
    // Digits only, at most ten: anything else is refused as it is typed.
    phone->setMaxLength(10);
    phone->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), phone));
    phone->setInputMethodHints(Qt::ImhDigitsOnly);
    QLineEdit *password = addInput(card, right, QStringLiteral("password"), QStringLiteral("PASSWORD"), QStringLiteral("Min. 8 characters"),
                                   QStringLiteral("lock"));
    m_passwordToggle = new SecretToggle(password);
    connect(m_passwordToggle, &SecretToggle::pressed, this, [this] { m_passwordToggle->setShown(!m_passwordToggle->isShown()); });
    QLineEdit *confirmation = addInput(card, right, QStringLiteral("password_confirmation"), QStringLiteral("CONFIRM PASSWORD"),
                                       QStringLiteral("Re-enter password"), QStringLiteral("lock"));
    m_confirmationToggle = new SecretToggle(confirmation);
    connect(m_confirmationToggle, &SecretToggle::pressed, this,
            [this] { m_confirmationToggle->setShown(!m_confirmationToggle->isShown()); });

    m_error = new ErrorBox(card);
    layout->addWidget(m_error);
    layout->addSpacing(12);

    // The footer: what happens next, and the button that sends the request.
    auto *footer = new QHBoxLayout;
    footer->setSpacing(20);
    auto *note = new QLabel(QStringLiteral("Your request will be reviewed by our team. You will be notified once approved."), card);
    note->setObjectName(QStringLiteral("reviewNote"));
    note->setProperty("secondary", true);
    note->setWordWrap(true);
    footer->addWidget(note, 1, Qt::AlignVCenter);
    m_submit = new BusyButton(QStringLiteral("Submit Request"), card);
    m_submit->setObjectName(QStringLiteral("submitRequestButton"));
    m_submit->setColor(QColor::fromRgba(kBrandBlue));
    m_submit->setStyleSheet(m_submit->styleSheet() + QStringLiteral("QPushButton { border-radius: 14px; font-size: 16px; }"));
    m_submit->setFixedWidth(260);
    footer->addWidget(m_submit);
    layout->addLayout(footer);

    QWidget *previous = m_inputs.value(QStringLiteral("city"));
    setTabOrder(m_inputs.value(QStringLiteral("school_name")), previous);
    setTabOrder(previous, m_logoRow);
    previous = m_logoRow;
    for (const QString &key : kRowOrder.mid(2)) {
        setTabOrder(previous, m_inputs.value(key));
        previous = m_inputs.value(key);
    }
    setTabOrder(previous, m_submit);

    connect(m_submit, &QPushButton::clicked, this, &RegisterSchoolScreen::submit);
    for (QLineEdit *field : std::as_const(m_inputs))
        connect(field, &QLineEdit::returnPressed, this, &RegisterSchoolScreen::submit);
    updateLogoRow();

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("registrationForm"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(makeCentredColumn(page, card, kFormWidth, 20));
    return page;
}

void RegisterSchoolScreen::updateLogoRow()
{
    auto *text = m_logoRow->findChild<ElidedLabel *>(QStringLiteral("logoText"));
    auto *icon = m_logoRow->findChild<QLabel *>(QStringLiteral("logoIcon"));
    const bool chosen = m_logoName.has_value();
    text->setText(chosen ? *m_logoName : QStringLiteral("Tap to choose logo image"));
    text->setColor(chosen ? Palette::primaryText.pick() : Palette::secondaryText.pick());
    icon->setPixmap(icons::pixmapByName(QStringLiteral("image"), Palette::secondaryText.pick(), 18));
    m_logoClear->setIcon(icons::pixmapByName(QStringLiteral("x"), Palette::secondaryText.pick(), 16));
    m_logoClear->setVisible(chosen);
}

RegisterSchoolScreen::Form RegisterSchoolScreen::formValues() const
{
    const auto value = [this](const char *key) { return m_inputs.value(QString::fromLatin1(key))->text(); };
    return Form{value("school_name"), value("city"),     value("admin_name"),           value("email"),
                value("phone"),       value("password"), value("password_confirmation")};
}

QHash<QString, QString> RegisterSchoolScreen::validate(const Form &form)
{
    // \w and \d of the patterns are ASCII here: letters, digits and "_"; digits.
    static const QRegularExpression email(QStringLiteral("^[A-Za-z0-9_.+-]+@[A-Za-z0-9_-]+\\.[A-Za-z0-9_]+$"));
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
    if (form.confirmation.isEmpty())
        problems.insert(QStringLiteral("password_confirmation"), QStringLiteral("Please confirm your password"));
    else if (form.confirmation != form.password)
        problems.insert(QStringLiteral("password_confirmation"), QStringLiteral("Passwords do not match"));
    return problems;
}

void RegisterSchoolScreen::showProblems(const QHash<QString, QString> &problems)
{
    for (const QString &key : kRowOrder) {
        setFieldMessage(m_inputs.value(key), m_problems.value(key), problems.value(key));
    }
}

void RegisterSchoolScreen::setSubmitting(bool submitting)
{
    m_submitting = submitting;
    m_submit->setBusy(submitting);
    for (QLineEdit *field : std::as_const(m_inputs))
        field->setEnabled(!submitting);
    m_logoRow->setEnabled(!submitting);
}

// The theme's text colours reach the logo row's own drawing.
bool RegisterSchoolScreen::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::PaletteChange && m_logoRow)
        updateLogoRow();
    return handled;
}

void RegisterSchoolScreen::back()
{
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return;
    // Opened as the first page (by its route), there is nothing to go back to but the sign-in.
    if (!navigator->pop())
        launch(navigator->replace(QStringLiteral("/login")), QStringLiteral("back to sign-in"));
}

QCoro::Task<> RegisterSchoolScreen::pickLogo()
{
    auto alive = guard(this);
    PickFilesOptions options;
    options.type = PickFileType::custom;
    options.dialogTitle = QStringLiteral("Select School Logo (JPG/PNG)");
    options.allowedExtensions = QStringList{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp")};
    options.allowMultiple = false;
    std::optional<QList<PickedFile>> picked;
    try {
        picked = co_await AuthProvider::pickFilesSafe(options);
    } catch (...) {
        qDebug().noquote() << "The logo could not be chosen:" << describeException(std::current_exception());
    }
    if (!alive || !picked || picked->isEmpty())
        co_return;
    const PickedFile &file = picked->first();
    m_logoName = file.name.isEmpty() ? QFileInfo(file.path).fileName() : file.name;
    m_logoPath = file.path;
    updateLogoRow();
}

void RegisterSchoolScreen::submit()
{
    if (m_submitting || m_submitted)
        return;
    launch(send(), QStringLiteral("school registration"));
}

QCoro::Task<> RegisterSchoolScreen::send()
{
    auto alive = guard(this);
    const Form form = formValues();
    const QHash<QString, QString> problems = validate(form);
    showProblems(problems);
    if (!problems.isEmpty())
        co_return;
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    setSubmitting(true);
    m_error->setText(std::nullopt);

    std::optional<QString> failure;
    try {
        Json body = Json::object();
        body["school_name"] = ss(form.schoolName.trimmed());
        body["city"] = ss(form.city.trimmed());
        body["admin_name"] = ss(form.adminName.trimmed());
        body["email"] = ss(form.email.trimmed());
        body["phone"] = ss(form.phone.trimmed());
        body["password"] = ss(form.password);
        body["password_confirmation"] = ss(form.confirmation);
        co_await m_api->submitSchoolRequest(std::move(body), m_logoPath.value_or(QString()));
    } catch (const SchoolApiException &e) {
        failure = e.message;
    } catch (...) {
        qDebug().noquote() << "School registration not sent:" << describeException(std::current_exception());
        failure = kConnectionError;
    }
    if (!alive)
        co_return;
    setSubmitting(false);
    if (failure) {
        m_error->setText(failure);
        co_return;
    }
    m_submitted = true;
    QWidget *success = buildSuccess();
    m_pages->addWidget(success);
    m_pages->setCurrentWidget(success);
}

// ---- the confirmation page ---------------------------------------------------------------------

QWidget *RegisterSchoolScreen::buildSuccess()
{
    const QColor brand = QColor::fromRgba(kBrandBlue);
    const QColor green = QColor::fromRgba(kSuccessGreen);
    const QColor card = Palette::card.pick();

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
    mark->setStyleSheet(QStringLiteral("QLabel#successMark { background: %1; border-radius: 24px; }").arg(card.name()));
    layout->addWidget(mark, 0, Qt::AlignHCenter);
    layout->addSpacing(20);

    auto *title = new QLabel(QStringLiteral("Request Submitted!"), column);
    title->setObjectName(QStringLiteral("successTitle"));
    title->setAlignment(Qt::AlignHCenter);
    setTextStyle(title, 24, 800);
    title->setStyleSheet(QStringLiteral("color: #ffffff;"));
    layout->addWidget(title);
    layout->addSpacing(10);

    auto *text = new QLabel(QStringLiteral("Your school registration request has been sent to the super admin for review.\n\n"
                                           "Once approved, you will be able to log in with the credentials you provided."),
                            column);
    text->setObjectName(QStringLiteral("successText"));
    text->setAlignment(Qt::AlignHCenter);
    text->setWordWrap(true);
    text->setFont(TextStyle{14, 500, {}}.font());
    text->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 191);"));
    layout->addWidget(text);
    layout->addSpacing(24);

    // Support card.
    auto *support = new QFrame(column);
    support->setObjectName(QStringLiteral("supportCard"));
    support->setStyleSheet(QStringLiteral("QFrame#supportCard { background: %1; border-radius: 18px; }").arg(card.name()));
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
    setTextStyle(headingText, 15, 800);
    headingRow->addWidget(headingText);
    headingRow->addStretch(1);
    supportLayout->addLayout(headingRow);
    supportLayout->addSpacing(8);
    auto *line = new QLabel(QStringLiteral("For instant approval & support, call or WhatsApp us on:"), support);
    line->setAlignment(Qt::AlignHCenter);
    line->setWordWrap(true);
    line->setProperty("secondary", true);
    line->setStyleSheet(QStringLiteral("font-size: 12.5px; font-weight: 600;"));
    supportLayout->addWidget(line);
    supportLayout->addSpacing(12);
    auto *number = new QLabel(supportContact().display, support);
    number->setObjectName(QStringLiteral("supportNumber"));
    number->setAlignment(Qt::AlignCenter);
    number->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextStyle(number, 16, 900);
    number->setStyleSheet(QStringLiteral("QLabel#supportNumber { background: %1; border-radius: 10px; padding: 8px 18px; }")
                              .arg(Palette::fieldFill.pick().name()));
    supportLayout->addWidget(number, 0, Qt::AlignHCenter);
    supportLayout->addSpacing(16);
    auto *actions = new QHBoxLayout;
    actions->setSpacing(10);
    QPushButton *call = coloredButton(support, QStringLiteral("callNowButton"), QStringLiteral("Call Now"), brand, Qt::white, 14, 800);
    setButtonIcon(call, QStringLiteral("phone"), Qt::white, 16);
    QPushButton *chat = coloredButton(support, QStringLiteral("whatsAppButton"), QStringLiteral("WhatsApp"), green, Qt::white, 14, 800);
    setButtonIcon(chat, QStringLiteral("message-circle"), Qt::white, 16);
    actions->addWidget(call, 1);
    actions->addWidget(chat, 1);
    supportLayout->addLayout(actions);
    layout->addWidget(support);
    layout->addSpacing(16);

    QPushButton *backToLogin =
        coloredButton(column, QStringLiteral("backToLoginButton"), QStringLiteral("Back to Login"), card, brand, 16, 700);
    backToLogin->setFixedHeight(50);
    layout->addWidget(backToLogin);

    connect(call, &QPushButton::clicked, this, [this] {
        QVariantMap arguments;
        arguments.insert(QStringLiteral("phone"), supportContact().national.trimmed());
        launch(contact(QStringLiteral("callPhone"), arguments), QStringLiteral("support call"));
    });
    connect(chat, &QPushButton::clicked, this, [this] {
        QVariantMap arguments;
        arguments.insert(QStringLiteral("phone"), supportContact().international.trimmed());
        arguments.insert(QStringLiteral("text"), chatMessage().trimmed());
        launch(contact(QStringLiteral("openWhatsApp"), arguments), QStringLiteral("support chat"));
    });
    connect(backToLogin, &QPushButton::clicked, this, &RegisterSchoolScreen::back);

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("successPage"));
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(makeCentredColumn(page, column, kSuccessWidth, 28));
    return page;
}

QCoro::Task<> RegisterSchoolScreen::contact(QString method, QVariantMap arguments)
{
    // The share channel has no handler on this platform: the call completes without any
    // message whether or not something answers.
    try {
        co_await platform::channels().invoke(QString::fromLatin1(kShareChannel), method, arguments);
    } catch (...) {
        qDebug().noquote() << "Support contact not opened:" << method << describeException(std::current_exception());
    }
}

} // namespace qb
