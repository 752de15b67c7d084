// The school's payment options sheet against a loopback backend, driven as the office would:
// the cards ("INACTIVE" for an option switched off), the add and edit forms checked on the
// multipart fields as the server received them, the UPI-or-image check and the other refusals,
// a 413 reply, the preview of each kind of option, the delete question, the empty and failure
// panels, and a form that cannot be dismissed while it saves.
#include "core/dialogs.h"
#include "screens/fees/fee_office_fixture.h"
#include "screens/fees/payment_options_sheet.h"
#include "support/images.h"
#include "support/list_place.h"
#include "support/multipart_reader.h"
#include "support/settle.h"
#include "widgets/fitted_network_image.h"
#include "widgets/qr_code_widget.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace qb;
using namespace qb::test;
using qb::Json;

namespace {

// Tests pick these rows by position, so their order matters. Each covers one case: index 0 has a
// UPI id and no image, 1 has both, 2 is switched off, 3 has a text id that the edit and delete
// paths turn down, and 4 has only an id, so every shown text is a default. For the numeric ids,
// the id in a request path is the index plus one: card 1 is edited at /api/fees/payment-options/2.
const char *const kOptions = R"x([
    {"id":1,"title":"Fee Desk","upi_id":"greenfield.fees@okaxis","qr_image_url":null,"is_active":true},
    {"id":2,"title":"School QR (HDFC Bank)","upi_id":"greenfield.hdfc@hdfcbank","qr_image_url":"/storage/fees/qr.png"},
    {"id":3,"title":"Old Paytm","upi_id":"greenfield@paytm","is_active":false},
    {"id":"opt-4","title":"Imported","upi_id":"imported@upi"},
    {"id":5}])x";

QString labelIn(QWidget *root, const QString &name)
{
    auto *label = root ? root->findChild<QLabel *>(name) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
}

} // namespace

// Each test starts with openSheet(), which brings up a fresh backend and fee screen, then works
// through real clicks and typing. The widgets are found by object name and the outcome is read
// from three places: the toast, the requests the backend recorded, and the sheet's page state.
// Replies a test needs beyond the list must be registered after openSheet(), because that is where
// the fixture is set up, and before the click that causes the request.
class PaymentOptionsSheetTest : public QObject
{
    Q_OBJECT

    FeeOfficeFixture f;
    // Shared by all tests: the image is written once in initTestCase(), and the directory goes
    // away with the test object.
    QTemporaryDir m_files;
    QString m_qrPath;
    QByteArray m_qrBytes;

    // Looked up afresh on each call instead of being kept, since the modal comes and goes. Null
    // means no such sheet is open, which the tests also use to see that it has closed. form()
    // works the same way.
    PaymentOptionsSheet *sheet() const
    {
        return qobject_cast<PaymentOptionsSheet *>(modalNamed(f.navigator, QStringLiteral("paymentOptionsSheet")).content());
    }
    PaymentOptionForm *form() const
    {
        return qobject_cast<PaymentOptionForm *>(modalNamed(f.navigator, QStringLiteral("optionForm")).content());
    }

    // Returns null when any stage fails, so callers wrap it in QVERIFY. The text is parsed before
    // the function returns, so a caller may pass the c_str() of a temporary.
    PaymentOptionsSheet *openSheet(const char *options = kOptions)
    {
        f.setUp();
        f.backend->on("GET", QStringLiteral("/api/fees/students"), CannedReply::json(envelope(Json::array())));
        f.backend->on("GET", QStringLiteral("/api/fees/payment-options"), CannedReply::json(envelope(Json::parse(options))));
        f.backend->on("GET", QStringLiteral("/storage/fees/qr.png"), CannedReply::text(pngBytes(QSize(64, 64), Qt::black), 200, "image/png"));
        if (!f.openFees("accountant") || !f.classFeesShown())
            return nullptr;
        click(f.find<QWidget>(QStringLiteral("paymentOptionsButton")));
        // Not loading is also true before the first request starts, so the idle state is excluded
        // too. Content, empty and failed all end the wait, which lets the empty list test open its
        // sheet through here as well.
        if (!QTest::qWaitFor([this] { return sheet() && !sheet()->page()->isLoading() && sheet()->page()->state() != LoadingPage::State::idle; },
                             20000))
            return nullptr;
        return sheet();
    }

