/*
 * Checks how files picked by the user become upload records with a cleaned name, a lower-case
 * extension and a size. The picker tests queue answers in a fake platform's file dialogs, await a
 * method of UploadFilePreparer, then compare the record and what the fake dialog noted down:
 * title, filter and single or multiple choice. The files are real ones in a temporary folder. An
 * answer has to be queued before its picker runs, because a picker that finds none reports a
 * cancelled choice.
 */
#include "widgets/upload_file_preparer.h"
#include "support/await.h"
#include "support/environment.h"
#include "support/fake_platform.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace qb;

// Qt Test runs the private slots as tests and feeds a slot from the one of the same name plus
// _data. file() stays outside that section so that it is not run as a test. As the class is
// declared in a .cpp file, its moc output has to be included at the end.
class TestUploadFilePreparer : public QObject
{
    Q_OBJECT

    test::FakePlatform m_fake{};
    QTemporaryDir m_dir;

    // Opening for writing truncates, so rows sharing m_dir can reuse a name such as "page 0.pdf"
    // and still get the exact size asked for.
    QString file(const QString &name, qint64 size = 100)
    {
        const QString path = m_dir.filePath(name);
        // Destroyed on return, which flushes and closes the file, so the caller finds the full
        // size on disk.
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray(size, 'x'));
        return path;
    }

