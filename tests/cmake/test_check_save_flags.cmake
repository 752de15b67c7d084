# Runs cmake/check_save_flags.cmake over a throw-away copy of app/ with the real allowed list:
# the copy as it is passes, and each way of keeping a busy state by hand, put into the copy one
# at a time, fails with the place it names. A folder without C++ files fails as judged nothing.
#   cmake -DCHECKER=<source>/cmake/check_save_flags.cmake -DAPP_SOURCE=<source>/app
#         -DALLOWED=<source>/cmake/save_flags_allowed.txt -DWORK_DIR=<scratch folder> -P test_check_save_flags.cmake
include("${CMAKE_CURRENT_LIST_DIR}/case_verdict.cmake")
trial_start(CHECKER APP_SOURCE ALLOWED WORK_DIR)
set(copy "${WORK_DIR}/app")
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(COPY "${APP_SOURCE}" DESTINATION "${WORK_DIR}")

function(run_check name expected app allowed)
  execute_process(COMMAND "${CMAKE_COMMAND}" -DAPP_DIR=${app} -DALLOWED=${allowed} -P "${CHECKER}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  # CMake wraps a message's first paragraph at the width of a line: compare the words.
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${out}")
  case_verdict("${name}" "${expected}" "${status}" "${flat}")
  # Every run that gets to the files says how much it judged.
  if(NOT ARGV4 STREQUAL "BEFORE_THE_FILES" AND NOT out MATCHES "Judged [0-9]+ files")
    string(APPEND failures "${name}: the check did not say how much it judged:\n${out}\n")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
  math(EXPR count "${count} + 1")
  set(count ${count} PARENT_SCOPE)
endfunction()

# save_case(<name> <text the failure must show> <path under app/> <text>): the copy with text
# written into a new file at path, or added at the end of the file there when it exists; the
# copy is put back afterwards.
function(save_case name expected path text)
  set(target "${copy}/${path}")
  set(existed FALSE)
  if(EXISTS "${target}")
    set(existed TRUE)
    file(READ "${target}" before)
    file(APPEND "${target}" "\n${text}\n")
  else()
    get_filename_component(folder "${target}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(WRITE "${target}" "${text}\n")
  endif()
  run_check("${name}" "${expected}" "${copy}" "${ALLOWED}")
  if(existed)
    file(WRITE "${target}" "${before}")
  else()
    file(REMOVE "${target}")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
  set(count ${count} PARENT_SCOPE)
endfunction()

# The copy as it is.
run_check(the_tree pass "${copy}" "${ALLOWED}")

# A button disabled by hand around an await, as the add-subject dialogs did.
set(demo screens/demo/demo_sheet.cpp)
save_case(hand_lock "app/${demo}: a widget disabled by hand around an await (b)" ${demo} [=[
QCoro::Task<> DemoSheet::add(QPushButton *b)
{
    b->setEnabled(false);
    co_await m_api->createFeatureItem(m_token, path, body);
    b->setEnabled(true);
}]=])
save_case(hand_lock_by_setDisabled "app/${demo}: a widget disabled by hand around an await (m_add)" ${demo} [=[
QCoro::Task<> DemoSheet::add()
{
    m_add->setDisabled(true);
    const Json reply = co_await m_api->createFeatureItem(m_token, path, body);
    m_add->setDisabled(false);
}]=])
# The same written on one line, as a statement list.
save_case(hand_lock_on_one_line "app/${demo}: a widget disabled by hand around an await (b)" ${demo} [=[
QCoro::Task<> DemoSheet::add(QPushButton *b)
{
    b->setEnabled(false); co_await m_api->createFeatureItem(m_token, path, body); b->setEnabled(true);
}]=])
# A flag of any name raised over an await, and a counter.
save_case(flag_around_an_await "app/${demo}: a flag held by hand around an await (m_fooBar)" ${demo} [=[
QCoro::Task<> DemoSheet::add()
{
    m_fooBar = true;
    co_await m_api->createFeatureItem(m_token, path, body);
    m_fooBar = false;
}]=])
save_case(counter_around_an_await "app/${demo}: a flag held by hand around an await (m_calls)" ${demo} [=[
QCoro::Task<> DemoSheet::add()
{
    ++m_calls;
    co_await m_api->createFeatureItem(m_token, path, body);
    --m_calls;
}]=])

# A click handler that disables its button and launches the task that awaits and enables it.
save_case(lock_left_to_a_launched_task "app/${demo}: a widget disabled by hand while the task it launched runs (m_save)" ${demo} [=[
void DemoSheet::onSaveClicked()
{
    m_save->setEnabled(false);
    launch(save(), QStringLiteral("save the item"));
}

QCoro::Task<> DemoSheet::save()
{
    co_await m_api->createFeatureItem(m_token, path, body);
    m_save->setEnabled(true);
}]=])
# A lock through a small lambda: one that switches, and a pair that locks and unlocks.
save_case(lock_through_a_lambda "app/${demo}: a widget disabled by hand around an await (lock)" ${demo} [=[
QCoro::Task<> DemoSheet::add()
{
    auto lock = [this](bool on) { m_add->setEnabled(!on); };
    lock(true);
    co_await m_api->createFeatureItem(m_token, path, body);
    lock(false);
}]=])
save_case(lock_through_two_lambdas "app/${demo}: a widget disabled by hand around an await (hold)" ${demo} [=[
QCoro::Task<> DemoSheet::add()
{
    const auto hold = [this] { m_add->setEnabled(false); };
    const auto release = [this] { m_add->setEnabled(true); };
    hold();
    co_await m_api->createFeatureItem(m_token, path, body);
    release();
}]=])
# Hidden or silenced instead of disabled.
save_case(hidden_around_an_await "app/${demo}: a widget disabled by hand around an await (m_add)" ${demo} [=[
QCoro::Task<> DemoSheet::add()
{
    m_add->setVisible(false);
    co_await m_api->createFeatureItem(m_token, path, body);
    m_add->setVisible(true);
}]=])
save_case(signals_blocked_around_an_await "app/${demo}: a widget disabled by hand around an await (m_add)" ${demo} [=[
QCoro::Task<> DemoSheet::add()
{
    m_add->blockSignals(true);
    co_await m_api->createFeatureItem(m_token, path, body);
    m_add->blockSignals(false);
}]=])
# A flag not named m_..., and a pointer kept as the request in flight.
save_case(flag_of_another_name "app/${demo}: a flag held by hand around an await (saving_)" ${demo} [=[
QCoro::Task<> DemoSheet::add()
{
    saving_ = true;
    co_await m_api->createFeatureItem(m_token, path, body);
    saving_ = false;
}]=])
save_case(flag_behind_a_pointer "app/${demo}: a flag held by hand around an await (busy)" ${demo} [=[
QCoro::Task<> addWith(std::shared_ptr<bool> busy, SchoolApiService *api)
{
    *busy = true;
    co_await api->createFeatureItem(token, path, body);
    *busy = false;
}]=])
save_case(pointer_to_the_request "app/${demo}: a request in flight kept by hand around an await (m_reply)" ${demo} [=[
QCoro::Task<> DemoSheet::add()
{
    if (m_reply)
        co_return;
    m_reply = m_api->startUpload(m_token, path, body);
    co_await m_reply->finished();
    m_reply = nullptr;
}]=])
set(header_of_demo screens/demo/demo_sheet.h)
save_case(pointer_named_for_a_request "app/${header_of_demo}: a flag of its own (m_uploading)" ${header_of_demo}
  "class DemoSheet\n{\n    QPointer<QNetworkReply> m_uploading;\n};")
# What is not a busy state: a button off until its field holds text, enabled by a lambda of the
# same function that launches the save; a member's declaration with its first value; a local's.
save_case(enabled_by_the_same_function pass ${demo} [=[
QCoro::Task<> DemoSheet::open()
{
    auto *create = new QPushButton(QStringLiteral("Create"));
    create->setEnabled(false);
    connect(m_name, &QLineEdit::textChanged, create, [create](const QString &text) { create->setEnabled(!text.isEmpty()); });
    connect(create, &QPushButton::clicked, this, [this] { launch(save(), QStringLiteral("save")); });
    co_await m_handle.result();
}]=])
save_case(declarations_and_locals pass ${header_of_demo} [=[
class DemoSheet
{
    QCoro::Task<> add()
    {
        bool first = true;
        co_await m_api->createFeatureItem(m_token, path, body);
        first = false;
    }
    SaveRoutine *m_save = nullptr;
    QPointer<const RowRoutine> m_busy;
};]=])

# The spellings of a flag named for a request in flight.
set(header screens/demo/demo_sheet.h)
save_case(mutable_flag "app/${header}: a flag of its own (m_saving)" ${header} "class DemoSheet\n{\n    mutable bool m_saving = false;\n};")
save_case(in_progress "app/${header}: a flag of its own (m_inProgress)" ${header} "class DemoSheet\n{\n    bool m_inProgress = false;\n};")
save_case(atomic_flag "app/${header}: a flag of its own (m_submitting)" ${header} "class DemoSheet\n{\n    std::atomic<bool> m_submitting{false};\n};")
save_case(second_declarator "app/${header}: a flag of its own (m_deleting)" ${header} "class DemoSheet\n{\n    bool m_dirty = false, m_deleting = false;\n};")
save_case(flag_on_the_class_line "app/${header}: a flag of its own (m_inProgress)" ${header} "class DemoSheet { bool m_inProgress; };")
save_case(flag_after_an_access_label "app/${header}: a flag of its own (m_saving)" ${header} "class DemoSheet\n{\nprivate: bool m_saving = false;\n};")
save_case(busy_count "app/${header}: a flag of its own (m_busyCount)" ${header} "class DemoSheet\n{\n    int m_busyCount = 0;\n};")
save_case(static_flag "app/${header}: a flag of its own (m_importing)" ${header} "class DemoSheet\n{\n    static inline bool m_importing = false;\n};")
save_case(hpp_file "app/screens/demo/demo_sheet.hpp: a flag of its own (m_saving)" screens/demo/demo_sheet.hpp "class DemoSheet\n{\n    bool m_saving = false;\n};")
save_case(inl_file "app/screens/demo/demo_sheet.inl: a flag of its own (m_sending)" screens/demo/demo_sheet.inl "bool m_sending = false;")
save_case(busy_rows "app/${header}: busy rows kept by hand (m_deleting)" ${header} "class DemoRows\n{\n    QSet<QString> m_deleting;\n};")
# The list allows a name in a file, not the file: another flag in a listed file fails.
save_case(flag_in_a_listed_file "app/screens/home/dashboards.h: a flag of its own (m_saving)" screens/home/dashboards.h
  "class DashboardSaving\n{\n    bool m_saving = false;\n};")
save_case(lock_in_a_listed_file "app/screens/home/dashboards.h: a sheet or dialog locked by hand (setDismissible)" screens/home/dashboards.h
  "inline void hold(ModalHandle h) { h.setDismissible(false); }")

# A listed place the tree no longer has, and a line without its name.
file(READ "${ALLOWED}" listed)
file(WRITE "${WORK_DIR}/stale.txt" "${listed}\nscreens/home/dashboards.h | m_gone | a flag that is gone\n")
run_check(stale_entry "screens/home/dashboards.h | m_gone: allowed, but the file keeps no such place" "${copy}" "${WORK_DIR}/stale.txt")
file(WRITE "${WORK_DIR}/unnamed.txt" "screens/home/dashboards.h | the trip's state\n")
run_check(entry_without_a_name "a line without its name and reason" "${copy}" "${WORK_DIR}/unnamed.txt" BEFORE_THE_FILES)

# A folder without a C++ file: nothing judged is a failure, not a pass.
file(MAKE_DIRECTORY "${WORK_DIR}/empty")
file(WRITE "${WORK_DIR}/empty/notes.txt" "no code here\n")
run_check(nothing_judged "the check judged nothing" "${WORK_DIR}/empty" "${ALLOWED}")

trial_end("The busy-state check")
