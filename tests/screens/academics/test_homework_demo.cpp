// The homework screens tried as a new user would, against the sample backend: the demo teacher
// posts homework with a picture and a PDF; the demo parent finds it on its due day and opens
// both attachments.
#include "core/async.h"
#include "widgets/attachment_preview.h"
#include "screens/academics/homework_detail_screen.h"
#include "screens/academics/homework_screen.h"
#include "screens/academics/homework_sheet.h"
#include "screens/sample_session.h"
#include "screens/screen_fixture.h"
#include "services/api_config.h"
#include "support/sample_backend_client.h"
#include "widgets/elided_label.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

// Plays one long story in a single test function, with two sign-ins one after the other. The
// sample backend runs for the whole class and keeps the posted homework, while the fixture with
// its screens is torn down between the two users, so the second half depends on the first having
// saved. The file picker and the file opener are fakes from the fixture: the first is given its
// answers in advance, the second records what it was asked to open. HOME points to a temporary
// folder during the run. Most steps wait with a timeout, since the results arrive asynchronously.
class HomeworkDemoTest : public QObject
{
    Q_OBJECT

    SampleBackendClient m_sample;
    QTemporaryDir m_home;
    // Holds the HOME value found at the start, so that cleanupTestCase can put it back.
    QByteArray m_oldHome;
    ScreenFixture f;

    // Signs the demo account in on the sample backend and opens the homework screen with it.
    HomeworkScreen *openAs(const QString &email, const QString &password)
    {
        // A failed sign-in or a failed open gives nullptr, which the caller must check before
        // using the screen.
        if (!signInToSample(f, m_sample, email, password, SampleClock::fixed))
            return nullptr;
        // The lambda copies the raw pointer and the screen keeps working with the object behind
        // it, so the fixture's provider has to stay alive as long as the screen does.
        AuthProvider *auth = f.auth.get();
        if (!f.open(QStringLiteral("/homework"), [auth] { return new HomeworkScreen(*auth); }))
            return nullptr;
        // The cast also checks the route: if some other page is on top, the result is null.
        return qobject_cast<HomeworkScreen *>(f.navigator->currentPage());
    }

    // Copies a sample file into the temporary home and returns its path, or an empty string if the
    // copy failed. The source folder comes from the QB_SOURCE_DIR environment variable.
    QString copyOf(const QString &name)
    {
        const QString from = qEnvironmentVariable("QB_SOURCE_DIR") + QStringLiteral("/tools/sample_backend/data/files/homework/") + name;
        const QString to = QDir(m_home.path()).filePath(name);
        // QFile::copy refuses to overwrite an existing file, so a leftover copy has to go first.
        QFile::remove(to);
        return QFile::copy(from, to) ? to : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        m_oldHome = qgetenv("HOME");
        // Set before the backend starts and before a screen opens, so that what they look up under
        // HOME lands in the temporary folder.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QString error;
        QVERIFY2(m_sample.start({}, &error), qPrintable(error));
    }
    void cleanupTestCase()
    {
        qputenv("HOME", m_oldHome);
        // The override is static state; empty values clear it once the backend is no longer
        // needed.
        ApiConfig::setOverride({}, {});
    }

