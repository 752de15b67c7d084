/*
 * Checks the upload progress dialog together with the controller that drives it. Each test gets a
 * fresh Navigator showing a home page, opens the dialog over it, feeds sent and total byte counts
 * to the controller and reads the labels and the bar back by object name. Other tests cover
 * lifetime: closing twice, closing before the dialog is attached, progress after closing, and a
 * callback that outlives its controller. The dialog counts as open as long as its content is found
 * among the overlay's modals.
 */
#include "core/navigator.h"
#include "support/environment.h"
#include "support/navigation.h"
#include "widgets/elided_label.h"
#include "widgets/upload_progress_dialog.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>

using namespace qb;

using Steps = QList<QPair<qint64, qint64>>;

// Navigator, overlay and dialog are real widgets here. m_nav is a QPointer, so it turns null by
// itself once the navigator is destroyed.
class TestUploadProgressDialog : public QObject
{
    Q_OBJECT

    QPointer<Navigator> m_nav;

    // Searches the open modals by object name, so other dialogs on the overlay do not disturb it.
    // Null means the progress dialog is not open, which the closing tests use as their check.
    QWidget *content() const
    {
        const auto modals = m_nav->overlay()->modals();
        for (const ModalHandle &h : modals) {
            if (h.content() && h.content()->objectName() == QLatin1String("uploadProgressContent"))
                return h.content();
        }
        return nullptr;
    }
    // Needs an open dialog, since content() is used without a null check; tests verify content()
    // before calling this.
    QString text(const char *name) const
    {
        auto *label = content()->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QString();
    }

private slots:
    void init()
    {
        m_nav = new Navigator;
        m_nav->addRoute(QStringLiteral("/home"), [](const RouteSettings &) { return new QLabel(QStringLiteral("home")); });
        QVERIFY(test::showNavigator(m_nav, QStringLiteral("/home"), QSize(800, 600)));
    }
    void cleanup() { test::destroyNavigator(m_nav); }

