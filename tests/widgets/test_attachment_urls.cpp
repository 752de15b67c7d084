/*
 * Checks, as tables of inputs and expected results, how attachment addresses are resolved, how
 * file names are made from them, which ones count as pictures and where downloads are kept. Each
 * data function fills the rows, and the slot of the same name reads one row and compares the
 * results. The API base is set again before each row, so a row that replaces it does not affect
 * the next. The download folder test makes real folders, inside a sandboxed home of its own.
 */
#include "widgets/attachment_actions.h"
#include "services/api_config.h"
#include "support/environment.h"
#include "support/home_sandbox.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace qb;

class TestAttachmentUrls : public QObject
{
    Q_OBJECT

private slots:
    // The unusual port makes a moved address easy to tell from one that kept its own port.
    void init() { ApiConfig::setOverride(QStringLiteral("https://backend.test:8443/api"), {}); }
    void cleanupTestCase() { ApiConfig::setOverride({}, {}); }

    // An address on this machine is moved to the file origin, which is the API base without a
    // final /api. Site-relative and storage paths are put under that origin, and everything else
    // is returned trimmed but otherwise unchanged.
    void resolveUrl_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        const QString base = QStringLiteral("https://backend.test:8443/api");
        // Scheme, host and port come from the base. The leading /api of the path is dropped, as
        // files are not served below it, and the query stays.
        QTest::newRow("localhost api storage with query")
            << base << "http://localhost:8000/api/storage/a/b.pdf?x=1" << "https://backend.test:8443/storage/a/b.pdf?x=1";
        QTest::newRow("127.0.0.1 without port, fragment")
            << base << "http://127.0.0.1/storage/p.png#top" << "https://backend.test:8443/storage/p.png#top";
        QTest::newRow("ipv6 loopback") << base << "http://[::1]:9000/storage/q.jpg" << "https://backend.test:8443/storage/q.jpg";
        QTest::newRow("LOCALHOST in capitals") << base << "http://LOCALHOST/x.pdf" << "https://backend.test:8443/x.pdf";
        // A bare "?" survives while a bare "#" is dropped.
        QTest::newRow("empty query kept, empty fragment dropped")
            << base << "http://localhost/a.pdf?#" << "https://backend.test:8443/a.pdf?";
        // The %20 must not be decoded on the way through, or the result would hold a raw blank.
        QTest::newRow("escapes stay escaped")
            << base << "http://localhost/storage/Report%20Card.pdf" << "https://backend.test:8443/storage/Report%20Card.pdf";
        QTest::newRow("other host unchanged but trimmed")
            << base << "  https://cdn.example.org/a.jpg?x=1 " << "https://cdn.example.org/a.jpg?x=1";
        // The whole host is compared; a test for the beginning alone would move this foreign
        // address to the backend.
        QTest::newRow("host that only starts like localhost")
            << base << "http://localhost.example.org/a.jpg" << "http://localhost.example.org/a.jpg";
        QTest::newRow("site-relative") << base << "/storage/x.jpg" << "https://backend.test:8443/storage/x.jpg";
        QTest::newRow("storage path") << base << "storage/x.jpg" << "https://backend.test:8443/storage/x.jpg";
        // School uploads lie below /storage on the server, so that part is added. The row after
        // the next one, uploads/x.jpg, is a relative path with no such rule and stays as it is.
        QTest::newRow("school uploads path")
            << base << "school_uploads/x.jpg" << "https://backend.test:8443/storage/school_uploads/x.jpg";
        QTest::newRow("plain relative path unchanged") << base << "uploads/x.jpg" << "uploads/x.jpg";
        QTest::newRow("empty") << base << "" << "";
        QTest::newRow("blank") << base << "   " << "";
        QTest::newRow("data url unchanged") << base << "data:image/png;base64,AAAA" << "data:image/png;base64,AAAA";
        QTest::newRow("plain word") << base << "photo" << "photo";
        // Only a final /api is taken off the base. /v2 stays, so even a path that starts with a
        // slash goes below it and not to the root of the host.
        QTest::newRow("base without /api is the file origin")
            << "https://files.test/v2" << "/storage/x.jpg" << "https://files.test/v2/storage/x.jpg";
        QTest::newRow("base with trailing slash") << "https://backend.test/api/" << "storage/y.png"
                                                  << "https://backend.test/storage/y.png";
        // The base supplies http, the user u and port 81 in place of https and port 8000; only the
        // path, less its /api, comes from the input.
        QTest::newRow("rebase keeps the base's user info and scheme")
            << "http://u@backend.test:81/api" << "https://localhost:8000/api/storage/z.pdf" << "http://u@backend.test:81/storage/z.pdf";
    }
    void resolveUrl()
    {
        QFETCH(QString, base);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // Replaces the base set by init, so this must come before the call.
        ApiConfig::setOverride(base, {});
        QCOMPARE(AttachmentActions::resolveUrl(input), expected);
    }

    // The name is split at its last dot. In the stem a run of unusable characters becomes one
    // underscore and outer underscores are dropped; in the extension they are removed and the
    // letters put in lower case.
    void cleanFileName_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected"); // "" is none
        // The stem "Report: Term 1?" becomes Report_Term_1_ and loses its last underscore; .PDF
        // becomes .pdf.
        QTest::newRow("report") << "  Report: Term 1?.PDF " << "Report_Term_1.pdf";
        QTest::newRow("only underscores") << "___" << "";
        // Nothing is left of the stem but there is an extension, so "file" stands in. Without an
        // extension, as in the row above, there is no name at all.
        QTest::newRow("empty stem with extension") << "___.txt" << "file.txt";
        // The extension cleans to nothing and its dot goes with it.
        QTest::newRow("extension cleaned away") << "a.%$" << "a";
        QTest::newRow("leading dot kept") << ".env" << ".env";
        // The second accented letter and the blank after it form one run, so they give one
        // underscore between "sum" and "final".
        QTest::newRow("non-ascii") << "résumé final" << "r_sum_final";
        QTest::newRow("dots inside the stem") << "grade.2.report.PDF" << "grade.2.report.pdf";
        QTest::newRow("trailing dot kept") << "notes." << "notes.";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank") << "   " << "";
        // Names made of dots alone would mean a folder or nothing, so they count as no name.
        QTest::newRow("one dot") << "." << "";
        QTest::newRow("two dots") << ".." << "";
        QTest::newRow("three dots") << "..." << "";
        QTest::newRow("dots with a cleaned-away extension") << "...%$" << "";
        // The last dot is the fourth one, so the stem is "../." and the extension "./etc/passwd".
        // The stem's slash becomes an underscore and the extension's slashes vanish: ".._." and
        // ".etcpasswd" joined. No separator is left to lead out of the folder.
        QTest::newRow("path separators") << "../../etc/passwd" << ".._..etcpasswd";
        // Here the last dot is the one before "ini", so both backslashes are in the stem and
        // become underscores.
        QTest::newRow("backslashes") << "..\\..\\win.ini" << ".._.._win.ini";
        QTest::newRow("emoji run is one underscore") << "a😀😀b.png" << "a_b.png";
        QTest::newRow("dashes kept") << "--a-b--.JpEg" << "--a-b--.jpeg";
        // A blank inside an extension is removed, not replaced: "p df" becomes "pdf".
        QTest::newRow("extension with a blank") << "x.p df" << "x.pdf";
        // Long names are cut at the stem, extension kept, under 120 characters in all.
        QTest::newRow("300 characters") << QString(300, QLatin1Char('a')) << QString(119, QLatin1Char('a'));
        // The limit is 119 characters: the extension takes 4, which leaves 115 for the stem.
        QTest::newRow("300 characters with an extension") << QString(296, QLatin1Char('b')) + ".PDF"
                                                          << QString(115, QLatin1Char('b')) + ".pdf";
        // Cleaned, the stem is 114 letters, an underscore and "dd". Cut to 115 characters it would
        // end in the underscore, which is dropped too, so the result has 118 characters.
        QTest::newRow("cut between words drops the underscore") << QString(114, QLatin1Char('c')) + " dd.pdf"
                                                                << QString(114, QLatin1Char('c')) + ".pdf";
        // When the extension alone is too long it is cut as well: "x." and 117 letters make 119.
        QTest::newRow("an extension of 300 letters") << "x." + QString(300, QLatin1Char('e'))
                                                     << "x." + QString(117, QLatin1Char('e'));
        QTest::newRow("119 characters stay") << QString(115, QLatin1Char('f')) + ".pdf" << QString(115, QLatin1Char('f')) + ".pdf";
        // Device names Windows reserves, in any case, with or without an extension.
        QTest::newRow("CON") << "CON" << "CON_";
        // The underscore goes directly after the device name, since an extension does not free the
        // name on Windows.
        QTest::newRow("nul with extension") << "nul.txt" << "nul_.txt";
        QTest::newRow("Com1 mixed case") << "Com1.PDF" << "Com1_.pdf";
        QTest::newRow("LPT9") << "LPT9" << "LPT9_";
        // The part before the first dot decides, although the extension is split off at the last
        // one.
        QTest::newRow("aux with two extensions") << "aux.tar.gz" << "aux_.tar.gz";
        QTest::newRow("prn with blanks around") << " prn " << "prn_";
        // Dropping the outer underscores turns the stem into CON, so the check for reserved names
        // has to come after the cleaning.
        QTest::newRow("reserved once cleaned") << "_CON_.doc" << "CON_.doc";
        QTest::newRow("longer name is not reserved") << "CONSOLE.txt" << "CONSOLE.txt";
        // The reserved port names end in a single digit, so COM10 is an ordinary name.
        QTest::newRow("COM10 is not reserved") << "COM10" << "COM10";
        QTest::newRow("reserved word inside a name") << "con-notes.pdf" << "con-notes.pdf";
    }
    void cleanFileName()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(AttachmentActions::cleanFileName(input), expected);
    }

    // fromUrl is the name taken from the address alone; downloadName also takes the given name
    // into account and is the one used for saving.
    void downloadNames_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("fromUrl");
        QTest::addColumn<QString>("downloadName");
        // The path is used as written, so %20 loses just its percent sign to an underscore:
        // Report_20Card.pdf.
        QTest::newRow("escape not decoded")
            << "https://h.test/storage/Report%20Card.pdf" << "" << "Report_20Card.pdf" << "Report_20Card.pdf";
        // The borrowed extension is cleaned like the rest, so .PDF arrives as .pdf.
        QTest::newRow("name without extension takes the URL's")
            << "https://h.test/files/receipt.PDF" << "Fees" << "receipt.pdf" << "Fees.pdf";
        QTest::newRow("name with extension kept") << "https://h.test/files/receipt.PDF" << "Term Report.docx"
                                                  << "receipt.pdf" << "Term_Report.docx";
        // The last segment that is not empty is used, so a closing slash does not lose the name.
        QTest::newRow("trailing slash") << "https://h.test/files/folder/" << "" << "folder" << "folder";
        QTest::newRow("empty segments dropped") << "https://h.test/a.pdf//" << "" << "a.pdf" << "a.pdf";
        QTest::newRow("no usable segment") << "https://h.test/" << "" << "attachment" << "attachment";
        QTest::newRow("segment that cleans to nothing") << "https://h.test/___" << "" << "attachment" << "attachment";
        // A given name that cleans to nothing is treated as if none had been given.
        QTest::newRow("name of dots falls back to the URL") << "https://h.test/x/card.png" << ".." << "card.png" << "card.png";
        QTest::newRow("query not part of the name") << "https://h.test/x/a.jpg?v=2" << "" << "a.jpg" << "a.jpg";
        // The blank first becomes %20 and then its percent sign becomes an underscore, so a raw
        // address and an escaped one give the same name.
        QTest::newRow("blank in the path is escaped first") << "plain name.txt" << "" << "plain_20name.txt" << "plain_20name.txt";
        QTest::newRow("no extension anywhere") << "https://h.test/x/blob" << "Notes" << "blob" << "Notes";
        const QString longSegment = QString(296, QLatin1Char('r')) + ".pdf";
        const QString cutSegment = QString(115, QLatin1Char('r')) + ".pdf";
        QTest::newRow("300-character URL segment") << "https://h.test/files/" + longSegment << "" << cutSegment << cutSegment;
        // The stem is cut after the extension has been counted in: 115 letters and .pdf, again 119
        // characters.
        QTest::newRow("long name takes the URL's extension within the limit")
            << "https://h.test/files/a.pdf" << QString(300, QLatin1Char('n')) << "a.pdf" << QString(115, QLatin1Char('n')) + ".pdf";
        QTest::newRow("reserved URL segment") << "https://h.test/files/NUL.pdf" << "" << "NUL_.pdf" << "NUL_.pdf";
        // The reserved name still gets its underscore when the extension comes from the address.
        QTest::newRow("reserved name takes the URL's extension") << "https://h.test/files/a.pdf" << "con" << "a.pdf" << "con_.pdf";
    }
    void downloadNames()
    {
        QFETCH(QString, url);
        QFETCH(QString, fileName);
        QFETCH(QString, fromUrl);
        QFETCH(QString, downloadName);
        QCOMPARE(AttachmentActions::fileNameFromUrl(url), fromUrl);
        QCOMPARE(AttachmentActions::downloadFileName(url, fileName), downloadName);
    }

    // The extension includes its dot. A dot at the very start or end of a name does not begin one.
    void extension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("simple") << "a.pdf" << ".pdf";
        QTest::newRow("last dot") << "a.tar.gz" << ".gz";
        QTest::newRow("none") << "README" << "";
        QTest::newRow("dot first") << ".env" << "";
        QTest::newRow("dot last") << "a." << "";
    }
    void extension()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(AttachmentActions::extension(name), expected);
    }

    // looksLikeImage judges the address alone. isImageAttachment also accepts a picture extension
    // in the file name, so the two differ only in the row where a PDF address is named Photo.JPG.
    void images_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("looksLikeImage");
        QTest::addColumn<bool>("isImageAttachment");
        QTest::newRow("png with query") << "https://h/x.PNG?x=1" << "" << true << true;
        QTest::newRow("jpeg") << "x.jpeg" << "" << true << true;
        QTest::newRow("webp") << "x.webp" << "" << true << true;
        QTest::newRow("gif is not") << "x.gif" << "" << false << false;
        // The query is cut off before the extension is read, so .png inside it does not count.
        QTest::newRow("query mentions png") << "x.pdf?as=.png" << "" << false << false;
        QTest::newRow("pdf named as image") << "x.pdf" << " Photo.JPG " << false << true;
        QTest::newRow("pdf named as pdf") << "x.pdf" << "Notes.pdf" << false << false;
    }
    void images()
    {
        QFETCH(QString, url);
        QFETCH(QString, fileName);
        QFETCH(bool, looksLikeImage);
        QFETCH(bool, isImageAttachment);
        QCOMPARE(AttachmentActions::looksLikeImage(url), looksLikeImage);
        QCOMPARE(AttachmentActions::isImageAttachment(url, fileName), isImageAttachment);
    }

    // The value may be a list, a text holding a JSON list, comma-separated text or a single value.
    // Parts are trimmed, blank ones and nulls are dropped, and numbers are turned into text.
    void extractUrls_data()
    {
        QTest::addColumn<QByteArray>("json"); // "" is none
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none") << QByteArray() << QStringList{};
        QTest::newRow("null") << QByteArray("null") << QStringList{};
        QTest::newRow("list with blanks and null")
            << QByteArray("[\" a \", \"\", null, \" \", \"b\", 7]") << QStringList{"a", "b", "7"};
        // Once parsed, the value is a string that itself contains a JSON list, and this list is
        // read in turn.
        QTest::newRow("json array text") << QByteArray("\"[\\\"a\\\", \\\" \\\", \\\"b\\\"]\"") << QStringList{"a", "b"};
        // The brackets alone do not make it JSON. As parsing fails, the text is split at the comma
        // and the brackets stay on the parts.
        QTest::newRow("bracketed but not json") << QByteArray("\"[a,b]\"") << QStringList{"[a", "b]"};
        // The closing bracket is missing, so this is no JSON list either. The split at the comma
        // gives [{"u":1} and 2.
        QTest::newRow("json object text splits at commas")
            << QByteArray("\"[{\\\"u\\\":1},2\"") << QStringList{"[{\"u\":1}", "2"};
        QTest::newRow("comma separated") << QByteArray("\"a, ,b\"") << QStringList{"a", "b"};
        QTest::newRow("single url") << QByteArray("\" https://h/x.pdf \"") << QStringList{"https://h/x.pdf"};
        QTest::newRow("blank text") << QByteArray("\"  \"") << QStringList{};
        QTest::newRow("number") << QByteArray("42") << QStringList{"42"};
        QTest::newRow("empty list") << QByteArray("[]") << QStringList{};
        QTest::newRow("json array text that is empty") << QByteArray("\"[]\"") << QStringList{};
    }
    void extractUrls()
    {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, expected);
        // Empty bytes are not valid JSON, so the row for "no value" passes a null directly and
        // does not go through the parser.
        if (json.isEmpty()) {
            QCOMPARE(AttachmentActions::extractUrls(nullptr), expected);
            return;
        }
        const auto value = parseJson(json);
        QVERIFY(value.has_value());
        QCOMPARE(AttachmentActions::extractUrls(*value), expected);
    }

    // The name comes from the last segment of the address, freed of upload marks. The title is
    // used only when that segment is empty, strips to nothing or looks generated.
    void displayFileName_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain name") << "https://h/storage/Syllabus_Term_1.PDF?x=1" << "Notes" << 0 << 1 << "Syllabus_Term_1.pdf";
        // An underscore with eight digits and another with six are taken as the upload stamp. The
        // next row has four digits and a short tag in their place.
        QTest::newRow("upload stamp removed")
            << "https://h/storage/Unit_test_20240115_103045.pdf" << "" << 0 << 1 << "Unit_test.pdf";
        QTest::newRow("upload stamp with tag removed")
            << "https://h/storage/chart_20240115_1030_ab12.png" << "" << 0 << 1 << "chart.png";
        // The mark is recognised in capitals too, and goes together with the number after it.
        QTest::newRow("compressed mark removed")
            << "https://h/storage/photo_COMPRESSED_1700000000000000.jpg" << "" << 0 << 1 << "photo.jpg";
        // The stem is an unbroken run of 21 letters and digits, so the title replaces it without
        // its own extension. Index 1 of 3 adds "(File 2)", as the count shown starts at one.
        QTest::newRow("generated storage name")
            << "https://h/storage/a1B2c3D4e5F6g7H8i9J0k.pdf" << "Holiday list.pdf" << 1 << 3 << "Holiday list (File 2).pdf";
        // One unbroken run again, but of 19 characters, which is short enough to be kept as a
        // name.
        QTest::newRow("19 characters is a name")
            << "https://h/storage/a1B2c3D4e5F6g7H8i9J.pdf" << "T" << 0 << 1 << "a1B2c3D4e5F6g7H8i9J.pdf";
        // With neither a segment nor a title the name is "Attachment". The file number appears
        // because there are two files; the next row has one and shows none.
        QTest::newRow("empty segment") << "https://h/files/" << "" << 0 << 2 << "Attachment (File 1).pdf";
        QTest::newRow("empty url") << "" << "" << 0 << 1 << "Attachment.pdf";
        // The query gives no extension, and without one .pdf is added.
        QTest::newRow("no extension, image query")
            << "https://h/storage/scan?x.png" << "" << 0 << 1 << "scan.pdf";
        QTest::newRow("leading dot means no extension")
            << "https://h/storage/.hidden" << "Doc" << 0 << 1 << ".hidden.pdf";
        QTest::newRow("stem that strips to nothing")
            << "https://h/storage/__-.PDF" << "Circular 4" << 0 << 1 << "Circular 4.pdf";
        QTest::newRow("runs of underscores collapse") << "https://h/a__b___c.Docx" << "" << 0 << 1 << "a_b_c.docx";
        // Backslashes separate folders as well. The blank stays, since this name is only shown and
        // follows other rules than cleanFileName.
        QTest::newRow("backslash path") << "C:\\files\\Fee slip.pdf" << "" << 0 << 1 << "Fee slip.pdf";
        // Only the last extension is taken off the title, which leaves "Report.v2" before .pdf is
        // added.
        QTest::newRow("title extension removed only when final")
            << "https://h/storage/x/" << " Report.v2.PDF " << 0 << 1 << "Report.v2.pdf";
    }
    void displayFileName()
    {
        QFETCH(QString, url);
        QFETCH(QString, title);
        QFETCH(int, index);
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(AttachmentActions::displayFileName(url, title, index, count), expected);
    }

    // The candidates are tried in order: Downloads, then tmp in the cache folder, then tmp in the
    // runtime folder. Each row blocks one more of them.
    void downloadsFolder_data()
    {
        QTest::addColumn<QStringList>("blocked"); // folders that cannot be made, relative to the home
        QTest::addColumn<QString>("parent");      // where "Quillbury" is made
        QTest::addColumn<bool>("closed");         // the parent is closed to other users
        QTest::newRow("Downloads") << QStringList{} << "{home}/Downloads" << false;
        QTest::newRow("private temporary folder when Downloads cannot be made")
            << QStringList{"Downloads"} << "{cache}/tmp" << true;
        // In its test mode QStandardPaths keeps the cache below .qttest in the home, so blocking
        // that folder blocks the cache.
        QTest::newRow("runtime folder when the cache cannot be made either")
            << QStringList{"Downloads", ".qttest"} << "{runtime}/Quillbury/tmp" << true;
    }
    void downloadsFolder()
    {
        QFETCH(QStringList, blocked);
        QFETCH(QString, parent);
        QFETCH(bool, closed);
        // A home of our own, so the test never writes into the user's real Downloads folder.
        test::HomeSandbox sandbox;
        // The sandbox must be in place before a folder is blocked or asked for, since the paths
        // below depend on it.
        QVERIFY(sandbox.isValid());
        for (const QString &path : std::as_const(blocked))
            QVERIFY(sandbox.block(path));
        // The rows are filled before the sandbox exists, so its paths are put in for their
        // placeholders here.
        parent.replace(QStringLiteral("{home}"), sandbox.home())
            .replace(QStringLiteral("{cache}"), QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
            .replace(QStringLiteral("{runtime}"), sandbox.runtime());

        const QString folder = QDir::fromNativeSeparators(AttachmentActions::getAppDownloadsDirectory());
        const QString target = AttachmentActions::targetFile(QStringLiteral("https://h/receipt.PDF"), QStringLiteral("Fees"));

        QCOMPARE(folder, parent + QStringLiteral("/Quillbury"));
        // Asking for the folder has to create it as well, not just name it.
        QVERIFY(QFileInfo(folder).isDir());
        // Never in the temporary folder that every local user shares.
        QVERIFY2(!folder.startsWith(sandbox.sharedTemp()), qPrintable(folder));
        if (closed) {
            const QFile::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
            // Permissions are checked on the parent: when it is closed to others, they cannot
            // reach anything below it, whatever the inner folder allows.
            QCOMPARE(QFileInfo(parent).permissions() & others, QFile::Permissions());
        }
        // The target lies in the folder that was just returned, so both calls must settle on the
        // same candidate.
        QCOMPARE(target, QDir::toNativeSeparators(QDir(folder).filePath(QStringLiteral("Fees.pdf"))));
    }
};

QB_TEST_MAIN(TestAttachmentUrls)
#include "test_attachment_urls.moc"
