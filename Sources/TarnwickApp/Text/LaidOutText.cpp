#include "TarnwickApp/Text/LaidOutText.h"

#include "TarnwickApp/Text/CharacterBounds.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace tarnwick {
namespace {

// Characters laid out at a time: enough for many lines, few enough that a window of any
// shape lays out in a few milliseconds.
constexpr int windowSize = 2048;
// A line that holds more than this many characters (a cluster of marks that cannot break)
// is cut here.
constexpr int longestWindow = 16 * 1024;
// Style runs laid out at a time.
constexpr int runsPerWindow = 256;
// Characters of the windows whose drawn layout is kept: more than a tall screen shows of the
// densest text (a window of emphasis every few words holds a few lines, a short paragraph a
// window of its own), so a repaint lays none out again.
constexpr qsizetype drawnCharacters = 64 * windowSize;
// And at most this many windows, which a repaint looks through.
constexpr std::ptrdiff_t drawnWindows = 256;

const QChar lineBreak = QChar::LineSeparator;

// The mark of the direction of the last character of a strong direction in `part`; 0 when it
// holds none.
char16_t lastStrongMark(QStringView part) {
    for (qsizetype index = part.size(); index > 0; --index) {
        char32_t c = part[index - 1].unicode();
        if (QChar::isLowSurrogate(c) && index > 1 && part[index - 2].isHighSurrogate()) {
            c = QChar::surrogateToUcs4(part[index - 2], part[index - 1]);
            --index;
        }
        switch (QChar::direction(c)) {
        case QChar::DirL:
            return 0x200E;
        case QChar::DirR:
            return 0x200F;
        case QChar::DirAL:
            return 0x061C;
        default:
            break;
        }
    }
    return 0;
}

// Characters read after a window for the first one that decides how the neutral characters at
// its end read.
constexpr int contextRead = 64;

// How many characters from the start of `rest` to read with a window that ends there: up to the
// first of a strong direction or a number, which the neutral characters before it take their
// direction from, and on to the end of its word, so that the window's lines break as they
// would before the whole text; none when the part read holds none.
int lookaheadIn(QStringView rest) {
    const qsizetype read = std::min<qsizetype>(rest.size(), contextRead);
    qsizetype index = 0;
    const auto decides = [](QChar c) {
        const QChar::Direction direction = c.direction();
        return direction == QChar::DirL || direction == QChar::DirR || direction == QChar::DirAL ||
               direction == QChar::DirEN || direction == QChar::DirAN;
    };
    while (index < read && rest[index] != lineBreak && !decides(rest[index]))
        ++index;
    if (index == read || rest[index] == lineBreak)
        return 0;
    while (index < read && !rest[index].isSpace())
        ++index;
    return int(index);
}

} // namespace

LaidOutText::LaidOutText(std::shared_ptr<const StyledText> text, const QFont& font, int width,
                         const QTextOption& option)
    : text_(std::move(text)), font_(font), width_(std::max(width, 1)), option_(option) {
    // Room for about every window at once: a text of short lines has one a line, millions of
    // them, which a vector doubling as it went would copy while the event loop waits.
    const QStringView all(text_->text);
    windows_.reserve(std::size_t(all.count(lineBreak) + all.size() / (windowSize / 4) + 1));
    if (text_->text.isEmpty()) {
        // An empty text is one empty line high, as a text view shows it.
        const std::unique_ptr<QTextLayout> layout = layoutOf(0, 0, 0, 0);
        windows_.push_back({0, 0, 0, layout->boundingRect().height(), 0});
        bottom_ = windows_.back().height;
        done_ = true;
    }
}

void LaidOutText::layOut(int milliseconds) {
    if (finished())
        return;
    QElapsedTimer clock;
    clock.start();
    do {
        layOutWindow();
    } while (!finished() && clock.elapsed() < milliseconds);
}

