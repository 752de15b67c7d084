#pragma once
// The asset sheet: add an asset or edit one. "Add Asset" / "Save Changes" sends the body of
// inventory::assetBody (nothing while the trimmed name is empty); while the request runs the
// button shows its ring, nothing can be edited and the sheet cannot be dismissed. Success
// closes the sheet and reloads the screen; a failure shows its text as a toast and keeps the
// sheet open with what was typed.

#include "core/json.h"
#include "core/overlay.h"
#include "widgets/sheet_parts.h"

#include <qcoro/qcorotask.h>

#include <QFrame>
#include <QPointer>

#include <optional>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QToolButton;

namespace qb {

class BusyButton;
class InventoryScreen;
class SaveRoutine;

class AssetSheet : public QFrame
{
    Q_OBJECT
public:
    AssetSheet(InventoryScreen *screen, std::optional<Json> asset, const std::vector<Json> &categories);
    // Opens the sheet on the main navigator's overlay; none without a navigator.
    static QPointer<AssetSheet> open(InventoryScreen *screen, std::optional<Json> asset);

    QLineEdit *nameField() const { return m_name; }
    QComboBox *conditionField() const { return m_condition; }
    QComboBox *categoryField() const { return m_category; }
    BusyButton *saveButton() const { return m_save; }
    bool isSaving() const;

private:
    QCoro::Task<> save();

    QPointer<InventoryScreen> m_screen;
    std::optional<Json> m_asset;
    ModalHandle m_handle;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_code = nullptr;
    QLineEdit *m_quantity = nullptr;
    QLineEdit *m_unitCost = nullptr;
    QComboBox *m_condition = nullptr;
    QComboBox *m_category = nullptr;
    QLineEdit *m_location = nullptr;
    QToolButton *m_close = nullptr;
    BusyButton *m_save = nullptr;
    SaveRoutine *m_saving = nullptr;
};

// A caption above a field, in a column added to row.
void addSheetField(QHBoxLayout *row, QWidget *parent, const QString &caption, QWidget *field);

} // namespace qb
