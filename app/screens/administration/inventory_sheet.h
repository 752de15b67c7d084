#pragma once
// The asset sheet: add an asset or edit one. "Add Asset" / "Save Changes" sends the body of
// inventory::assetBody (nothing while the trimmed name is empty); while the request runs the
// button shows its ring, nothing can be edited and the sheet cannot be dismissed. Success
// closes the sheet and reloads the screen; a failure shows its text as a toast and keeps the
// sheet open with what was typed.

#include "core/json.h"
#include "screens/administration/record_sheet.h"

#include <QPointer>

#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;

namespace qb {

class InventoryScreen;

class AssetSheet : public RecordSheet
{
    Q_OBJECT
public:
    AssetSheet(InventoryScreen *screen, std::optional<Json> asset, const std::vector<Json> &categories);
    // Opens the sheet on the main navigator's overlay; none without a navigator.
    static QPointer<AssetSheet> open(InventoryScreen *screen, std::optional<Json> asset);

    QLineEdit *nameField() const { return m_name; }
    QComboBox *conditionField() const { return m_condition; }
    QComboBox *categoryField() const { return m_category; }

private:
    QCoro::Task<> save() override;

    QPointer<InventoryScreen> m_screen;
    std::optional<Json> m_asset;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_code = nullptr;
    QLineEdit *m_quantity = nullptr;
    QLineEdit *m_unitCost = nullptr;
    QComboBox *m_condition = nullptr;
    QComboBox *m_category = nullptr;
    QLineEdit *m_location = nullptr;
};

} // namespace qb
