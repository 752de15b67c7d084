/*
 * Turns the status words, types and names of the desk's records into the colours, labels and
 * choices that its cards, menus and add sheets show. The colour functions compare a word exactly
 * and end in a fallback, so an unknown word still gets a colour. The lists of choices hold words
 * in the form the comparisons here expect, lower case with underscores, and separate functions
 * make the readable text. Nothing is stored between calls, so the functions can be called in any
 * order.
 */
#include "screens/registers/office_desk_rules.h"

namespace qb::office {

namespace {

// QColor::fromRgb ignores the alpha byte, so a six-digit value such as 0x7C3AED comes out opaque.
QColor rgb(QRgb value)
{
    return QColor::fromRgb(value);
}

StatusColors violet() { return {rgb(0x7C3AED), rgb(0xEDE9FE)}; }

} // namespace

QString capitalised(const QString &word)
{
    // An empty word returns early, so an absent status shows as nothing.
    if (word.isEmpty())
        return word;
    // Only the part after the first character has its underscores replaced, and its letters keep
    // their case.
    return word.left(1).toUpper() + word.mid(1).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString firstUpper(const QString &word)
{
    // Underscores stay in place here; requestTypeText splits them off before it calls this for
    // each part.
    return word.isEmpty() ? word : word.left(1).toUpper() + word.mid(1);
}

QString dateShown(const QString &text)
{
    // A text of the form yyyy-MM-ddThh:mm has its "T" at index 10, so left(10) keeps just the day;
    // indexOf gives -1 when there is no "T".
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    return t < 0 ? text : text.left(t);
}

// ---- complaints ---------------------------------------------------------------------------------

QStringList complaintStatuses()
{
    return {QStringLiteral("new"), QStringLiteral("assigned"), QStringLiteral("in_progress"), QStringLiteral("resolved"),
            QStringLiteral("closed")};
}

QString complaintMenuLabel(const QString &word)
{
    // The generic rule would give "In progress", so the menu's capital P needs a case of its own.
    if (word == QLatin1String("in_progress"))
        return QStringLiteral("In Progress");
    return capitalised(word);
}

StatusColors complaintStatusColors(const QString &word, bool dark)
{
    if (word == QLatin1String("assigned"))
        return statusAmber(dark);
    if (word == QLatin1String("in_progress"))
        return violet();
    if (word == QLatin1String("resolved"))
        return statusGreen(dark);
    if (word == QLatin1String("closed"))
        return statusGrey(dark);
    // The word "new" has no test above, so it ends here in blue together with an empty or unknown
    // word.
    return statusBlue(dark);
}

bool complaintIsFinal(const QString &word)
{
    return word == QLatin1String("resolved") || word == QLatin1String("closed");
}

StatusColors priorityColors(const QString &priority)
{
    QColor color = priority == QLatin1String("high") ? rgb(0xEF4444) : priority == QLatin1String("medium") ? rgb(0xF59E0B) : rgb(0x10B981);
    // The ground is a copy of the text colour with its alpha lowered, so it tints whatever lies
    // beneath and the function needs no theme flag.
    QColor ground = color;
    ground.setAlphaF(0.1);
    return {color, ground};
}

QStringList complaintCategories()
{
    return {QStringLiteral("academic"), QStringLiteral("fee"),    QStringLiteral("transport"), QStringLiteral("facility"),
            QStringLiteral("staff"),    QStringLiteral("hostel"), QStringLiteral("other")};
}

QStringList complaintPriorities()
{
    return {QStringLiteral("low"), QStringLiteral("normal"), QStringLiteral("high")};
}

// ---- couriers -----------------------------------------------------------------------------------

StatusColors courierStatusColors(const QString &word, bool dark)
{
    // Just "pending" is amber; any other word, an empty one included, is shown as settled in
    // green.
    return word == QLatin1String("pending") ? statusAmber(dark) : statusGreen(dark);
}

StatusColors courierDirectionColors(const QString &direction, bool dark)
{
    // The comparison is exact, so pass the lower-cased word from courierDirection; every word
    // other than "incoming" takes the orange pair.
    if (direction == QLatin1String("incoming"))
        return statusBlue(dark);
    return {rgb(0xEA580C), rgb(0xFFF7ED)};
}

QString courierDirection(const Json &courier)
{
    return read(courier, {"direction", "type"}).toLower();
}

// ---- student documents --------------------------------------------------------------------------

bool documentIsVerified(const Json &document)
{
    const Json *flag = json::find(document, "verified");
    // The type is tested before get<bool>(), which would throw on a flag that is not a boolean;
    // such a flag falls through to the status.
    if (flag && flag->is_boolean() && flag->get<bool>())
        return true;
    return statusWord(document) == QLatin1String("verified");
}

StatusColors documentColors(bool verified, bool dark)
{
    return verified ? statusGreen(dark) : statusAmber(dark);
}

QString documentThirdLine(const QString &className, const QString &admissionNumber)
{
    // With "8-A" and "1042" the line grows to "8-A", "8-A · " and "8-A · #1042"; the separator is
    // added just when both parts exist, so a single part has no stray dot.
    QString line = className;
    if (!className.isEmpty() && !admissionNumber.isEmpty())
        line += QStringLiteral(" · ");
    if (!admissionNumber.isEmpty())
        line += QLatin1Char('#') + admissionNumber;
    return line;
}

// ---- student requests ---------------------------------------------------------------------------

QStringList requestStatuses()
{
    return {QStringLiteral("pending"), QStringLiteral("processing"), QStringLiteral("approved"), QStringLiteral("completed"),
            QStringLiteral("rejected")};
}

QString requestMenuLabel(const QString &word)
{
    return firstUpper(word);
}

StatusColors requestStatusColors(const QString &word, bool dark)
{
    if (word == QLatin1String("pending"))
        return statusAmber(dark);
    if (word == QLatin1String("processing"))
        return violet();
    if (word == QLatin1String("approved"))
        return statusBlue(dark);
    if (word == QLatin1String("completed"))
        return statusGreen(dark);
    if (word == QLatin1String("rejected"))
        return statusRed(dark);
    // The five known words have returned by now, so grey marks a word outside the status menu.
    return statusGrey(dark);
}

bool requestIsFinal(const QString &word)
{
    return word == QLatin1String("completed") || word == QLatin1String("rejected");
}

QList<QPair<QString, QString>> requestTypes()
{
    return {{QStringLiteral("bonafide_certificate"), QStringLiteral("Bonafide Certificate")},
            {QStringLiteral("character_certificate"), QStringLiteral("Character Certificate")},
            {QStringLiteral("tc"), QStringLiteral("Transfer Certificate (TC)")},
            {QStringLiteral("id_card"), QStringLiteral("ID Card")},
            {QStringLiteral("study_certificate"), QStringLiteral("Study Certificate")},
            {QStringLiteral("section_change"), QStringLiteral("Section/Class Change")},
            {QStringLiteral("document_request"), QStringLiteral("Document Request")},
            {QStringLiteral("name_correction"), QStringLiteral("Name Correction")},
            {QStringLiteral("other"), QStringLiteral("Other")}};
}

QString requestTypeText(const QString &type)
{
    // For "id_card" the parts "id" and "card" become "Id" and "Card" and are joined to "Id Card";
    // an empty type gives one empty part and so an empty text.
    QStringList parts = type.split(QLatin1Char('_'));
    for (QString &part : parts)
        part = firstUpper(part);
    return parts.join(QLatin1Char(' '));
}

QString requestTypeIcon(const QString &typeText)
{
    // The tests look for parts of words and the first hit wins, so their order decides: "Study
    // Certificate" stops at the first test with "award", "Tc" goes on to "log-out" and "Id Card"
    // to "credit-card". A new test must be placed with the earlier ones in mind.
    const QString t = typeText.toLower();
    if (t.contains(QLatin1String("bonafide")) || t.contains(QLatin1String("certificate")))
        return QStringLiteral("award");
    if (t.contains(QLatin1String("tc")) || t.contains(QLatin1String("transfer")))
        return QStringLiteral("log-out");
    if (t.contains(QLatin1String("id")) || t.contains(QLatin1String("card")))
        return QStringLiteral("credit-card");
    if (t.contains(QLatin1String("section")) || t.contains(QLatin1String("class")))
        return QStringLiteral("users");
    if (t.contains(QLatin1String("document")))
        return QStringLiteral("file-text");
    if (t.contains(QLatin1String("correction")))
        return QStringLiteral("edit-3");
    return QStringLiteral("help-circle");
}

} // namespace qb::office
