// The real file dialogs and print dialog of this platform (Qt's own widgets, as they open under
// the offscreen platform), driven as a user would: the dialog is found as the window the user
// faces, the files' paths are typed, and it is accepted or cancelled. The awaited call must
// come back with what was chosen, and with nothing after a cancel.
#include "platform/platform.h"
#include "support/dialog_driver.h"
#include "support/environment.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace qb;

namespace {

enum class Ask { open, save, print };

// What the awaited call gave back: the chosen paths, or for a print whether it was painted.
struct Outcome
{
    bool done = false;
    QStringList files;
    bool printed = false;
};

QCoro::Task<> ask(Ask kind, bool multiple, std::shared_ptr<Outcome> outcome)
{
    const QList<FileFilter> filters{FileFilter{QStringLiteral("Spreadsheets"), {QStringLiteral("csv")}}};
    if (kind == Ask::open) {
        outcome->files = co_await platform::fileDialogs().pickFiles(QStringLiteral("Import"), filters, multiple);
    } else if (kind == Ask::save) {
        const QString path = co_await platform::fileDialogs().saveFile(QStringLiteral("Export"), QStringLiteral("suggested.csv"), filters);
        if (!path.isEmpty())
            outcome->files << path;
    } else {
        const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF());
        outcome->printed = co_await platform::printer().print(QStringLiteral("Gatepass"), layout, [](QPagedPaintDevice &device) {
            QPainter painter(&device);
            painter.drawText(QPointF(100, 100), QStringLiteral("Gatepass"));
            return true;
        });
    }
    outcome->done = true;
}

} // namespace

class RealDialogsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    std::unique_ptr<QMainWindow> m_window;

    QString inFolder(const QString &name) const { return QDir(m_folder.path()).filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        for (const char *name : {"staff.csv", "books.csv", "results.csv"}) {
            QFile file(inFolder(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("name\nAsha\n");
        }
        platform::reset();
        platform::registerFileSelection(real::makeFileDialogs());
        platform::registerPrinting(real::makePrinter());
        // The window the dialogs belong to, as in the program.
        m_window = std::make_unique<QMainWindow>();
        m_window->resize(1280, 720);
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }
    void cleanupTestCase()
    {
        m_window.reset();
        platform::reset();
    }

    // Before anything was chosen a dialog opens in the home folder, not the folder the program
    // was started from; afterwards it opens where the last file was chosen.
    void dialogsOpenInTheHomeFolderFirst()
    {
        auto outcome = std::make_shared<Outcome>();
        QCoro::Task<> asking = ask(Ask::open, false, outcome);
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = test::facedDialog<QFileDialog>()));
        QCOMPARE(dialog->directory().canonicalPath(), QDir::home().canonicalPath());
        test::finishDialog(dialog, false, QDialogButtonBox::Open);
        QTRY_VERIFY(outcome->done);
        QTRY_COMPARE(m_window->findChildren<QDialog *>().size(), 0);
    }

    void dialogsReturnWhatWasChosen_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<QStringList>("typed"); // the names typed into the dialog, in the folder
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QStringList>("chosen"); // names in the folder
        QTest::addColumn<bool>("printed");
        QTest::newRow("open one") << int(Ask::open) << false << QStringList{"staff.csv"} << true << QStringList{"staff.csv"} << false;
        QTest::newRow("open several") << int(Ask::open) << true << QStringList{"books.csv", "results.csv"} << true
                                      << QStringList{"books.csv", "results.csv"} << false;
        QTest::newRow("cancel an open") << int(Ask::open) << false << QStringList{"staff.csv"} << false << QStringList{} << false;
        QTest::newRow("save with a typed name") << int(Ask::save) << false << QStringList{"payroll batch.csv"} << true
                                                << QStringList{"payroll batch.csv"} << false;
        QTest::newRow("cancel a save") << int(Ask::save) << false << QStringList{"other.csv"} << false << QStringList{} << false;
        QTest::newRow("print to a PDF file") << int(Ask::print) << false << QStringList{"gatepass.pdf"} << true << QStringList{"gatepass.pdf"}
                                             << true;
        QTest::newRow("cancel a print") << int(Ask::print) << false << QStringList{} << false << QStringList{} << false;
    }

    void dialogsReturnWhatWasChosen()
    {
        QFETCH(int, kind);
        QFETCH(bool, multiple);
        QFETCH(QStringList, typed);
        QFETCH(bool, accept);
        QFETCH(QStringList, chosen);
        QFETCH(bool, printed);
        auto outcome = std::make_shared<Outcome>();
        QCoro::Task<> asking = ask(Ask(kind), multiple, outcome);

        QWidget *dialog = nullptr;
        if (Ask(kind) == Ask::print) {
            QPrintDialog *print = nullptr;
            QTRY_VERIFY((print = test::facedDialog<QPrintDialog>()));
            dialog = print;
            if (accept) {
                // The printer list offers printing to a PDF file; it then asks for the file's name.
                auto *printers = print->findChild<QComboBox *>(QStringLiteral("printers"));
                QVERIFY(printers);
                const int pdf = printers->findText(QStringLiteral("Print to File (PDF)"));
                QVERIFY(pdf >= 0);
                printers->setCurrentIndex(pdf);
                auto *name = print->findChild<QLineEdit *>(QStringLiteral("filename"));
                QVERIFY(name);
                QTRY_VERIFY(name->isEnabled());
                test::typeOver(name, inFolder(typed.value(0)));
            }
        } else {
            dialog = test::fillFileDialog(m_folder.path(), typed);
            if (QTest::currentTestFailed())
                return;
        }
        // The print dialog's accepting button is its "Print".
        const auto accepting = Ask(kind) == Ask::print ? QDialogButtonBox::Ok
            : Ask(kind) == Ask::save                   ? QDialogButtonBox::Save
                                                       : QDialogButtonBox::Open;
        test::finishDialog(dialog, accept, accepting);
        if (QTest::currentTestFailed())
            return;

        QTRY_VERIFY2(outcome->done, "the awaited dialog never came back");
        QStringList expected;
        for (const QString &name : chosen)
            expected << QDir(m_folder.path()).canonicalPath() + u'/' + name;
        if (Ask(kind) == Ask::print) {
            QCOMPARE(outcome->printed, printed);
            if (printed) {
                QFile pdf(inFolder(typed.value(0)));
                QVERIFY(pdf.open(QIODevice::ReadOnly));
                QVERIFY(pdf.readAll().startsWith("%PDF-"));
            }
        } else {
            QStringList got;
            for (const QString &path : outcome->files)
                got << QFileInfo(path).dir().canonicalPath() + u'/' + QFileInfo(path).fileName();
            QCOMPARE(got, expected);
        }
        // Nothing of the dialog stays behind once the call has come back.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTRY_COMPARE(m_window->findChildren<QDialog *>().size(), 0);
    }

    // After the files chosen above, both kinds of dialog open in their folder.
    void dialogsOpenWhereTheLastFileWasChosen_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("open") << int(Ask::open);
        QTest::newRow("save") << int(Ask::save);
    }
    void dialogsOpenWhereTheLastFileWasChosen()
    {
        QFETCH(int, kind);
        auto outcome = std::make_shared<Outcome>();
        QCoro::Task<> asking = ask(Ask(kind), false, outcome);
        QFileDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = test::facedDialog<QFileDialog>()));
        QCOMPARE(dialog->directory().canonicalPath(), QDir(m_folder.path()).canonicalPath());
        test::finishDialog(dialog, false, Ask(kind) == Ask::save ? QDialogButtonBox::Save : QDialogButtonBox::Open);
        QTRY_VERIFY(outcome->done);
        QTRY_COMPARE(m_window->findChildren<QDialog *>().size(), 0);
    }
};

QB_TEST_MAIN(RealDialogsTest)
#include "test_real_dialogs.moc"
