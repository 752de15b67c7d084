/*
 * Runs the two modal steps of a spreadsheet import: matching sheet columns to app fields, then
 * sending rows to the school service in batches. The mapper dialog keeps a header-to-field-key
 * hash that the drop-downs edit, and its coroutine returns that hash once the user confirms. The
 * progress dialog takes rows already made into JSON; its start button runs the batches, which
 * write their counts into a shared ImportRun, and refresh() redraws the dialog from that run and
 * the current state. Both dialogs close through a ModalHandle, which exists only after the overlay
 * has opened them, so it is set right after openDialog.
 */
#include "screens/administration/users_import_dialogs.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/navigator.h"
#include "services/api_errors.h"
#include "services/school_api_service.h"
#include "widgets/elided_label.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace qb {

namespace {

constexpr int kMapperWidth = 600;
constexpr double kMapperHeight = 0.7;
constexpr int kProgressWidth = 360;
constexpr int kSelectorWidth = 250;
// The mask has a fixed length, so it does not give away how long the hidden cell is.
const QString kMask = QStringLiteral("••••••");

QLabel *makeLabel(const QString &text, const TextStyle &style, QWidget *parent, const QString &name)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setFont(style.font());
    return label;
}

void colour(QWidget *widget, const QColor &color)
{
    // Replaces the widget's whole style sheet, so use it on widgets that carry no other rules of
    // their own.
    widget->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(color)));
}

} // namespace

// ---- Smart Excel Mapper ----------------------------------------------------------------

