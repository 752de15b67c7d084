/*
 * Builds the import guide as a modal sheet and writes out the example file it shows. The sheet is
 * put together first, with the title fixed above a scrolling column of format rules, steps,
 * example text and two buttons, and only then handed to the navigator's overlay. Both buttons
 * start the same coroutine without waiting for it, differing in one flag: open from a private
 * folder, or save to the downloads folder. The text on screen and the bytes written come from one
 * function, so they stay the same. The screen is held through weak pointers, as it may go away
 * while the sheet is open.
 */
#include "screens/academics/results_import_guide.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/file_write.h"
#include "core/navigator.h"
#include "core/overlay.h"
#include "core/private_temp.h"
#include "screens/academics/results_import_rules.h"
#include "screens/academics/results_tiles.h"
#include "widgets/app_feedback.h"
#include "widgets/attachment_actions.h"
#include "widgets/elided_label.h"

#include <QDir>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace qb {

namespace {

constexpr SheetHeights kGuideHeights{0.82, 0.45, 0.94};

// The families are tried in order; the style hint lets Qt pick another fixed-width face where none
// of them is installed. The size stays that of the small text style.
QFont monoFont()
{
    QFont font = Type::small.font();
    font.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"), QStringLiteral("monospace")});
    font.setStyleHint(QFont::Monospace);
    return font;
}

// The framed example: its heading over the file's text, which can be selected and copied.
QWidget *exampleBox(QWidget *parent)
{
    auto *box = new ResultPanel(parent);
    box->setObjectName(QStringLiteral("resultGuideExample"));
    box->setGround(Palette::fieldFill);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    layout->addWidget(box->addText(QStringLiteral("resultGuideExampleHeading"), QStringLiteral("Example CSV"), Type::bodyStrong,
                                   Palette::primaryText));
    // The lines stay whole, as in the file: a narrow sheet scrolls them sideways.
    auto *lines = new QScrollArea(box);
    lines->setObjectName(QStringLiteral("resultGuideExampleScroll"));
    lines->setFrameShape(QFrame::NoFrame);
    // The label is stretched to the viewport when there is room. With word wrap off its minimum
    // width is still its longest line, so a narrower sheet brings up the sideways bar instead of
    // cutting the text.
    lines->setWidgetResizable(true);
    lines->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lines->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The box's own ground shows through.
    lines->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget, QLabel { background: transparent; }"));
    auto *text = new QLabel(results::exampleCsvText());
    text->setObjectName(QStringLiteral("resultGuideExampleText"));
    // Set before the height is worked out below: the label's size hint depends on the font, and a
    // later change would leave the fixed height wrong.
    text->setFont(monoFont());
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(false);
    text->setAutoFillBackground(false);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setCursor(Qt::IBeamCursor);
    lines->setWidget(text);
    // Three lines, and room for the sideways bar under them.
    lines->setFixedHeight(text->sizeHint().height() + lines->horizontalScrollBar()->sizeHint().height() + 4);
    layout->addWidget(lines);
    return box;
}

} // namespace

QString resultImportGuideTitle(ResultsScreenMode mode)
{
    return mode == ResultsScreenMode::classTest ? QStringLiteral("Class Test Result Import Guide")
                                                : QStringLiteral("Exam Result Import Guide");
}

QCoro::Task<> showResultImportGuide(QWidget *screen, ResultsScreenMode mode)
{
    Navigator *nav = Navigator::instance();
    // Without a navigator or an overlay there is nowhere to show a sheet, so the task completes at
    // once, before any widget is made.
    if (!nav || !nav->overlay())
        co_return;
    const QPointer<QWidget> shown(screen);

    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("resultGuideSheet"));
    auto *outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The title above the scrolling guide: it stays in view.
    auto *title = new QLabel(resultImportGuideTitle(mode), sheet);
    title->setObjectName(QStringLiteral("resultGuideTitle"));
    title->setFont(Type::sheetTitle.font());
    title->setWordWrap(true);
    title->setContentsMargins(24, 8, 24, 6);
    outer->addWidget(title);
    auto *scroll = new QScrollArea(sheet);
    scroll->setObjectName(QStringLiteral("resultGuideScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Made without a parent because setWidget below gives it to the scroll area, which then owns
    // it and everything in it.
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(14);

    column->addWidget(new GuideSection(GuideSection::formatHeading(), GuideSection::formatLines(), body));
    column->addWidget(new GuideSection(GuideSection::stepsHeading(), GuideSection::stepsLines(), body));
    column->addWidget(exampleBox(body));

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *view = new QPushButton(QStringLiteral("View File"), body);
    view->setObjectName(QStringLiteral("resultGuideViewFile"));
    setStyleProperty(view, "variant", QStringLiteral("outlined"));
    auto *download = new QPushButton(QStringLiteral("Download"), body);
    download->setObjectName(QStringLiteral("resultGuideDownload"));
    for (QPushButton *button : {view, download}) {
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setCursor(Qt::PointingHandCursor);
        buttons->addWidget(button);
    }
    column->addLayout(buttons);
    // Takes up spare height on a tall sheet, so the sections stay packed at the top.
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll);

    // The sheet stays open: each button writes the file and hands it on.
    QObject::connect(view, &QPushButton::clicked, sheet, [shown] {
        // Tested at click time, since the screen may have been destroyed after the sheet opened.
        // The connection's context is the sheet, so it ends with the sheet.
        if (shown)
            launch(openExampleResultFile(shown, false), QStringLiteral("example result file"));
    });
    QObject::connect(download, &QPushButton::clicked, sheet, [shown] {
        if (shown)
            launch(openExampleResultFile(shown, true), QStringLiteral("example result file"));
    });

    const ModalHandle handle = nav->overlay()->openSheet(
        sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("resultGuideScrim"), .heights = kGuideHeights});
    co_await handle.result();
}

QCoro::Task<QString> openExampleResultFile(QWidget *screen, bool save)
{
    const QPointer<QWidget> shown(screen);
    // Reports through the snack bar only while the screen exists; otherwise the failure shows
    // solely in the empty path returned. Capturing by reference holds because the lambda is called
    // only inside this coroutine.
    const auto fail = [&shown](const QString &text) {
        if (shown)
            AppFeedback::showSnackBar(SnackBarRequest::plain(QStringLiteral("Unable to open example file: ") + text, MessageKind::failure));
    };
    QString path;
    try {
        // Opening reads the file from the private temporary folder, never the shared one,
        // where another account could have put a file of that name first.
        const QString folder = save ? AttachmentActions::getAppDownloadsDirectory() : privateTempFolder();
        if (folder.isEmpty() || !QDir().mkpath(folder))
            throw AttachmentError(QStringLiteral("No folder can be made for the file."));
        path = QDir::toNativeSeparators(QDir(folder).filePath(results::exampleFileName()));
        if (const std::optional<QString> refused = writeWholeFile(path, results::exampleCsvText().toUtf8()))
            throw AttachmentError(*refused);
        // With the screen gone the file stays on disk and its path is returned, but it is neither
        // opened nor announced.
        if (!shown)
            co_return path;
        if (!save) {
            AttachmentActions::openDownloadedFile(path);
            co_return path;
        }
    } catch (const AttachmentError &e) {
        fail(e.text());
        co_return QString();
    } catch (const std::exception &e) {
        fail(QString::fromUtf8(e.what()));
        co_return QString();
    }
    // Reached only when saving with the screen still there. It stands outside the try block, so an
    // exception from the popup is not reported as a failure to open the file.
    co_await AttachmentActions::showFileSavedPopup(shown, path);
    co_return path;
}

} // namespace qb
