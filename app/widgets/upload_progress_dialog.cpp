/*
 * Shows how far an upload has got in a modal dialog that the caller steers through a shared
 * controller. Byte counts enter through updateProgress, which works out the fraction and the size
 * text and emits changed; the dialog's refresh then reads them back into its labels and bar.
 * Caller and dialog each hold the controller by shared_ptr, so it outlives whichever goes first.
 * Closing may come before or after attaching, because close leaves a flag that attachContext
 * checks.
 */
#include "widgets/upload_progress_dialog.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "widgets/attachment_actions.h"
#include "core/icons.h"
#include "core/navigator.h"
#include "widgets/dialog_heading.h"
#include "widgets/elided_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace qb {

namespace {

// The bar counts in thousandths, so it moves in steps of 0.1 % rather than whole percents.
constexpr int kBarSteps = 1000;


} // namespace

// ---- controller ----

QString UploadProgressController::percentText() const
{
    // The small allowance keeps 29 of 100 from reading 28 % through rounding of the fraction.
    const int percent = static_cast<int>(std::floor(m_progress * 100.0 + 1e-9));
    return QString::number(std::clamp(percent, 0, 100)) + QLatin1Char('%');
}

// Takes running totals, not increments. With 512 of 2048 bytes the fraction is 0.25 and the size
// text reads "512 B / 2.0 KB".
void UploadProgressController::updateProgress(qint64 sent, qint64 total)
{
    if (m_closed)
        return;
    m_sentBytes = sent;
    m_totalBytes = total;
    // With no usable total there is nothing to divide by: the fraction keeps its last value and
    // only the bytes sent are shown, or no text before the first byte.
    if (total < 1) {
        m_sizeText = sent < 1 ? QString() : formatSize(sent);
    } else {
        m_progress = std::clamp(static_cast<double>(sent) / static_cast<double>(total), 0.0, 1.0);
        m_sizeText = formatSize(sent) + QStringLiteral(" / ") + formatSize(total);
    }
    emit changed();
}

std::function<void(qint64, qint64)> UploadProgressController::callback()
{
    // The guarded pointer is copied into the callback and does not keep the controller alive; a
    // report arriving after its destruction is dropped.
    QPointer<UploadProgressController> self(this);
    return [self](qint64 sent, qint64 total) {
        if (self)
            self->updateProgress(sent, total);
    };
}

void UploadProgressController::close()
{
    // Set before the entry is closed, so later reports are ignored and an entry attached
    // afterwards is closed by attachContext.
    m_closed = true;
    // Only this controller's own entry, never whatever dialog happens to be on top.
    if (m_context.isValid())
        m_context.close();
}

void UploadProgressController::attachContext(const ModalHandle &context)
{
    m_context = context;
    if (m_closed && m_context.isValid())
        m_context.close();
}

