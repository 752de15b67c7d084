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
        m_layout->addWidget(button, 1);
    }
    connect(m_open, &QPushButton::clicked, this, [this] { launch(open(), QStringLiteral("open attachment")); });
    connect(m_download, &QPushButton::clicked, this, [this] { launch(download(), QStringLiteral("download attachment")); });
}

bool AttachmentButtonRow::sideBySide() const
{
    return m_layout->direction() == QBoxLayout::LeftToRight;
}

void AttachmentButtonRow::arrange(int width)
{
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
    const auto self = guard(this);
    m_open->setEnabled(false);
    std::exception_ptr error;
    try {
        co_await AttachmentActions::previewOrOpen(this, m_url, m_fileName);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    m_open->setEnabled(true);
    if (error)
        AppFeedback::showSnackBar(SnackBarRequest::plain(QStringLiteral("Unable to open: ") + failureMessage(error), MessageKind::failure));
}

QCoro::Task<> AttachmentButtonRow::download()
{
    const auto self = guard(this);
    m_download->setEnabled(false);
    std::exception_ptr error;
    try {
        co_await AttachmentActions::downloadAndPrompt(this, m_url, m_fileName);
    } catch (...) {
        error = std::current_exception();
    }
    if (!self)
        co_return;
    m_download->setEnabled(true);
    if (error)
        AppFeedback::showSnackBar(SnackBarRequest::plain(QStringLiteral("Download failed: ") + failureMessage(error), MessageKind::failure));
}

} // namespace qb
