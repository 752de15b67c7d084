/*
 * Shows the principal's signature as a thumbnail with its name and lets the user change or remove
 * it. Both a fresh pick and the saved copy go through setSignature(), which cleans the bytes on a
 * worker, fills the members together, refreshes the widgets and emits changed(). A generation
 * counter shared with clear() decides whether a finished cleaning may still be applied.
 */
#include "screens/documents/certificate_signature_tile.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/icons.h"
#include "core/worker.h"
#include "platform/platform.h"
#include "screens/documents/certificate_signature.h"
#include "widgets/app_feedback.h"
#include "widgets/elided_label.h"
#include "widgets/form_fields.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

void toastError(const QString &text)
{
    AppFeedback::showMessage(text, MessageKind::failure);
}

} // namespace

// The tile starts empty. The saved signature is not read here, so the owner has to run
// loadSaved().
CertificateSignatureTile::CertificateSignatureTile(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("signatureTile"));
    setProperty("fieldRow", true);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 8, 8);
    row->setSpacing(12);
    m_thumb = new QLabel(this);
    m_thumb->setObjectName(QStringLiteral("signatureThumbnail"));
    m_thumb->setFixedSize(44, 44);
    m_thumb->setAlignment(Qt::AlignCenter);
    row->addWidget(m_thumb);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Principal Signature"), this);
    title->setObjectName(QStringLiteral("signatureTitle"));
    setTextStyle(title, Type::bodyEmphasis);
    m_text = new ElidedLabel(QString(), this);
    m_text->setObjectName(QStringLiteral("signatureLabel"));
    m_text->setMaxLines(1);
    m_text->setProperty("secondary", true);
    texts->addWidget(title);
    texts->addWidget(m_text);
    row->addLayout(texts, 1);
    m_pick = new QPushButton(this);
    m_pick->setObjectName(QStringLiteral("signaturePickButton"));
    m_pick->setProperty("variant", QStringLiteral("text"));
    m_pick->setMinimumWidth(0);
    connect(m_pick, &QPushButton::clicked, this, [this] { launch(pick(), QStringLiteral("certificate signature pick")); });
    row->addWidget(m_pick);
    m_remove = new QToolButton(this);
    m_remove->setObjectName(QStringLiteral("signatureRemoveButton"));
    m_remove->setToolTip(QStringLiteral("Remove"));
    m_remove->setAccessibleName(QStringLiteral("Remove"));
    m_remove->setAutoRaise(true);
    m_remove->setIcon(icons::pixmapByName(QStringLiteral("x"), Palette::error.pick(), 18));
    connect(m_remove, &QToolButton::clicked, this, &CertificateSignatureTile::clear);
    row->addWidget(m_remove);
    // Has to come last, since it writes to all four widgets created above.
    updateShown();
}

