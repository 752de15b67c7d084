// The ZIP writer (writeZip) as a user meets its archives: written to a file and opened with the
// real unzip. Entry names that would climb out of the folder they are extracted to, absolute
// names, drives, control characters, over-long and clashing names are listed cleaned; every
// entry extracts as an ordinary readable file (mode 0644) with its modification time, holding
// what was written.
#include "support/environment.h"
#include "services/spreadsheet/spreadsheet_reader.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace qb::spreadsheet;

namespace {

using Entries = QList<QPair<QString, QByteArray>>;

// unzip run with args; its standard output, or none when it did not run and end well.
std::optional<QString> runUnzip(const QStringList &args)
{
    QProcess unzip;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    unzip.setProcessEnvironment(environment);
    unzip.start(QStringLiteral("unzip"), args);
    if (!unzip.waitForFinished(60'000) || unzip.exitStatus() != QProcess::NormalExit || unzip.exitCode() != 0) {
        qWarning().noquote() << "unzip" << args << unzip.readAllStandardError();
        return std::nullopt;
    }
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

// The entry names `unzip -l` lists: the last column of the lines between its two rules.
QStringList listedNames(const QString &listing)
{
    QStringList names;
    bool inside = false;
    for (const QString &line : listing.split(u'\n')) {
        if (line.startsWith(QLatin1String("---------"))) {
            if (inside)
                break;
            inside = true;
            continue;
        }
        if (!inside)
            continue;
        // "  Length      Date    Time    Name": three columns, then the name as it is.
        static const QRegularExpression row(QStringLiteral("^\\s*\\d+\\s+\\S+\\s+\\S+\\s{3}(.*)$"));
        const QRegularExpressionMatch match = row.match(line);
        if (match.hasMatch())
            names.append(match.captured(1));
    }
    return names;
}

// Every file below folder, by its path relative to folder.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

} // namespace

class ZipWriterTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QFAIL("unzip is not installed (scripts/setup.sh installs it)");
    }

    void entryNames_data()
    {
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("listed");
        const QString longStem(200, u'a');
        QTest::newRow("climbs out") << QStringList{"../../x.pdf"} << QStringList{"x.pdf"};
        QTest::newRow("climbs out of a folder") << QStringList{"cards/../../../up.png"} << QStringList{"cards/up.png"};
        QTest::newRow("absolute") << QStringList{"/etc/cron.d/job"} << QStringList{"etc/cron.d/job"};
        QTest::newRow("Windows drive and separators") << QStringList{"C:\\Windows\\win.ini"} << QStringList{"Windows/win.ini"};
        QTest::newRow("dot parts and doubled slashes") << QStringList{"./a//./b.png"} << QStringList{"a/b.png"};
        QTest::newRow("NUL") << QStringList{QStringLiteral("card") + QChar(0) + QStringLiteral(".png")} << QStringList{"card.png"};
        QTest::newRow("control characters") << QStringList{"line\nbreak\t\x1b[31m.pdf"} << QStringList{"linebreak[31m.pdf"};
        QTest::newRow("characters Windows refuses") << QStringList{"Term 1: \"final\" <A|B>?*.pdf"}
                                                    << QStringList{"Term 1_ _final_ _A_B___.pdf"};
        QTest::newRow("name Windows reserves") << QStringList{"CON.pdf", "aux"} << QStringList{"_CON.pdf", "_aux"};
        QTest::newRow("trailing dots and blanks") << QStringList{"report.pdf. . "} << QStringList{"report.pdf"};
        QTest::newRow("nothing left") << QStringList{"", "..", "/", "\x01\x02"} << QStringList{"file", "file (2)", "file (3)", "file (4)"};
        QTest::newRow("too long") << QStringList{longStem + ".pdf"} << QStringList{QString(115, u'a') + ".pdf"};
        QTest::newRow("too long, twice") << QStringList{longStem + ".pdf", longStem + ".pdf"}
                                         << QStringList{QString(115, u'a') + ".pdf", QString(111, u'a') + " (2).pdf"};
        QTest::newRow("same name, in any case or spelling")
            << QStringList{"x.pdf", "../x.pdf", "X.PDF", "x (2).pdf"} << QStringList{"x.pdf", "x (2).pdf", "X (3).PDF", "x (2) (2).pdf"};
        QTest::newRow("folders kept") << QStringList{"xl/worksheets/sheet1.xml", "[Content_Types].xml"}
                                      << QStringList{"xl/worksheets/sheet1.xml", "[Content_Types].xml"};
        QTest::newRow("other scripts") << QStringList{"अनन्या शर्मा.pdf", "ரவி.png"} << QStringList{"अनन्या शर्मा.pdf", "ரவி.png"};
    }
    void entryNames()
    {
        QFETCH(QStringList, written);
        QFETCH(QStringList, listed);
        Entries entries;
        for (qsizetype i = 0; i < written.size(); ++i)
            entries.append({written.at(i), "entry " + QByteArray::number(i)});
        const QByteArray archive = writeZip(entries);
        QVERIFY(!archive.isEmpty());

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("pack.zip"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(archive), archive.size());
        file.close();

        const std::optional<QString> listing = runUnzip({QStringLiteral("-l"), path});
        QVERIFY(listing);
        QCOMPARE(listedNames(*listing), listed);
        for (const QString &name : listedNames(*listing))
            QVERIFY2(name.size() < 120, qPrintable(name));

        // Extracted, every entry lands inside the folder it is extracted to, as listed.
        const QString inner = dir.filePath(QStringLiteral("inner"));
        QVERIFY(runUnzip({QStringLiteral("-q"), path, QStringLiteral("-d"), inner}));
        QStringList expected = listed;
        for (QString &name : expected)
            name.prepend(QStringLiteral("inner/"));
        expected.append(QStringLiteral("pack.zip"));
        expected.sort();
        QCOMPARE(filesBelow(dir.path()), expected);
    }