qreal LaidOutText::height() const {
    const qsizetype rest = text_->text.size() - laidOut_;
    if (rest <= 0)
        return bottom_;
    if (laidOut_ > 0)
        return bottom_ + bottom_ * qreal(rest) / qreal(laidOut_);
    const QFontMetricsF metrics(font_);
    const qreal perLine = std::max<qreal>(1, std::floor(width_ / metrics.averageCharWidth()));
    return std::ceil(qreal(rest) / perLine) * metrics.lineSpacing();
}

// Lays out the characters [start, start + length) as lines of the label's width, one below
// the other, after the mark `context` if any and before the `lookahead` characters after them,
// which only decide how the last ones read; `lines`, if given, gets how many lines the
// characters take.
std::unique_ptr<QTextLayout> LaidOutText::layoutOf(int start, int length, char16_t context,
                                                   int lookahead, int* lines) const {
    const int lead = context ? 1 : 0;
    QString part;
    part.reserve(length + lead + lookahead);
    if (context)
        part.append(QChar(context));
    part.append(QStringView(text_->text).mid(start, length + lookahead));
    auto layout = std::make_unique<QTextLayout>(part, font_);
    // The paragraph reads, aligns and takes its caret in its own direction.
    QTextOption option = option_;
    const Qt::LayoutDirection direction = text_->directionAt(start);
    option.setTextDirection(direction);
    option.setAlignment(QStyle::visualAlignment(direction, option_.alignment()));
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    QList<QTextLayout::FormatRange> formats;
    const auto& all = text_->formats;
    auto range = std::upper_bound(all.cbegin(), all.cend(), start,
                                  [](int at, const QTextLayout::FormatRange& format) {
                                      return at < format.start + format.length;
                                  });
    for (; range != all.cend() && range->start < start + length + lookahead; ++range) {
        const int from = std::max(range->start, start);
        const int to = std::min(range->start + range->length, start + length + lookahead);
        formats.append({from - start + lead, to - from, range->format});
    }
    layout->setFormats(formats);
    layout->beginLayout();
    qreal y = 0;
    int count = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        // Lines stand as far apart as in a text document.
        line.setLeadingIncluded(true);
        line.setLineWidth(width_);
        line.setPosition(QPointF(0, y));
        y += line.height();
        if (count == 0 || line.textStart() < length + lead)
            ++count;
    }
    layout->endLayout();
    if (lines)
        *lines = count;
    return layout;
}

// Where a window that begins at `start` ends: after `size` characters or as many style
// runs, whichever comes first, for each run costs layout time of its own, and at the latest
// after the line break that ends its paragraph; and there after the last space in its second
// half, so that cutting it there moves no line break before it; elsewhere only when there is
// none, and then where a character ends, never inside one.
int LaidOutText::windowEnd(int start, int size) const {
    const QString& text = text_->text;
    const auto& formats = text_->formats;
    int end = int(std::min<qsizetype>(start + size, text.size()));
    const qsizetype paragraphEnd = QStringView(text).mid(start, end - start).indexOf(lineBreak);
    if (paragraphEnd >= 0)
        end = start + int(paragraphEnd) + 1;
    const auto first = std::upper_bound(formats.cbegin(), formats.cend(), start,
                                        [](int at, const QTextLayout::FormatRange& format) {
                                            return at < format.start + format.length;
                                        });
    const qsizetype runs = qsizetype(runsPerWindow) * (size / windowSize);
    if (formats.cend() - first > runs)
        end = std::min(end, std::max(start + 1, (first + runs)->start));
    if (end == text.size() || text[end - 1] == lineBreak)
        return end;
    for (int index = end; index > start + (end - start) / 2; --index) {
        if (text[index - 1].isSpace() && endsCharacter(text, index))
            return index;
    }
    return characterEndBefore(text, start, end);
}