ColumnMapperDialog::ColumnMapperDialog(const ImportSheet &sheet, QList<ImportTarget> targets,
                                       QHash<QString, QString> mapping, QWidget *parent)
    : QWidget(parent), m_targets(std::move(targets)), m_mapping(std::move(mapping))
{
    // The sheet is read during construction alone; the drop-down handlers capture copies of the
    // header and the example row, so the sheet need not outlive this call.
    setObjectName(QStringLiteral("columnMapperDialog"));
    setMinimumWidth(kMapperWidth);
    // The height is fixed once, from the navigator's height at opening: 1000 pixels give 700.
    // Without a navigator a minimum height stands in.
    if (Navigator *nav = Navigator::instance())
        setFixedHeight(int(nav->height() * kMapperHeight));
    else
        setMinimumHeight(480);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(10);
    layout->addWidget(makeLabel(QStringLiteral("Smart Excel Mapper"), Type::dialogTitle, this, QStringLiteral("columnMapperTitle")));
    auto *lead = makeLabel(QStringLiteral("Match the columns from your Excel file to the App fields."), Type::small, this,
                           QStringLiteral("columnMapperLead"));
    lead->setWordWrap(true);
    setStyleProperty(lead, "secondary", true);
    layout->addWidget(lead);

    auto *scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("columnMapperList"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Made without a parent; setWidget() below hands it to the scroll area, which then owns it
    // with all its cards.
    auto *list = new QWidget;
    auto *cards = new QVBoxLayout(list);
    cards->setContentsMargins(0, 0, 6, 0);
    cards->setSpacing(8);
    // Row 0 is passed over and the example comes from row 1. A sheet with fewer than two rows
    // gives an empty list, and the cards then read "No data".
    const QStringList firstRow = sheet.rows.size() > 1 ? sheet.rows.at(1) : QStringList();
    const QColor cardColor = Palette::fieldFill.pick();
    for (int column = 0; column < sheet.headers.size(); ++column) {
        const QString header = sheet.headers.at(column);
        // The mapping is keyed by header text, so a column without one cannot be mapped and gets
        // no card. Object names and m_selectors keep the sheet's column number, so their numbering
        // may have gaps.
        if (header.isEmpty())
            continue;
        auto *card = new QFrame(list);
        card->setObjectName(QStringLiteral("columnMapperCard%1").arg(column));
        // The rule names this one frame by its object name, so the fill and rounded corners do not
        // spread to the widgets inside the card.
        card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: %3px; }")
                                .arg(card->objectName(), cssColor(cardColor))
                                .arg(Corner::button));
        // The column and its example on the left, its field on the right: one line per column.
        auto *cardLayout = new QHBoxLayout(card);
        cardLayout->setContentsMargins(12, 8, 12, 8);
        cardLayout->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        cardLayout->addLayout(texts, 1);
        auto *title = new ElidedLabel(QStringLiteral("Excel Column: ") + header, card);
        title->setObjectName(QStringLiteral("columnMapperHeader%1").arg(column));
        title->setFont(Type::bodyStrong.font());
        texts->addWidget(title);
        // A row too short to reach this column reads "No data", while a cell that is there but
        // blank shows as blank.
        QString example = QStringLiteral("No data");
        if (column < firstRow.size())
            example = firstRow.at(column).trimmed();
        // A password is recognised either by its header or by the field the column is mapped to,
        // so an oddly named column is masked too once it maps to "password". A blank cell is not
        // masked, as the dots would suggest a value.
        const bool masked = column < firstRow.size() && !example.isEmpty() &&
                            (isPasswordHeader(header) || m_mapping.value(header) == u"password");
        auto *data = new ElidedLabel(QStringLiteral("Example Data: ") + (masked ? kMask : example), card);
        data->setObjectName(QStringLiteral("columnMapperExample%1").arg(column));
        data->setFont(Type::small.font());
        data->setColor(Palette::secondaryText.pick());
        texts->addWidget(data);

        auto *selector = new QComboBox(card);
        selector->setObjectName(QStringLiteral("columnMapperField%1").arg(column));
        selector->setFixedWidth(kSelectorWidth);
        selector->addItem(QStringLiteral("-- Ignore --"), QString());
        selector->setItemData(0, Palette::error.pick(), Qt::ForegroundRole);
        // Stays -1 when the mapping names no known field, which makes the box show its placeholder
        // instead of selecting "-- Ignore --".
        int current = -1;
        for (const ImportTarget &target : std::as_const(m_targets)) {
            // The count before addItem() is the index this target is about to get: "-- Ignore --"
            // holds 0, so the first target gets 1. The empty-key test matters because an unmapped
            // header looks up as an empty string, which would otherwise match a target without a
            // key.
            if (target.key == m_mapping.value(header) && !target.key.isEmpty())
                current = selector->count();
            selector->addItem(target.label, target.key);
        }
        selector->setPlaceholderText(QStringLiteral("Ignore this column"));
        selector->setCurrentIndex(current);
        // activated fires on a user's choice and not on setCurrentIndex(), so filling the box
        // leaves the mapping alone. The example is worked out again after choose(), since picking
        // or leaving the "password" field changes whether the cell is masked.
        connect(selector, &QComboBox::activated, this, [this, header, selector, data, firstRow, column](int index) {
            choose(header, selector->itemData(index).toString());
            const QString shown = column < firstRow.size() ? firstRow.at(column).trimmed() : QStringLiteral("No data");
            const bool hide = column < firstRow.size() && !shown.isEmpty() &&
                              (isPasswordHeader(header) || m_mapping.value(header) == u"password");
            data->setText(QStringLiteral("Example Data: ") + (hide ? kMask : shown));
        });
        cardLayout->addWidget(selector);
        cards->addWidget(card);
        m_selectors.insert(column, selector);
    }
    // Takes up the spare height, so a few cards stay at the top instead of spreading out.
    cards->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("columnMapperCancel"));
    setStyleProperty(cancel, "variant", QStringLiteral("text"));
    // The doubled ampersand shows as one; a single one would be taken as a shortcut marker.
    auto *confirm = new QPushButton(QStringLiteral("Confirm && Import"), this);
    confirm->setObjectName(QStringLiteral("columnMapperConfirm"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, [this] { m_handle.close(); });
    connect(confirm, &QPushButton::clicked, this, [this] {
        // The handle carries its result as a QVariant, so the mapping is repacked as a
        // QVariantHash, which showColumnMappingDialog() unpacks again.
        QVariantHash result;
        for (auto it = m_mapping.cbegin(); it != m_mapping.cend(); ++it)
            result.insert(it.key(), it.value());
        m_handle.close(result);
    });
}

