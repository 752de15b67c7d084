/*
 * Finds the largest size, in steps of 0.5, at which a school name fits a given width. A request
 * goes first to a cache shared by threads, under a key built from the layout inputs. On a miss the
 * name is upper-cased if asked, broken in two when it is long and too wide, and then laid out
 * again and again at falling sizes. The text, style and laid-out block of the last try are cached
 * and returned together.
 */
#include "screens/documents/school_name_fitter.h"

#include "screens/documents/shared_cache.h"

#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace qb::documents {

namespace {

constexpr qreal kSmallestSize = 3;
constexpr qreal kStep = 0.5;

QStringList wordsOf(const QString &name)
{
    // Trimming comes first because a blank at either end would split off an empty word, and
    // splitting an empty text would still give one word.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? QStringList() : trimmed.split(blanks);
}

bool fits(const TextBlock &block, qreal width)
{
    return !block.exceeded && block.naturalWidth <= width;
}

} // namespace

bool schoolNameExceedsWidth(const QString &name, const PaintedTextStyle &style, qreal width)
{
    return !fits(layoutText(name, style, width, {1, true}), width);
}

QString balancedSchoolName(const QString &name, int lines)
{
    const QStringList words = wordsOf(name);
    if (lines < 2 || words.size() < 5)
        return name;
    // "Green Valley Public High School" has 31 characters, so for two lines the target is 16.
    // Adding "Public" would make 19, so "Green Valley" is closed; "Public High School" then passes
    // 16 but stays whole, as the one break is spent.
    const int target = int(std::ceil(double(name.size()) / lines));
    QStringList finished;
    QString current;
    for (const QString &word : words) {
        const QString candidate = current.isEmpty() ? word : current + u' ' + word;
        if (!current.isEmpty() && candidate.size() > target && finished.size() < lines - 1) {
            finished.append(current);
            current = word;
        } else {
            current = candidate;
        }
    }
    if (!current.isEmpty())
        finished.append(current);
    return finished.join(u'\n');
}

namespace {

// Fits already worked out, by name, box and face: a class pack fits the same name into the same
// box for every card. Packs run on workers, so the cache is shared under a lock; it holds a few
// hundred fits and starts again when full.
SharedCache<SchoolNameFit> &fitCache()
{
    static SharedCache<SchoolNameFit> cache(512);
    return cache;
}

QString fitKey(const SchoolNameRequest &request, qreal width)
{
    const PaintedTextStyle &s = request.style;
    // Everything that changes the layout; the colour does not (it is put back on a hit).
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(request.name)
        .arg(request.uppercase)
        .arg(s.size, 0, 'g', 17)
        .arg(s.weight)
        .arg(s.lineHeight, 0, 'g', 17)
        .arg(s.letterSpacing, 0, 'g', 17)
        .arg(s.italic)
        .arg(width, 0, 'g', 17)
        .arg(request.unboundedWidth, 0, 'g', 17);
}

SchoolNameFit fitSchoolName(const SchoolNameRequest &request, qreal width);

} // namespace

SchoolNameFit autoFitSchoolName(const SchoolNameRequest &request, qreal width)
{
    const QString key = fitKey(request, width);
    if (std::optional<SchoolNameFit> fit = fitCache().find(key)) {
        fit->style.color = request.style.color;
        return *fit;
    }
    // The fit is worked out outside the cache's lock. Two workers missing the same key may both
    // compute it, and the later insert replaces an equal fit.
    SchoolNameFit fit = fitSchoolName(request, width);
    fitCache().insert(key, fit);
    return fit;
}

namespace {

SchoolNameFit fitSchoolName(const SchoolNameRequest &request, qreal width)
{
    const QString name = request.uppercase ? request.name.toUpper() : request.name;
    const int lines = wordsOf(name).size() > 4 ? 2 : 1;
    const qreal w = std::isfinite(width) && width > 0 ? width : request.unboundedWidth;

    SchoolNameFit fit;
    fit.maxLines = lines;
    fit.text = name;
    // Decided once, at the starting size: the break stays while the size falls, even if one line
    // would fit later.
    if (lines == 2 && schoolNameExceedsWidth(name, request.style, w))
        fit.text = balancedSchoolName(name, 2);

    fit.style = request.style;
    qreal size = request.style.size;
    while (size > kSmallestSize) {
        fit.style.size = size;
        fit.block = layoutText(fit.text, fit.style, w, {lines, true});
        if (fits(fit.block, w))
            return fit;
        size -= kStep;
    }
    // The smallest size is used without a test, so the block may still be cut. A starting size of
    // 3 or less skips the loop and also ends here.
    fit.style.size = kSmallestSize;
    fit.block = layoutText(fit.text, fit.style, w, {lines, true});
    return fit;
}

} // namespace

} // namespace qb::documents
