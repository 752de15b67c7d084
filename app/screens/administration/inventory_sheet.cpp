/*
 * Builds the form for one asset, checks what was typed and sends it as a create or an update.
 * Whether m_asset holds a record decides between the two throughout: the title, the starting
 * values, the button's text and the request. open() creates and presents the sheet with the
 * categories the screen holds at that moment. save() then goes through its checks in order, waits
 * for the request and has the screen reload, working only with local copies once the wait is over.
 */
#include "screens/administration/inventory_sheet.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "screens/administration/inventory_rules.h"
#include "screens/administration/inventory_screen.h"
#include "services/school_api_service.h"
#include "widgets/action_card_view.h"
#include "widgets/app_feedback.h"
#include "widgets/field_checks.h"
#include "widgets/form_fields.h"
#include "widgets/list_top.h"
#include "widgets/sheet_parts.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace qb {

namespace {

QLineEdit *makeLine(QWidget *parent, const QString &objectName, const QString &text)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(objectName);
    return field;
}

} // namespace

// The base class is initialised first, so the title reads the parameter before it is moved into
// m_asset. Swapping those roles would read a moved-from value.
AssetSheet::AssetSheet(InventoryScreen *screen, std::optional<Json> asset, const std::vector<Json> &categories)
    : RecordSheet(QStringLiteral("assetSheet"), asset ? QStringLiteral("Edit Asset") : QStringLiteral("Add Asset")),
      m_screen(screen), m_asset(std::move(asset))
{
    // From here on only m_asset is used, since the parameter's contents have been moved away.
    const bool editing = m_asset.has_value();
    const Json *record = editing ? &*m_asset : nullptr;
    // Gives the starting text of a field: the record's value when editing, an empty string for a
    // new asset.
    auto text = [record](std::string_view key) { return record ? json::text(json::find(*record, key)) : QString(); };
    QWidget *content = this->content();
    QVBoxLayout *form = this->form();

    m_name = makeLine(this, QStringLiteral("assetNameField"), text("name"));
    addLabelledField(form, content, QStringLiteral("Asset Name *"), m_name);
    addRequired(m_name);

    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(12);
    m_code = makeLine(this, QStringLiteral("assetCodeField"), text("asset_code"));
    m_quantity = makeLine(this, QStringLiteral("assetQuantityField"), inventory::quantityField(record));
    // The hint only suggests a keyboard to the input method and rejects nothing; the typed text is
    // checked by assetFormError() in save().
    m_quantity->setInputMethodHints(Qt::ImhDigitsOnly);
    addSheetField(codeRow, this, QStringLiteral("Asset Code"), m_code);
    addSheetField(codeRow, this, QStringLiteral("Quantity"), m_quantity);
    form->addLayout(codeRow);

    auto *costRow = new QHBoxLayout;
    costRow->setSpacing(12);
    m_unitCost = makeLine(this, QStringLiteral("assetUnitCostField"), inventory::unitCostField(record));
    m_unitCost->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    m_condition = new QComboBox(this);
    m_condition->setObjectName(QStringLiteral("assetConditionField"));
    // Each entry shows the word in capitals but carries the original as its data: GOOD on screen,
    // "good" in the request.
    for (const QString &word : inventory::conditionChoices(record))
        m_condition->addItem(word.toUpper(), word);
    const QString preset = record ? inventory::condition(*record) : QStringLiteral("good");
    // findData() returns -1 for a value that is not in the list, and max() turns that into the
    // first entry.
    m_condition->setCurrentIndex(std::max(0, m_condition->findData(preset)));
    addSheetField(costRow, this, QStringLiteral("Unit Cost (₹)"), m_unitCost);
    addSheetField(costRow, this, QStringLiteral("Condition"), m_condition);
    form->addLayout(costRow);

    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("assetCategoryField"));
    // Stands at index 0 with an empty id, so it is also the fallback below when no category is
    // preset or the preset one is no longer listed.
    m_category->addItem(QStringLiteral("No Category"), QString());
    for (const Json &category : categories) {
        const Json *name = json::find(category, "name");
        // A category without a name is still offered as Unknown, and its id is kept so it can be
        // chosen.
        m_category->addItem(json::isNone(name) ? QStringLiteral("Unknown") : json::text(name), json::idText(category));
    }
    const QString chosen = inventory::presetCategory(record, categories);
    m_category->setCurrentIndex(chosen.isEmpty() ? 0 : std::max(0, m_category->findData(chosen)));
    addLabelledField(form, content, QStringLiteral("Category"), m_category);

    m_location = makeLine(this, QStringLiteral("assetLocationField"), text("location"));
    addLabelledField(form, content, QStringLiteral("Location (Room/Lab/Floor)"), m_location);

    addSaveButton(editing ? QStringLiteral("Save Changes") : QStringLiteral("Add Asset"), QStringLiteral("assetSaveButton"),
                  QStringLiteral("asset save"), {m_name, m_code, m_quantity, m_unitCost, m_condition, m_category, m_location});
}

// Returns null without creating anything when no sheet can be opened. The screen must not be null,
// as its categories are read here. The result is a QPointer because the sheet can be destroyed
// while a caller still holds it.
QPointer<AssetSheet> AssetSheet::open(InventoryScreen *screen, std::optional<Json> asset)
{
    if (!canOpen())
        return nullptr;
    auto *sheet = new AssetSheet(screen, std::move(asset), screen->categories());
    sheet->present(QStringLiteral("assetSheetScrim"), sheet->m_name);
    return sheet;
}

QCoro::Task<> AssetSheet::save()
{
    // A second press during a running save, or an empty required field, ends here without a
    // request.
    if (isSaving() || !requiredFilled())
        co_return;
    // The pointer is copied into the coroutine because the sheet itself may be gone after the
    // request, and its members with it. Code after the wait may use only locals such as screen and
    // id.
    QPointer<InventoryScreen> screen = m_screen;
    if (!screen)
        co_return;
    const inventory::AssetForm form{.name = m_name->text(),
                                    .assetCode = m_code->text(),
                                    .quantity = m_quantity->text(),
                                    .unitCost = m_unitCost->text(),
                                    .condition = m_condition->currentData().toString(),
                                    .location = m_location->text(),
                                    .categoryId = m_category->currentData().toString()};
    if (const QString problem = inventory::assetFormError(form); !problem.isEmpty()) {
        AppFeedback::showMessage(problem, MessageKind::refusal);
        // The field is chosen by comparing the message text, so this literal must stay equal to
        // the one assetFormError() returns. Any other message points at the unit cost.
        showRefusedField(problem == QLatin1String("Enter a valid quantity") ? m_quantity : m_unitCost);
        co_return;
    }
    const Json body = inventory::assetBody(form, m_asset.has_value());
    // The request holds the service, so it may outlive the screen.
    std::shared_ptr<SchoolApiService> api = screen->api();
    const QString token = screen->token();
    // An id means update, no id means create. It is kept as a local because it is needed again
    // after the wait.
    const std::optional<QString> id = m_asset ? std::optional(json::idText(*m_asset)) : std::nullopt;
    const auto work = [api, token, id, body] { return id ? api->updateAsset(token, *id, body) : api->createAsset(token, body); };
    // On failure the screen is left as it is, without a reload.
    if (!co_await saveAndClose(work))
        co_return;
    // The screen may have been closed while the request ran; the asset is saved all the same, and
    // there is nothing left to refresh.
    if (!screen)
        co_return;
    // A new asset stands at the list's top: the list shows it when it comes back.
    if (!id)
        showTopAtNextReload(screen->assetList());
    screen->reload();
}

} // namespace qb