// "-- Ignore --" arrives as an empty key and is stored like any other, so an ignored header stays
// in the confirmed mapping with an empty value.
void ColumnMapperDialog::choose(const QString &header, const QString &key)
{
    // Two columns of the same header share one entry: both drop-downs follow.
    m_mapping.insert(header, key);
}

// The parameters are taken by value because the coroutine outlives the call that starts it.
// Answers nullopt when there is no overlay to show the dialog in, or when it closes without a
// mapping.
QCoro::Task<std::optional<QHash<QString, QString>>> showColumnMappingDialog(ImportSheet sheet, QList<ImportTarget> targets,
                                                                          QHash<QString, QString> mapping)
{
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay())
        co_return std::nullopt;
    auto *dialog = new ColumnMapperDialog(sheet, std::move(targets), std::move(mapping));
    const ModalHandle handle = nav->overlay()->openDialog(
        dialog, ModalOptions{.dismissible = false, .objectName = QStringLiteral("columnMapperScrim"), .maxWidth = kMapperWidth + 40});
    dialog->setHandle(handle);
    const QVariant result = co_await handle.result();
    // An invalid result means no mapping was confirmed. A confirmed mapping without entries is
    // still valid and comes back as an empty hash, so callers can tell the two apart.
    if (!result.isValid())
        co_return std::nullopt;
    QHash<QString, QString> chosen;
    const QVariantHash hash = result.toHash();
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        chosen.insert(it.key(), it.value().toString());
    co_return chosen;
}

// ---- Batches ---------------------------------------------------------------------------

QCoro::Task<> runImportBatches(std::shared_ptr<SchoolApiService> api, QString token, bool studentRows,
                               std::vector<Json> rows, std::shared_ptr<ImportRun> run,
                               std::function<void(int)> progress)
{
    // Only processed starts over here; totals and batchesDone add to what run already holds, so
    // pass a fresh run for figures of this import alone.
    run->processed = 0;
    progress(0);
    const int total = int(rows.size());
    // Batches go one after another, the last one possibly shorter: with a batch size of 200, 450
    // rows would go as 0-199, 200-399 and 400-449. An exception from a request ends the loop, and
    // the later rows are not sent.
    for (int start = 0; start < total; start += kImportBatchSize) {
        const int end = std::min(start + kImportBatchSize, total);
        JsonList slice(rows.begin() + start, rows.begin() + end);
        Json answer;
        if (studentRows)
            answer = co_await api->importAdminStudents(token, std::move(slice));
        else
            answer = co_await api->importAdminUsers(token, std::move(slice));
        // Counted only after the answer is in, so when a later batch throws, run still holds
        // exactly what the earlier ones achieved and the caller can report it.
        addImportAnswer(run->totals, answer);
        ++run->batchesDone;
        run->processed = end;
        progress(end);
        // Lets the dialog draw the new count before the next request.
        co_await sleepFor(0);
    }
}

// ---- Progress dialog -------------------------------------------------------------------