    // Extracted with unzip, entries are ordinary files of their user (rw-r--r--), dated when
    // they were written, and open with what was written.
    void extractsAsReadableFiles()
    {
        const QByteArray card = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(5000, 'c');
        const QDateTime before = QDateTime::currentDateTime();
        const QByteArray archive = writeZip({{QStringLiteral("Asha.png"), card}, {QStringLiteral("cards/Ravi.txt"), "Ravi, class 5"}});
        QVERIFY(!archive.isEmpty());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("cards.zip"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(archive);
        out.close();

        const std::optional<QString> details = runUnzip({QStringLiteral("-Z"), QStringLiteral("-l"), path});
        QVERIFY(details);
        QCOMPARE(details->count(QStringLiteral("-rw-r--r--")), 2);

        const QString folder = dir.filePath(QStringLiteral("out"));
        QVERIFY(runUnzip({QStringLiteral("-q"), path, QStringLiteral("-d"), folder}));
        const QList<QPair<QString, QByteArray>> expected{{QStringLiteral("Asha.png"), card}, {QStringLiteral("cards/Ravi.txt"), "Ravi, class 5"}};
        for (const auto &[name, bytes] : expected) {
            const QString extracted = QDir(folder).filePath(name);
            struct stat info {};
            QCOMPARE(stat(QFile::encodeName(extracted).constData(), &info), 0);
            QVERIFY(S_ISREG(info.st_mode));
            QCOMPARE(info.st_mode & 07777, mode_t(0644));
            QFile entry(extracted);
            QVERIFY2(entry.open(QIODevice::ReadOnly), qPrintable(entry.errorString()));
            QCOMPARE(entry.readAll(), bytes);
            // ZIP times have a resolution of two seconds.
            const QDateTime modified = QFileInfo(extracted).lastModified();
            QVERIFY2(modified >= before.addSecs(-2) && modified <= QDateTime::currentDateTime().addSecs(2),
                     qPrintable(modified.toString(Qt::ISODate)));
        }
    }
};

QB_TEST_MAIN(ZipWriterTest)
#include "test_zip_writer.moc"