// Units step at 1024, with one decimal from KB up: 1536 bytes is 1536 / 1024 = 1.5 KB. MB is the
// largest unit, so 2048 times 1 MB reads 2048.0 MB; zero and negative counts read 0 B.
QString UploadProgressController::formatSize(qint64 bytes)
{
    if (bytes < 1)
        return QStringLiteral("0 B");
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < 1024 * 1024)
        return QString::number(static_cast<double>(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
}

// ---- dialog ----

std::shared_ptr<UploadProgressController> UploadProgressDialog::show(QWidget *screen, const QString &fileName,
                                                                     const QString &title)
{
    Q_UNUSED(screen); // the dialog belongs to the whole window
    auto controller = std::make_shared<UploadProgressController>();
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return controller;
    auto *content = new UploadProgressDialog(fileName, title, controller);
    ModalOptions options;
    // The user has no way out, so a caller path that skips close() leaves the window covered.
    options.dismissible = false;
    options.objectName = QStringLiteral("uploadProgressDialog");
    options.maxWidth = 420;
    controller->attachContext(navigator->overlay()->openDialog(content, options));
    return controller;
}

UploadProgressDialog::UploadProgressDialog(const QString &fileName, const QString &title,
                                           std::shared_ptr<UploadProgressController> controller, QWidget *parent)
    : QWidget(parent), m_controller(std::move(controller))
{
    setObjectName(QStringLiteral("uploadProgressContent"));
    setMinimumWidth(360);
    const bool dark = ThemeProvider::isDark();
    const QColor brand = Palette::brand.pick(dark);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 22);
    layout->setSpacing(0);

    // An upload icon in a pale blue circle, and the title.
    addDialogHeading(layout, this, QStringLiteral("upload-cloud"), brand, title, QStringLiteral("uploadProgressIcon"),
                     QStringLiteral("uploadProgressTitle"));

    // The file, on one line, cut with an ellipsis.
    auto *chip = new QFrame(this);
    chip->setObjectName(QStringLiteral("uploadProgressChip"));
    // QLabel is itself a QFrame, so the rule names the chip's id; a bare QFrame rule would also
    // paint the icon and name inside it.
    chip->setStyleSheet(QStringLiteral("QFrame#uploadProgressChip { background: %1; border-radius: %2px; }")
                            .arg(cssColor(Palette::fieldFill.pick(dark)))
                            .arg(Corner::button));
    auto *chipLayout = new QHBoxLayout(chip);
    chipLayout->setContentsMargins(12, 8, 12, 8);
    chipLayout->setSpacing(8);
    auto *fileIcon = new QLabel(chip);
    fileIcon->setPixmap(icons::pixmapByName(QStringLiteral("file"), Palette::secondaryText.pick(dark), 16));
    chipLayout->addWidget(fileIcon);
    const QString cleaned = AttachmentActions::cleanFileName(fileName);
    auto *name = new ElidedLabel(cleaned.isEmpty() ? fileName : cleaned, chip);
    name->setObjectName(QStringLiteral("uploadProgressFileName"));
    name->setFont(Type::smallMedium.font());
    // Ignored lets the label shrink below its text width, so a long file name is cut instead of
    // widening the dialog.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    chipLayout->addWidget(name, 1);
    layout->addWidget(chip);
    layout->addSpacing(18);

    auto *row = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("Upload Progress"), this);
    caption->setObjectName(QStringLiteral("uploadProgressCaption"));
    caption->setFont(Type::smallMedium.font());
    setStyleProperty(caption, "secondary", true);
    row->addWidget(caption);
    row->addStretch(1);
    m_percent = new QLabel(this);
    m_percent->setObjectName(QStringLiteral("uploadProgressPercent"));
    m_percent->setFont(Type::bodyStrong.font());
    m_percent->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(brand)));
    row->addWidget(m_percent);
    layout->addLayout(row);
    layout->addSpacing(8);

    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("uploadProgressBar"));
    m_bar->setRange(0, kBarSteps);
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(10);
    layout->addWidget(m_bar);
    layout->addSpacing(8);

    m_size = new QLabel(this);
    m_size->setObjectName(QStringLiteral("uploadProgressSize"));
    m_size->setAlignment(Qt::AlignCenter);
    m_size->setFont(Type::footnote.font());
    setStyleProperty(m_size, "secondary", true);
    layout->addWidget(m_size);

    // Only the percentage, the bar and the size line follow the upload.
    connect(m_controller.get(), &UploadProgressController::changed, this, &UploadProgressDialog::refresh);
    // Fills the labels before the first report, which shows 0%; it needs m_percent, m_bar and
    // m_size to exist already.
    refresh();
}

void UploadProgressDialog::refresh()
{
    m_percent->setText(m_controller->percentText());
    // The bar rounds to nearest while the text rounds down: 2 of 7 sets 286 of 1000 beside 28%.
    m_bar->setValue(static_cast<int>(std::lround(m_controller->progress() * kBarSteps)));
    m_size->setText(m_controller->sizeText());
}

} // namespace qb
