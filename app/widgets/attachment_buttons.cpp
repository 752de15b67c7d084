/*
 * Builds a row of two buttons for one attachment and runs what they start. A click launches the
 * open() or download() coroutine, which passes a small work function to that button's own
 * SaveRoutine; the work itself is done by AttachmentActions. The two routines share nothing but
 * the URL and file name fixed at construction. Separately, each resize decides whether the buttons
 * stand beside or above one another.
 */
#include "widgets/attachment_buttons.h"

#include "context/theme_provider.h"
#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/save_routine.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QResizeEvent>

namespace qb {

AttachmentButtonRow::AttachmentButtonRow(const QString &url, const QString &fileName, const Names &names,
                                         int sideBySideWidth, QWidget *parent)
    : QWidget(parent), m_url(url), m_fileName(fileName), m_sideBySideWidth(sideBySideWidth)
{
    setObjectName(names.row);
    // Read once here, so the icon colours are those of the theme at the time the row is built.
    const bool dark = ThemeProvider::isDark();
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(10);
    m_open = new QPushButton(QIcon(icons::pixmapByName(QStringLiteral("external-link"), Palette::brand.pick(dark), 16)),
                             QStringLiteral("Open"), this);
    m_open->setObjectName(names.open);
    setStyleProperty(m_open, "variant", QStringLiteral("outlined"));
    m_download = new QPushButton(QIcon(icons::pixmapByName(QStringLiteral("download"), Palette::onFill.pick(dark), 16)),
                                 QStringLiteral("Download"), this);
    m_download->setObjectName(names.download);
    for (QPushButton *button : {m_open, m_download}) {
        button->setCursor(Qt::PointingHandCursor);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The same stretch of 1 with an expanding width gives both buttons equal shares of the
        // row.
        m_layout->addWidget(button, 1);
    }
    // Each button is off while its action runs; a failure shows its text.
    m_opening = new SaveRoutine(this);
    m_opening->setButton(m_open);
    m_opening->setFailureText([](std::exception_ptr error) { return QStringLiteral("Unable to open: ") + failureMessage(error); });
    m_downloading = new SaveRoutine(this);
    m_downloading->setButton(m_download);
    m_downloading->setFailureText([](std::exception_ptr error) { return QStringLiteral("Download failed: ") + failureMessage(error); });
    // A clicked slot cannot await, so the coroutine is handed to launch().
    connect(m_open, &QPushButton::clicked, this, [this] { launch(open(), QStringLiteral("open attachment")); });
    connect(m_download, &QPushButton::clicked, this, [this] { launch(download(), QStringLiteral("download attachment")); });
}

// Read from the layout itself, so it cannot disagree with what arrange() last set.
bool AttachmentButtonRow::sideBySide() const
{
    return m_layout->direction() == QBoxLayout::LeftToRight;
}

void AttachmentButtonRow::arrange(int width)
{
    // The limit itself still counts as wide: with 330, a width of 330 stands side by side and 329
    // is stacked. With 0 no width falls below the limit.
    const QBoxLayout::Direction direction = width >= m_sideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (m_layout->direction() != direction)
        m_layout->setDirection(direction);
}

void AttachmentButtonRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(event->size().width());
}

QCoro::Task<> AttachmentButtonRow::open()
{
    // The work holds its own copies of the texts and a guarded pointer to the row, so it never
    // reads members through this; the pointer gives null if the row is gone when the work is
    // called.
    const auto work = [row = QPointer<QWidget>(this), url = m_url, name = m_fileName] {
        return AttachmentActions::previewOrOpen(row, url, name);
    };
    co_await m_opening->run(work);
}

QCoro::Task<> AttachmentButtonRow::download()
{
    const auto work = [row = QPointer<QWidget>(this), url = m_url, name = m_fileName] {
        return AttachmentActions::downloadAndPrompt(row, url, name);
    };
    // Awaiting here keeps the local work function alive in the coroutine frame until the routine
    // has finished with it. The returned path is not needed.
    co_await m_downloading->run(work);
}

} // namespace qb