// Lays out the next window and keeps its lines but the last, which the cut may have shortened;
// the next window begins with that line.
void LaidOutText::layOutWindow() {
    const QString& text = text_->text;
    if (laidOut_ == text.size()) {
        // The empty paragraph after a line break that ends the text.
        std::unique_ptr<QTextLayout> layout = layoutOf(laidOut_, 0, 0, 0);
        windows_.push_back({laidOut_, 0, bottom_, layout->boundingRect().height(), 0});
        bottom_ += windows_.back().height;
        done_ = true;
        keepDrawn(windows_.size() - 1, std::move(layout));
        return;
    }
    // The text before a window that begins with a character of a strong direction decides
    // nothing in it: only one that begins otherwise is led by its mark.
    const QChar::Direction first = text[laidOut_].direction();
    const bool led = first != QChar::DirL && first != QChar::DirR && first != QChar::DirAL;
    const char16_t context = led ? context_ : 0;
    for (int size = windowSize;; size *= 2) {
        const int end = windowEnd(laidOut_, size);
        const bool broken = text[end - 1] == lineBreak;
        const bool closes = end == text.size() || broken;
        const int shown = end - (broken ? 1 : 0);
        int count = 0;
        std::unique_ptr<QTextLayout> layout =
            layoutOf(laidOut_, shown - laidOut_, context, 0, &count);
        if (!closes && count < 2 && size < longestWindow)
            continue;
        const int kept = closes || count < 2 ? count : count - 1;
        const QTextLine final = layout->lineAt(kept - 1);
        Window window{laidOut_, end - laidOut_, bottom_, final.y() + final.height(), context};
        if (!closes)
            window.length = window.inText(final.textStart() + final.textLength()) - laidOut_;
        for (int index = 0; index < kept; ++index)
            usedWidth_ = std::max(usedWidth_, layout->lineAt(index).naturalTextWidth());
        windows_.push_back(window);
        const QStringView keptText = QStringView(text).mid(laidOut_, window.length);
        // The next window reads on in the direction of the text before it, unless it begins
        // a paragraph.
        if (closes)
            context_ = 0;
        else if (const char16_t mark = lastStrongMark(keptText))
            context_ = mark;
        laidOut_ += window.length;
        bottom_ += window.height;
        done_ = laidOut_ == text.size() && !broken;
        // A window whose every line is kept is drawn as it stands (a short text is one such
        // window): it is not laid out a second time when it is first drawn.
        if (kept == count)
            keepDrawn(windows_.size() - 1, std::move(layout));
        return;
    }
}

// The characters after `window` that its layout reads on to.
int LaidOutText::lookahead(const Window& window) const {
    if (closesParagraph(window))
        return 0;
    return lookaheadIn(QStringView(text_->text).mid(window.start + window.length));
}

// Whether `window` holds the end of its paragraph.
bool LaidOutText::closesParagraph(const Window& window) const {
    const int end = window.start + window.length;
    return end == text_->text.size() || (end > 0 && text_->text[end - 1] == lineBreak);
}

// The characters of `window` that its layout holds: all but the line break that ends it.
int LaidOutText::shownLength(const Window& window) const {
    const int end = window.start + window.length;
    return window.length - (end > window.start && text_->text[end - 1] == lineBreak ? 1 : 0);
}

const QTextLayout& LaidOutText::drawn(std::size_t window) const {
    const auto cached = std::find_if(drawnCache_.begin(), drawnCache_.end(),
                                     [window](const auto& entry) { return entry.first == window; });
    if (cached != drawnCache_.end()) {
        std::rotate(cached, cached + 1, drawnCache_.end());
        return *drawnCache_.back().second;
    }
    const Window& extent = windows_[window];
    return keepDrawn(
        window, layoutOf(extent.start, shownLength(extent), extent.context, lookahead(extent)));
}

const QTextLayout& LaidOutText::keepDrawn(std::size_t window,
                                          std::unique_ptr<QTextLayout> layout) const {
    drawnCharacters_ += windows_[window].length;
    auto oldest = drawnCache_.begin();
    for (; oldest != drawnCache_.end() &&
           (drawnCharacters_ > drawnCharacters || drawnCache_.end() - oldest >= drawnWindows);
         ++oldest)
        drawnCharacters_ -= windows_[oldest->first].length;
    drawnCache_.erase(drawnCache_.begin(), oldest);
    drawnCache_.emplace_back(window, std::move(layout));
    return *drawnCache_.back().second;
}