ImportProgressDialog::ImportProgressDialog(QString fileName, std::vector<Json> rows, std::shared_ptr<SchoolApiService> api,
                                           QString token, bool studentRows, std::function<void()> reload, QWidget *parent)
    : QWidget(parent),
      m_fileName(std::move(fileName)),
      m_rows(std::move(rows)),
      m_api(std::move(api)),
      m_token(std::move(token)),
      m_studentRows(studentRows),
      m_reload(std::move(reload))
{
    setObjectName(QStringLiteral("importProgressDialog"));
    setFixedWidth(kProgressWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 22, 22, 16);
    layout->setSpacing(8);
    m_title = makeLabel(QString(), Type::dialogTitle, this, QStringLiteral("importProgressTitle"));
    layout->addWidget(m_title);
    auto *file = new ElidedLabel(m_fileName, this);
    file->setObjectName(QStringLiteral("importProgressFile"));
    file->setFont(Type::bodyStrong.font());
    layout->addWidget(file);
    auto *count = makeLabel(QString::number(m_rows.size()) + QStringLiteral(" data row(s) ready to import"), Type::small, this,
                            QStringLiteral("importProgressCount"));
    setStyleProperty(count, "secondary", true);
    layout->addWidget(count);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("importProgressBar"));
    m_bar->setTextVisible(false);
    m_bar->setFixedHeight(8);
    // The maximum is at least 1, because a range of 0 to 0 turns a QProgressBar into a busy
    // indicator.
    m_bar->setRange(0, std::max<int>(1, int(m_rows.size())));
    layout->addWidget(m_bar);
    m_progress = makeLabel(QString(), Type::small, this, QStringLiteral("importProgressLine"));
    layout->addWidget(m_progress);
    m_summary = makeLabel(QString(), Type::bodyStrong, this, QStringLiteral("importProgressSummary"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);
    m_firstError = new ElidedLabel(QString(), this);
    m_firstError->setObjectName(QStringLiteral("importProgressFirstError"));
    m_firstError->setFont(Type::small.font());
    m_firstError->setMaxLines(2);
    m_firstError->setColor(Palette::error.pick());
    layout->addWidget(m_firstError);
    m_failure = makeLabel(QString(), Type::small, this, QStringLiteral("importProgressFailure"));
    m_failure->setWordWrap(true);
    colour(m_failure, Palette::error.pick());
    layout->addWidget(m_failure);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("importProgressCancel"));
    setStyleProperty(m_cancel, "variant", QStringLiteral("text"));
    m_start = new QPushButton(QStringLiteral("Import ") + QString::number(m_rows.size()) + QStringLiteral(" rows"), this);
    m_start->setObjectName(QStringLiteral("importProgressStart"));
    m_done = new QPushButton(QStringLiteral("Done"), this);
    m_done->setObjectName(QStringLiteral("importProgressDone"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_start);
    buttons->addWidget(m_done);
    layout->addSpacing(6);
    layout->addLayout(buttons);
    // refresh() shows this button in the ready state alone, so a started import cannot be
    // cancelled from here.
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_handle.close(); });
    connect(m_done, &QPushButton::clicked, this, [this] { m_handle.close(); });
    connect(m_start, &QPushButton::clicked, this, [this] { launch(start(), QStringLiteral("import batches")); });
    // Comes last, as it touches the labels, bar and buttons made above.
    refresh();
}

QCoro::Task<> ImportProgressDialog::start()
{
    // A second click, or a call after the import has finished, does nothing, so the same rows are
    // not sent twice by one dialog.
    if (m_state != State::ready)
        co_return;
    m_state = State::running;
    refresh();
    // The dialog may be destroyed while a request is out. The QPointer shows that afterwards, and
    // the shared run stays alive for the batches, which work on their own copies of the rows and
    // token.
    QPointer<ImportProgressDialog> self(this);
    std::shared_ptr<ImportRun> run = m_run;
    std::function<void(int)> progress = [self](int processed) {
        if (self) {
            self->m_run->processed = processed;
            self->refresh();
        }
    };
    // The handlers just note the text, so the reload and the finished state below follow a failure
    // as well as a success.
    std::optional<QString> failure;
    try {
        co_await runImportBatches(m_api, m_token, m_studentRows, m_rows, run, std::move(progress));
    } catch (const SchoolApiException &e) {
        failure = e.message;
    } catch (...) {
        failure = QStringLiteral("Import failed: ") + describeException(std::current_exception());
    }
    // With the dialog gone its members are gone too, m_reload among them, so nothing further is
    // touched.
    if (!self)
        co_return;
    // A refused batch leaves the batches before it on the server: the list then shows them.
    if (run->batchesDone > 0 && m_reload)
        m_reload();
    m_state = State::finished;
    // refresh() takes a finished state with a message as a failure, and one with an empty message
    // as a success.
    m_message = failure.value_or(QString());
    refresh();
}

