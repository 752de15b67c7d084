#pragma once
// Test start-up: QStandardPaths test mode, a clean platform registry, and QTEST_MAIN that
// builds a QApplication (offscreen in CTest).

#include <QApplication>
// QCOMPARE of two records weighs the qfloat16 overload too, which needs the whole type.
#include <QFloat16>
#include <QStandardPaths>
#include <QTest>

namespace qb::test {
// Call at the start of each test program (QB_TEST_MAIN does).
void prepareTestEnvironment();
// Set (to any value) in the environment of a test program that another test program starts as
// its child: the child keeps the HOME it is given, which its parent made and removes whatever
// end the child comes to (an abort, a crash or a kill leaves no home of its own behind).
inline constexpr char kHomeGivenByParent[] = "QB_TEST_HOME_GIVEN_BY_PARENT";
} // namespace qb::test

#define QB_TEST_MAIN(TestObject)                                           \
    int main(int argc, char *argv[])                                       \
    {                                                                      \
        QApplication::setOrganizationName(QStringLiteral("Brackwyn"));     \
        QApplication::setApplicationName(QStringLiteral("QuillburyTest")); \
        QApplication app(argc, argv);                                      \
        qb::test::prepareTestEnvironment();                                \
        TestObject tc;                                                     \
        QTEST_SET_MAIN_SOURCE_PATH                                         \
        return QTest::qExec(&tc, argc, argv);                              \
    }
