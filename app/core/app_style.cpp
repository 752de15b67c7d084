#include "core/app_style.h"

#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOptionViewItem>

namespace qb {

namespace {

class AppStyle : public QProxyStyle
{
public:
    AppStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) { setObjectName(QStringLiteral("appStyle")); }

    // Every widget that draws a plain line of text through its style comes here: the closed
    // drop-down (whatever the style sheet's padding leaves it), buttons, check boxes, labels.
    void drawItemText(QPainter *painter, const QRect &rect, int flags, const QPalette &palette, bool enabled,
                      const QString &text, QPalette::ColorRole textRole) const override
    {
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, fittedItemText(painter->fontMetrics(), rect, flags, text),
                                  textRole);
    }

    // A drop-down's open list holds rows of one line, one height: told so, the list lays out the
    // rows on screen when it opens instead of measuring each of its thousands of choices (a big
    // school's parent accounts) every time.
    void polish(QWidget *widget) override
    {
        QProxyStyle::polish(widget);
        if (auto *box = qobject_cast<QComboBox *>(widget))
            if (auto *list = qobject_cast<QListView *>(box->view()))
                list->setUniformItemSizes(true);
    }
    using QProxyStyle::polish;

    // A row of a list ends a text that does not fit in "…" too: a drop-down's open list, which Qt
    // cuts in the middle, included.
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const override
    {
        if (element == CE_ItemViewItem) {
            if (const auto *item = qstyleoption_cast<const QStyleOptionViewItem *>(option);
                item && item->textElideMode != Qt::ElideRight && item->textElideMode != Qt::ElideNone) {
                QStyleOptionViewItem atTheEnd(*item);
                atTheEnd.textElideMode = Qt::ElideRight;
                QProxyStyle::drawControl(element, &atTheEnd, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

QPointer<QStyle> installed;

} // namespace

QString fittedItemText(const QFontMetrics &metrics, const QRect &rect, int flags, const QString &text)
{
    // Wrapped and multi-line texts are laid out in their room by their widget.
    if (text.isEmpty() || rect.width() <= 0 || (flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere))
        || text.contains(QLatin1Char('\n')) || text.contains(QChar::LineSeparator))
        return text;
    const int mnemonic = flags & Qt::TextShowMnemonic;
    if (metrics.size(mnemonic, text).width() <= rect.width())
        return text;
    return metrics.elidedText(text, Qt::ElideRight, rect.width(), mnemonic);
}

void installAppStyle()
{
    if (installed && QApplication::style() == installed)
        return;
    auto *style = new AppStyle;
    QApplication::setStyle(style);
    installed = style;
}

} // namespace qb
