/*
 * Reads a payment option's JSON into the titles, links and questions the screens show, and turns a
 * filled form into a save or a refusal. A form starts in add() or edit(), is changed by its
 * dialog, and then goes to checkOptionSave, which works on a copy and leaves the form as it was.
 * Nothing here sends a request or keeps state between calls.
 */
#include "screens/fees/payment_option_rules.h"

#include "screens/fees/pay_fee_rules.h"


namespace qb::fees {

namespace {

const QString kDefaultTitle = QStringLiteral("School Fee Payment");

QString titleOr(const Json &option, const QString &fallback)
{
    // A title of blanks counts as missing, but a real one is returned untrimmed.
    const QString title = json::text(json::find(option, "title"));
    return title.trimmed().isEmpty() ? fallback : title;
}

} // namespace

QString optionCardTitle(const Json &option)
{
    return titleOr(option, kDefaultTitle);
}

QString optionPreviewTitle(const Json &option)
{
    return titleOr(option, QStringLiteral("Payment Option"));
}

QString optionUpiId(const Json &option)
{
    return json::text(json::find(option, "upi_id"));
}

QString optionQrImageUrl(const Json &option)
{
    return json::text(json::find(option, "qr_image_url"));
}

std::optional<qint64> optionId(const Json &option)
{
    return json::wholeNumber(json::find(option, "id"));
}

QString optionPreviewLink(const Json &option)
{
    const QString upiId = optionUpiId(option);
    if (upiId.isEmpty() || !isWellFormedUpiId(upiId))
        return {};
    // Only the title is encoded, since free text can hold "&" or "=" and would break the query;
    // the id has passed the check above.
    return QStringLiteral("upi://pay?pa=") + upiId + QStringLiteral("&pn=") + encodeUpiText(optionPreviewTitle(option))
           + QStringLiteral("&cu=INR");
}

QString optionDeleteQuestion(const Json &option)
{
    return QStringLiteral("Are you sure you want to delete \"") + optionPreviewTitle(option)
           + QStringLiteral("\"? Students will no longer see this option for payment.");
}

OptionForm OptionForm::add()
{
    OptionForm form;
    form.title = kDefaultTitle;
    return form;
}

OptionForm OptionForm::edit(const Json &option)
{
    OptionForm form;
    form.editing = true;
    form.existing = option;
    const Json *title = json::find(option, "title");
    // Blank text is not replaced here, unlike in titleOr; checkOptionSave does that at the save.
    form.title = json::isNone(title) ? kDefaultTitle : json::text(title);
    form.upiId = optionUpiId(option);
    form.active = isOptionActive(option);
    form.currentQrUrl = optionQrImageUrl(option);
    return form;
}

QString OptionForm::imageButtonText() const
{
    if (!fileName.isEmpty())
        return fileName;
    return currentQrUrl.isEmpty() ? QStringLiteral("Upload QR Image (JPG/PNG)") : QStringLiteral("Replace QR Code Image");
}

bool OptionForm::showsCurrentImage() const
{
    return !currentQrUrl.isEmpty() && filePath.isEmpty();
}

OptionSaveCheck checkOptionSave(const OptionForm &form)
{
    OptionSave save;
    save.title = form.title.trimmed();
    if (save.title.isEmpty())
        save.title = kDefaultTitle;
    save.upiId = form.upiId.trimmed();
    save.filePath = form.filePath;
    save.active = form.active;
    // A stored image is enough: an edit may clear the UPI id and choose no file as long as
    // currentQrUrl is set.
    if (save.upiId.isEmpty() && save.filePath.isEmpty() && form.currentQrUrl.isEmpty())
        return {std::nullopt, QStringLiteral("Please add a UPI ID or upload a QR image.")};
    if (!save.upiId.isEmpty() && !isWellFormedUpiId(save.upiId))
        return {std::nullopt, QStringLiteral("Invalid UPI ID. Enter it as name@bank, for example school@okaxis.")};
    if (form.editing) {
        // Without an id the update has no target, so the save is refused here and not sent with id
        // 0.
        const std::optional<qint64> id = optionId(form.existing);
        if (!id)
            return {std::nullopt, QStringLiteral("Unable to update this payment option. Refresh and try again.")};
        save.update = true;
        save.id = *id;
    }
    return {save, {}};
}

} // namespace qb::fees