    // Reads the current cards on each call, so after a reload it gives the new card at that
    // position. An index past the end gives null.
    QWidget *card(int index) const { return sheet()->cards().value(index); }

    // Clicks the Add button for -1, otherwise the Edit button on that card, then waits for the
    // form's modal. Null means that no form appeared within five seconds.
    PaymentOptionForm *openForm(int cardIndex) // -1: add
    {
        if (cardIndex < 0)
            click(sheet()->findChild<QWidget *>(QStringLiteral("paymentOptionsAdd")));
        else
            click(card(cardIndex)->findChild<QWidget *>(QStringLiteral("optionEdit")));
        if (!QTest::qWaitFor([this] { return form() != nullptr; }, 5000))
            return nullptr;
        return form();
    }

    // Presses Save and returns once the form reports the end of the attempt, whether it succeeded,
    // failed or was refused. It cannot be used while a reply is held back, because the signal
    // would not come.
    void save(PaymentOptionForm *form)
    {
        // The spy must exist before the click: a refusal emits the signal during the click itself,
        // and wait() only sees signals emitted after it is called. That is why the count is looked
        // at first.
        QSignalSpy done(form, &PaymentOptionForm::saveFinished);
        click(form->findChild<QPushButton *>(QStringLiteral("optionFormSave")));
        QVERIFY(done.count() > 0 || done.wait(20000)); // a refusal ends at once
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_files.isValid());
        // The spaces in the name are deliberate test input: the same name must come back on the
        // form's button and in the multipart file part.
        m_qrPath = QDir(m_files.path()).filePath(QStringLiteral("fee desk qr.png"));
        m_qrBytes = pngBytes(QSize(40, 40), Qt::darkBlue);
        QFile file(m_qrPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The QFile closes and flushes when it goes out of scope here, so the whole image is on
        // disk before a test picks it.
        file.write(m_qrBytes);
    }
    void init()
    {
        // Ten minutes, so a toast is still there to be read however long the waits before the
        // check take.
        AppFeedback::setToastDuration(600000);
        // Tests read asked() and pendingAnswers() as if they began with nothing recorded, so
        // leftovers from the previous test would spoil them.
        Dialogs::reset();
    }
    void cleanup() { f.tearDown(); }

    void cardsOfTheOptions()
    {
        QVERIFY(openSheet());
        QCOMPARE(sheet()->cards().size(), 5);
        QStringList shown;
        for (QWidget *c : sheet()->cards())
            shown << labelIn(c, QStringLiteral("optionTitle")) + (c->findChild<QLabel *>(QStringLiteral("optionInactive")) ? QStringLiteral(" [INACTIVE]") : QString())
                         + QStringLiteral(" | ") + labelIn(c, QStringLiteral("optionUpi"));
        QCOMPARE(shown, (QStringList{"Fee Desk | UPI: greenfield.fees@okaxis", "School QR (HDFC Bank) | UPI: greenfield.hdfc@hdfcbank",
                                     "Old Paytm [INACTIVE] | UPI: greenfield@paytm", "Imported | UPI: imported@upi",
                                     "School Fee Payment | <none>"}));
        QCOMPARE(labelIn(card(2), QStringLiteral("optionInactive")), QStringLiteral("INACTIVE"));
        QCOMPARE(card(1)->findChild<QToolButton *>(QStringLiteral("optionEdit"))->toolTip(), QStringLiteral("Edit Option"));
        QCOMPARE(card(1)->findChild<QToolButton *>(QStringLiteral("optionDelete"))->toolTip(), QStringLiteral("Delete Option"));
        auto *thumb = card(1)->findChild<FittedNetworkImage *>(QStringLiteral("optionThumbImage"));
        QVERIFY(thumb);
        // The thumbnail is fetched by a request of its own after the list, so it may not be there
        // yet when the cards are.
        QTRY_VERIFY(thumb->isLoaded());
        QVERIFY(card(0)->findChild<QWidget *>(QStringLiteral("optionThumbImagePlaceholder")));
    }