private slots:
    // Qt Test calls this before each data row too. The exact comparisons of titles and multiples
    // rely on it, as they expect the calls of the current row alone.
    void init() { m_fake = test::installFakePlatform(); }

    void fromPath_data()
    {
        QTest::addColumn<QString>("fileName"); // created in the test folder unless "missing"
        // "x" matches none of the file names, so a pass proves that the name in the path wins over
        // the picker's.
        QTest::addColumn<QString>("pickerName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::newRow("blank and upper-case extension") << "Term Report.PDF" << "x" << "Term_Report.pdf" << "pdf";
        QTest::newRow("no dot") << "README" << "x" << "README" << "";
        QTest::newRow("nothing left after cleaning") << "???" << "x" << "???" << "";
        // The last dot alone starts the extension: "marks.2024.XLSX" splits into "marks.2024" and
        // "xlsx", and the inner dot survives cleaning.
        QTest::newRow("several dots") << "marks.2024.XLSX" << "x" << "marks.2024.xlsx" << "xlsx";
    }
    void fromPath()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, pickerName);
        QFETCH(QString, name);
        QFETCH(QString, extension);
        const QString path = file(fileName, 321);
        const PreparedUploadFile record = PreparedUploadFile::fromPath(path, pickerName);
        QCOMPARE(record.path, path);
        QCOMPARE(record.name, name);
        QCOMPARE(record.extension, extension);
        QCOMPARE(record.sizeBytes, qint64(321));
    }

    void fromPathOfAVanishedFileOrAFolderPath()
    {
        // A file that is gone gives a record of size 0 instead of a failure.
        QCOMPARE(PreparedUploadFile::fromPath(m_dir.filePath(QStringLiteral("gone.pdf")), {}).sizeBytes, qint64(0));
        // A path ending in a slash has no file name part, so here the picker's name is used, with
        // the same cleaning: "Picked Name.DOC" becomes "Picked_Name.doc".
        const PreparedUploadFile noName = PreparedUploadFile::fromPath(m_dir.path() + QStringLiteral("/"), QStringLiteral("Picked Name.DOC"));
        QCOMPARE(noName.name, QStringLiteral("Picked_Name.doc"));
        QCOMPARE(noName.extension, QStringLiteral("doc"));
    }

    void pickers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("extensions");
        QTest::newRow("document") << "document" << "Select Document"
                                  << QStringList{"pdf", "jpg", "jpeg", "png", "webp", "doc", "docx", "xls", "xlsx", "csv"};
        QTest::newRow("spreadsheet") << "spreadsheet" << "Select Excel or CSV Result File (.xlsx, .csv)"
                                     << QStringList{"xlsx", "xls", "csv"};
    }
    void pickers()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        QFETCH(QStringList, extensions);
        UploadFilePreparer preparer;
        const auto pick = [&] {
            return kind == QLatin1String("document") ? preparer.pickDocument() : preparer.pickSpreadsheet();
        };
        m_fake.fileDialogs->pickAnswers.enqueue({file(QStringLiteral("Marks Sheet.CSV"), 42)});
        const auto picked = test::awaitTask(pick());
        QVERIFY(picked.has_value());
        QCOMPARE(picked->name, QStringLiteral("Marks_Sheet.csv"));
        QCOMPARE(picked->sizeBytes, qint64(42));
        // Compared before the second pick below, while the lists can hold one call at most.
        QCOMPARE(m_fake.fileDialogs->titles, QStringList{title});
        QCOMPARE(m_fake.fileDialogs->multiples, QList<bool>{false});
        QCOMPARE(m_fake.fileDialogs->filters.constFirst().constFirst().extensions, extensions);

        // Cancelled: none.
        QVERIFY(!test::awaitTask(pick()).has_value());
    }

    void severalFilesUpToTheLimit_data()
    {
        QTest::addColumn<int>("maxFiles");
        QTest::addColumn<int>("offered");
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<int>("kept");
        QTest::newRow("five of seven") << 5 << 7 << true << 5;
        QTest::newRow("fewer than the limit") << 5 << 2 << true << 2;
        // A limit of 1 must open the dialog in single-choice mode; the larger limits ask for
        // multiple choice.
        QTest::newRow("one allows a single file") << 1 << 1 << false << 1;
        // An empty answer stands for cancelling. The result is then an empty list, unlike the
        // single pickers, which return no value.
        QTest::newRow("cancelled") << 5 << 0 << true << 0;
    }
    void severalFilesUpToTheLimit()
    {
        QFETCH(int, maxFiles);
        QFETCH(int, offered);
        QFETCH(bool, multiple);
        QFETCH(int, kept);
        QStringList paths;
        for (int i = 0; i < offered; ++i)
            paths << file(QStringLiteral("page %1.pdf").arg(i));
        m_fake.fileDialogs->pickAnswers.enqueue(paths);
        UploadFilePreparer preparer;
        const auto files = test::awaitTask(preparer.pickMultiplePdfOrImage(maxFiles));
        QCOMPARE(m_fake.fileDialogs->titles, QStringList{QStringLiteral("Select PDF or Images")});
        QCOMPARE(m_fake.fileDialogs->multiples, QList<bool>{multiple});
        QCOMPARE(m_fake.fileDialogs->filters.constFirst().constFirst().extensions,
                 (QStringList{"pdf", "jpg", "jpeg", "png", "webp"}));
        QCOMPARE(files.size(), kept);
        // Also proves order and which files are dropped: with seven offered and a limit of five,
        // page_0 to page_4 stay and the last two go.
        for (int i = 0; i < kept; ++i)
            QCOMPARE(files.at(i).name, QStringLiteral("page_%1.pdf").arg(i));
    }

    void largePhotoIsShrunkFirst()
    {
        // Noise does not compress, so the picture is well over the 10 KB limit.
        QImage image(2400, 1800, QImage::Format_RGB32);
        // At three colour bytes per pixel, 2400 x 1800 of noise is about 13 million bytes before
        // PNG packing, which gains next to nothing on random data.
        auto *rng = QRandomGenerator::global();
        for (int y = 0; y < image.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = rng->generate();
        }
        const QString path = m_dir.filePath(QStringLiteral("Class Photo.png"));
        QVERIFY(image.save(path));
        m_fake.fileDialogs->pickAnswers.enqueue({path});
        UploadFilePreparer preparer;
        const auto files = test::awaitTask(preparer.pickMultiplePdfOrImage(3));
        QCOMPARE(files.size(), 1);
        // A different path shows that the record points at a compressed copy. Its name keeps the
        // cleaned base "Class_Photo" and is checked by prefix alone, because more text follows it.
        QVERIFY2(files[0].path != path, qPrintable(files[0].path));
        QVERIFY(files[0].name.startsWith(QStringLiteral("Class_Photo_compressed_")));
        // What the user is shown is the file they picked, not the copy.
        QCOMPARE(files[0].shownName, QStringLiteral("Class Photo.png"));
        QCOMPARE(files[0].extension, QStringLiteral("jpg"));
        QVERIFY(files[0].sizeBytes > 0 && files[0].sizeBytes < QFileInfo(path).size());
    }

    void imagePickerKeepsOtherPictureTypes()
    {
        // These bytes are no valid bitmap and exceed the 10 KB limit mentioned above, yet path and
        // size must come back unchanged: this picker hands such a file on as it is.
        const QString bmp = file(QStringLiteral("Scan 1.BMP"), 50'000);
        m_fake.fileDialogs->imageAnswers.enqueue(bmp);
        UploadFilePreparer preparer;
        const auto picked = test::awaitTask(preparer.pickImage());
        QVERIFY(picked.has_value());
        QCOMPARE(picked->path, bmp);
        QCOMPARE(picked->name, QStringLiteral("Scan_1.bmp"));
        QCOMPARE(picked->sizeBytes, qint64(50'000));
        QCOMPARE(m_fake.fileDialogs->multiples.size(), 0); // not the guarded file dialog

        // The one queued image answer is used up, so this second call acts as a cancelled dialog.
        QVERIFY(!test::awaitTask(preparer.pickImage()).has_value());
    }
};

QB_TEST_MAIN(TestUploadFilePreparer)
#include "test_upload_file_preparer.moc"
