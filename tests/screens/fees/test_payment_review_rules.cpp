// How the office reads payment requests and keeps payment options: the status words and what a
// card shows for each, the chips' query, the card's lines, the approval's rounded amount, the
// receipt record and its rows in a finance PDF; the option's titles, its preview link, the
// delete question and the checks and values of the add and edit form.
#include "screens/fees/finance_pdf.h"
#include "screens/fees/payment_option_rules.h"
#include "screens/fees/payment_request_rules.h"

#include <QtTest>

using namespace qb;
using namespace qb::fees;
using qb::Json;

// These rules turn a JSON record into texts, flags or a checked save, so they are tested without a
// view or a backend. Most tests are tables: a _data function lists a record as JSON text with the
// expected results, and the function of the same name parses the record and compares. The first
// half covers payment requests up to the rows printed on a receipt; the second half covers payment
// options from their titles and link to what the form sends.
class PaymentReviewRulesTest : public QObject
{
    Q_OBJECT

private slots:
    // The word is read without regard to case, and a missing or null status counts as pending. The
    // three flags are separate columns because the badge does not settle them.
    void statusWords_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<bool>("border");
        QTest::addColumn<bool>("review");
        QTest::addColumn<bool>("receipt");
        QTest::newRow("approved in capitals") << R"({"status":"APPROVED"})" << "APPROVED" << false << false << true;
        QTest::newRow("rejected") << R"({"status":"rejected"})" << "REJECTED" << false << false << false;
        QTest::newRow("pending") << R"({"status":"Pending"})" << "PENDING" << true << true << false;
        QTest::newRow("no status counts as pending") << R"({"id":1})" << "PENDING" << true << true << false;
        QTest::newRow("null status counts as pending") << R"({"status":null})" << "PENDING" << true << true << false;
        // The badge says PENDING here as well, but border and review are false. Code that needs to
        // know whether a request can be reviewed has to ask requestCanBeReviewed and not compare
        // the badge.
        QTest::newRow("another word shows pending, without border or buttons") << R"({"status":"cancelled"})" << "PENDING" << false
                                                                                << false << false;
    }
    void statusWords()
    {
        QFETCH(QString, request);
        QFETCH(QString, badge);
        QFETCH(bool, border);
        QFETCH(bool, review);
        QFETCH(bool, receipt);
        const RequestStatus status = requestStatus(Json::parse(request.toStdString()));
        QCOMPARE(requestBadgeText(status), badge);
        QCOMPARE(requestHasBorder(status), border);
        QCOMPARE(requestCanBeReviewed(status), review);
        QCOMPARE(requestHasReceipt(status), receipt);
    }

    // Label and query word are joined so that one comparison fixes both, along with the order of
    // the chips. "All" has an empty word, which is what keeps the status out of its query.
    void chipsAndTheirQuery()
    {
        QStringList chips;
        for (const RequestFilter &filter : requestFilters())
            chips << filter.label + QLatin1Char('=') + requestStatusQuery(filter.word);
        QCOMPARE(chips, (QStringList{"All=", "Pending=pending", "Approved=approved", "Rejected=rejected"}));
    }

    // Each line is built from the parts that are present, and a missing part takes its separator
    // with it: a roll number alone gives "Roll #3" with no dot before it.
    void cardLines_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("submitter");
        // The roll number is a JSON number here and a string in the next row; both must print
        // alike. The name keeps its small letter while the avatar letter is made a capital.
        QTest::newRow("everything")
            << R"({"student_name":"aarav sharma","class_name":"Class 5","section":"A","roll_no":12,"submitted_by":"Rajesh Sharma",
                  "submitted_by_phone":"9876543210","created_at":"2025-03-10T08:00:00"})"
            << "aarav sharma" << "A" << "Class 5 - A • Roll #12" << "Parent: Rajesh Sharma • 9876543210 • 2025-03-10T08:00:00";
        QTest::newRow("roll only, phone only") << R"({"student_name":"Diya","roll_no":"3","submitted_by_phone":"98220"})" << "Diya" << "D"
                                               << "Roll #3" << "Parent: 98220";
        // A class without a section is written without the dash, and without a name, phone or date
        // the whole submitter line is empty.
        QTest::newRow("no student, no submitter") << R"({"class_name":"UKG"})" << "Student" << "S" << "UKG" << "";
        // A missing name becomes "Student", but a name that is present and empty stays empty. Only
        // the avatar letter falls back to S in both cases.
        QTest::newRow("an empty name shows S") << R"({"student_name":""})" << "" << "S" << "" << "";
    }
    void cardLines()
    {
        QFETCH(QString, request);
        QFETCH(QString, name);
        QFETCH(QString, letter);
        QFETCH(QString, subtitle);
        QFETCH(QString, submitter);
        const Json r = Json::parse(request.toStdString());
        QCOMPARE(requestStudentName(r), name);
        QCOMPARE(requestAvatarLetter(r), letter);
        QCOMPARE(requestSubtitle(r), subtitle);
        QCOMPARE(requestSubmitterLine(r), submitter);
    }

    // The approval writes the rounded amount without separators.
    void approvalTexts_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("toast");
        // 12345.6 rounds up to 12346, and the question and the toast must show the same figure.
        QTest::newRow("a decimal amount rounds")
            << R"({"student_name":"Asha","amount":12345.6,"transaction_id":"4123"})"
            << "Student: Asha\nAmount: Rs 12346\nUTR: 4123\n\nThis will record the payment and subtract it from the student's due fee."
            << "Payment of Rs 12346 approved for Asha!";
        // Missing values still give complete sentences: the amount counts as 0 and the name as
        // "Student".
        QTest::newRow("no amount, no name")
            << R"({"transaction_id":"9"})"
            << "Student: Student\nAmount: Rs 0\nUTR: 9\n\nThis will record the payment and subtract it from the student's due fee."
            << "Payment of Rs 0 approved for Student!";
    }
    void approvalTexts()
    {
        QFETCH(QString, request);
        QFETCH(QString, question);
        QFETCH(QString, toast);
        const Json r = Json::parse(request.toStdString());
        QCOMPARE(approvalQuestion(r), question);
        QCOMPARE(approvalToast(r), toast);
    }

    // Each row gives the request, the receipt record made from it, and the rows printed from that
    // record. The rows are fewer than the fields: empty or null values are skipped, and id, roll
    // number and notes are not printed even when filled, as the first case shows.
    void receipt_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QStringList>("rows");
        // Two ids are in play: the record's id is the payment's, 7, while the receipt number is
        // made from the request's, REC-41. The paid time is the approval's, although a creation
        // time is there too.
        QTest::newRow("payment id, approval time and mode present")
            << R"({"id":41,"payment_id":7,"amount":2000,"approved_at":"2025-03-02T11:05:00","created_at":"2025-03-01T19:42:00",
                  "transaction_id":"412398765432","payment_mode":"UPI","student_name":"Aarav Sharma","admission_number":"GPS/2019/0142",
                  "roll_no":"12","notes":"For: Tuition"})"
            << R"({"id":7,"title":"Fee Payment","amount":2000,"paid_at":"2025-03-02T11:05:00","reference_no":"412398765432",
                  "receipt_no":"REC-41","payment_mode":"UPI","student_name":"Aarav Sharma","admission_number":"GPS/2019/0142",
                  "roll_no":"12","notes":"For: Tuition"})"
            << QStringList{"Receipt No=REC-41", "Reference No=412398765432", "Student Name=Aarav Sharma", "Admission Number=GPS/2019/0142",
                           "Title=Fee Payment", "Amount=2000", "Payment Mode=UPI", "Paid At=2025-03-02T11:05:00"};
        // Without a payment id the request's own id, 42, serves for both the record and the
        // receipt number, the creation time stands for the paid time, and the mode becomes "UPI
        // Online".
        QTest::newRow("all three missing: the request's id, its creation, UPI Online")
            << R"({"id":42,"amount":1500.5,"created_at":"2025-03-01T19:42:00","transaction_id":"T1"})"
            << R"({"id":42,"title":"Fee Payment","amount":1500.5,"paid_at":"2025-03-01T19:42:00","reference_no":"T1","receipt_no":"REC-42",
                  "payment_mode":"UPI Online","student_name":"Student","admission_number":"","roll_no":"","notes":""})"
            << QStringList{"Receipt No=REC-42", "Reference No=T1", "Student Name=Student", "Title=Fee Payment", "Amount=1500.5",
                           "Payment Mode=UPI Online", "Paid At=2025-03-01T19:42:00"};
        // A null payment id counts as missing. The id keeps its type, so the string "43" stays a
        // string, and the missing amount becomes 0, which is printed; the null paid time gives no
        // row.
        QTest::newRow("null payment id and no dates at all")
            << R"({"id":"43","payment_id":null,"status":"approved"})"
            << R"({"id":"43","title":"Fee Payment","amount":0,"paid_at":null,"reference_no":"","receipt_no":"REC-43",
                  "payment_mode":"UPI Online","student_name":"Student","admission_number":"","roll_no":"","notes":""})"
            << QStringList{"Receipt No=REC-43", "Student Name=Student", "Title=Fee Payment", "Amount=0", "Payment Mode=UPI Online"};
    }
    void receipt()
    {
        QFETCH(QString, request);
        QFETCH(QString, record);
        QFETCH(QStringList, rows);
        const Json receipt = requestReceipt(Json::parse(request.toStdString()));
        // Dumping both sides removes differences in spacing and line breaks from the expected
        // text, while a number and a string of the same digits still differ.
        QCOMPARE(QString::fromStdString(receipt.dump()), QString::fromStdString(Json::parse(record.toStdString()).dump()));
        QStringList printed;
        // The rows come from the record just checked, not from the request, so this covers the
        // step from request to printed receipt. Their order is compared as well.
        for (const FinancePdf::Row &row : FinancePdf::recordRows(receipt))
            printed << row.label + QLatin1Char('=') + row.value;
        QCOMPARE(printed, rows);
    }

    // ---- payment options ----

    void optionTexts_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("link");
        // Only the title is changed by the encoding: its space becomes %20, while the @ of the UPI
        // id stays as it is.
        QTest::newRow("a UPI id and a title to encode") << R"({"title":"Fee Desk","upi_id":"greenfield.fees@okaxis"})" << "Fee Desk"
                                                        << "Fee Desk" << "upi://pay?pa=greenfield.fees@okaxis&pn=Fee%20Desk&cu=INR";
        QTest::newRow("no title") << R"({"upi_id":"school@upi"})" << "School Fee Payment" << "Payment Option"
                                  << "upi://pay?pa=school@upi&pn=Payment%20Option&cu=INR";
        // The literal needs its own delimiter x, because the title ends in )" and that would close
        // a plain raw string. In the link & becomes %26 and the rupee sign its three UTF-8 bytes,
        // %E2%82%B9, while the brackets stay.
        QTest::newRow("marks and non-Latin letters in the title")
            << R"x({"title":"Fees & Dues (₹)","upi_id":"a@b"})x" << "Fees & Dues (₹)" << "Fees & Dues (₹)"
            << "upi://pay?pa=a@b&pn=Fees%20%26%20Dues%20(%E2%82%B9)&cu=INR";
        QTest::newRow("no UPI id: no link") << R"({"title":"QR only","qr_image_url":"/storage/fees/qr.png"})" << "QR only" << "QR only" << "";
        // Put into the link as it is, this id would add a parameter of its own after the &. An id
        // that is not well formed therefore gives an empty link, the same as no id.
        QTest::newRow("a UPI id that is not well formed: no link")
            << R"({"title":"Bad","upi_id":"school@upi&am=1"})" << "Bad" << "Bad" << "";
    }
    void optionTexts()
    {
        QFETCH(QString, option);
        QFETCH(QString, card);
        QFETCH(QString, preview);
        QFETCH(QString, link);
        const Json o = Json::parse(option.toStdString());
        QCOMPARE(optionCardTitle(o), card);
        QCOMPARE(optionPreviewTitle(o), preview);
        QCOMPARE(optionPreviewLink(o), link);
    }

    // Without a title the question uses the preview's fallback, "Payment Option", and not the
    // card's.
    void deleteQuestion()
    {
        QCOMPARE(optionDeleteQuestion(Json::parse(R"({"title":"Old Paytm"})")),
                 QStringLiteral("Are you sure you want to delete \"Old Paytm\"? Students will no longer see this option for payment."));
        QCOMPARE(optionDeleteQuestion(Json::object()),
                 QStringLiteral("Are you sure you want to delete \"Payment Option\"? Students will no longer see this option for payment."));
    }

    // Shows what the form holds before anyone types. An option's missing fields take the values of
    // a new form, so an option with only an id starts with the default title and the switch on;
    // the image button depends on whether the option has an image.
    void formStart_data()
    {
        QTest::addColumn<QString>("option"); // empty: add
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("upi");
        QTest::addColumn<bool>("active");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("current");
        QTest::newRow("add") << "" << "School Fee Payment" << "" << true << "Upload QR Image (JPG/PNG)" << false;
        QTest::newRow("edit an option with an image") << R"({"id":2,"title":"HDFC","upi_id":"x@hdfc","qr_image_url":"/q.png","is_active":true})"
                                                      << "HDFC" << "x@hdfc" << true << "Replace QR Code Image" << true;
        QTest::newRow("edit an option switched off") << R"({"id":3,"title":"Old","is_active":false})" << "Old" << "" << false
                                                     << "Upload QR Image (JPG/PNG)" << false;
        QTest::newRow("no is_active: the switch starts on") << R"({"id":4})" << "School Fee Payment" << "" << true
                                                            << "Upload QR Image (JPG/PNG)" << false;
    }
    void formStart()
    {
        QFETCH(QString, option);
        QFETCH(QString, title);
        QFETCH(QString, upi);
        QFETCH(bool, active);
        QFETCH(QString, button);
        QFETCH(bool, current);
        // The empty text has to be caught before parsing, since it is not valid JSON.
        const OptionForm form = option.isEmpty() ? OptionForm::add() : OptionForm::edit(Json::parse(option.toStdString()));
        QCOMPARE(form.editing, !option.isEmpty());
        QCOMPARE(form.title, title);
        QCOMPARE(form.upiId, upi);
        QCOMPARE(form.active, active);
        QCOMPARE(form.imageButtonText(), button);
        QCOMPARE(form.showsCurrentImage(), current);
    }

    // A newly chosen file wins over the stored image: the option still has its image link, but the
    // form stops showing it and the button takes the file's name. The path and the shown name are
    // separate fields, and both are set here.
    void choosingAFileHidesTheCurrentImage()
    {
        OptionForm form = OptionForm::edit(Json::parse(R"({"id":2,"qr_image_url":"/q.png"})"));
        form.filePath = QStringLiteral("/tmp/new qr.png");
        form.fileName = QStringLiteral("new qr.png");
        QVERIFY(!form.showsCurrentImage());
        QCOMPARE(form.imageButtonText(), QStringLiteral("new qr.png"));
    }

    // What a save sends, or why it sends nothing.
    void saveChecks_data()
    {
        QTest::addColumn<QString>("option"); // empty: add
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("upi");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("outcome");
        const QString noUpiOrImage = QStringLiteral("refused: Please add a UPI ID or upload a QR image.");
        // Title and UPI id are trimmed before they are checked and sent, so blanks around a valid
        // id do not make it malformed.
        QTest::newRow("add, trimmed") << "" << "  Fee Desk " << " desk@okaxis " << "" << "create|Fee Desk|desk@okaxis|";
        QTest::newRow("add with an empty title sends the default") << "" << "   " << "a@b" << "" << "create|School Fee Payment|a@b|";
        // One of UPI id and image is enough. The blank id is sent empty, which leaves nothing
        // between the two bars.
        QTest::newRow("add with an image only") << "" << "QR" << "  " << "/tmp/qr.png" << "create|QR||/tmp/qr.png";
        QTest::newRow("add with neither") << "" << "QR" << "  " << "" << noUpiOrImage;
        QTest::newRow("a UPI id that is not well formed") << "" << "QR" << "school upi" << "" << "refused: Invalid UPI ID. Enter it as name@bank, for example school@okaxis.";
        // The image already stored counts, so no new file is needed. The cleared UPI id is sent as
        // empty and old@upi is not put back.
        QTest::newRow("edit: the existing image satisfies the check")
            << R"({"id":2,"qr_image_url":"/q.png","upi_id":"old@upi"})" << "HDFC" << "" << "" << "update 2|HDFC||";
        // What counts is the form's field and not the stored option: old@upi does not help once
        // the field holds only a blank.
        QTest::newRow("edit without image or UPI id") << R"({"id":2,"upi_id":"old@upi"})" << "HDFC" << " " << "" << noUpiOrImage;
        // The UPI id is fine here, so the refusal comes from the id alone: without a whole number
        // there is no option to update.
        QTest::newRow("edit an option whose id is not whole") << R"({"id":"opt-2","upi_id":"a@b"})" << "HDFC" << "a@b" << ""
                                                              << "refused: Unable to update this payment option. Refresh and try again.";
        QTest::newRow("edit an option without an id") << R"({"upi_id":"a@b"})" << "HDFC" << "a@b" << ""
                                                      << "refused: Unable to update this payment option. Refresh and try again.";
    }
    void saveChecks()
    {
        QFETCH(QString, option);
        QFETCH(QString, title);
        QFETCH(QString, upi);
        QFETCH(QString, file);
        QFETCH(QString, outcome);
        // The form is first filled from the option and then overwritten, as if the user had typed
        // in every field. The stored image is left alone, which the edit cases depend on.
        OptionForm form = option.isEmpty() ? OptionForm::add() : OptionForm::edit(Json::parse(option.toStdString()));
        form.title = title;
        form.upiId = upi;
        form.filePath = file;
        const OptionSaveCheck check = checkOptionSave(form);
        QString got;
        // A check holds either a save or a refusal, so save is tested before anything in it is
        // read. The id is used only for an update, since a new option has none yet.
        if (!check.save)
            got = QStringLiteral("refused: ") + check.refusal;
        else
            got = (check.save->update ? QStringLiteral("update ") + QString::number(check.save->id) : QStringLiteral("create")) + QLatin1Char('|')
                  + check.save->title + QLatin1Char('|') + check.save->upiId + QLatin1Char('|') + check.save->filePath;
        QCOMPARE(got, outcome);
    }
};

// No window system is needed for these rules, so the guiless main creates only a core application.
QTEST_GUILESS_MAIN(PaymentReviewRulesTest)
#include "test_payment_review_rules.moc"