    // What each form sends, as the server parsed the multipart body.
    void addAndEditFields_data()
    {
        QTest::addColumn<int>("cardIndex"); // -1: add
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("upi");
        QTest::addColumn<bool>("file");
        QTest::addColumn<bool>("switchOff");
        QTest::addColumn<QString>("path");
        // The expected body as one string: fields in sending order joined by "|", each as
        // name=value, and a file part as name@filename. For example
        // "title=Counter|upi_id=counter@okaxis" is two text fields and no file.
        QTest::addColumn<QByteArray>("fields");
        QTest::addColumn<QString>("toast");
        QTest::newRow("add, trimmed, with an image")
            << -1 << "  Fee Desk " << " desk@okaxis " << true << false << "/api/fees/payment-options"
            << QByteArray("title=Fee Desk|upi_id=desk@okaxis|qr_image@fee desk qr.png") << "Payment option added!";
        // A blank title is replaced by the default one, and a blank UPI id is left out of an add
        // altogether. An edit differs: see the next but one row, where the empty upi_id is sent so
        // that the stored value is cleared.
        QTest::newRow("add with an empty title and a blank UPI id")
            << -1 << "   " << "  " << true << false << "/api/fees/payment-options"
            << QByteArray("title=School Fee Payment|qr_image@fee desk qr.png") << "Payment option added!";
        QTest::newRow("add with a UPI id only") << -1 << "Counter" << "counter@okaxis" << false << false << "/api/fees/payment-options"
                                               << QByteArray("title=Counter|upi_id=counter@okaxis") << "Payment option added!";
        // Card 1 already has an image, so the rule of a UPI id or an image is met without picking
        // a file. Its row has no is_active, yet the edit sends 1, since the switch starts on.
        // Edits travel as POST with a _method=PUT field.
        QTest::newRow("edit: the existing image allows an empty UPI id")
            << 1 << "HDFC" << "" << false << false << "/api/fees/payment-options/2"
            << QByteArray("_method=PUT|title=HDFC|upi_id=|is_active=1") << "Payment option updated!";
        QTest::newRow("edit: switched off, a new image")
            << 0 << "Fee Desk" << "greenfield.fees@okaxis" << true << true << "/api/fees/payment-options/1"
            << QByteArray("_method=PUT|title=Fee Desk|upi_id=greenfield.fees@okaxis|is_active=0|qr_image@fee desk qr.png")
            << "Payment option updated!";
        // The switch is not touched here, so the 0 must come from the option's own
        // is_active=false.
        QTest::newRow("edit an option switched off keeps it off")
            << 2 << "Old Paytm" << "greenfield@paytm" << false << false << "/api/fees/payment-options/3"
            << QByteArray("_method=PUT|title=Old Paytm|upi_id=greenfield@paytm|is_active=0") << "Payment option updated!";
    }
    // Runs one row from opening the form to the reload. The form is filled in, saved, compared
    // with what the server received, and then expected to close with a success toast.
    void addAndEditFields()
    {
        QFETCH(int, cardIndex);
        QFETCH(QString, title);
        QFETCH(QString, upi);
        QFETCH(bool, file);
        QFETCH(bool, switchOff);
        QFETCH(QString, path);
        QFETCH(QByteArray, fields);
        QFETCH(QString, toast);
        QVERIFY(openSheet());
        f.backend->on("POST", path, CannedReply::json(envelope(Json{{"id", 9}}), cardIndex < 0 ? 201 : 200));
        const int lists = f.requestsTo(QStringLiteral("/api/fees/payment-options"));
        const int students = f.requestsTo(QStringLiteral("/api/fees/students"));
        PaymentOptionForm *form = openForm(cardIndex);
        QVERIFY(form);
        QCOMPARE(labelIn(form, QStringLiteral("optionFormTitle")), cardIndex < 0 ? QStringLiteral("Add Payment Option") : QStringLiteral("Edit Payment Option"));
        QCOMPARE(form->findChild<QPushButton *>(QStringLiteral("optionFormSave"))->text(), cardIndex < 0 ? QStringLiteral("Save") : QStringLiteral("Update"));
        // Only the edit form has the active switch, which is also why no add row expects an
        // is_active field.
        QCOMPARE(form->findChild<QCheckBox *>(QStringLiteral("optionActive")) != nullptr, cardIndex >= 0);
        typeInto(form->findChild<QLineEdit *>(QStringLiteral("optionTitleField")), title);
        typeInto(form->findChild<QLineEdit *>(QStringLiteral("optionUpiField")), upi);
        if (file) {
            Dialogs::preload(Dialogs::Answer::file(m_qrPath));
            click(form->findChild<QPushButton *>(QStringLiteral("optionImageButton")));
            QTRY_COMPARE(form->findChild<QPushButton *>(QStringLiteral("optionImageButton"))->text(), QStringLiteral("fee desk qr.png"));
            // Picking a file hides the block with the current QR, so the form does not show an
            // image that is about to be replaced.
            QVERIFY(!form->findChild<QWidget *>(QStringLiteral("optionCurrentQr"))->isVisible());
        }
        if (switchOff)
            click(form->findChild<QCheckBox *>(QStringLiteral("optionActive")));
        save(form);
        // For an add this path is also the one the list is loaded from, so the record is read
        // before the waits below give a reload time to arrive.
        const RecordedRequest *sent = f.lastTo(path);
        QVERIFY(sent);
        QCOMPARE(sent->method, QByteArray("POST"));
        QCOMPARE(formOf(*sent), fields);
        // The string compared above holds only the file's name, so the content is compared byte
        // for byte here.
        if (file) {
            const auto [bytes, name] = filePartOf(*sent);
            QCOMPARE(name, QByteArray("fee desk qr.png"));
            QCOMPARE(bytes, m_qrBytes);
        }
        QTRY_VERIFY(!this->form());
        QCOMPARE(toastText(), toast);
        QVERIFY(!toastIsError());
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/payment-options")), lists + 1);
        // The fee screen behind the sheet loads its students again after a save, not just the
        // sheet its options.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/students")), students + 1);
    }

