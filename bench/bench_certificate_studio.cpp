// The certificate studio's costs: the clean-up of a 2000 x 800 PNG signature against plain Qt
// doing the same clean-up (decoding, clearing the background, cropping to the strokes with a
// margin, PNG again; the bytes of both compared), in turns. The rest is measured on its own
// (medians and spread, no ratio): a keystroke in "Student Name" with the result kind shown (the
// form's reaction, the page laid out again with its school name fitted, the preview painted) at
// 1280 x 720, a studio JPG and PDF of a filled result certificate from the press to the written
// file, and one re-draw of a payload to PDF. These have no floor yet: it would draw the studio's
// page with plain QPainter as the certificate page does, and that floor is not written.
// The studio opens for a teacher whose session is kept in a store of the benchmark's own, with
// no access token: the session restores without the backend and the student lists load empty,
// so nothing is sent anywhere and the form is filled by hand; the studio wears the program's
// style and light theme.
// Run offscreen in a Release build: QT_QPA_PLATFORM=offscreen bench/bench_certificate_studio
#include "measured_alone.h"
#include "paired_rounds.h"

#include "context/auth_provider.h"
#include "core/app_theme.h"
#include "core/fonts.h"
#include "platform/platform.h"
#include "screens/documents/certificate_generator_screen.h"
#include "screens/documents/certificate_mark_rows.h"
#include "screens/documents/certificate_preview.h"
#include "screens/documents/certificate_redraw.h"
#include "screens/documents/certificate_signature.h"
#include "services/session_records.h"

#include <qcoro/qcorotask.h>

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <iterator>

using namespace qb;
using namespace qb::documents;
using namespace qb::bench;

namespace {

constexpr int kRounds = 9;

// The secure store of the benchmark: what it was given, in memory.
class HeldStore : public SecureStore
{
public:
    QHash<QString, QString> values;

    QCoro::Task<std::optional<QString>> read(const QString &key) override
    {
        const auto found = values.constFind(key);
        co_return found == values.constEnd() ? std::nullopt : std::optional<QString>(*found);
    }
    QCoro::Task<> write(const QString &key, const QString &value) override
    {
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<> remove(const QString &key) override
    {
        values.remove(key);
        co_return;
    }
};

// Opens nothing: the studio stands alone here (no page stack over it), so it hands each file it
// wrote to the file opener, and the benchmark leaves the files where they were written.
class ClosedOpener : public FileOpener
{
public:
    bool open(const QString &) override { return true; }
    bool showInFolder(const QString &) override { return true; }
};

// A teacher of a school with a long name, kept as a sign-in leaves the backend's user in the store.
QString keptTeacher()
{
    const AppUser user = AppUser::fromApi(
        Json{{"id", 7}, {"name", "Meera"}, {"role", "teacher"}, {"school_name", "Greenfield Public Senior Secondary School"}});
    return QString::fromStdString(dumpJson(user.toJson()));
}

// A scanned signature: a blue pen's flourish across a clear ground.
QByteArray signaturePng(QSize size)
{
    // The pen's start, then two curves (two control points and an end each), as fractions of
    // the width and the height.
    const QPointF pen[] = {{0.07, 0.7}, {0.2, 0.1}, {0.33, 0.9}, {0.5, 0.4}, {0.63, 0.1}, {0.77, 0.8}, {0.93, 0.3}};
    const auto at = [size](QPointF f) { return QPointF(f.x() * size.width(), f.y() * size.height()); };
    QPainterPath flourish(at(pen[0]));
    for (size_t i = 1; i + 2 < std::size(pen); i += 3)
        flourish.cubicTo(at(pen[i]), at(pen[i + 1]), at(pen[i + 2]));
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(20, 40, 120), size.height() / 20.0, Qt::SolidLine, Qt::RoundCap));
    painter.drawPath(flourish);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Runs a file task to its end in an event loop of its own and says whether it gave a file; a
// round that gave none (or failed) is printed, so the figure of failed rounds is never taken
// for the work's.
template <typename T>
void runToFile(const char *what, QCoro::Task<std::optional<T>> task)
{
    QEventLoop loop;
    bool done = false;
    bool written = false;
    const auto run = [](QCoro::Task<std::optional<T>> t, QEventLoop &l, bool &d, bool &w) -> QCoro::Task<> {
        try {
            const std::optional<T> file = co_await std::move(t);
            w = file.has_value();
        } catch (...) {
        }
        d = true;
        l.quit();
    };
    QCoro::Task<> running = run(std::move(task), loop, done, written);
    if (!done)
        loop.exec();
    if (!written)
        std::printf("  %s: no file was written in this round\n", what);
}

// The signature cleaned as a plain-Qt program would: a signature with transparency keeps its
// strokes, loses a near-black ground keyed from its top-left corner (and fully clear pixels
// become clear white), and is cropped to what is left with 12 pixels around it.
QByteArray plainCleanSignature(const QByteArray &png)
{
    QImage image = QImage::fromData(png);
    if (image.isNull() || !image.hasAlphaChannel())
        return png;
    image.convertTo(QImage::Format_ARGB32);
    const QRgb corner = image.pixel(0, 0);
    const bool keyed = qAlpha(corner) > 240 && qRed(corner) < 24 && qGreen(corner) < 24 && qBlue(corner) < 24;
    const auto close = [](int a, int b) { return std::abs(a - b) <= 18; };
    QRect strokes;
    for (int y = 0; y < image.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        int first = -1, last = -1;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            if (qAlpha(c) == 0
                || (keyed && qAlpha(c) >= 220 && close(qRed(c), qRed(corner)) && close(qGreen(c), qGreen(corner))
                    && close(qBlue(c), qBlue(corner)))) {
                line[x] = qRgba(255, 255, 255, 0);
            } else if (qAlpha(c) > 8) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first >= 0)
            strokes |= QRect(first, y, last - first + 1, 1);
    }
    if (!strokes.isEmpty())
        image = image.copy(strokes.adjusted(-12, -12, 12, 12).intersected(image.rect()));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? out : png;
}

} // namespace