// Derives every widget from m_picked and m_label, so it must run after each change to them. The
// thumbnail shows the picture as picked, not the cleaned one.
void CertificateSignatureTile::updateShown()
{
    const bool has = !m_picked.isEmpty();
    m_text->setText(m_label.isEmpty() ? QStringLiteral("PNG/JPG image upload") : m_label);
    m_pick->setText(has ? QStringLiteral("Change") : QStringLiteral("Upload"));
    m_remove->setVisible(has);
    QImage thumb;
    if (has)
        thumb = QImage::fromData(m_picked);
    // Bytes that do not decode get the same placeholder icon as no signature.
    if (!thumb.isNull()) {
        // The picture is scaled in device pixels and then marked with the ratio, which keeps it
        // sharp. At a ratio of 2 it fits into 88 x 88 pixels but takes 44 x 44 on the form.
        const qreal ratio = devicePixelRatioF();
        QPixmap pixmap = QPixmap::fromImage(thumb.scaled(QSize(44, 44) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        pixmap.setDevicePixelRatio(ratio);
        m_thumb->setPixmap(pixmap);
    } else {
        m_thumb->setPixmap(icons::pixmapByName(QStringLiteral("image"), Palette::secondaryText.pick(), 22));
    }
}

// The arguments are taken by value because the coroutine outlives the caller's expression once it
// suspends. With store false the preferences are left alone, as loadSaved() has just read the same
// values from there.
QCoro::Task<> CertificateSignatureTile::setSignature(QByteArray bytes, QString label, bool store)
{
    auto alive = guard(this);
    const quint64 ticket = m_signatures.next();
    const QByteArray picked = bytes;
    // The worker gets its own copy of the bytes and no pointer to the tile, so the tile may be
    // destroyed while the cleaning runs.
    QCoro::Task<QByteArray> cleaning = runOnWorker([picked] { return documents::prepareSignatureForCertificate(picked); });
    const QByteArray cleaned = co_await std::move(cleaning);
    // The alive test must come first, because m_signatures is a member of the tile. A stale ticket
    // means that a later signature or clear() has taken over, and this result is dropped without
    // being shown or stored.
    if (!alive || !m_signatures.isCurrent(ticket))
        co_return;
    m_picked = bytes;
    m_forRender = cleaned;
    m_image = QImage::fromData(cleaned);
    m_label = label;
    updateShown();
    emit changed();
    // Storing comes after the display, so a failing store costs only the copy for the next
    // opening. The bytes stored are the picked ones; loading cleans them again.
    if (store) {
        try {
            documents::storeSignature(bytes, label);
        } catch (...) {
            toastError(QStringLiteral("Unable to save signature: ") + describeException(std::current_exception()));
        }
    }
}

QCoro::Task<> CertificateSignatureTile::loadSaved()
{
    std::optional<documents::SavedSignature> saved = documents::loadSavedSignature();
    // Stored text that is not Base64, or bytes that are no image: the studio opens without a
    // signature and the stored values stay.
    if (!saved || !documents::isReadableImage(saved->bytes))
        co_return;
    // A named task: GCC 12 destroys temporaries made inside a co_await expression twice.
    QCoro::Task<> setting = setSignature(saved->bytes, saved->label, false);
    co_await std::move(setting);
}

QCoro::Task<> CertificateSignatureTile::pick()
{
    auto alive = guard(this);
    PickFilesOptions options;
    options.type = PickFileType::image;
    options.dialogTitle = QStringLiteral("Select Signature Image");
    options.withData = true;
    std::optional<QList<PickedFile>> files;
    // A picker that throws ends the picking silently, just as an empty choice does.
    try {
        files = co_await AuthProvider::pickFilesSafe(options);
    } catch (...) {
        co_return;
    }
    if (!alive || !files || files->isEmpty())
        co_return;
    const PickedFile file = files->first();
    QByteArray bytes = file.bytes.value_or(QByteArray());
    // The picker was asked for the data itself; the path is read only when no bytes came with the
    // file.
    if (bytes.isEmpty() && !file.path.isEmpty()) {
        QFile read(file.path);
        if (!read.open(QIODevice::ReadOnly))
            co_return; // a file that cannot be read ends the picking without a message
        bytes = read.readAll();
    }
    // Bytes no reader can draw are refused as well as none at all.
    if (bytes.isEmpty() || !documents::isReadableImage(bytes)) {
        toastError(QStringLiteral("Unable to read selected image"));
        co_return;
    }
    const QString name = file.name.isEmpty() ? QFileInfo(file.path).fileName() : file.name;
    QCoro::Task<> setting = setSignature(bytes, name, true);
    co_await std::move(setting);
}

// The tile is emptied even when the store throws; the failure is only reported.
void CertificateSignatureTile::clear()
{
    try {
        documents::clearSavedSignature();
    } catch (...) {
        toastError(QStringLiteral("Unable to remove signature: ") + describeException(std::current_exception()));
    }
    // Without this, a cleaning still running would put its signature back, and store it, after the
    // removal.
    m_signatures.invalidate();
    m_picked.clear();
    m_forRender.clear();
    m_image = QImage();
    m_label.clear();
    updateShown();
    emit changed();
}

} // namespace qb