    void teacherPostsParentOpens()
    {
        // The teacher posts a homework with a picture and a PDF, due today.
        HomeworkScreen *screen = openAs(QStringLiteral("priya.verma@greenfield.example"), QStringLiteral("Teacher@123"));
        QVERIFY(screen);
        QVERIFY(screen->isTeacherView());
        QTRY_VERIFY_WITH_TIMEOUT(f.find<QWidget>(QStringLiteral("homeworkCards")), 15000);
        f.find<QPushButton>(QStringLiteral("homeworkAddButton"))->click();
        HomeworkSheet *sheet = nullptr;
        // The assignment sits inside the retried condition, so when the wait ends sheet holds the
        // widget that was found.
        QTRY_VERIFY((sheet = f.find<HomeworkSheet>(QStringLiteral("homeworkSheet"))));
        auto *classes = sheet->findChild<QComboBox *>(QStringLiteral("homeworkClassField"));
        QTRY_VERIFY_WITH_TIMEOUT(classes->isVisible() && classes->count() > 0, 15000);
        const int fiveA = classes->findText(QStringLiteral("Class 5 - A"));
        QVERIFY(fiveA >= 0);
        classes->setCurrentIndex(fiveA);
        // QComboBox sends activated for a user's choice, not for setCurrentIndex, so the test
        // emits it by hand. The wait for subjects that follows depends on the class having been
        // chosen.
        emit classes->activated(fiveA);
        QTRY_VERIFY_WITH_TIMEOUT(sheet->subjectCount() > 0, 15000);
        QTest::keyClicks(sheet->findChild<QLineEdit *>(QStringLiteral("homeworkTitleField")), QStringLiteral("Garden survey"));
        QTest::keyClicks(sheet->findChild<QPlainTextEdit *>(QStringLiteral("homeworkInstructionsField")),
                         QStringLiteral("Label the plant and read the rubric."));
        // The answer must be queued before the button is clicked, because the fake dialog takes it
        // from there instead of asking a user.
        f.fake.fileDialogs->pickAnswers.enqueue({copyOf(QStringLiteral("plant-diagram.jpg")), copyOf(QStringLiteral("science-rubric.pdf"))});
        sheet->findChild<QPushButton *>(QStringLiteral("homeworkAttachButton"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(sheet->attachmentCount(), 2, 15000);
        sheet->findChild<QPushButton *>(QStringLiteral("homeworkSaveButton"))->click();
        // The sheet going away is the sign that the save went through; a refused save would leave
        // it open until the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!f.find<HomeworkSheet>(QStringLiteral("homeworkSheet")), 30000);
        // Searches the screen afresh on each call and gives an empty list while no cards exist.
        // That makes it fit for polling, and it works for the parent's screen as well after the
        // second sign-in.
        auto titles = [this] {
            QStringList out;
            if (auto *cards = f.find<QWidget>(QStringLiteral("homeworkCards")))
                for (auto *label : cards->findChildren<ElidedLabel *>(QStringLiteral("homeworkTitle")))
                    out << label->text();
            return out;
        };
        QTRY_VERIFY_WITH_TIMEOUT(titles().contains(QStringLiteral("Garden survey")), 15000);
        f.tearDown();

        // The parent finds it on its due day and opens both attachments.
        screen = openAs(QStringLiteral("rajesh.sharma@greenfield.example"), QStringLiteral("Parent@123"));
        QVERIFY(screen);
        QVERIFY(!screen->isTeacherView());
        QTRY_VERIFY_WITH_TIMEOUT(titles().contains(QStringLiteral("Garden survey")), 15000);
        QWidget *card = nullptr;
        // Other homework may be listed too, so the card is picked by its title text.
        for (auto *c : f.find<QWidget>(QStringLiteral("homeworkCards"))->findChildren<QWidget *>(QStringLiteral("homeworkCard")))
            if (c->findChild<ElidedLabel *>(QStringLiteral("homeworkTitle"))->text() == QLatin1String("Garden survey"))
                card = c;
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(card->width() / 2, card->height() - 6));
        HomeworkDetailScreen *detail = nullptr;
        QTRY_VERIFY((detail = qobject_cast<HomeworkDetailScreen *>(f.navigator->currentPage())));
        QCOMPARE(detail->attachmentUrls().size(), 2);
        // There are two attachments but one preview: the picture gets a preview widget, the PDF
        // does not.
        const auto images = detail->findChildren<AttachmentPreview *>();
        QCOMPARE(images.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(images.first()->hasImage(), 15000);

        const auto opens = detail->findChildren<QPushButton *>(QStringLiteral("homeworkOpenButton"));
        QCOMPARE(opens.size(), 2);
        opens[0]->click(); // the picture: previewed in the app
        QTRY_VERIFY_WITH_TIMEOUT(f.navigator->findChild<QWidget *>(QStringLiteral("imagePreview")), 15000);
        // The picture preview lies over the page as a modal, so it is closed before the second
        // button is used.
        for (const ModalHandle &h : f.navigator->overlay()->modals())
            h.close();
        opens[1]->click(); // the PDF: downloaded and opened with its application
        QTRY_VERIFY_WITH_TIMEOUT(!f.fake.fileOpener->opened.isEmpty(), 15000);
        QVERIFY(f.fake.fileOpener->opened.last().endsWith(QStringLiteral(".pdf")));
        // The recorded path must be a local file with content, which shows that the PDF was really
        // downloaded before being handed to the opener.
        QVERIFY(QFileInfo(f.fake.fileOpener->opened.last()).size() > 0);
    }

    // Qt Test runs this after a failed check too, so the screens do not outlive a test that
    // stopped halfway.
    void cleanup() { f.tearDown(); }
};

QTEST_MAIN(HomeworkDemoTest)
#include "test_homework_demo.moc"
