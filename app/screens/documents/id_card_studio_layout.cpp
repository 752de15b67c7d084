/*
 * Keeps a form and a card preview in one widget tree and switches them between two arrangements as
 * the width crosses a breakpoint. The constructor builds the preview panel, an outer scroll area
 * around a column and an inner scroll area for the form, then calls arrange; later resizes call it
 * again. A switch rebuilds the column's layout items and reparents the form, but creates no
 * widgets, so what the form holds survives it.
 */
#include "screens/documents/id_card_studio_layout.h"

#include "core/app_theme.h"

#include <QBoxLayout>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>

namespace qb {

namespace {

constexpr int kWideGap = 18;
constexpr int kNarrowGap = 16;

// The preview panel's ground: 0xFF2D3748 dark, 0xFFF1F5F9 light.
constexpr PaletteColor kPreviewGround{0xFFF1F5F9, 0xFF2D3748};

} // namespace

IdCardStudioLayout::IdCardStudioLayout(QWidget *formColumn, QWidget *preview, QWidget *parent)
    : QWidget(parent), m_formColumn(formColumn)
{
    setObjectName(QStringLiteral("idCardStudioLayout"));
    m_previewPanel = new QFrame;
    m_previewPanel->setObjectName(QStringLiteral("idCardPreviewPanel"));
    m_previewPanel->setStyleSheet(QStringLiteral("QFrame#idCardPreviewPanel { background: %1; border-radius: %2px; }")
                                      .arg(cssColor(kPreviewGround.pick()))
                                      .arg(Corner::field));
    auto *sideways = new QScrollArea(m_previewPanel);
    sideways->setObjectName(QStringLiteral("idCardPreviewScroll"));
    sideways->setFrameShape(QFrame::NoFrame);
    sideways->setWidgetResizable(true);
    sideways->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sideways->setStyleSheet(QStringLiteral("background: transparent;"));
    auto *holder = new QWidget;
    auto *centred = new QHBoxLayout(holder);
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(preview, 0, Qt::AlignCenter);
    sideways->setWidget(holder);
    auto *panelLayout = new QVBoxLayout(m_previewPanel);
    panelLayout->setContentsMargins(12, 12, 12, 12);
    panelLayout->addWidget(sideways);

    m_outerScroll = new QScrollArea(this);
    m_column = new QWidget;
    m_formScroll = new QScrollArea(m_column);
    m_formScroll->setObjectName(QStringLiteral("idCardFormScroll"));
    m_formScroll->setFrameShape(QFrame::NoFrame);
    m_formScroll->setWidgetResizable(true);
    m_formScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_formScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_outerScroll->setObjectName(QStringLiteral("idCardPageScroll"));
    m_outerScroll->setFrameShape(QFrame::NoFrame);
    m_outerScroll->setWidgetResizable(true);
    m_outerScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_columnLayout = new QBoxLayout(QBoxLayout::TopToBottom, m_column);
    m_columnLayout->setContentsMargins(16, 16, 16, 16);
    m_outerScroll->setWidget(m_column);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_outerScroll);
    // Places the widgets once from the width the widget starts with; resizeEvent corrects the
    // choice when the real size arrives.
    arrange(width() >= kBreakpoint);
}

// One widget tree, re-laid at the breakpoint.
void IdCardStudioLayout::arrange(bool sideBySide)
{
    // m_arranged lets the first call through: a narrow start asks for false, which already equals
    // m_sideBySide's initial value, and without the flag nothing would be placed.
    if (m_arranged && sideBySide == m_sideBySide)
        return;
    m_arranged = true;
    m_sideBySide = sideBySide;
    // takeAt passes ownership of the layout item, so it is deleted here; the widget it pointed to
    // lives on.
    while (m_columnLayout->count() > 0)
        delete m_columnLayout->takeAt(0);
    // takeWidget gives the form back undeleted and without a parent, until one of the branches
    // below adopts it.
    if (m_formScroll->widget())
        m_formScroll->takeWidget();
    if (sideBySide) {
        m_formScroll->setWidget(m_formColumn);
        // The bar is always on, so its width is added to keep the form's own: a bar of 14 gives
        // 394, of which 380 is left for the form.
        m_formScroll->setFixedWidth(kFormWidth + m_formScroll->verticalScrollBar()->sizeHint().width());
        m_formScroll->show();
        m_columnLayout->setDirection(QBoxLayout::LeftToRight);
        m_columnLayout->setSpacing(kWideGap);
        m_columnLayout->addWidget(m_formScroll);
        m_columnLayout->addWidget(m_previewPanel, 1);
        m_outerScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    } else {
        m_formScroll->hide();
        m_formColumn->setParent(m_column);
        m_columnLayout->setDirection(QBoxLayout::TopToBottom);
        m_columnLayout->setSpacing(kNarrowGap);
        m_columnLayout->addWidget(m_formColumn);
        m_columnLayout->addWidget(m_previewPanel);
        m_columnLayout->addStretch(1);
        // Changing a widget's parent hides it, so the form has to be shown again.
        m_formColumn->show();
        m_outerScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
}

void IdCardStudioLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    arrange(width() >= kBreakpoint);
}

} // namespace qb
