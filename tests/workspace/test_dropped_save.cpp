// A save whose line drops after the server has taken it (a backend restarting, a proxy timing
// out): the notice went to the server once, the user sees the failure with its text, and the
// form keeps what was typed, so the user decides whether to try again.

#include "workspace/feature_form_sheet.h"
#include "workspace/feature_registers.h"
#include "support/environment.h"
#include "support/workspace_fixture.h"

#include <QLineEdit>

using namespace qb;
using namespace qb::test;

class DroppedSaveTest : public QObject
{
    Q_OBJECT

    WorkspaceFixture f;

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void droppedLineSavesOnceAndShowsTheFailure()
    {
        f.signIn("teacher");
        f.backend->on("GET", QStringLiteral("/api/circulars"), CannedReply::json(envelope(Json::array())));
        CannedReply dropped;
        dropped.dropLine = true;
        f.backend->on("POST", QStringLiteral("/api/circulars"), dropped);
        QVERIFY(f.openWorkspace(registers::circulars()));
        click(f.barButton(QStringLiteral("featureAdd")));
        QTRY_VERIFY(f.sheet() && f.sheet()->isVisible());
        auto *title = f.shownInSheet<QLineEdit>(QStringLiteral("titleField"));
        QVERIFY(title);
        title->setFocus();
        QTest::keyClicks(title, QStringLiteral("Fees due"));
        click(f.shownInSheet(QStringLiteral("featureFormSave")));

        QTRY_COMPARE(f.toastText(), QStringLiteral("Save failed: Network error: Connection closed. The server may have stored it: "
                                                  "check before trying again"));
        QVERIFY(f.backend->settle());
        QCOMPARE(f.requestsOf("POST", QStringLiteral("/api/circulars")).size(), 1);
        QTRY_VERIFY(!f.sheet()->isSaving());
        QVERIFY(f.sheet()->isVisible());
        QCOMPARE(f.shownInSheet<QLineEdit>(QStringLiteral("titleField"))->text(), QStringLiteral("Fees due"));
    }
};

QB_TEST_MAIN(DroppedSaveTest)
#include "test_dropped_save.moc"