    // Scrolled down the options, the office adds one: the list comes back from its top, where
    // the new option stands; after an edit it keeps its place.
    void theListShowsItsTopAfterAnAdd_data()
    {
        // For the edit row, index 20 is the option with id 21, as the generated ids start at 1. It
        // lies well down the thirty options, where the list has been scrolled.
        QTest::addColumn<int>("cardIndex"); // -1: add
        QTest::newRow("add") << -1;
        QTest::newRow("an edit keeps the place") << 20;
    }
    void theListShowsItsTopAfterAnAdd()
    {
        QFETCH(int, cardIndex);
        // Shared by value with the handlers below, which stay registered until cleanup() and so
        // outlive this function's locals.
        auto options = std::make_shared<Json>(Json::array());
        for (int i = 1; i <= 30; ++i)
            options->push_back(Json{{"id", i}, {"title", "Option " + std::to_string(i)}, {"upi_id", "o" + std::to_string(i) + "@upi"}, {"is_active", true}});
        QVERIFY(openSheet(options->dump().c_str()));
        // Replaces the fixed reply from openSheet(): it wraps the list as it stands at each
        // request, so a reload after the add includes the new row.
        f.backend->on("GET", QStringLiteral("/api/fees/payment-options"), [options](const RecordedRequest &) { return CannedReply::json(envelope(*options)); });
        f.backend->on("POST", QStringLiteral("/api/fees/payment-options"), [options](const RecordedRequest &) {
            // The new option goes to the front, which is what makes the top of the list the right
            // place to show after an add.
            options->insert(options->begin(), Json{{"id", 99}, {"title", "Counter"}, {"upi_id", "counter@okaxis"}, {"is_active", true}});
            return CannedReply::json(envelope(Json{{"id", 99}}), 201);
        });
        // The edit's reply leaves the options as they were, so the reload brings the same thirty
        // rows and the scroll place can be compared directly.
        f.backend->on("POST", QStringLiteral("/api/fees/payment-options/21"), CannedReply::json(envelope(Json{{"id", 21}})));
        auto *list = sheet()->findChild<QScrollArea *>(QStringLiteral("paymentOptionsScroll"));
        QVERIFY(list);
        // Taken before the form opens, so the place recorded is the one the office had when it
        // clicked. The result is false with a reason in failure if the list could not be scrolled
        // as needed.
        const ListPlace place = scrollDown(list);
        QVERIFY2(place, qPrintable(place.failure));
        const int lists = f.requestsTo(QStringLiteral("/api/fees/payment-options"));
        PaymentOptionForm *form = openForm(cardIndex);
        QVERIFY(form);
        typeInto(form->findChild<QLineEdit *>(QStringLiteral("optionTitleField")), QStringLiteral("Counter"));
        typeInto(form->findChild<QLineEdit *>(QStringLiteral("optionUpiField")), QStringLiteral("counter@okaxis"));
        save(form);
        QTRY_VERIFY(!this->form());
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/payment-options")), lists + 1);
        QTRY_VERIFY(!sheet()->page()->isLoading());
        // Lets pending events run after loading ends, so the position is judged once the new cards
        // have settled.
        QVERIFY(test::drainEvents());
        if (cardIndex < 0)
            QCOMPARE(labelIn(card(0), QStringLiteral("optionTitle")), QStringLiteral("Counter"));
        // Both helpers return an empty string when the position is right and a description of the
        // difference otherwise, which becomes the failure message.
        const QString wrong = cardIndex < 0 ? notAtTop(list, card(0)) : placeNotKept(list, place);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void refusals_data()
    {
        QTest::addColumn<int>("cardIndex");
        QTest::addColumn<QString>("upi");
        QTest::addColumn<QString>("toast");
        QTest::newRow("add with neither UPI id nor image") << -1 << "  " << "Please add a UPI ID or upload a QR image.";
        // Card 0 has a null image, so clearing its UPI id leaves the option with neither. The same
        // edit on card 1 is accepted in addAndEditFields().
        QTest::newRow("edit, clearing the UPI id of an option without image") << 0 << "" << "Please add a UPI ID or upload a QR image.";
        QTest::newRow("a UPI id that is not well formed") << -1 << "pay me@bank" << "Invalid UPI ID. Enter it as name@bank, for example school@okaxis.";
        // The UPI id is placed in the payment link after "pa=". With this value the link would
        // read pa=a@b&am=1, and the tail would act as an amount parameter of its own.
        QTest::newRow("a UPI id carrying link parameters") << 0 << "a@b&am=1" << "Invalid UPI ID. Enter it as name@bank, for example school@okaxis.";
        // The UPI id here is well formed, so the only thing left to refuse is the id "opt-4".
        QTest::newRow("edit an option whose id is not whole") << 3 << "imported@upi" << "Unable to update this payment option. Refresh and try again.";
    }
    // A refusal must happen before anything is sent, and must leave the form open with the typed
    // text intact.
    void refusals()
    {
        QFETCH(int, cardIndex);
        QFETCH(QString, upi);
        QFETCH(QString, toast);
        QVERIFY(openSheet());
        PaymentOptionForm *form = openForm(cardIndex);
        QVERIFY(form);
        typeInto(form->findChild<QLineEdit *>(QStringLiteral("optionUpiField")), upi);
        save(form);
        QCOMPARE(toastText(), toast);
        QVERIFY(toastIsError());
        // The whole record is searched, not one path, so a save sent to an unexpected address
        // would also be caught and named.
        for (const RecordedRequest &r : f.backend->requests())
            QVERIFY2(r.method != "POST", qPrintable(r.path));
        QVERIFY(this->form());
        // The text is compared untrimmed: in the first row the two spaces must still be in the
        // field.
        QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("optionUpiField"))->text(), upi);
    }

    void tooLargeAnImage()
    {
        QVERIFY(openSheet());
        // The body is HTML, not the JSON envelope of the other replies, so the message in the
        // toast has to come from the status 413.
        f.backend->on("POST", QStringLiteral("/api/fees/payment-options"), CannedReply::text("<html>413 Request Entity Too Large</html>", 413));
        PaymentOptionForm *form = openForm(-1);
        QVERIFY(form);
        Dialogs::preload(Dialogs::Answer::file(m_qrPath));
        click(form->findChild<QPushButton *>(QStringLiteral("optionImageButton")));
        // No UPI id is typed in this test, so the save would be refused without a request if the
        // picked file had not reached the form yet.
        QTRY_VERIFY(!form->form().filePath.isEmpty());
        save(form);
        QCOMPARE(toastText(), QStringLiteral("Failed: File size must be 10 MB or less"));
        QVERIFY(toastIsError());
        // After the failure the form stays open, is no longer saving and still names the picked
        // file, so the office can choose another image and save again.
        QVERIFY(this->form());
        QVERIFY(!form->isSaving());
        QCOMPARE(form->findChild<QPushButton *>(QStringLiteral("optionImageButton"))->text(), QStringLiteral("fee desk qr.png"));
    }

    void theFormCannotBeDismissedWhileSaving()
    {
        QVERIFY(openSheet());
        CannedReply held = CannedReply::json(envelope(Json{{"id", 9}}), 201);
        // The backend records the request but keeps the reply until releaseHeld(), which holds the
        // form in its saving state for as long as the checks need.
        held.held = true;
        f.backend->on("POST", QStringLiteral("/api/fees/payment-options"), held);
        PaymentOptionForm *form = openForm(-1);
        QVERIFY(form);
        typeInto(form->findChild<QLineEdit *>(QStringLiteral("optionUpiField")), QStringLiteral("desk@okaxis"));
        // Clicked directly instead of through save(), which would wait for a saveFinished that
        // cannot come while the reply is held.
        click(form->findChild<QPushButton *>(QStringLiteral("optionFormSave")));
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/payment-options")), 2); // the list, then the save
        QVERIFY(form->isSaving());
        QVERIFY(!form->handle().isDismissible());
        QVERIFY(!form->findChild<QPushButton *>(QStringLiteral("optionFormCancel"))->isEnabled());
        QVERIFY(!form->findChild<QPushButton *>(QStringLiteral("optionImageButton"))->isEnabled());
        // Escape is the usual way to dismiss a dialog, so it is tried in earnest, beyond asking
        // the handle whether it is dismissible.
        QTest::keyClick(form, Qt::Key_Escape);
        QVERIFY(this->form());
        // Exactly one held reply also shows that the save was sent once. With the reply delivered
        // the form closes as after any add.
        QCOMPARE(f.backend->releaseHeld(), 1);
        QTRY_VERIFY(!this->form());
        QCOMPARE(toastText(), QStringLiteral("Payment option added!"));
    }

    void cancelledFilePickerChangesNothing()
    {
        QVERIFY(openSheet());
        PaymentOptionForm *form = openForm(1);
        QVERIFY(form);
        QVERIFY(form->findChild<QWidget *>(QStringLiteral("optionCurrentQr"))->isVisible());
        QCOMPARE(labelIn(form, QStringLiteral("optionCurrentQrCaption")), QStringLiteral("Current QR Code:"));
        QCOMPARE(form->findChild<QPushButton *>(QStringLiteral("optionImageButton"))->text(), QStringLiteral("Replace QR Code Image"));
        Dialogs::preload(Dialogs::Answer::cancel());
        click(form->findChild<QPushButton *>(QStringLiteral("optionImageButton")));
        // Waits until the preloaded answer has been used up, which shows that the picker was
        // really asked. Otherwise the unchanged form below would prove nothing.
        QTRY_COMPARE(Dialogs::pendingAnswers(), 0);
        QCOMPARE(Dialogs::asked().last().question, Dialogs::Question::openFiles);
        QVERIFY(form->findChild<QWidget *>(QStringLiteral("optionCurrentQr"))->isVisible());
        QCOMPARE(form->findChild<QPushButton *>(QStringLiteral("optionImageButton"))->text(), QStringLiteral("Replace QR Code Image"));
        // An option without is_active starts with its switch on.
        modalNamed(f.navigator, QStringLiteral("optionForm")).close();
        QTRY_VERIFY(!this->form());
        // Card 4 carries only an id, so the edit form fills in the default title as well as the
        // switch.
        PaymentOptionForm *second = openForm(4);
        QVERIFY(second);
        QVERIFY(second->findChild<QCheckBox *>(QStringLiteral("optionActive"))->isChecked());
        QCOMPARE(second->findChild<QLineEdit *>(QStringLiteral("optionTitleField"))->text(), QStringLiteral("School Fee Payment"));
    }

    void previewOfEachKind()
    {
        QVERIFY(openSheet());
        // A UPI id and no image: a QR code of the link without amount or note.
        click(card(0)->findChild<QWidget *>(QStringLiteral("optionPreview")));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("optionPreviewDialog")).isValid());
        QWidget *preview = modalNamed(f.navigator, QStringLiteral("optionPreviewDialog")).content();
        QCOMPARE(labelIn(preview, QStringLiteral("optionPreviewTitle")), QStringLiteral("Fee Desk"));
        auto *code = preview->findChild<QrCodeWidget *>(QStringLiteral("optionPreviewCode"));
        QVERIFY(code);
        // The name is percent-encoded, so "Fee Desk" becomes Fee%20Desk, while the "@" of the UPI
        // id stays as it is.
        QCOMPARE(code->data(), QStringLiteral("upi://pay?pa=greenfield.fees@okaxis&pn=Fee%20Desk&cu=INR"));
        QVERIFY(code->isEncoded());
        click(preview->findChild<QWidget *>(QStringLiteral("optionPreviewCopy")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("greenfield.fees@okaxis"));
        QCOMPARE(toastText(), QStringLiteral("UPI ID copied!"));
        click(preview->findChild<QWidget *>(QStringLiteral("optionPreviewClose")));
        // The dialog must be gone before the next preview opens, or the lookup by name could
        // return the old one.
        QTRY_VERIFY(!modalNamed(f.navigator, QStringLiteral("optionPreviewDialog")).isValid());

        // An image: the image, even with a UPI id; the thumbnail opens it too.
        QTest::mouseClick(card(1)->findChild<QWidget *>(QStringLiteral("optionThumb")), Qt::LeftButton);
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("optionPreviewDialog")).isValid());
        preview = modalNamed(f.navigator, QStringLiteral("optionPreviewDialog")).content();
        // Card 1 has a UPI id too, so this shows that the image takes precedence over a generated
        // code.
        QVERIFY(!preview->findChild<QrCodeWidget *>());
        auto *image = preview->findChild<FittedNetworkImage *>(QStringLiteral("optionPreviewImage"));
        QVERIFY(image);
        QTRY_VERIFY(image->isLoaded());
        modalNamed(f.navigator, QStringLiteral("optionPreviewDialog")).close();
        QTRY_VERIFY(!modalNamed(f.navigator, QStringLiteral("optionPreviewDialog")).isValid());

        // Neither: "No QR Code available" and no copy row.
        click(card(4)->findChild<QWidget *>(QStringLiteral("optionPreview")));
        QTRY_VERIFY(modalNamed(f.navigator, QStringLiteral("optionPreviewDialog")).isValid());
        preview = modalNamed(f.navigator, QStringLiteral("optionPreviewDialog")).content();
        // The preview has a fallback title of its own: the same option is "School Fee Payment" on
        // its card and in the edit form.
        QCOMPARE(labelIn(preview, QStringLiteral("optionPreviewTitle")), QStringLiteral("Payment Option"));
        QCOMPARE(labelIn(preview, QStringLiteral("optionPreviewNone")), QStringLiteral("No QR Code available"));
        QVERIFY(!preview->findChild<QWidget *>(QStringLiteral("optionPreviewUpi")));
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("toast");
        // No request is sent when the answer is no. Its 200 only makes the checks expect no error,
        // and the empty text expects no toast.
        QTest::newRow("no") << false << 200 << "";
        QTest::newRow("yes") << true << 200 << "Payment option deleted successfully.";
        QTest::newRow("yes, refused") << true << 404 << "Failed to delete: Payment option not found.";
    }
    // One path for all three rows: the question is asked and answered, and the answer decides
    // whether a DELETE goes out, and its status whether the list reloads.
    void deleteAsksFirst()
    {
        QFETCH(bool, yes);
        QFETCH(int, status);
        QFETCH(QString, toast);
        QVERIFY(openSheet());
        f.backend->on("DELETE", QStringLiteral("/api/fees/payment-options/3"),
                      status == 200 ? CannedReply::json(Json{{"success", true}, {"message", "Payment option deleted successfully"}})
                                    : CannedReply::json(Json{{"success", false}, {"message", "Payment option not found."}}, status));
        const int lists = f.requestsTo(QStringLiteral("/api/fees/payment-options"));
        // The answer has to be waiting before the click, as the question is raised by it.
        Dialogs::preload(yes ? Dialogs::Answer::yes() : Dialogs::Answer::no());
        QSignalSpy done(sheet(), &PaymentOptionsSheet::deleteFinished);
        click(card(2)->findChild<QWidget *>(QStringLiteral("optionDelete")));
        // deleteFinished also comes when the answer is no, so every row can wait for the same
        // signal.
        QVERIFY(done.count() == 1 || done.wait(20000));
        const Dialogs::Asked asked = Dialogs::asked().last();
        QCOMPARE(asked.title, QStringLiteral("Delete Payment Option?"));
        QCOMPARE(asked.text, QStringLiteral("Are you sure you want to delete \"Old Paytm\"? Students will no longer see this option for payment."));
        QCOMPARE(f.requestsTo(QStringLiteral("/api/fees/payment-options/3")), yes ? 1 : 0);
        // On success the toast is the app's own wording: the reply's message has no full stop and
        // the toast does. On failure the server's message is shown after "Failed to delete: ".
        QCOMPARE(toastText(), toast);
        QCOMPARE(toastIsError(), status != 200);
        // The DELETE goes to the path with the id, so this count covers list loads only: one more
        // after a successful delete, none after a no or a 404.
        QTRY_COMPARE(f.requestsTo(QStringLiteral("/api/fees/payment-options")), lists + (yes && status == 200 ? 1 : 0));
    }

    void deleteOfAnIdThatIsNotWholeDoesNothing()
    {
        QVERIFY(openSheet());
        QSignalSpy done(sheet(), &PaymentOptionsSheet::deleteFinished);
        click(card(3)->findChild<QWidget *>(QStringLiteral("optionDelete")));
        // The signal comes during the click, without a wait, because neither a question nor a
        // request stands in between.
        QCOMPARE(done.count(), 1);
        QVERIFY(Dialogs::asked().isEmpty());
    }

    // Takes one sheet through its states in turn: empty, then failed after a refresh, then content
    // after a retry, and finally closed.
    void emptyAndFailedLists()
    {
        QVERIFY(openSheet("[]"));
        QCOMPARE(sheet()->page()->state(), LoadingPage::State::empty);
        QWidget *empty = sheet()->findChild<QWidget *>(QStringLiteral("paymentOptionsEmpty"));
        QVERIFY(empty->isVisible());
        QCOMPARE(labelIn(empty, QStringLiteral("paymentOptionsEmptyTitle")), QStringLiteral("No Payment Options Added"));
        click(empty->findChild<QWidget *>(QStringLiteral("paymentOptionsEmptyAdd")));
        QTRY_VERIFY(form());
        modalNamed(f.navigator, QStringLiteral("optionForm")).close();
        QTRY_VERIFY(!form());

        // Registering the same method and path again replaces the earlier reply, so the next load
        // fails. The same is done below to let the retry succeed.
        f.backend->on("GET", QStringLiteral("/api/fees/payment-options"), CannedReply::json(Json{{"message", "boom"}}, 500));
        sheet()->refresh();
        QTRY_COMPARE(sheet()->page()->state(), LoadingPage::State::failed);
        QWidget *failure = sheet()->findChild<QWidget *>(QStringLiteral("paymentOptionsFailure"));
        QVERIFY(failure && failure->isVisible());
        QStringList texts;
        // All label texts in the panel are gathered, so the check does not depend on the labels'
        // names or order.
        for (QLabel *label : failure->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY(texts.contains(QStringLiteral("Unable to load payment options")));
        QVERIFY(texts.contains(QStringLiteral("Please try again.")));
        f.backend->on("GET", QStringLiteral("/api/fees/payment-options"), CannedReply::json(envelope(Json::parse(kOptions))));
        // Found by type alone, so this relies on the retry button being the first push button in
        // the failure panel.
        click(failure->findChild<QPushButton *>());
        QTRY_COMPARE(sheet()->page()->state(), LoadingPage::State::content);

        click(sheet()->findChild<QWidget *>(QStringLiteral("paymentOptionsClose")));
        QTRY_VERIFY(!sheet());
    }
};

// Supplies main() with the application object that the widgets need. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(PaymentOptionsSheetTest)
#include "test_payment_options_sheet.moc"
