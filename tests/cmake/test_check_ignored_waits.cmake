# Runs cmake/check_ignored_waits.cmake over small test trees written here, one per case: each
# that drops a wait's outcome must fail with the line it names, the good one must pass.
#   cmake -DCHECKER=<source>/cmake/check_ignored_waits.cmake -DCXX=<C++ compiler> -DWORK_DIR=<scratch folder>
#         -P test_check_ignored_waits.cmake
include("${CMAKE_CURRENT_LIST_DIR}/case_verdict.cmake")
trial_start(CHECKER WORK_DIR CXX)
file(REMOVE_RECURSE "${WORK_DIR}")

# wait_case(<name> <"pass" or a text the failure must show> <text of tests/test_case.cpp>)
# The cases name Qt's two waits WAIT_FOR( and PAUSE( and are written out with QTest's names here,
# so this script holds no wait of its own, dropped or fixed, for whoever reads or greps the tests.
function(wait_case name expected text)
  set(root "${WORK_DIR}/${name}")
  string(CONCAT wait_for "QTest::" "qWaitFor(")
  string(CONCAT pause "QTest::" "qWait(")
  string(REPLACE "WAIT_FOR(" "${wait_for}" text "${text}")
  string(REPLACE "PAUSE(" "${pause}" text "${text}")
  file(WRITE "${root}/tests/test_case.cpp" "${text}\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DCXX=${CXX} -DDIRS=${root}/tests -DSHOWN_FROM=${root} -P "${CHECKER}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
  case_verdict("${name}" "${expected}" "${status}" "${out}")
  set(failures "${failures}" PARENT_SCOPE)
  math(EXPR count "${count} + 1")
  set(count ${count} PARENT_SCOPE)
endfunction()

# Good: every outcome read, a pause (qWait returns nothing), waits named in comments and strings,
# a void helper of the test's own named like a wait, a task awaited (its time-out throws).
wait_case(good pass [=[
void settle() { QVERIFY(test::drainEvents()); }
void slot()
{
    QVERIFY(WAIT_FOR([&] { return sheet != nullptr; }, 5000));
    if (!spy.wait(1000))
        return;
    const bool shown = QTest::qWaitForWindowExposed(&window);
    QVERIFY(shown);
    QVERIFY(done.count() > 0 || done.wait(20000));
    PAUSE(100);
    settle();
    // (void)WAIT_FOR(...) in a comment is no code
    qDebug() << "(void)spy.wait(); in a string is none either";
    auto r = R"x( (void)WAIT_FOR([] { return true; }); )x";
    const Json reply = awaitTask(client.get());
    (void)awaitTask(client.get());
    RecordFilterModel::setSearchWait(0);
}]=])

# Each way of throwing a result away.
wait_case(void_cast "tests/test_case.cpp:3: a wait whose outcome is dropped (its result is thrown away)" [=[
void slot()
{
    (void)WAIT_FOR([&] {
        return sheet != nullptr;
    }, 10000);
}]=])
wait_case(static_cast_to_void "tests/test_case.cpp:1: a wait whose outcome is dropped (its result is thrown away)" [=[
void slot() { static_cast<void>(WAIT_FOR([] { return ready; })); }]=])
wait_case(std_ignore "tests/test_case.cpp:1: a wait whose outcome is dropped (its result is thrown away)" [=[
void slot() { std::ignore = spy.wait(500); }]=])
wait_case(maybe_unused "tests/test_case.cpp:1: a wait whose outcome is dropped (its result is thrown away)" [=[
void slot() { [[maybe_unused]] const bool ok = f.backend->waitForRequests(1); }]=])
wait_case(q_unused_call "tests/test_case.cpp:1: a wait whose outcome is dropped (its result is thrown away)" [=[
void slot() { Q_UNUSED(test::drainEvents()); }]=])
wait_case(kept_then_dropped "tests/test_case.cpp:4: a wait whose outcome is dropped (it throws away ok, which holds a wait's result)" [=[
void slot()
{
    const bool ok = WAIT_FOR([] { return ready; }, 1000);
    Q_UNUSED(ok);
}]=])

# Results never read: a member wait, the kit's, after a control header, in a lambda.
wait_case(bare_spy_wait "tests/test_case.cpp:1: a wait whose outcome is dropped (its result is not read): spy.wait(500)" [=[
void slot() { spy.wait(500); QCOMPARE(spy.count(), 1); }]=])
wait_case(bare_process_wait "tests/test_case.cpp:4: a wait whose outcome is dropped (its result is not read): process->waitForFinished()" [=[
void stop()
{
    process->kill();
    process->waitForFinished();
}]=])
wait_case(bare_kit_wait "tests/test_case.cpp:1: a wait whose outcome is dropped (its result is not read): if (later) qb::test::repliesHandled()" [=[
void slot() { if (later) qb::test::repliesHandled(); }]=])
wait_case(in_a_lambda "tests/test_case.cpp:1: a wait whose outcome is dropped (its result is not read): f.backend->settle()" [=[
void slot() { const auto then = [&] { f.backend->settle(); }; then(); }]=])

# A tree that holds no wait judges nothing, and says so.
wait_case(no_wait "Waits: nothing was judged" [=[
int add(int a, int b) { return a + b; }]=])

trial_end("The wait check")
