#include "screens/administration/inventory_sheet.h"

#include "core/app_theme.h"
#include "core/async.h"
#include "core/navigator.h"
#include "screens/administration/inventory_rules.h"
#include "screens/administration/inventory_screen.h"
#include "services/school_api_service.h"
#include "widgets/app_feedback.h"
#include "widgets/form_fields.h"
#include "widgets/save_routine.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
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

void addSheetField(QHBoxLayout *row, QWidget *parent, const QString &caption, QWidget *field)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    addLabelledField(column, parent, caption, field);
    row->addLayout(column, 1);
}

AssetSheet::AssetSheet(InventoryScreen *screen, std::optional<Json> asset, const std::vector<Json> &categories)
    : m_screen(screen), m_asset(std::move(asset))
{
    setObjectName(QStringLiteral("assetSheet"));
    setAttribute(Qt::WA_StyledBackground);
    const bool editing = m_asset.has_value();
    const Json *record = editing ? &*m_asset : nullptr;
    auto text = [record](std::string_view key) { return record ? json::text(json::find(*record, key)) : QString(); };

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 10, 24, 24);
    column->setSpacing(10);
    m_close = addSheetHead(this, editing ? QStringLiteral("Edit Asset") : QStringLiteral("Add Asset"),
                                QStringLiteral("assetSheet"));
    connect(m_close, &QToolButton::clicked, this, [this] { Overlay::handleOf(this).close(); });

    // The fields scroll when the window is too low for the whole form.
    auto *content = new QWidget;
    auto *form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(10);
    column->addWidget(makeSheetScroll(content), 1);

    m_name = makeLine(this, QStringLiteral("assetNameField"), text("name"));
    addLabelledField(form, content, QStringLiteral("Asset Name *"), m_name);

    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(12);
    m_code = makeLine(this, QStringLiteral("assetCodeField"), text("asset_code"));
    m_quantity = makeLine(this, QStringLiteral("assetQuantityField"), inventory::quantityField(record));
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
    for (const QString &word : inventory::conditionChoices(record))
        m_condition->addItem(word.toUpper(), word);
    const QString preset = record ? inventory::condition(*record) : QStringLiteral("good");
    m_condition->setCurrentIndex(std::max(0, m_condition->findData(preset)));
    addSheetField(costRow, this, QStringLiteral("Unit Cost (₹)"), m_unitCost);
    addSheetField(costRow, this, QStringLiteral("Condition"), m_condition);
    form->addLayout(costRow);

    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("assetCategoryField"));
    m_category->addItem(QStringLiteral("No Category"), QString());
    for (const Json &category : categories) {
        const Json *name = json::find(category, "name");
        m_category->addItem(json::isNone(name) ? QStringLiteral("Unknown") : json::text(name), inventory::recordId(category));
    }
    const QString chosen = inventory::presetCategory(record, categories);
    m_category->setCurrentIndex(chosen.isEmpty() ? 0 : std::max(0, m_category->findData(chosen)));
    addLabelledField(form, content, QStringLiteral("Category"), m_category);

    m_location = makeLine(this, QStringLiteral("assetLocationField"), text("location"));
    addLabelledField(form, content, QStringLiteral("Location (Room/Lab/Floor)"), m_location);

    m_save = new BusyButton(editing ? QStringLiteral("Save Changes") : QStringLiteral("Add Asset"), this);
    m_save->setObjectName(QStringLiteral("assetSaveButton"));
    connect(m_save, &QPushButton::clicked, this, [this] { launch(save(), QStringLiteral("asset save")); });
    form->addSpacing(6);
    form->addWidget(m_save);

    m_saving = new SaveRoutine(this);
    m_saving->lock({m_name, m_code, m_quantity, m_unitCost, m_condition, m_category, m_location, m_close});
    m_saving->setButton(m_save);
}

QPointer<AssetSheet> AssetSheet::open(InventoryScreen *screen, std::optional<Json> asset)
{
    Navigator *nav = Navigator::instance();
    if (!nav || !nav->overlay())
        return nullptr;
    auto *sheet = new AssetSheet(screen, std::move(asset), screen->categories());
    sheet->m_handle = nav->overlay()->openSheet(
        sheet, ModalOptions{.dismissible = true, .objectName = QStringLiteral("assetSheetScrim"), .maxWidth = 640});
    sheet->m_name->setFocus();
    return sheet;
}

bool AssetSheet::isSaving() const
{
    return m_saving->isRunning();
}

QCoro::Task<> AssetSheet::save()
{
    if (isSaving() || m_name->text().trimmed().isEmpty())
        co_return;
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
        co_return;
    }
    const Json body = inventory::assetBody(form, m_asset.has_value());
    const ModalHandle handle = m_handle;
    // The request holds the service, so it may outlive the screen.
    std::shared_ptr<SchoolApiService> api = screen->api();
    const QString token = screen->token();
    const std::optional<QString> id = m_asset ? std::optional(inventory::recordId(*m_asset)) : std::nullopt;
    const auto work = [api, token, id, body] { return id ? api->updateAsset(token, *id, body) : api->createAsset(token, body); };
    if (!co_await m_saving->run(work))
        co_return;
    handle.close();
    if (screen)
        screen->reload();
}

} // namespace qb
