# Runs cmake/check_namespaces.cmake over small app trees written here, one per case: each that
# breaks the rule for names must fail with what it names, the good one must pass.
#   cmake -DCHECKER=<source>/cmake/check_namespaces.cmake -DWORK_DIR=<scratch folder> -P test_check_namespaces.cmake
include("${CMAKE_CURRENT_LIST_DIR}/case_verdict.cmake")
trial_start(CHECKER WORK_DIR)

# names_file(<case> <path> <text>) writes one file of a case under <WORK_DIR>/<case>/app (the
# texts hold semicolons, so each file is its own call); names_case(<case> <"pass" or a text the
# failure must show>) then runs the check over that tree.
function(names_file name path text)
  file(WRITE "${WORK_DIR}/${name}/app/${path}" "${text}\n")
endfunction()

function(names_case name expected)
  set(root "${WORK_DIR}/${name}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DAPP_DIR=${root}/app -P "${CHECKER}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  case_verdict("${name}" "${expected}" "${status}" "${out}")
  set(failures "${failures}" PARENT_SCOPE)
  math(EXPR count "${count} + 1")
  set(count ${count} PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")

# Good: a screen in qb, an area's rules and records in a topic namespace (written either way), a
# file's own widget in an anonymous namespace inside one, forward declarations closed by name.
names_file(good screens/fees/fees_screen.h [=[
namespace qb {
class AuthProvider;
} // namespace qb
namespace qb {
class FeesScreen : public QWidget
{
    Q_OBJECT
};
} // namespace qb]=])
names_file(good screens/fees/fee_rules.h [=[
namespace qb::fees {
struct Due
{
    double amount = 0;
};
QString dueText(const Due &due);
} // namespace qb::fees]=])
names_file(good screens/hostel/hostel_rules.h [=[
namespace qb {
namespace hostel {
int roomCount(const QString &text);
} // namespace hostel
} // namespace qb]=])
names_file(good screens/transport/van_rules.cpp [=[
namespace qb::transport {
namespace {
class Dot : public QWidget
{
    Q_OBJECT
};
} // namespace
} // namespace qb::transport]=])
names_file(good screens/fees/fee_lines.h [=[
namespace qb::fees {
struct FeeLines : public std::vector<QString>
{
};
} // namespace qb::fees]=])
names_case(good pass)

# An area's screen in the area's namespace, in both spellings.
names_file(screen_in_area_namespace screens/transport/van_grid.h [=[
namespace qb::transport {
class VanGrid : public QWidget
{
    Q_OBJECT
};
} // namespace qb::transport]=])
names_case(screen_in_area_namespace "app/screens/transport/van_grid.h: class VanGrid inside namespace transport")
names_file(screen_in_nested_namespace screens/hostel/rooms_screen.h [=[
namespace qb {
namespace hostel {
class RoomsScreen : public QWidget
{
    Q_OBJECT
};
} // namespace hostel
} // namespace qb]=])
names_case(screen_in_nested_namespace "app/screens/hostel/rooms_screen.h: class RoomsScreen inside namespace hostel")

# A Qt class without the macro (a delegate) and a gadget are classes Qt sees too.
names_file(delegate_in_topic_namespace screens/documents/card_delegate.h [=[
namespace qb::documents {
class CardDelegate final : public QStyledItemDelegate
{
};
} // namespace qb::documents]=])
names_case(delegate_in_topic_namespace "app/screens/documents/card_delegate.h: class CardDelegate inside namespace documents")
names_file(gadget_in_topic_namespace screens/fees/fee_row.h [=[
namespace qb::fees {
struct FeeRow
{
    Q_GADGET
};
} // namespace qb::fees]=])
names_case(gadget_in_topic_namespace "app/screens/fees/fee_row.h: class FeeRow inside namespace fees")

# A namespace of its own beside qb, and one closed without its name.
names_file(outside_qb screens/fees/accountant_cards.h [=[
namespace accountant {
int cardCount();
} // namespace accountant]=])
names_case(outside_qb "app/screens/fees/accountant_cards.h: namespace accountant outside qb")
names_file(unnamed_close widgets/card.h [=[
namespace qb {
class Card;
}]=])
names_case(unnamed_close "app/widgets/card.h: a namespace left without")

# A topic spelt otherwise than in lower camel case, as a part of qb::x or nested.
names_file(snake_case_topic screens/students/teacher_students_rules.h [=[
namespace qb::teacher_students {
int tileCount();
} // namespace qb::teacher_students]=])
names_case(snake_case_topic "app/screens/students/teacher_students_rules.h: namespace teacher_students is not spelt in lower camel case")
names_file(capitalised_topic screens/administration/subject_multi_select.h [=[
namespace qb {
namespace SubjectDialog {
int open();
} // namespace SubjectDialog
} // namespace qb]=])
names_case(capitalised_topic "app/screens/administration/subject_multi_select.h: namespace SubjectDialog is not spelt in lower camel case")

# Opened on one line with more after the brace: the namespaces and what they hold are not
# seen one line at a time, so the line is refused.
names_file(one_line_namespaces screens/transport/van_alert_rules.h [=[
namespace qb { namespace van_alert { int alertCount(); } }]=])
names_case(one_line_namespaces "app/screens/transport/van_alert_rules.h: namespace qb is opened with more on its line")

# A Qt class reached through a template: a Qt class as the template's argument, and an app
# template that is itself a Qt class (declared in another file).
names_file(qt_class_as_template_argument screens/transport/van_alert_card.h [=[
namespace qb::vanAlert {
class AlertCard : public Framed<QWidget>
{
};
} // namespace qb::vanAlert]=])
names_case(qt_class_as_template_argument "app/screens/transport/van_alert_card.h: class AlertCard inside namespace vanAlert")
names_file(app_template_qt_base widgets/list_screen.h [=[
namespace qb {
template <typename Record>
class ListScreen : public QWidget
{
};
} // namespace qb]=])
names_file(app_template_qt_base screens/transport/van_alert_list.h [=[
namespace qb::vanAlert {
class AlertList final : public ListScreen<Alert>
{
};
} // namespace qb::vanAlert]=])
names_case(app_template_qt_base "app/screens/transport/van_alert_list.h: class AlertList inside namespace vanAlert")

# A header of another ending is read too.
names_file(hpp_header screens/fees/fee_view.hpp [=[
namespace qb::fees {
class FeeView : public QWidget
{
    Q_OBJECT
};
} // namespace qb::fees]=])
names_case(hpp_header "app/screens/fees/fee_view.hpp: class FeeView inside namespace fees")

# A tree with no file of the app judges nothing, and says so.
file(MAKE_DIRECTORY "${WORK_DIR}/empty/app")
names_case(empty "Names: nothing was judged")

trial_end("The names check")
