#pragma once
// What the two pages of one student's fees share (the parent's fee view and the office's page of
// a student): their labels, the status colours of a fee item, the loading page, the blue header
// band and the two tabs.

#include "core/app_theme.h"
#include "screens/fees/fee_rules.h"
#include "screens/fees/pay_fee_rules.h"

#include <qcoro/qcorotask.h>

#include <QFrame>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace qb {

class LoadingPage;
class SchoolApiService;

// The green of a settled fee, and of the actions that settle a fee or hand out its receipt.
inline constexpr PaletteColor kFeeGreen{0xFF059669, 0xFF059669};

// The colours of a fee item's status: the status colour (its amount, its icon), the colour of
// its word, and the tint behind the word and the icon.
struct FeeStatusColours
{
    PaletteColor text;
    PaletteColor badgeText;
    PaletteColor tint;
};
FeeStatusColours feeStatusColours(fees::FeeStatus status);

// A label of text in a style of the type scale, named for tests, in color on no ground of its
// own when color is valid (else in the widget's own colour).
QLabel *feeText(const QString &text, const TextStyle &style, const QString &objectName, QWidget *parent, const QColor &color = {});

// The loading page of a student's fees: a centred ring while a load runs (the whole page, its
// header too), and after a failure the panel "No data available" / "Please try again after a
// moment." with "Retry"; the failure's own text is not shown. The content is holder, an empty
// column the page fills after each load. Object names: <prefix>Page, <prefix>Loading,
// <prefix>Failure, <prefix>Content.
struct FeeLoadingPage
{
    LoadingPage *page = nullptr;
    QWidget *holder = nullptr;
};
FeeLoadingPage makeFeeLoadingPage(const QString &prefix, QWidget *parent);

// Puts a new, empty column into holder in place of content (the one shown so far, or nullptr),
// and returns its layout; content then is the new one.
QVBoxLayout *renewFeeContent(QWidget *holder, QWidget *&content);

// The fee record of a student (GET "/fees/students/<id>"), or without an id the fees the backend
// keeps for the signed-in user (GET "/fees") unless studentRequired. Fails with "Please login
// again" without a token; nothing is sent then, nor when a required student id is missing.
QCoro::Task<Json> fetchFeeRecord(std::shared_ptr<SchoolApiService> api, QString token, std::optional<qint64> studentId,
                                 bool studentRequired);

// Sets area up as a list of cards named name: a padded column with spacing between its cards
// (in a body named name + "Body") that the caller fills and then hands to
// area->setWidget(column->parentWidget()).
QVBoxLayout *startFeeList(QScrollArea *area, const QString &name, int spacing);

// The tab bar "Fee Structure" | "Payment History" ("feeTabs") over the two tabs' pages
// ("feeTabPages"), added to column with current in view; chosen is told every change of tab.
void addFeeTabs(QVBoxLayout *column, QWidget *parent, QWidget *structure, QWidget *history, int current,
                std::function<void(int)> chosen);

// The blue band: a row with the back arrow, the title and the screen's own buttons; "Total
// Paid" and "Due Amount"; "Paid <paid> of <total>" with the paid share; and, when there is a
// total, the thin bar of that share (green once nothing is due, amber before).
//
// Object names: "feeHeader", "feeBack", "feeTotalPaid", "feeDueAmount" (and their captions),
// "feePaidLine", "feePercent", "feeProgress" (its "fraction" and "color" properties).
class FeeSummaryHeader : public QFrame
{
    Q_OBJECT
public:
    // title goes between the back arrow and the buttons, taking the row's spare width.
    // dueColour tints the due figure (invalid: the band's text colour).
    FeeSummaryHeader(const fees::FeeView &view, QWidget *title, bool back, const QColor &dueColour = {},
                     QWidget *parent = nullptr);

    // Adds a button at the end of the top row.
    void addAction(QWidget *button);

    // A label in style on the band, in color (the band's text colour when invalid).
    static QLabel *bandText(const QString &text, const TextStyle &style, const QString &objectName, QWidget *parent,
                            const QColor &color = {});

private:
    QHBoxLayout *m_top;
};

} // namespace qb
