#pragma once
// The subject field of the homework sheet: the kit's multi-select field with the subjects'
// texts ("All subjects", "Select subjects", "Search subject", "Add New Subject") and names
// ("subjectField", its picker "subjectPicker"). The chosen set belongs to the caller, which
// hands the new state back with setState().

#include "widgets/multi_select_field.h"

namespace qb {

class HomeworkMultiSelectDropdownField : public MultiSelectField
{
    Q_OBJECT
public:
    // Empty texts take the subjects' defaults.
    HomeworkMultiSelectDropdownField(const QString &label, const QString &featherIcon, Texts texts, LabelOf labelOf,
                                     IdOf idOf, std::function<void(bool)> onAllChanged,
                                     std::function<void(qint64)> onToggle, QWidget *parent = nullptr);
};

} // namespace qb
