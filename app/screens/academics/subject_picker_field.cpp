/*
 * Supplies a multi-select field with wording for subjects. The caller's texts pass through a
 * helper that fills the gaps, and everything else, callbacks included, is moved on to
 * MultiSelectField, which does the work.
 */
#include "screens/academics/subject_picker_field.h"

namespace qb {

namespace {

// Takes texts by value, so the defaults go into a copy that is returned. A caller that sets just
// texts.search keeps it and gets the other three defaults.
MultiSelectField::Texts subjectTexts(MultiSelectField::Texts texts)
{
    const auto orDefault = [](QString &text, const QString &fallback) {
        if (text.isEmpty())
            text = fallback;
    };
    orDefault(texts.all, QStringLiteral("All subjects"));
    orDefault(texts.none, QStringLiteral("Select subjects"));
    orDefault(texts.search, QStringLiteral("Search subject"));
    orDefault(texts.add, QStringLiteral("Add New Subject"));
    return texts;
}

} // namespace

HomeworkMultiSelectDropdownField::HomeworkMultiSelectDropdownField(const QString &label, const QString &featherIcon, Texts texts,
                                                                   LabelOf labelOf, IdOf idOf,
                                                                   std::function<void(bool)> onAllChanged,
                                                                   std::function<void(qint64)> onToggle, QWidget *parent)
    : MultiSelectField(QStringLiteral("subjectField"), label, featherIcon, subjectTexts(std::move(texts)), std::move(labelOf),
                       std::move(idOf), std::move(onAllChanged), std::move(onToggle), parent)
{
    setPickerName(QStringLiteral("subjectPicker"));
}

} // namespace qb
