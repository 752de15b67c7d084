/*
 * Turns the server's fee reply into the lists, totals and texts that a fee payment needs.
 * FeeView::read() sorts the reply and sums it up. The item functions work on lists of fee items
 * and tie a selection to them by whole-number id, so an item without such an id adds nothing to a
 * selected total or to the notes. The UPI functions check the payee id, encode the free text and
 * join both into a payment link.
 */
#include "screens/fees/pay_fee_rules.h"

#include "screens/fees/fee_rules.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace qb::fees {

namespace {

// A missing key or a value that is not an array gives an empty list, and entries that are not
// objects are dropped, so callers can look up keys in each row.
JsonList objectsOf(const Json &reply, const char *key)
{
    JsonList rows;
    const Json *list = json::find(reply, key);
    if (list && list->is_array()) {
        for (const Json &entry : *list) {
            if (entry.is_object())
                rows.push_back(entry);
        }
    }
    return rows;
}

} // namespace

FeeView FeeView::read(const Json &reply)
{
    FeeView view;
    const Json *student = json::find(reply, "student");
    if (student && student->is_object()) {
        view.student = *student;
    } else {
        // Without a student object one is made with just a name, so view.student is an object in
        // either case.
        view.student = Json::object();
        view.student["name"] = ss(json::textOf(reply, {"student_name"}, QStringLiteral("Student")));
    }
    view.feeItems = objectsOf(reply, "fee_items");
    view.payments = objectsOf(reply, "payments");
    view.paymentRequests = objectsOf(reply, "payment_requests");
    for (Json &option : objectsOf(reply, "payment_options")) {
        if (isOptionActive(option))
            view.paymentOptions.push_back(std::move(option));
    }
    view.due = money(reply, "total_due");
    // Summed before the total, which falls back on it. Without fee items, 3000 paid and 2000 due
    // give a total of 5000; with items the total is the sum of their amounts.
    for (const Json &payment : view.payments)
        view.paidTotal += money(payment, "amount");
    if (!view.feeItems.empty()) {
        for (const Json &item : view.feeItems)
            view.total += money(item, "amount");
    } else {
        view.total = view.paidTotal + view.due;
    }
    return view;
}

QString FeeView::percentText() const
{
    if (total <= 0)
        return QStringLiteral("0%");
    // Clamped, so an overpayment still reads 100%. 1500 of 4000 is 37.5 and gives "38% Paid", as
    // lround() rounds halves away from zero.
    const double percent = std::clamp(paidTotal / total * 100.0, 0.0, 100.0);
    return QString::number(std::lround(percent)) + QStringLiteral("% Paid");
}

double FeeView::paidFraction() const
{
    return total > 0 ? std::clamp(paidTotal / total, 0.0, 1.0) : 0.0;
}

bool isOptionActive(const Json &option)
{
    const Json *active = json::find(option, "is_active");
    // Only an explicit false switches an option off; a missing or non-boolean value counts as
    // active.
    return !(active && active->is_boolean() && !active->get<bool>());
}

JsonList unpaidFeeItems(const JsonList &items)
{
    JsonList unpaid;
    for (const Json &item : items) {
        if (json::isTrue(json::find(item, "paid")))
            continue;
        const double amount = money(item, "amount");
        // 500 paid of 2000 stays in the list and 2000 of 2000 drops out. An item with amount 0
        // stays until its "paid" flag is true, as the amounts cannot tell.
        if (money(item, "paid_amount") < amount || amount == 0)
            unpaid.push_back(item);
    }
    return unpaid;
}

std::optional<qint64> feeItemId(const Json &item)
{
    return json::wholeNumber(json::find(item, "id"));
}

QList<qint64> feeItemIds(const JsonList &items)
{
    QList<qint64> ids;
    for (const Json &item : items) {
        // Ids keep the order of the items, and a repeated id is taken once.
        if (const auto id = feeItemId(item); id && !ids.contains(*id))
            ids << *id;
    }
    return ids;
}

double selectedTotal(const JsonList &unpaidItems, const QList<qint64> &selectedIds)
{
    double total = 0;
    for (const Json &item : unpaidItems) {
        const auto id = feeItemId(item);
        if (id && selectedIds.contains(*id))
            total += feeItemRemaining(item);
    }
    return total;
}

QString plainWholeAmount(double amount)
{
    // The 'f' format with no decimals avoids an exponent: 1499.5 becomes "1500".
    return QString::number(std::round(amount), 'f', 0);
}

QString studentClassLabel(const Json &student)
{
    QStringList parts;
    // "10" and "A" give "10 - A"; an empty part is skipped together with its dash.
    for (const char *key : {"class_name", "section"}) {
        const QString part = json::text(json::find(student, key)).trimmed();
        if (!part.isEmpty())
            parts << part;
    }
    return parts.join(QStringLiteral(" - "));
}

bool isWellFormedUpiId(const QString &upiId)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9._-]+@[A-Za-z0-9]+$"));
    return form.match(upiId).hasMatch();
}

QString encodeUpiText(const QString &text)
{
    static const QByteArray kept = QByteArrayLiteral("-_.!~*'()");
    QString out;
    // Works on UTF-8 bytes, not characters: a space becomes %20 and "é" becomes %C3%A9. The
    // unescaped set is that of JavaScript's encodeURIComponent().
    for (const char byte : text.toUtf8()) {
        const auto c = static_cast<unsigned char>(byte);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || kept.contains(byte);
        if (plain)
            out += QLatin1Char(byte);
        else
            out += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString upiUrl(const Json &option, const Json &student, double amount)
{
    const QString upiId = json::text(json::find(option, "upi_id"));
    // The id goes into the link unencoded, so its form is checked first; an empty result means
    // that there is no link.
    if (upiId.isEmpty() || !isWellFormedUpiId(upiId))
        return {};
    const QString title = json::text(json::find(option, "title"));
    const QString name = json::text(json::find(student, "name"));
    QString link = QStringLiteral("upi://pay?pa=") + upiId + QStringLiteral("&pn=")
                   + encodeUpiText(title.isEmpty() ? QStringLiteral("School Fee") : title);
    // 1500 is written as "1500.00"; for zero or less the link names no amount.
    if (amount > 0)
        link += QStringLiteral("&am=") + QString::number(amount, 'f', 2);
    link += QStringLiteral("&cu=INR&tn=") + encodeUpiText(QStringLiteral("Fee - ") + (name.isEmpty() ? QStringLiteral("Student") : name));
    return link;
}

QString automaticNotes(const JsonList &unpaidItems, const QList<qint64> &selectedIds)
{
    QStringList parts;
    for (const Json &item : unpaidItems) {
        const auto id = feeItemId(item);
        // The notes follow the order of the items, not the order of ticking.
        if (!id || !selectedIds.contains(*id))
            continue;
        const QString label = json::text(json::find(item, "label"));
        parts << (label.isEmpty() ? QStringLiteral("Fee Item") : label) + QStringLiteral(" (") + feeCurrency(feeItemRemaining(item))
                     + QStringLiteral(")");
    }
    return parts.isEmpty() ? QString() : QStringLiteral("For: ") + parts.join(QStringLiteral(", "));
}

} // namespace qb::fees
