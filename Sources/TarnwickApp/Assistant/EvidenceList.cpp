#include "TarnwickApp/Assistant/EvidenceList.h"

#include "TarnwickApp/Assistant/AssistantView.h"
#include "TarnwickApp/Assistant/KeyOrder.h"
#include "TarnwickApp/Assistant/Labels.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace tarnwick {
namespace {

// How long one slice may spend building entries before it lets a frame through.
constexpr qint64 sliceMilliseconds = 4;
constexpr int entryPadding = 6;
constexpr int entrySpacing = 4;

QString textOf(const QJsonObject& item, const QString& key) {
    const QJsonValue value = item.value(key);
    return value.isString() ? value.toString() : QString();
}

QWidget* headingRow(const QJsonObject& item, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel* id =
        makeLabel(textOf(item, QStringLiteral("id")), Format::plain,
                  tarnwick::font(TextStyle::monospacedCaption), Theme::focus(), false, row);
    // Identifiers are short: they keep their own width beside the title.
    id->setWordWrap(false);
    layout->addWidget(id, 0, Qt::AlignVCenter);
    layout->addWidget(makeLabel(textOf(item, QStringLiteral("title")), Format::plain,
                                tarnwick::font(TextStyle::body, QFont::Bold), Theme::text(), false,
                                row),
                      1, Qt::AlignVCenter);
    return row;
}

QString sourceLine(const Lookup& lookup, const QJsonObject& item) {
    const QJsonValue measured = item.value(QStringLiteral("measured_at"));
    return textOf(item, QStringLiteral("source")) + QStringLiteral(" · ") +
           (measured.isString() ? measured.toString()
                                : lookup.plain(QStringLiteral("measurement time unknown")));
}

QStringList factLines(const QJsonObject& item) {
    const QJsonValue facts = item.value(QStringLiteral("facts"));
    if (!facts.isObject())
        return {};
    const QJsonObject record = facts.toObject();
    QStringList lines;
    for (const QString& key : sortedKeys(record.keys()))
        lines.append(key + QStringLiteral(": ") + AssistantView::describe(record.value(key)));
    return lines;
}

QWidget* entry(const Lookup& lookup, const QJsonObject& item, QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("evidence"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, entryPadding, 0, entryPadding);
    layout->setSpacing(entrySpacing);
    layout->addWidget(headingRow(item, box));
    layout->addWidget(makeLabel(sourceLine(lookup, item), Format::plain,
                                tarnwick::font(TextStyle::monospacedCaption), Theme::muted(), false,
                                box));
    for (const QString& line : factLines(item)) {
        QLabel* fact = makeLabel(line, Format::plain, tarnwick::font(TextStyle::callout),
                                 Theme::text(), true, box);
        fact->setObjectName(QStringLiteral("fact"));
        layout->addWidget(fact);
    }
    return box;
}

int heightIn(QWidget* widget, int width) {
    widget->ensurePolished();
    const int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : -1;
    return height >= 0 ? height : widget->sizeHint().height();
}

// Lines that `chars` characters fill at `perLine` characters a line.
int linesOf(qsizetype chars, int perLine) {
    return int(chars / std::max(perLine, 1)) + 1;
}

} // namespace

EvidenceList::EvidenceList(Lookup lookup, QList<QJsonObject> evidence, QWidget* parent)
    : QWidget(parent), lookup_(std::move(lookup)), evidence_(std::move(evidence)),
      entries_(std::size_t(evidence_.size()), nullptr) {
    setObjectName(QStringLiteral("sourcesBody"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // A timer rather than a queued call: the next slice then runs apart from the painting of
    // the frame that the last slice changed.
    slice_.setSingleShot(true);
    slice_.setInterval(0);
    connect(&slice_, &QTimer::timeout, this, &EvidenceList::buildVisible);
}

int EvidenceList::heightForWidth(int width) const {
    measureAt(width);
    return tops_.back();
}

QSize EvidenceList::sizeHint() const {
    const int width = measuredWidth_ > 0 ? measuredWidth_ : 400;
    return {width, heightForWidth(width)};
}

void EvidenceList::measureAt(int width) const {
    if (width == measuredWidth_)
        return;
    measuredWidth_ = width;
    heights_.resize(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i)
        heights_[i] =
            entries_[i] ? heightIn(entries_[i], width) : estimate(evidence_[qsizetype(i)], width);
    restack();
}

void EvidenceList::restack() const {
    tops_.assign(1, 0);
    tops_.reserve(heights_.size() + 1);
    for (const int height : heights_)
        tops_.push_back(tops_.back() + height);
}

int EvidenceList::estimate(const QJsonObject& item, int width) const {
    const QFontMetrics heading(tarnwick::font(TextStyle::body, QFont::Bold));
    const QFontMetrics caption(tarnwick::font(TextStyle::monospacedCaption));
    const QFontMetrics fact(tarnwick::font(TextStyle::callout));
    const int perLine = width / std::max(fact.averageCharWidth(), 1);
    int height = 2 * entryPadding + heading.lineSpacing() + entrySpacing + caption.lineSpacing();
    for (const QString& line : factLines(item))
        height += entrySpacing + linesOf(line.size(), perLine) * fact.lineSpacing();
    return height;
}

// Entries come into view as they are painted: what is exposed of one not built asks for a
// slice.
void EvidenceList::paintEvent(QPaintEvent* event) {
    measureAt(width());
    const QRect exposed = event->rect();
    auto first = std::upper_bound(tops_.cbegin(), tops_.cend() - 1, exposed.top());
    for (auto top = first == tops_.cbegin() ? first : first - 1;
         top != tops_.cend() - 1 && *top <= exposed.bottom(); ++top) {
        if (!entries_[std::size_t(top - tops_.cbegin())]) {
            slice_.start();
            return;
        }
    }
}

void EvidenceList::resizeEvent(QResizeEvent*) {
    measureAt(width());
    place();
}

// Builds the entries in and near the visible part, until the slice's time is up; the rest
// wait for the next slice.
void EvidenceList::buildVisible() {
    const QRect visible = visibleRegion().boundingRect();
    if (visible.isEmpty())
        return;
    measureAt(width());
    const int top = visible.top() - visible.height() / 2;
    const int bottom = visible.bottom() + visible.height() / 2;
    QElapsedTimer clock;
    clock.start();
    bool changed = false;
    auto after = std::upper_bound(tops_.cbegin(), tops_.cend() - 1, top);
    std::size_t index = std::size_t(std::max<qsizetype>(after - tops_.cbegin() - 1, 0));
    for (; index < entries_.size() && tops_[index] <= bottom; ++index) {
        if (entries_[index])
            continue;
        if (changed && clock.elapsed() >= sliceMilliseconds) {
            slice_.start();
            break;
        }
        QWidget* built = entry(lookup_, evidence_[qsizetype(index)], this);
        entries_[index] = built;
        const int height = heightIn(built, width());
        changed = true;
        if (height != heights_[index]) {
            heights_[index] = height;
            restack();
        }
    }
    if (!changed)
        return;
    place();
    updateGeometry();
}

void EvidenceList::place() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (!entries_[i])
            continue;
        entries_[i]->setGeometry(0, tops_[i], width(), heights_[i]);
        entries_[i]->show();
    }
}

} // namespace tarnwick
