// The studios' parts on their own, as a user meets them: the certificate's signature tile (a
// picked image shown as its thumbnail and name, kept for the next opening, removed with ✕, and
// the toasts when the preferences cannot be written), and the ID card designer's page, which
// puts the form beside the card from 820 pixels up and above it below that, and the card's
// pictures, each fetched once.
#include "screens/screen_fixture.h"

#include "platform/platform.h"
#include "screens/documents/certificate_signature.h"
#include "screens/documents/certificate_signature_tile.h"
#include "screens/documents/id_card_pictures.h"
#include "screens/documents/id_card_studio_layout.h"
#include "support/picture_replies.h"
#include "support/environment.h"
#include "support/images.h"
#include "widgets/elided_label.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

using namespace qb;
using namespace qb::documents;
using namespace qb::test;

class TestStudioParts : public QObject
{
    Q_OBJECT

    ScreenFixture f;
    QTemporaryDir m_files;

    // A page holding the tile alone.
    CertificateSignatureTile *openTile()
    {
        if (!f.open(QStringLiteral("/tile"), [] {
                auto *page = new QWidget;
                auto *column = new QVBoxLayout(page);
                column->addWidget(new CertificateSignatureTile(page));
                column->addStretch(1);
                return page;
            }))
            return nullptr;
        return f.find<CertificateSignatureTile>(QStringLiteral("signatureTile"));
    }
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_files.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(m_files.isValid()); }
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void signatureTile_data()
    {
        QTest::addColumn<bool>("storeFails");
        QTest::newRow("kept") << false;
        QTest::newRow("the preferences cannot be written") << true;
    }
    void signatureTile()
    {
        QFETCH(bool, storeFails);
        CertificateSignatureTile *tile = openTile();
        QVERIFY(tile);
        auto *thumb = f.find<QLabel>(QStringLiteral("signatureThumbnail"));
        auto *pick = f.find<QPushButton>(QStringLiteral("signaturePickButton"));
        auto *remove = f.find<QToolButton>(QStringLiteral("signatureRemoveButton"));
        QCOMPARE(pick->text(), QStringLiteral("Upload"));
        QVERIFY(!remove->isVisible());
        const QImage placeholder = thumb->grab().toImage();

        f.fake.preferences->failWrites = storeFails;
        QSignalSpy changed(tile, &CertificateSignatureTile::changed);
        f.fake.fileDialogs->pickAnswers.enqueue({writeFile(QStringLiteral("principal.png"), signaturePng(QSize(300, 100)))});
        click(pick);
        QTRY_COMPARE(changed.count(), 1);
        // The picture shows in the thumbnail, with its name, Change and ✕.
        QVERIFY(thumb->grab().toImage() != placeholder);
        QCOMPARE(tile->findChild<ElidedLabel *>(QStringLiteral("signatureLabel"))->text(), QStringLiteral("principal.png"));
        QCOMPARE(pick->text(), QStringLiteral("Change"));
        QVERIFY(remove->isVisible());
        QVERIFY(tile->image().width() < 300); // cropped to the ink
        if (storeFails) {
            QTRY_VERIFY(currentToastText().startsWith(QStringLiteral("Unable to save signature: ")));
            QVERIFY(!platform::preferences().value(kSignatureBytesKey));
        } else {
            QCOMPARE(platform::preferences().string(kSignatureNameKey), std::optional<QString>(QStringLiteral("principal.png")));
        }

        // ✕: no signature; a store that cannot be written says so and the tile is cleared anyway.
        click(remove);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(thumb->grab().toImage(), placeholder);
        QCOMPARE(tile->findChild<ElidedLabel *>(QStringLiteral("signatureLabel"))->text(), QStringLiteral("PNG/JPG image upload"));
        QCOMPARE(pick->text(), QStringLiteral("Upload"));
        QVERIFY(!remove->isVisible());
        if (storeFails)
            QTRY_VERIFY(currentToastText().startsWith(QStringLiteral("Unable to remove signature: ")));
        QVERIFY(!platform::preferences().value(kSignatureBytesKey));
    }

    void signatureTileOpensWithTheKeptOne()
    {
        platform::preferences().setValue(kSignatureBytesKey, QString::fromLatin1(signaturePng(QSize(300, 100)).toBase64()));
        platform::preferences().setValue(kSignatureNameKey, QStringLiteral("principal-signature.png"));
        CertificateSignatureTile *tile = openTile();
        QVERIFY(tile);
        launch(tile->loadSaved());
        QTRY_COMPARE(tile->findChild<ElidedLabel *>(QStringLiteral("signatureLabel"))->text(), QStringLiteral("principal-signature.png"));
        QCOMPARE(tile->picked(), signaturePng(QSize(300, 100)));
    }

    // A photo and a logo asked for by the preview and again by a file: one request each; a
    // picture that fails is drawn as the placeholder and not asked for again.
    void idCardPictures_data()
    {
        QTest::addColumn<QString>("photo"); // how the backend answers the photo
        QTest::newRow("a photo") << "png";
        QTest::newRow("no photo") << "404";
    }
    void idCardPictures()
    {
        QFETCH(QString, photo);
        const QString photoPath = QStringLiteral("/storage/photo.png");
        const QString logoPath = QStringLiteral("/storage/logo.png");
        f.backend->on("GET", photoPath, pictureReply(photo, QSize(40, 50), Qt::red));
        f.backend->on("GET", logoPath, pictureReply(QStringLiteral("png"), QSize(30, 30), Qt::blue));
        const QString logo = f.backend->origin() + logoPath;
        IdCardModel model;
        model.showPhoto = true;
        model.person = Json{{"name", "Aarav"}, {"profile_photo_url", (f.backend->origin() + photoPath).toStdString()}};

        IdCardPictures pictures;
        QSignalSpy arrived(&pictures, &IdCardPictures::arrived);
        pictures.request(cardPhotoUrl(model));
        pictures.request(logo);
        pictures.request(cardPhotoUrl(model)); // on its way: not asked for twice
        QTRY_COMPARE(arrived.count(), 2);
        IdCardModel shown = model;
        pictures.apply(shown, logo);
        QCOMPARE(shown.profilePhoto.isNull(), photo == u"404");
        QCOMPARE(shown.logo.size(), QSize(30, 30));

        // A file of the same card: the pictures come from what was fetched.
        auto ready = std::make_shared<std::optional<IdCardModel>>();
        launch([](IdCardPictures *p, IdCardModel m, QString l, std::shared_ptr<std::optional<IdCardModel>> out) -> QCoro::Task<> {
            *out = co_await p->withPictures(m, l);
        }(&pictures, model, logo, ready));
        QTRY_VERIFY(ready->has_value());
        QCOMPARE((*ready)->profilePhoto.isNull(), photo == u"404");
        QCOMPARE((*ready)->logo.size(), QSize(30, 30));
        pictures.request(cardPhotoUrl(model));
        pictures.request(logo);
        QCoreApplication::processEvents();
        QCOMPARE(f.requestsTo(photoPath), 1);
        QCOMPARE(f.requestsTo(logoPath), 1);
    }

    void idCardLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("600: one column") << 600 << false;
        QTest::newRow("819: one column") << 819 << false;
        QTest::newRow("820: side by side") << 820 << true;
        QTest::newRow("1280: side by side") << 1280 << true;
    }
    void idCardLayout()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        QPointer<QWidget> form;
        QPointer<QWidget> card;
        QVERIFY(f.open(
            QStringLiteral("/layout"),
            [&form, &card] {
                form = new QLabel(QStringLiteral("form"));
                form->setMinimumSize(300, 900);
                card = new QWidget;
                card->setFixedSize(320, 200);
                auto *layout = new IdCardStudioLayout(form, card);
                return layout;
            },
            QSize(width, 700)));
        auto *layout = f.find<IdCardStudioLayout>(QStringLiteral("idCardStudioLayout"));
        QVERIFY(layout);
        QTRY_COMPARE(layout->isSideBySide(), sideBySide);
        // Wider than the breakpoint and back: the arrangement follows the width every time.
        for (const int shown : {width, width >= 820 ? 700 : 1100, width}) {
            f.navigator->window()->resize(shown, 700);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QTRY_COMPARE(layout->width(), shown);
            const bool wide = shown >= 820;
            QCOMPARE(layout->isSideBySide(), wide);
            QTRY_VERIFY(form->isVisible() && card->isVisible());
            const QRect formBox(form->mapTo(layout, QPoint(0, 0)), form->size());
            const QRect cardBox(card->mapTo(layout, QPoint(0, 0)), card->size());
            auto *formScroll = f.find<QScrollArea>(QStringLiteral("idCardFormScroll"));
            if (wide) {
                // The form in its own scrolling column 380 wide, the card to its right.
                QVERIFY(formScroll->isVisible());
                QCOMPARE(formBox.width(), IdCardStudioLayout::kFormWidth);
                QVERIFY2(cardBox.left() > formBox.right(), qPrintable(QStringLiteral("%1 %2").arg(cardBox.left()).arg(formBox.right())));
            } else {
                // One column: the card below the form, the page scrolling as one.
                QVERIFY(!formScroll->isVisible());
                QVERIFY2(cardBox.top() > formBox.bottom(), qPrintable(QStringLiteral("%1 %2").arg(cardBox.top()).arg(formBox.bottom())));
            }
        }
    }
};

QB_TEST_MAIN(TestStudioParts)
#include "test_studio_parts.moc"
