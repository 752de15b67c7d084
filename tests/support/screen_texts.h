#pragma once
// The texts a user reads on a window, with their boxes, for checks over their painted pixels:
// every shown and enabled label, painted label and button that holds text.

#include "support/text_contrast.h"
#include "widgets/elided_label.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFontInfo>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <vector>

namespace qb::test {

struct ShownText
{
    QString what;  // object name and text, for the failure message
    QRect box;     // in the window
    int pixelSize = 0;
    int weight = 400;
};

inline bool reallyShown(const QWidget *widget)
{
    if (!widget->isVisible() || !widget->isEnabled() || widget->width() <= 2 || widget->height() <= 2)
        return false;
    // Inside the window, not scrolled or clipped away entirely.
    return !widget->visibleRegion().isEmpty();
}

inline std::vector<ShownText> shownTexts(QWidget *root)
{
    std::vector<ShownText> out;
    QWidget *window = root->window();
    const auto add = [&](QWidget *widget, const QString &text, QRect inner) {
        const QRect visible = widget->visibleRegion().boundingRect().intersected(inner);
        if (text.trimmed().isEmpty() || visible.isEmpty())
            return;
        const QFontInfo info(widget->font());
        out.push_back({widget->objectName() + QStringLiteral(" \"") + text.left(40) + u'"',
                       visible.translated(widget->mapTo(window, QPoint(0, 0))), info.pixelSize(), widget->font().weight()});
    };
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (reallyShown(label) && label->pixmap().isNull())
            add(label, label->text(), label->contentsRect());
    }
    for (ElidedLabel *label : root->findChildren<ElidedLabel *>()) {
        if (reallyShown(label))
            add(label, label->text(), label->rect());
    }
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (reallyShown(button))
            add(button, button->text(), button->rect().adjusted(2, 2, -2, -2));
    }
    return out;
}

// The texts among texts whose contrast on image is below what their size needs, one line each.
inline QStringList faintTexts(const QImage &image, const std::vector<ShownText> &texts)
{
    QStringList faint;
    for (const ShownText &shown : texts) {
        const TextContrast measured = measureTextContrast(image, shown.box);
        if (measured.ratio + 1e-9 < neededContrast(shown.pixelSize, shown.weight))
            faint << QStringLiteral("%1: %2 on %3 = %4:1").arg(shown.what, measured.text.name(), measured.ground.name())
                         .arg(measured.ratio, 0, 'f', 2);
    }
    return faint;
}

// The faint texts shown under root (and extra, boxes in the window), read from a grab of root's
// window once pending paints are done; each line starts with "where: " when where is given.
inline QStringList faintTextsIn(QWidget *root, const QString &where = {}, std::vector<ShownText> extra = {})
{
    QCoreApplication::processEvents();
    std::vector<ShownText> texts = shownTexts(root);
    texts.insert(texts.end(), extra.begin(), extra.end());
    QStringList faint = faintTexts(root->window()->grab().toImage(), texts);
    if (!where.isEmpty())
        for (QString &line : faint)
            line.prepend(where + QStringLiteral(": "));
    return faint;
}

} // namespace qb::test