void LaidOutText::draw(QPainter* painter, const QPointF& origin, const QRectF& clip,
                       const QTextLayout::FormatRange& selection) const {
    const qreal top = clip.top() - origin.y();
    const qreal bottom = clip.bottom() - origin.y();
    auto window = std::upper_bound(windows_.cbegin(), windows_.cend(), top,
                                   [](qreal y, const Window& w) { return y < w.top + w.height; });
    for (; window != windows_.cend() && window->top < bottom; ++window) {
        const std::size_t index = std::size_t(window - windows_.cbegin());
        QList<QTextLayout::FormatRange> selected;
        const int from = std::max(selection.start, window->start);
        const int to =
            std::min(selection.start + selection.length, window->start + shownLength(*window));
        if (from < to)
            selected.append({window->inLayout(from), to - from, selection.format});
        // Not the lines of the characters after the window that it reads on to.
        const QRectF shown = clip & QRectF(clip.left(), origin.y() + window->top, clip.width(),
                                           window->height - 0.5);
        drawn(index).draw(painter, origin + QPointF(0, window->top), selected, shown);
    }
}

int LaidOutText::hitTest(const QPointF& point, bool* onText) const {
    if (onText)
        *onText = false;
    if (windows_.empty() || point.y() < 0)
        return 0;
    if (point.y() >= windows_.back().top + windows_.back().height)
        return laidOut_;
    const auto window =
        std::upper_bound(windows_.cbegin(), windows_.cend(), point.y(),
                         [](qreal y, const Window& w) { return y < w.top + w.height; });
    const QTextLayout& layout = drawn(std::size_t(window - windows_.cbegin()));
    const qreal y = point.y() - window->top;
    int line = 0;
    const int lines = lineCount(std::size_t(window - windows_.cbegin()));
    while (line + 1 < lines && layout.lineAt(line).rect().bottom() <= y)
        ++line;
    const QTextLine hit = layout.lineAt(line);
    // A point on the edge between two paragraphs is at the end of the upper one, as a text
    // document places it.
    const int before = window->inText(hit.textStart()) - 1;
    if (y == hit.y() && before >= 0 && text_->text[before] == lineBreak)
        return before;
    if (onText) {
        const QRectF natural = hit.naturalTextRect();
        *onText = natural.left() <= point.x() && point.x() <= natural.right();
    }
    return xToCursor(std::size_t(window - windows_.cbegin()), line, point.x());
}

// The window whose lines hold `position`; the end of the text is in the last one.
std::size_t LaidOutText::windowAt(int position) const {
    const auto after = std::upper_bound(windows_.cbegin(), windows_.cend(), position,
                                        [](int at, const Window& w) { return at < w.start; });
    return std::size_t(std::max<std::ptrdiff_t>(0, after - windows_.cbegin() - 1));
}

// The window that holds `position` and its line there, invalid where none is laid out.
std::pair<std::size_t, QTextLine> LaidOutText::lineOf(int position) const {
    const std::size_t index = windowAt(position);
    return {index, drawn(index).lineForTextPosition(windows_[index].inLayout(position))};
}

LaidOutText::Caret LaidOutText::caretAt(int position) const {
    if (windows_.empty())
        return {0, 0};
    const auto [index, line] = lineOf(position);
    const Window& window = windows_[index];
    if (!line.isValid())
        return {window.start, 0};
    return {window.inText(line.textStart()), line.cursorToX(window.inLayout(position))};
}

bool LaidOutText::holds(int position) const {
    return position < laidOut_ || (finished() && position <= laidOut_);
}

