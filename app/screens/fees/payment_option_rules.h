#pragma once
// How the office keeps the school's payment options ("/fees/payment-options"): the titles an
// option shows, its preview link, and the form that adds or edits one with the checks a save
// passes before anything is sent.

#include "core/json.h"

#include <QString>

#include <optional>

namespace qb::fees {

// "title", "School Fee Payment" when missing (the card and the form).
QString optionCardTitle(const Json &option);
// "title", "Payment Option" when missing (the preview and the delete question).
QString optionPreviewTitle(const Json &option);
QString optionUpiId(const Json &option);
QString optionQrImageUrl(const Json &option);
// The option's "id" read as a whole number.
std::optional<qint64> optionId(const Json &option);

// The link the preview's QR code encodes for an option without an image: "upi://pay?pa=" and
// the UPI id as stored, "&pn=" and the preview title as a URI component, "&cu=INR". Empty when
// the option has no UPI id or one that is not well formed (the parent's pay sheet check).
QString optionPreviewLink(const Json &option);

// "Are you sure you want to delete "<title>"? Students will no longer see this option for
// payment."
QString optionDeleteQuestion(const Json &option);

// The add or edit form.
struct OptionForm
{
    bool editing = false;
    Json existing;               // the option being edited
    QString title;               // starts with the option's title, else "School Fee Payment"
    QString upiId;
    QString filePath;            // the chosen image; none at first
    QString fileName;
    bool active = true;          // "Active for Students"; on unless the option says false
    QString currentQrUrl;        // the option's image, as stored

    static OptionForm add();
    static OptionForm edit(const Json &option);

    // What the image button reads.
    QString imageButtonText() const;
    // "Current QR Code:" shows while the option has an image and no file has been chosen.
    bool showsCurrentImage() const;
};

// What a save sends after its checks: the create or the update, with the trimmed values.
struct OptionSave
{
    bool update = false;
    qint64 id = 0;               // update only
    QString title;               // the trimmed title, "School Fee Payment" when empty
    QString upiId;               // trimmed
    QString filePath;
    bool active = true;
};

// The save of a form, or the refusal's text (shown in the error style; nothing is sent):
// neither a UPI id nor an image; a UPI id that is not well formed; an edited option whose id
// is not a whole number.
struct OptionSaveCheck
{
    std::optional<OptionSave> save;
    QString refusal;
};
OptionSaveCheck checkOptionSave(const OptionForm &form);

} // namespace qb::fees