    void formatSize_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("negative") << qint64(-5) << "0 B";
        QTest::newRow("zero") << qint64(0) << "0 B";
        QTest::newRow("one") << qint64(1) << "1 B";
        QTest::newRow("1023") << qint64(1023) << "1023 B";
        QTest::newRow("1024") << qint64(1024) << "1.0 KB";
        QTest::newRow("1536") << qint64(1536) << "1.5 KB";
        // The unit is chosen from the byte count before rounding: 1048575 is one byte short of a
        // megabyte, so it stays in KB, and 1023.999 rounds to 1024.0.
        QTest::newRow("1048575") << qint64(1048575) << "1024.0 KB";
        QTest::newRow("1048576") << qint64(1048576) << "1.0 MB";
        QTest::newRow("10 MiB") << qint64(10485760) << "10.0 MB";
        // MB is the largest unit: 5,000,000,000 / 1,048,576 is 4768.37, shown as 4768.4 MB.
        QTest::newRow("large") << qint64(5'000'000'000) << "4768.4 MB";
    }
    void formatSize()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(UploadProgressController::formatSize(bytes), expected);
    }

    // What the dialog shows after a run of progress callbacks.
    void progressShown_data()
    {
        // Pairs of bytes sent so far and total. Counts are running sums, not increments: after 512
        // and then 1536 the dialog shows 1.5 KB. A total of 0 or -1 means unknown.
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("size");
        QTest::newRow("nothing yet") << Steps{} << "0%" << 0 << "";
        QTest::newRow("no total, nothing sent") << Steps{{0, 0}} << "0%" << 0 << "";
        QTest::newRow("no total counts up") << Steps{{512, -1}} << "0%" << 0 << "512 B";
        QTest::newRow("no total, later") << Steps{{512, 0}, {1536, 0}} << "0%" << 0 << "1.5 KB";
        QTest::newRow("three bytes of no total") << Steps{{3, 0}} << "0%" << 0 << "3 B";
        QTest::newRow("half of 10 MB") << Steps{{5242880, 10485760}} << "50%" << 500 << "5.0 MB / 10.0 MB";
        // The bar runs to 1000 and is rounded, while the percentage is cut down: 0.9995 gives
        // 999.5, so 1000 on the bar, but 99%. Thus 100% does not appear before the last byte.
        QTest::newRow("1999 of 2000 is not done") << Steps{{1999, 2000}} << "99%" << 1000 << "2.0 KB / 2.0 KB";
        // Guards against floating-point loss: 0.29 * 100 comes out just below 29 in double
        // arithmetic, and plain truncation would show 28%.
        QTest::newRow("29 of 100") << Steps{{29, 100}} << "29%" << 290 << "29 B / 100 B";
        QTest::newRow("all of it") << Steps{{2000, 2000}} << "100%" << 1000 << "2.0 KB / 2.0 KB";
        // The clamp applies to the fraction, not to the size text, which still reports the 3000
        // bytes as 2.9 KB.
        QTest::newRow("more than the total is clamped") << Steps{{3000, 2000}} << "100%" << 1000 << "2.9 KB / 2.0 KB";
        // Without a total no new fraction can be worked out, so the last one, 50 / 100, stays,
        // while the size text moves on to 70 B.
        QTest::newRow("total lost keeps the fraction") << Steps{{50, 100}, {70, 0}} << "50%" << 500 << "70 B";
    }
    void progressShown()
    {
        QFETCH(Steps, steps);
        QFETCH(QString, percent);
        QFETCH(int, bar);
        QFETCH(QString, size);
        auto controller = UploadProgressDialog::show(m_nav->currentPage(), QStringLiteral("photo.jpg"),
                                                     QStringLiteral("Uploading Photo"));
        // Progress goes in through the callback, the same route an upload would use, instead of
        // calling updateProgress() directly.
        const auto feed = controller->callback();
        for (const auto &[sent, total] : steps)
            feed(sent, total);
        QVERIFY(content());
        QCOMPARE(text("uploadProgressPercent"), percent);
        QCOMPARE(content()->findChild<QProgressBar *>(QStringLiteral("uploadProgressBar"))->value(), bar);
        QCOMPARE(text("uploadProgressSize"), size);
        controller->close();
    }

    void texts_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("shown");
        QTest::newRow("cleaned") << "Term Report.PDF" << "Term_Report.pdf";
        QTest::newRow("nothing left after cleaning is shown as given") << "???" << "???";
    }
    void texts()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, shown);
        auto controller = UploadProgressDialog::show(m_nav->currentPage(), fileName, QStringLiteral("Uploading Attachment (2/3)"));
        QVERIFY(content());
        QCOMPARE(text("uploadProgressTitle"), QStringLiteral("Uploading Attachment (2/3)"));
        QCOMPARE(text("uploadProgressCaption"), QStringLiteral("Upload Progress"));
        QCOMPARE(content()->findChild<ElidedLabel *>(QStringLiteral("uploadProgressFileName"))->text(), shown);
        controller->close();
    }

    void longFileNameIsCutOnOneLine()
    {
        // 22 characters repeated 12 times plus ".pdf" make 268 characters, too long for one line
        // in the 800 pixel wide window. There is no blank in it to wrap at.
        const QString name = QStringLiteral("a_very_long_file_name_").repeated(12) + QStringLiteral(".pdf");
        auto controller = UploadProgressDialog::show(m_nav->currentPage(), name, QStringLiteral("Uploading Result File"));
        // Lets pending layout events run, so that the label has its final width before the cut is
        // measured.
        QCoreApplication::processEvents();
        auto *label = content()->findChild<ElidedLabel *>(QStringLiteral("uploadProgressFileName"));
        QVERIFY(label->isElidedAt(label->width()));
        QCOMPARE(label->visibleLines().size(), 1);
        QVERIFY(label->visibleLines().constFirst().endsWith(QChar(0x2026)));
        controller->close();
    }

    void userCannotDismiss()
    {
        auto controller = UploadProgressDialog::show(m_nav->currentPage(), QStringLiteral("a.pdf"), QStringLiteral("Uploading"));
        QWidget *dialog = content();
        QTest::keyClick(dialog, Qt::Key_Escape);
        auto *scrim = m_nav->findChild<QWidget *>(QStringLiteral("uploadProgressDialog"));
        QVERIFY(scrim);
        // A point in the corner of the scrim, away from the dialog's content, where a click would
        // dismiss an ordinary modal.
        QTest::mouseClick(scrim, Qt::LeftButton, {}, QPoint(3, 3));
        // Comparing pointers shows that the same dialog survived, not a new one in its place.
        QCOMPARE(content(), dialog);
        controller->close();
        QVERIFY(!content());
    }

    void closeClosesOnlyItsOwnDialog()
    {
        auto controller = UploadProgressDialog::show(m_nav->currentPage(), QStringLiteral("a.pdf"), QStringLiteral("Uploading"));
        // Another dialog opened over it meanwhile (a failure message, say) stays open.
        const ModalHandle other = m_nav->overlay()->openDialog(new QLabel(QStringLiteral("Upload failed")));
        controller->close();
        QVERIFY(!content());
        QVERIFY(other.isOpen());
        controller->close(); // twice closes once
        QVERIFY(other.isOpen());
        QCOMPARE(m_nav->overlay()->modals().size(), 1);
        other.close();
    }

    void progressAfterCloseIsIgnored()
    {
        auto controller = UploadProgressDialog::show(m_nav->currentPage(), QStringLiteral("a.pdf"), QStringLiteral("Uploading"));
        controller->updateProgress(10, 100);
        controller->close();
        // Must leave the state at 10 of 100 bytes. The controller stays readable after close(),
        // with its last values frozen.
        controller->updateProgress(90, 100);
        QVERIFY(controller->isClosed());
        QCOMPARE(controller->sentBytes(), qint64(10));
        QCOMPARE(controller->percentText(), QStringLiteral("10%"));
    }

    void closeBeforeTheDialogIsAttachedClosesItWhenAttached()
    {
        UploadProgressController controller;
        // There is no dialog to close yet, so the controller has to remember the request and carry
        // it out in attachContext(), or the late dialog would stay open with nobody to close it.
        controller.close();
        const ModalHandle handle = m_nav->overlay()->openDialog(new QLabel(QStringLiteral("late")));
        controller.attachContext(handle);
        QVERIFY(!handle.isOpen());
    }

    void withoutNavigatorOnlyTheControllerWorks()
    {
        // Both ways to a navigator are cut: the global instance is cleared and show() gets a null
        // page. A controller must still come back and count, here 1 of 4 as 25%.
        Navigator::setInstance(nullptr);
        auto controller = UploadProgressDialog::show(nullptr, QStringLiteral("a.pdf"), QStringLiteral("Uploading"));
        controller->updateProgress(1, 4);
        QCOMPARE(controller->percentText(), QStringLiteral("25%"));
        controller->close();
        QVERIFY(controller->isClosed());
        // Puts back the global instance that this test took away.
        Navigator::setInstance(m_nav);
    }

    void callbackOutlivingTheControllerDoesNothing()
    {
        std::function<void(qint64, qint64)> feed;
        {
            auto controller = UploadProgressDialog::show(m_nav->currentPage(), QStringLiteral("a.pdf"), QStringLiteral("Uploading"));
            feed = controller->callback();
            controller->close();
        }
        // Runs pending deleteLater() calls now, which a test without a returning event loop would
        // otherwise leave waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Nothing is compared afterwards: the test passes if the call returns without touching the
        // deleted controller.
        feed(5, 10); // the controller is gone: nothing happens
    }
};

QB_TEST_MAIN(TestUploadProgressDialog)
#include "test_upload_progress_dialog.moc"