LaidOutText::Span LaidOutText::lineAround(int position) const {
    const auto [index, line] = lineOf(position);
    const Window& window = windows_[index];
    if (!line.isValid())
        return {position, position};
    return {window.inText(line.textStart()), window.inText(line.textStart() + line.textLength())};
}

// The lines of a window, without those of the characters after it that it reads on to.
int LaidOutText::lineCount(std::size_t window) const {
    const QTextLayout& layout = drawn(window);
    const Window& extent = windows_[window];
    int count = layout.lineCount();
    while (count > 1 && layout.lineAt(count - 1).textStart() >=
                            extent.inLayout(extent.start + shownLength(extent)))
        --count;
    return count;
}

std::optional<int> LaidOutText::lineBeside(int position, bool down, qreal x) const {
    auto [index, line] = lineOf(position);
    int number = line.lineNumber() + (down ? 1 : -1);
    if (number < 0) {
        if (index == 0)
            return std::nullopt;
        --index;
        number = lineCount(index) - 1;
    } else if (number >= lineCount(index)) {
        if (index + 1 == windows_.size())
            return std::nullopt;
        ++index;
        number = 0;
    }
    return xToCursor(index, number, x);
}

// Where a text document places the caret for `x` on a line: as QTextLine::xToCursor does, and
// right of a window's last line before its last character, as on every line but the last of a
// paragraph, where a line break follows that character.
int LaidOutText::xToCursor(std::size_t window, int line, qreal x) const {
    const QTextLayout& layout = drawn(window);
    const QTextLine shown = layout.lineAt(line);
    const int at = shown.xToCursor(x);
    const Window& extent = windows_[window];
    if (line == lineCount(window) - 1 && !closesParagraph(extent) &&
        at == shown.textStart() + shown.textLength())
        return extent.inText(layout.previousCursorPosition(at));
    return extent.inText(at);
}

int LaidOutText::onFirstLine(qreal x) const {
    return windows_.empty() ? 0 : xToCursor(0, 0, x);
}

int LaidOutText::onLastLine(qreal x) const {
    if (windows_.empty())
        return 0;
    const std::size_t last = windows_.size() - 1;
    return xToCursor(last, lineCount(last) - 1, x);
}

// The x of a caret `width` wide at `position` on `line`: where a text document draws it, but
// never past the edge of the text, where a line that reads from right to left starts.
qreal LaidOutText::caretX(const Window& window, const QTextLine& line, int position,
                          int width) const {
    const qreal x = line.cursorToX(window.inLayout(position));
    return std::max<qreal>(0, std::min<qreal>(x, width_ - width));
}

QRectF LaidOutText::caretRect(int position, int width) const {
    if (windows_.empty() || !holds(position))
        return {};
    const auto [index, line] = lineOf(position);
    const Window& window = windows_[index];
    if (!line.isValid())
        return {};
    return {caretX(window, line, position, width), window.top + line.y(), qreal(width),
            line.height()};
}

void LaidOutText::drawCaret(QPainter* painter, const QPointF& origin, int position,
                            int width) const {
    if (windows_.empty() || !holds(position))
        return;
    const auto [index, line] = lineOf(position);
    const Window& window = windows_[index];
    if (!line.isValid())
        return;
    const qreal shift =
        caretX(window, line, position, width) - line.cursorToX(window.inLayout(position));
    drawn(index).drawCursor(painter, origin + QPointF(shift, window.top), window.inLayout(position),
                            width);
}

QList<LaidOutText::Line> LaidOutText::lines() const {
    QList<Line> result;
    for (const Window& window : windows_) {
        int count = 0;
        const std::unique_ptr<QTextLayout> layout =
            layoutOf(window.start, shownLength(window), window.context, lookahead(window), &count);
        for (int index = 0; index < count; ++index) {
            const QTextLine line = layout->lineAt(index);
            const int start = window.inText(line.textStart());
            const int end = window.inText(line.textStart() + line.textLength());
            result.append({start, end - start, line.naturalTextWidth()});
        }
    }
    return result;
}

} // namespace tarnwick