void ImportProgressDialog::refresh()
{
    // Everything shown is derived afresh from m_state, m_run and m_message, so this can be called
    // at any time and any number of times.
    const int total = int(m_rows.size());
    const bool finished = m_state == State::finished;
    const bool failed = finished && !m_message.isEmpty();
    m_title->setText(m_state == State::ready     ? QStringLiteral("Ready to import")
                     : m_state == State::running ? QStringLiteral("Importing data")
                                                 : QStringLiteral("Import complete"));
    const bool showProgress = m_state != State::ready;
    m_bar->setVisible(showProgress);
    m_progress->setVisible(showProgress);
    const int processed = m_run->processed;
    m_bar->setValue(processed);
    // The success colour is kept for a finished import without a failure; a running or failed one
    // keeps the brand colour.
    const QColor barColor = finished && !failed ? Palette::success.pick() : Palette::brand.pick();
    m_bar->setProperty("barColor", barColor);
    // The radius is half the bar's height, 4 pixels for a height of 8, which rounds the ends
    // fully.
    m_bar->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: %3px; }"
                                        "QProgressBar::chunk { background: %2; border-radius: %3px; }")
                             .arg(cssColor(Palette::outline.pick()), cssColor(barColor))
                             .arg(m_bar->height() / 2));
    // Rounded to the nearest whole: 400 of 450 rows is 88.9 and shows as 89%. The cast avoids
    // integer division, and an empty list shows 0% instead of dividing by zero.
    const long percent = total > 0 ? std::lround(double(processed) / total * 100.0) : 0;
    m_progress->setText(QString::number(processed) + QStringLiteral(" / ") + QString::number(total) +
                        QStringLiteral(" processed (") + QString::number(percent) + QStringLiteral("%)"));
    // The totals show once finished; after a failure they are what went through before it.
    const bool showTotals = finished && (!failed || m_run->batchesDone > 0);
    m_summary->setVisible(showTotals);
    m_summary->setText(QStringLiteral("Imported ") + QString::number(m_run->totals.imported) + QStringLiteral(", skipped ") +
                       QString::number(m_run->totals.skipped));
    colour(m_summary, failed ? Palette::primaryText.pick() : Palette::success.pick());
    // Errors the server listed for an import that went through, as opposed to a failure that
    // stopped it. The first one alone is shown, and the check for an empty list must come before
    // front().
    const bool showError = finished && !failed && !m_run->totals.errors.empty();
    m_firstError->setVisible(showError);
    if (showError)
        m_firstError->setText(json::text(m_run->totals.errors.front()));
    m_failure->setVisible(failed);
    m_failure->setText(m_message);
    m_cancel->setVisible(m_state == State::ready);
    m_start->setVisible(m_state == State::ready);
    m_done->setVisible(finished);
    // The constructor calls refresh() before setHandle(), so the handle may not be valid yet.
    if (m_handle.isValid())
        m_handle.setDismissible(false);
    // Emitted after the widgets are updated, so a listener finds the dialog already showing the
    // new state.
    emit stateChanged();
}

// Finishes when the dialog is closed, not when the last batch is answered. Without an overlay it
// returns at once and no row is sent.
QCoro::Task<> showImportProgressDialog(QString fileName, std::vector<Json> rows, std::shared_ptr<SchoolApiService> api,
                                       QString token, bool studentRows, std::function<void()> reload)
{
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay())
        co_return;
    auto *dialog = new ImportProgressDialog(std::move(fileName), std::move(rows), std::move(api), std::move(token),
                                            studentRows, std::move(reload));
    const ModalHandle handle = nav->overlay()->openDialog(
        dialog, ModalOptions{.dismissible = false, .objectName = QStringLiteral("importProgressScrim"), .maxWidth = kProgressWidth + 40});
    dialog->setHandle(handle);
    co_await handle.result();
}

} // namespace qb
