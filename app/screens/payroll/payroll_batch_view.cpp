/*
 * Shows payroll batches as a list of rows and one opened batch as a page of slips that unfold into
 * editors. The list emits the clicked batch's record; the batch view is drawn anew by each
 * rebuild(), which discards the old content and makes a loading ring, an error text or the full
 * page. Exporting, importing, processing and saving are handed to PayrollManagementScreenV2, which
 * also says who may manage and what is busy. The view itself keeps the ids of the unfolded slips,
 * so they stay open across rebuilds.
 */
#include "screens/payroll/payroll_batch_view.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/icons.h"
#include "screens/payroll/payroll_rules.h"
#include "screens/payroll/payroll_screen.h"
#include "screens/payroll/payroll_slip_editor.h"
#include "widgets/form_fields.h"
#include "widgets/progress_ring.h"
#include "widgets/record_list_model.h"
#include "widgets/list_rows.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace qb {

namespace {

// Used by both sizeHint() and paint() of the batch rows, so the measured height and the painted
// positions change together.
constexpr int kRowPad = 14;

QString hintText()
{
    return QStringLiteral("Bulk Update: First click \"Download Excel Data\" to get the template with all staff data. "
                          "Edit the file and then \"Import CSV\" to update all slips at once. (Do not change Slip IDs).");
}

} // namespace

// ---- Badge -------------------------------------------------------------------------------------

PayrollStatusBadge::PayrollStatusBadge(const QString &word, QWidget *parent) : QLabel(word.toUpper(), parent), m_word(word)
{
    // The style sheet selects the label by this name, so renaming it here alone would leave the
    // badge unstyled.
    setObjectName(QStringLiteral("statusBadge"));
    setAlignment(Qt::AlignCenter);
    restyle();
}

void PayrollStatusBadge::changeEvent(QEvent *event)
{
    QLabel::changeEvent(event);
    // The sheet holds fixed colours, so a theme change, which arrives as a palette change, has to
    // write it again.
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void PayrollStatusBadge::restyle()
{
    // The colour is looked up by the word as it was given; only the label's text is in upper case.
    const QColor colour = payroll::statusColor(m_word, processDarkFlag());
    // Each arg() call fills the lowest numbers still open, so the order matters: the two colours
    // take %1 and %2, the radius %3, the font and the padding %4 and %5.
    const QString sheet = QStringLiteral("QLabel#statusBadge { color: %1; background: %2; border-radius: %3px; %4 %5 }")
                              .arg(cssColor(colour), cssColor(withOpacity(colour, 0.14)))
                              .arg(Corner::chip)
                              .arg(cssFont(Type::chip), cssPadding(Inset::chip));
    // Setting a sheet changes the palette again: only a new theme sets it.
    if (sheet != styleSheet())
        setStyleSheet(sheet);
}

// ---- Rows --------------------------------------------------------------------------------------

QString PayrollBatchDelegate::title(const Json &batch)
{
    // A salary_month of "June" and a document_no of "P-12" give "June - P-12".
    return json::text(json::find(batch, "salary_month")) + QStringLiteral(" - ") + json::text(json::find(batch, "document_no"));
}

QString PayrollBatchDelegate::subtitle(const Json &batch)
{
    return QStringLiteral("Total Gross: ") + payroll::money(json::find(batch, "total_gross")) + QStringLiteral(" | Net: ")
           + payroll::money(json::find(batch, "total_net"));
}

QSize PayrollBatchDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    const QFontMetrics title(Type::rowTitle.font());
    const QFontMetrics sub(Type::small.font());
    // Padding above and below, the two text lines and the 4 px between them. Lines of 20 and 16 px
    // make 28 + 20 + 4 + 16 = 68. paint() places the texts by the same figures.
    return spanningRow(2 * kRowPad + title.height() + 4 + sub.height());
}

void PayrollBatchDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Json &batch = RecordListModel::recordAt(index);
    const bool dark = processDarkFlag();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRect row = option.rect;
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(row, withOpacity(Palette::brand.pick(dark), 0.05));
    // The line is drawn at the top of each row but the first, so three rows get two separators and
    // none at the outer edges.
    if (index.row() > 0) {
        painter->setPen(Palette::outline.pick(dark));
        painter->drawLine(row.left() + kRowPad, row.top(), row.right() - kRowPad, row.top());
    }
    // The chevron and the badge at the right.
    const int chevron = 18;
    // The row is laid out from the right: first the chevron, then the badge beside it, and the
    // texts get the rest.
    const QRect chevronRect(row.right() - kRowPad - chevron, row.center().y() - chevron / 2, chevron, chevron);
    painter->drawPixmap(chevronRect, icons::pixmapByName(QStringLiteral("chevron-right"), Palette::secondaryText.pick(dark), chevron));
    const QString word = payroll::statusWord(batch);
    const QFont badgeFont = Type::chip.font();
    const QFontMetrics badgeM(badgeFont);
    const QString badge = word.toUpper();
    const int badgeW = badgeM.horizontalAdvance(badge) + Inset::chip.left() + Inset::chip.right();
    const int badgeH = badgeM.height() + Inset::chip.top() + Inset::chip.bottom();
    // The pill's width follows from the upper-case text, the one that is drawn, since capitals are
    // usually wider than the original word.
    const QRect pill(chevronRect.left() - 10 - badgeW, row.center().y() - badgeH / 2, badgeW, badgeH);
    const QColor colour = payroll::statusColor(word, dark);
    QPainterPath path;
    path.addRoundedRect(pill, Corner::chip, Corner::chip);
    // Painted by hand to match PayrollStatusBadge: the same word, colour, 14% tint, font and
    // padding. A change to one look needs the same change here.
    painter->fillPath(path, withOpacity(colour, 0.14));
    painter->setFont(badgeFont);
    painter->setPen(colour);
    painter->drawText(pill, Qt::AlignCenter, badge);
    // The texts at the left.
    const int left = row.left() + kRowPad;
    // In a row from 0 to 599 the chevron starts at 567; a badge 60 px wide then starts at 497,
    // which leaves the texts 497 - 12 - 14 = 471 px. A narrow row gives 0, not a negative width.
    const int width = std::max(0, pill.left() - 12 - left);
    const QFont titleFont = Type::rowTitle.font();
    const QFontMetrics titleM(titleFont);
    painter->setFont(titleFont);
    painter->setPen(Palette::primaryText.pick(dark));
    const int top = row.top() + kRowPad;
    painter->drawText(QRect(left, top, width, titleM.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleM.elidedText(title(batch), Qt::ElideRight, width));
    const QFont subFont = Type::small.font();
    const QFontMetrics subM(subFont);
    painter->setFont(subFont);
    painter->setPen(Palette::secondaryText.pick(dark));
    painter->drawText(QRect(left, top + titleM.height() + 4, width, subM.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      subM.elidedText(subtitle(batch), Qt::ElideRight, width));
    painter->restore();
}

// The list is meant to stand at its full height: sizeHint() counts all rows, the vertical policy
// is Fixed and the scroll bars are off, so scrolling is left to whatever contains it. Uniform item
// sizes match the way sizeHint() multiplies one row's height.
PayrollBatchList::PayrollBatchList(QWidget *parent) : QListView(parent), m_model(new RecordListModel(this))
{
    setObjectName(QStringLiteral("payrollBatchList"));
    setModel(m_model);
    setItemDelegate(new PayrollBatchDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    setUniformItemSizes(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit batchChosen(RecordListModel::recordAt(index));
    });
}

void PayrollBatchList::setBatches(std::vector<Json> batches)
{
    m_model->setRecords(std::move(batches));
    // The size hint depends on the number of rows, and a layout does not ask for it again until it
    // is told that it changed.
    updateGeometry();
}

QSize PayrollBatchList::sizeHint() const
{
    const int rows = m_model->rowCount();
    // sizeHintForRow() gives -1 for a row that does not exist, so an empty list uses 0. Five rows
    // of 68 px make 340 px; the frame adds nothing while the shape is NoFrame.
    const int rowHeight = rows > 0 ? sizeHintForRow(0) : 0;
    return {QListView::sizeHint().width(), rows * rowHeight + 2 * frameWidth()};
}

QRect PayrollBatchList::rowRect(int row) const
{
    // The rectangle is in the viewport's coordinates, as visualRect() gives it.
    return visualRect(m_model->index(row, 0));
}

// ---- Batch view --------------------------------------------------------------------------------

PayrollBatchView::PayrollBatchView(PayrollManagementScreenV2 *screen, QWidget *parent) : QWidget(parent), m_screen(screen)
{
    setObjectName(QStringLiteral("payrollBatchView"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
}

void PayrollBatchView::clear()
{
    // There is no content before the first rebuild. Later, the click that led here may come from a
    // button inside the content, so the widget must outlive that click.
    if (m_content) {
        // Out of the tree at once, deleted once its events are done.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
    }
    m_content = new QWidget(this);
    // The buttons belonged to the old content. A rebuild may not create them again, and showBusy()
    // tells by the null pointers which ones exist.
    m_export = m_import = m_process = nullptr;
    m_column->addWidget(m_content, 1);
}

void PayrollBatchView::rebuild(bool pending, const std::optional<QString> &error, const Json &batch)
{
    clear();
    auto *outer = new QVBoxLayout(m_content);
    outer->setContentsMargins(0, 0, 0, 0);
    // Loading wins over an error: with both set, only the ring appears. The else branch below is
    // therefore reached only when error holds a value, which makes reading *error valid.
    if (pending || error) {
        auto *centre = new QVBoxLayout;
        if (pending) {
            auto *ring = new ProgressRing(36, 4, {}, m_content);
            ring->setObjectName(QStringLiteral("batchLoading"));
            centre->addWidget(ring, 0, Qt::AlignCenter);
        } else {
            auto *text = new QLabel(QStringLiteral("Error: ") + *error, m_content);
            text->setObjectName(QStringLiteral("batchError"));
            text->setWordWrap(true);
            text->setAlignment(Qt::AlignCenter);
            centre->addWidget(text, 0, Qt::AlignCenter);
        }
        outer->addStretch(1);
        outer->addLayout(centre);
        outer->addStretch(1);
        m_content->show();
        // The batch is not looked at on this path, so the caller need not have a loaded one while
        // waiting or after a failure.
        return;
    }

    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    const QString word = payroll::statusWord(batch);
    // These two flags shape the page. A manager of an open batch gets all three buttons, the hint
    // and editable slips; with a locked batch only the export remains; anyone else gets no buttons
    // and read-only slips.
    const bool locked = payroll::isLockedStatus(word);
    const bool manage = m_screen->canManage();

    // Header: back, title and document number, the badge, then the manager's buttons.
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    auto *back = new QToolButton(inner);
    back->setObjectName(QStringLiteral("batchBackButton"));
    back->setToolTip(QStringLiteral("Back"));
    back->setProperty("plain", true);
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setIcon(icons::pixmapByName(QStringLiteral("arrow-left"), Palette::primaryText.pick(), 22));
    back->setIconSize(QSize(22, 22));
    connect(back, &QToolButton::clicked, m_screen, &PayrollManagementScreenV2::closeBatch);
    header->addWidget(back, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Payroll: ") + json::text(json::find(batch, "salary_month")), inner);
    title->setObjectName(QStringLiteral("batchTitle"));
    setTextStyle(title, Type::titleLarge);
    titles->addWidget(title);
    auto *doc = new QLabel(QStringLiteral("Doc No: ") + json::text(json::find(batch, "document_no")), inner);
    doc->setObjectName(QStringLiteral("batchDocNo"));
    doc->setProperty("secondary", true);
    titles->addWidget(doc);
    header->addLayout(titles);
    header->addWidget(new PayrollStatusBadge(word, inner), 0, Qt::AlignVCenter);
    header->addStretch(1);
    if (manage) {
        // Makes one header button and adds it to the row, so the order of the calls is the order
        // on screen. An invalid colour, passed as {}, keeps the button's default one.
        auto button = [this, inner, header](const QString &label, const QString &name, const QString &icon, const QColor &colour) {
            auto *b = new BusyButton(label, inner);
            b->setObjectName(name);
            // The 56 px on top of the label's width leave room for the icon and the padding, so
            // the text is not squeezed when the header gets narrow.
            b->setMinimumWidth(b->fontMetrics().horizontalAdvance(label) + 56);
            b->setMaximumHeight(42);
            if (colour.isValid())
                b->setColor(colour);
            setButtonIcon(b, icon, Palette::onFill.pick());
            header->addWidget(b, 0, Qt::AlignVCenter);
            return b;
        };
        m_export = button(QStringLiteral("Download Excel Data"), QStringLiteral("exportBatchButton"), QStringLiteral("download"), {});
        // The slot captures the screen and not the view or the button, since a rebuild may delete
        // the button while the export is still running. With the screen as context, the connection
        // ends when the screen does.
        connect(m_export, &QPushButton::clicked, m_screen, [s = m_screen] { launch(s->exportBatch(), QStringLiteral("batch export")); });
        if (!locked) {
            m_import = button(QStringLiteral("Import CSV/Excel"), QStringLiteral("importBatchButton"), QStringLiteral("upload"), {});
            connect(m_import, &QPushButton::clicked, m_screen, [s = m_screen] { launch(s->importBatch(), QStringLiteral("batch import")); });
            m_process = button(QStringLiteral("Process & Lock"), QStringLiteral("processBatchButton"), QStringLiteral("lock"),
                               Palette::success.pick());
            connect(m_process, &QPushButton::clicked, m_screen, [s = m_screen] { launch(s->processBatch(), QStringLiteral("batch process")); });
        }
    }
    column->addLayout(header);

    // The text explains the import, so it appears under the same condition as the import button.
    if (manage && !locked) {
        auto *hint = new QLabel(hintText(), inner);
        hint->setObjectName(QStringLiteral("batchHintBox"));
        hint->setWordWrap(true);
        const QColor blue = Palette::brand.pick();
        hint->setStyleSheet(QStringLiteral("QLabel#batchHintBox { color: %1; background: %2; border: %3; border-radius: %4px; %5 %6 }")
                                .arg(cssColor(blue), cssColor(withOpacity(blue, 0.08)), cssBorder(withOpacity(blue, 0.3)))
                                .arg(Corner::field)
                                .arg(cssFont(Type::small), cssPadding(Inset::note)));
        column->addWidget(hint);
    }

    auto *divider = new QFrame(inner);
    divider->setObjectName(QStringLiteral("batchDivider"));
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    const Json *slips = json::find(batch, "slips");
    // Taken once while building, so the editors below save to the batch this page was built for,
    // even if the screen has opened another by then.
    const QString batchId = m_screen->openedBatchId().value_or(QString());
    int index = 0;
    // A batch whose slips are missing or not an array shows just the header part. Entries that are
    // not objects are skipped without using up a number, so an object, a null and an object become
    // slipCard_0 and slipCard_1.
    if (slips && slips->is_array()) {
        for (const Json &slip : *slips) {
            if (!slip.is_object())
                continue;
            const QString slipId = json::text(json::find(slip, "id"));
            auto *card = makeCard(inner, QStringLiteral("slipCard_%1").arg(index), Corner::card, 0);
            // Relies on makeCard() giving the card a QVBoxLayout. Its margins are removed so the
            // header button reaches the card's edges; the header and the body bring their own.
            auto *cardColumn = qobject_cast<QVBoxLayout *>(card->layout());
            cardColumn->setContentsMargins(0, 0, 0, 0);
            cardColumn->setSpacing(0);
            // The header is a checkable button whose checked state means "unfolded". A push button
            // shows only one text and icon, so the name, the amounts and the arrow are labels laid
            // out on top of it.
            auto *head = new QPushButton(card);
            head->setObjectName(QStringLiteral("slipHeader"));
            head->setCheckable(true);
            head->setFlat(true);
            head->setCursor(Qt::PointingHandCursor);
            head->setStyleSheet(QStringLiteral("QPushButton#slipHeader { border: none; background: transparent; text-align: left; }"));
            auto *headRow = new QHBoxLayout(head);
            headRow->setContentsMargins(16, 12, 16, 12);
            headRow->setSpacing(16);
            const Json *staff = json::find(slip, "staff_name");
            auto *name = new QLabel(json::isNone(staff) ? QStringLiteral("Unknown") : json::text(staff), head);
            name->setObjectName(QStringLiteral("slipStaffName"));
            setTextStyle(name, Type::rowTitle);
            headRow->addWidget(name, 1);
            auto *gross = new QLabel(QStringLiteral("Gross: ") + payroll::money(json::find(slip, "gross_pay")), head);
            gross->setObjectName(QStringLiteral("slipGross"));
            gross->setProperty("secondary", true);
            headRow->addWidget(gross);
            auto *net = new QLabel(QStringLiteral("Net: ") + payroll::money(json::find(slip, "net_pay")), head);
            net->setObjectName(QStringLiteral("slipNet"));
            setTextStyle(net, Type::bodyStrong);
            net->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(Palette::success.pick())));
            headRow->addWidget(net);
            auto *arrow = new QLabel(head);
            headRow->addWidget(arrow);
            // The labels cover most of the button; letting the mouse through makes the whole
            // header one click target.
            for (QWidget *w : {static_cast<QWidget *>(name), static_cast<QWidget *>(gross), static_cast<QWidget *>(net),
                               static_cast<QWidget *>(arrow)})
                w->setAttribute(Qt::WA_TransparentForMouseEvents);
            cardColumn->addWidget(head);

            // Either reason is enough: a locked batch is read-only for managers too, and an open
            // one is read-only for everyone else.
            const bool editorLocked = locked || !manage;
            // The editor keeps its save callback for as long as it lives, so the screen is held by
            // a guarded pointer that turns null when the screen is destroyed.
            QPointer<PayrollManagementScreenV2> screen(m_screen);
            // Captures of a lambda live in the lambda object, not in a coroutine's frame. A
            // rebuild during a save can delete the editor along with its callback, so this
            // function must do no waiting of its own. If the screen is gone, the caller gets a
            // task that finishes at once.
            auto *editor = new SlipEditor(slip, editorLocked, [screen, batchId, slipId](payroll::SlipInputs inputs) -> QCoro::Task<> {
                // Not a coroutine itself: it hands back the screen's task.
                if (!screen)
                    return []() -> QCoro::Task<> { co_return; }();
                return screen->saveSlip(batchId, slipId, std::move(inputs));
            }, card);
            auto *body = new QWidget(card);
            body->setObjectName(QStringLiteral("slipBody"));
            auto *bodyColumn = new QVBoxLayout(body);
            bodyColumn->setContentsMargins(16, 4, 16, 16);
            bodyColumn->addWidget(editor);
            cardColumn->addWidget(body);
            // The open state is found by the slip's id and not its position, so it holds when a
            // reloaded batch lists its slips in another order.
            const bool open = m_expanded.contains(slipId);
            // Set before toggled is connected, so restoring the state does not run the handler;
            // the body and the arrow are therefore set by hand here.
            head->setChecked(open);
            body->setVisible(open);
            auto showArrow = [arrow](bool expanded) {
                arrow->setPixmap(icons::pixmapByName(expanded ? QStringLiteral("chevron-up") : QStringLiteral("chevron-down"),
                                                     Palette::secondaryText.pick(), 18));
            };
            showArrow(open);
            // The body is the context, so the connection ends with this card and the handler
            // cannot run on widgets of an earlier build. Each toggle also records the id for the
            // next rebuild.
            connect(head, &QPushButton::toggled, body, [this, body, slipId, showArrow](bool expanded) {
                body->setVisible(expanded);
                showArrow(expanded);
                if (expanded)
                    m_expanded.insert(slipId);
                else
                    m_expanded.remove(slipId);
            });
            column->addWidget(card);
            ++index;
        }
    }
    // Takes up the spare height, so a few folded cards stay together at the top.
    column->addStretch(1);
    // The column is complete before it goes into its scroll area, so everything in it shows.
    auto *scroll = makeCentredColumn(m_content, inner, 1100, 16, Qt::AlignTop);
    scroll->setObjectName(QStringLiteral("batchScroll"));
    outer->addWidget(scroll);
    m_content->show();
    // New buttons start out idle. Without this call, a rebuild during a running import would show
    // its button as ready again.
    showBusy();
}

void PayrollBatchView::showBusy()
{
    // Each button may be missing: all three for users who cannot manage and on the loading and
    // error pages, the last two for a locked batch.
    if (m_export)
        m_export->setBusy(m_screen->isBusy(QStringLiteral("exportBatch")));
    if (m_import)
        m_import->setBusy(m_screen->isBusy(QStringLiteral("importBatch")));
    if (m_process)
        m_process->setBusy(m_screen->isBusy(QStringLiteral("processBatch")));
}

} // namespace qb
