// Texts that do not fit their widget end in "…" under the program's style: the closed
// drop-down's choice, a button's and a check box's label and a label of a fixed width paint the
// text's start and "…" inside the widget, and a text that fits paints whole (the texts read from
// what the widget paints, through a paint engine that keeps them).
#include "core/app_theme.h"
#include "support/environment.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace qb;

namespace {

// A widget of one kind showing text, width wide.
std::unique_ptr<QWidget> make(const QString &kind, const QString &text, int width)
{
    // The caller owns the widget, which has no parent. A kind that matches none of the three names
    // gives a label, so a misspelt kind in a data row is tested as a label without any error.
    std::unique_ptr<QWidget> widget;
    if (kind == QLatin1String("drop-down")) {
        auto *box = new QComboBox;
        box->addItems({text, QStringLiteral("Another choice")});
        widget.reset(box);
    } else if (kind == QLatin1String("button")) {
        widget = std::make_unique<QPushButton>(text);
    } else if (kind == QLatin1String("check box")) {
        widget = std::make_unique<QCheckBox>(text);
    } else {
        widget = std::make_unique<QLabel>(text);
    }
    // The size is fixed before the widget is shown, so neither the text's own size hint nor the
    // style can widen it until the text fits.
    widget->setFixedSize(width, 44);
    widget->show();
    return widget;
}

// A paint device that keeps the texts painted on it, with where they start.
class TextRecorder : public QPaintDevice
{
public:
    // One text item as the paint engine received it: at is in the recorder's coordinates, and font
    // is the one used for drawing, which a style may make differ from the widget's own.
    struct Text
    {
        QString text;
        QPointF at;
        QFont font;
    };

    QList<Text> texts;
    QSize size;

    // The engine keeps a pointer back to this recorder, so it must not outlive it; as a member it
    // is destroyed along with it.
    explicit TextRecorder(QSize s) : size(s), m_engine(this) {}
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    // The width and height are those of the widget being rendered, and a fixed 96 dots per inch
    // with a pixel ratio of 1 keeps recorded positions in the same units as the widget's width,
    // whatever screen the test runs on.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return size.width();
        case PdmHeight: return size.height();
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        default: return 0;
        }
    }

private:
    // Claims all features so that QPainter passes its drawing on instead of emulating it. Shapes
    // and pixmaps are dropped and only text items leave a trace.
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(TextRecorder *owner) : QPaintEngine(AllFeatures), m_owner(owner) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        // p is in the painter's current coordinates, so it goes through the transform first: with
        // a painter moved 12 to the right, a text drawn at x 4 is recorded at x 16.
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            m_owner->texts.append({item.text(), painter()->transform().map(p), item.font()});
        }
        Type type() const override { return User; }

    private:
        TextRecorder *m_owner;
    };
    // Mutable because paintEngine() is const yet has to hand out a pointer through which the
    // engine can be changed.
    mutable Engine m_engine;
};

// The texts widget paints.
QList<TextRecorder::Text> paintedTexts(QWidget *widget)
{
    TextRecorder recorder(widget->size());
    widget->render(&recorder);
    return recorder.texts;
}

} // namespace

class ElidedTextsTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { applyApplicationTheme(AppTheme::buildLight(QColor::fromRgba(Palette::brand.light))); }
    void cleanup() { qApp->setStyleSheet(QString()); }

    // The column cut says whether the text is expected to be shortened at that width; each kind
    // has at least one row that is.
    void textsThatDoNotFitEndInAnEllipsis_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("cut");
        QTest::newRow("a room in a drop-down") << "drop-down" << "North Wing - Room S101 (0/2)" << 200 << true;
        QTest::newRow("a drop-down's choice that fits") << "drop-down" << "Room S101" << 200 << false;
        QTest::newRow("a button's label") << "button" << "Download Monthly Attendance Report" << 170 << true;
        QTest::newRow("a button's label that fits") << "button" << "Save" << 170 << false;
        QTest::newRow("a check box's label") << "check box" << "Send a notification to every parent" << 150 << true;
        QTest::newRow("a label of a fixed width") << "label" << "Greenfield Public School, Sector 15" << 140 << true;
        QTest::newRow("a label that fits") << "label" << "Sector 15" << 140 << false;
    }
    void textsThatDoNotFitEndInAnEllipsis()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(bool, cut);
        const std::unique_ptr<QWidget> widget = make(kind, text, width);
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        const QList<TextRecorder::Text> texts = paintedTexts(widget.get());
        // Exactly one item is expected: the closed drop-down paints its current choice and not the
        // second one.
        QCOMPARE(texts.size(), 1);
        const TextRecorder::Text &drawn = texts.first();
        if (cut) {
            QVERIFY2(drawn.text.endsWith(QChar(0x2026)), qPrintable(drawn.text));
            // Without its last character, the ellipsis, the rest must be the beginning of the full
            // text. Trimming allows for a cut just after a space: "North Wing …" is compared as
            // "North Wing".
            QVERIFY(text.startsWith(drawn.text.chopped(1).trimmed()));
            // At least three characters must remain before the ellipsis: "Nor…" passes and "No…"
            // does not. A lone "…" would satisfy both checks above, since every text starts with
            // the empty one.
            QVERIFY(drawn.text.size() > 3);
        } else {
            QCOMPARE(drawn.text, text);
        }
        // Wholly inside the widget.
        QVERIFY(drawn.at.x() >= 0);
        // Measured with the recorded font: a text starting at 12 and 180 wide ends at 192, inside
        // a width of 200.
        QVERIFY(drawn.at.x() + QFontMetricsF(drawn.font).horizontalAdvance(drawn.text) <= width);
    }

    // An open drop-down's list shows a choice that fits whole and ends one wider than the list in
    // "…" (Qt's own list cuts it in the middle), inside the list.
    void anOpenDropDownsChoicesAreWholeOrEndInAnEllipsis_data()
    {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<bool>("cut");
        QTest::newRow("a room that fits") << "North Wing S101" << false;
        QTest::newRow("a room wider than the list") << "North Wing - Room S101 (0/2)" << true;
    }
    void anOpenDropDownsChoicesAreWholeOrEndInAnEllipsis()
    {
        QFETCH(QString, choice);
        QFETCH(bool, cut);
        QComboBox box;
        box.addItems({QStringLiteral("Select Room"), choice});
        box.setFixedSize(160, 44);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        QTest::mouseClick(&box, Qt::LeftButton, {}, box.rect().center());
        QWidget *list = box.view()->viewport();
        QTRY_VERIFY(list->isVisible() && list->width() > 0);
        // The list opens in a window of its own, which has to be exposed separately from the
        // box's.
        QVERIFY(QTest::qWaitForWindowExposed(box.view()->window()));
        const QList<TextRecorder::Text> texts = paintedTexts(list);
        // The list also paints "Select Room", so the row is looked up by the prefix that both
        // tested choices share.
        const auto drawn = std::find_if(texts.cbegin(), texts.cend(), [](const TextRecorder::Text &t) {
            return t.text.startsWith(QStringLiteral("North Wing"));
        });
        QStringList seen;
        for (const TextRecorder::Text &t : texts)
            seen << t.text;
        // Has to come before drawn is dereferenced: a failed check leaves the function, and the
        // message lists every text that was painted.
        QVERIFY2(drawn != texts.cend(), qPrintable(seen.join(QStringLiteral(" | "))));
        if (cut) {
            QVERIFY2(drawn->text.endsWith(QChar(0x2026)), qPrintable(drawn->text));
            QVERIFY(choice.startsWith(drawn->text.chopped(1).trimmed()));
        } else {
            QCOMPARE(drawn->text, choice);
        }
        QVERIFY(drawn->at.x() >= 0);
        // Compared with the list's viewport, not the box's 160, as the two need not be equally
        // wide.
        QVERIFY(drawn->at.x() + QFontMetricsF(drawn->font).horizontalAdvance(drawn->text) <= list->width());
        box.hidePopup();
    }
};

QB_TEST_MAIN(ElidedTextsTest)
#include "test_elided_texts.moc"