class CertificateStudioBench : public QObject
{
    Q_OBJECT

    // The files go into a home of the benchmark's own (its Downloads folder), removed after.
    QTemporaryDir m_home;
    std::unique_ptr<AuthProvider> m_auth;
    std::unique_ptr<CertificateGeneratorScreen> m_studio;

    void fill()
    {
        auto *type = m_studio->findChild<QComboBox *>(QStringLiteral("typeField"));
        type->setCurrentIndex(type->findText(QStringLiteral("Exam Result Certificate")));
        const QStringList marks{"88", "94", "79", "85", "91"};
        for (int i = 0; i < marks.size(); ++i)
            m_studio->markRows()->editors().at(i)->obtainedField()->setText(marks.at(i));
        for (const auto &[name, text] : {std::pair{"studentNameField", "Aarav Sharma"}, std::pair{"classField", "Class 8 - A"},
                                         std::pair{"fatherField", "Rajesh Sharma"}, std::pair{"classAverageField", "71.5"}})
            m_studio->findChild<QLineEdit *>(QString::fromLatin1(name))->setText(QString::fromLatin1(text));
    }

private slots:
    void initTestCase()
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        QStandardPaths::setTestModeEnabled(true);
        // The program's look: its style and its light theme in the teacher's school colour.
        QApplication::setStyle(QStringLiteral("Fusion"));
        loadAppFonts();
        applyApplicationTheme(AppTheme::buildLight(QColor::fromRgba(AppUser::kDefaultPrimaryColor)));
        auto store = std::make_unique<HeldStore>();
        store->values.insert(QStringLiteral("school_app_user"), keptTeacher());
        platform::registerSecureStorage(std::move(store));
        platform::setFileOpener(std::make_unique<ClosedOpener>());
        m_auth = std::make_unique<AuthProvider>();
        QVERIFY(QTest::qWaitFor([this] { return !m_auth->isLoading(); }, 10000));
        QVERIFY(m_auth->user() && m_auth->user()->role == UserRole::teacher);
        m_studio = std::make_unique<CertificateGeneratorScreen>(*m_auth);
        m_studio->resize(1280, 720);
        m_studio->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_studio.get()));
        QVERIFY(QTest::qWaitFor([this] { return !m_studio->isLoadingStudents(); }, 10000));
        fill();
    }
    void cleanupTestCase()
    {
        m_studio.reset();
        m_auth.reset();
    }

    void keystrokeInStudentName()
    {
        QLineEdit *name = m_studio->findChild<QLineEdit *>(QStringLiteral("studentNameField"));
        name->setFocus();
        name->end(false);
        int i = 0;
        measureAlone("A keystroke in Student Name, the preview repainted", kRounds * 4, [&] {
            QTest::keyClick(name, (i++ % 2) ? Qt::Key_Backspace : Qt::Key_A);
            m_studio->preview()->repaint();
        });
    }

    void signatureCleanUp()
    {
        const QByteArray png = signaturePng({2000, 800});
        std::printf("The cleaned signature, app against plain Qt: PNG bytes %s\n",
                    prepareSignatureForCertificate(png) == plainCleanSignature(png) ? "the same" : "DIFFERENT");
        comparePaired("A 2000 x 800 signature cleaned", kRounds, [&png] { prepareSignatureForCertificate(png); },
                      "QImage decoding, keying, cropping and PNG", [&png] { plainCleanSignature(png); }, 1.1);
    }

    void studioJpg()
    {
        measureAlone("The studio's JPG, press to file", kRounds, [this] { runToFile("JPG", m_studio->generateJpg()); });
    }

    void studioPdf()
    {
        measureAlone("The studio's PDF, press to file", kRounds, [this] { runToFile("PDF", m_studio->generatePdf()); });
    }

    void redrawPdf()
    {
        const Json document{{"title", "Exam Result Certificate - Aarav Sharma"},
                            {"render_payload", m_studio->certificateRenderPayload()}};
        measureAlone("A published payload drawn again in PDF", kRounds,
                     [&document] { runToFile("payload PDF", renderPublishedCertificate(document, QStringLiteral("pdf"))); });
    }
};

QTEST_MAIN(CertificateStudioBench)
#include "bench_certificate_studio.moc"
