#include "TarnwickApp/Assistant/EvidenceList.h"

#include "TarnwickApp/Assistant/AssistantView.h"
#include "TarnwickApp/Assistant/KeyOrder.h"
#include "TarnwickApp/Assistant/Labels.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"

#include <QFontMetrics>
#include <QHBoxLayout>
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
    WrappingLabel* id =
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
        WrappingLabel* fact = makeLabel(line, Format::plain, tarnwick::font(TextStyle::callout),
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

} // namespace

EvidenceList::EvidenceList(Lookup lookup, QList<QJsonObject> evidence, QWidget* parent)
    : QWidget(parent), lookup_(std::move(lookup)), evidence_(std::move(evidence)),
      entries_(std::size_t(evidence_.size()), nullptr),
      lineHeights_{QFontMetrics(tarnwick::font(TextStyle::body, QFont::Bold)).lineSpacing(),
                   QFontMetrics(tarnwick::font(TextStyle::monospacedCaption)).lineSpacing(),
                   QFontMetrics(tarnwick::font(TextStyle::callout)).lineSpacing()} {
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
            entries_[i] ? heightIn(entries_[i], width) : estimate(evidence_[qsizetype(i)]);
    restack();
}

void EvidenceList::restack() const {
    tops_.assign(1, 0);
    tops_.reserve(heights_.size() + 1);
    for (const int height : heights_)
        tops_.push_back(tops_.back() + height);
}

// One line for each of the heading, the source and every fact: reckoned for a thousand items
// at a time, so without describing the facts.
int EvidenceList::estimate(const QJsonObject& item) const {
    const QJsonValue facts = item.value(QStringLiteral("facts"));
    const int lines = facts.isObject() ? int(facts.toObject().size()) : 0;
    return 2 * entryPadding + lineHeights_.heading + entrySpacing + lineHeights_.source +
           lines * (entrySpacing + lineHeights_.fact);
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
// wait for the next slice. Entries well outside it are dropped: what they showed is built
// again from the item when it comes back.
void EvidenceList::buildVisible() {
    const QRect visible = visibleRegion().boundingRect();
    if (visible.isEmpty())
        return;
    measureAt(width());
    dropFarFrom(visible);
    const int top = visible.top() - visible.height() / 2;
    const int bottom = visible.bottom() + visible.height() / 2;
    QElapsedTimer clock;
    clock.start();
    bool built = false;
    const int height = tops_.back();
    auto after = std::upper_bound(tops_.cbegin(), tops_.cend() - 1, top);
    std::size_t index = std::size_t(std::max<qsizetype>(after - tops_.cbegin() - 1, 0));
    for (; index < entries_.size() && tops_[index] <= bottom; ++index) {
        if (entries_[index])
            continue;
        if (built && clock.elapsed() >= sliceMilliseconds) {
            slice_.start();
            break;
        }
        entries_[index] = entry(lookup_, evidence_[qsizetype(index)], this);
        built = true;
        const int measured = heightIn(entries_[index], width());
        if (measured != heights_[index]) {
            heights_[index] = measured;
            restack();
        }
    }
    if (!built)
        return;
    place();
    if (tops_.back() != height)
        updateGeometry();
}

void EvidenceList::dropFarFrom(const QRect& visible) {
    const int keepTop = visible.top() - 2 * visible.height();
    const int keepBottom = visible.bottom() + 2 * visible.height();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i] && (tops_[i + 1] < keepTop || tops_[i] > keepBottom)) {
            entries_[i]->hide();
            entries_[i]->deleteLater();
            entries_[i] = nullptr;
        }
    }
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
