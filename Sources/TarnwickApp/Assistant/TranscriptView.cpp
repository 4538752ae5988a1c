#include "TarnwickApp/Assistant/TranscriptView.h"

#include "TarnwickApp/Assistant/TurnView.h"
#include "TarnwickApp/Look/FocusInView.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Model/Model.h"

#include <QEvent>
#include <QFontMetrics>
#include <QScrollBar>

#include <algorithm>

namespace tarnwick {
namespace {

constexpr int padding = 24;
constexpr int spacing = 24;
constexpr int turnSpacing = 12;
constexpr int widest = 760;
constexpr int markerHeight = 1;
// How long one slice of the event loop may spend building turns before it lets a frame
// through; the rest are built in the next slice.
constexpr qint64 sliceMilliseconds = 4;

int heightIn(QWidget* widget, int width) {
    widget->ensurePolished();
    const int height = widget->hasHeightForWidth() ? widget->heightForWidth(width) : -1;
    return height >= 0 ? height : widget->sizeHint().height();
}

// Lines that `chars` characters with `breaks` line breaks fill at `perLine` characters a line.
qsizetype lines(qsizetype chars, qsizetype breaks, qsizetype perLine) {
    return chars / std::max<qsizetype>(perLine, 1) + breaks + 1;
}

} // namespace

TranscriptView::TranscriptView(const Model& model, QWidget* welcome, QWidget* parent)
    : QAbstractScrollArea(parent), model_(model), welcome_(welcome) {
    setObjectName(QStringLiteral("transcript"));
    setFrameShape(QFrame::NoFrame);
    // Shown only when there is something to scroll. The column it narrows is measured again;
    // narrower, the content only grows taller, so the bar, once needed, stays.
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(20);
    viewport()->setAutoFillBackground(true);
    QPalette palette = viewport()->palette();
    palette.setColor(QPalette::Window, Theme::bg());
    viewport()->setPalette(palette);
    // A timer rather than a queued call: the next slice then runs apart from the painting of
    // the frame that the last slice changed, not in the same turn of the event loop.
    arrangeTimer_.setSingleShot(true);
    arrangeTimer_.setInterval(0);
    connect(&arrangeTimer_, &QTimer::timeout, this, &TranscriptView::arrange);
    welcome_->setParent(viewport());
    welcome_->installEventFilter(this);
    viewport()->installEventFilter(this);
    // The keyboard stops on what the transcript holds, which comes into view as it does; the
    // scrolled area itself, which a screen reader could only call an unnamed filler, does not.
    setFocusPolicy(Qt::NoFocus);
    new FocusInView(this);
    connect(&model_, &Model::turnsChanged, this, &TranscriptView::reset);
    connect(&model_, &Model::languageCodeChanged, this, &TranscriptView::rebuild);
    reset();
}

void TranscriptView::scrollToEnd() {
    followEnd_ = true;
    arrange();
    setScroll(endScroll());
    arrange();
}

int TranscriptView::endMarkerBottom() const {
    return tops_.back() + markerHeight;
}

void TranscriptView::reset() {
    for (const qsizetype index : built_.keys())
        drop(index);
    const QList<Turn>& turns = model_.turns();
    sizes_.clear();
    sizes_.reserve(turns.size());
    for (const Turn& turn : turns) {
        qsizetype stepChars = 0;
        for (const QString& step : turn.steps)
            stepChars += step.size();
        const bool answered = !turn.answer.isEmpty();
        sizes_.push_back({turn.question.size(), turn.answer.size(), turn.answer.count(u'\n'),
                          stepChars, answered ? turn.steps.size() : 0,
                          answered ? turn.degraded.size() : 0,
                          !answered && turn.status == QStringLiteral("working"),
                          answered && !turn.evidence.isEmpty()});
    }
    measured_.assign(turns.size(), false);
    heights_.assign(turns.size(), 0);
    // Estimated afresh at the next arrangement.
    measuredWidth_ = -1;
    welcome_->setVisible(turns.isEmpty());
    restack();
    queueArrange();
}

void TranscriptView::rebuild() {
    for (const qsizetype index : built_.keys())
        drop(index);
    std::fill(measured_.begin(), measured_.end(), false);
    arrange();
}

void TranscriptView::arrange() {
    arrangeTimer_.stop();
    if (arranging_) {
        queueArrange();
        return;
    }
    arranging_ = true;
    slice_.start();
    builtInSlice_ = false;
    const int width = columnWidth();
    if (width != measuredWidth_) {
        measuredWidth_ = width;
        for (std::size_t i = 0; i < sizes_.size(); ++i) {
            measured_[i] = false;
            if (!built_.contains(qsizetype(i)))
                heights_[i] = estimate(sizes_[i]);
        }
    }
    // Also for a change of height alone, which changes how far the content scrolls.
    restack();
    // Each pass builds and measures what is in view; a changed height moves what follows,
    // which may bring other turns into view.
    Progress progress{true, false};
    for (int pass = 0; pass < 8 && progress.changed && !progress.unfinished; ++pass) {
        const int top = verticalScrollBar()->value();
        progress = measureVisible(top, top + viewport()->height());
    }
    if (followEnd_)
        setScroll(endScroll());
    place();
    arranging_ = false;
    // Turns left without a view get theirs in the next slice, so no frame waits for many.
    if (progress.unfinished)
        queueArrange();
}

void TranscriptView::queueArrange() {
    if (!arrangeTimer_.isActive())
        arrangeTimer_.start();
}

TranscriptView::Progress TranscriptView::measureVisible(int top, int bottom) {
    const qsizetype count = qsizetype(sizes_.size());
    const int scroll = verticalScrollBar()->value();
    const qsizetype anchor = firstBelow(scroll);
    const int offset = anchor < count ? scroll - tops_[anchor] : 0;
    Progress progress{false, false};
    for (qsizetype i = firstBelow(top); i < count && tops_[i] < bottom; ++i) {
        TurnView* view = built_.value(i, nullptr);
        if (!view) {
            if (builtInSlice_ && slice_.elapsed() >= sliceMilliseconds) {
                progress.unfinished = true;
                break;
            }
            view = build(i);
            builtInSlice_ = true;
        }
        if (!measured_[i]) {
            measured_[i] = true;
            const int height = heightIn(view, measuredWidth_);
            progress.changed = progress.changed || height != heights_[i];
            heights_[i] = height;
        }
        // Laid out and shown within the slice's time, not after it.
        if (view->isHidden()) {
            view->resize(measuredWidth_, heights_[i]);
            view->show();
        }
    }
    if (!progress.changed)
        return progress;
    restack();
    if (followEnd_)
        setScroll(endScroll());
    else if (anchor < count)
        setScroll(tops_[anchor] + offset);
    return progress;
}

void TranscriptView::place() {
    const int scroll = verticalScrollBar()->value();
    const int x = (viewport()->width() - measuredWidth_) / 2;
    if (sizes_.empty()) {
        welcome_->setGeometry(x, padding - scroll, measuredWidth_,
                              tops_.back() - spacing - padding);
        return;
    }
    // Views well outside the visible area are dropped; what they showed is rebuilt from the
    // turn when it comes back.
    const int keepTop = scroll - 2 * viewport()->height();
    const int keepBottom = scroll + 3 * viewport()->height();
    for (const qsizetype index : built_.keys()) {
        const int top = tops_[index];
        if (top + heights_[index] < keepTop || top > keepBottom) {
            drop(index);
            continue;
        }
        TurnView* view = built_.value(index);
        view->setGeometry(x, top - scroll, measuredWidth_, heights_[index]);
        view->show();
    }
}

TurnView* TranscriptView::build(qsizetype index) {
    const Turn& turn = model_.turns().at(index);
    auto* view = new TurnView(model_, turn, open_.value(turn.id, false), viewport());
    connect(view, &TurnView::sourcesOpenChanged, this, [this, view, id = turn.id](bool open) {
        open_.insert(id, open);
        // The person is reading here: the transcript no longer holds on to its end.
        followEnd_ = false;
        const qsizetype index = built_.key(view, -1);
        if (index >= 0)
            measured_[index] = false;
        queueArrange();
    });
    // A part of the turn that finds its height later (the entries of its sources as they come
    // into view, a long answer laid out in slices) has it measured again.
    view->installEventFilter(this);
    built_.insert(index, view);
    return view;
}

void TranscriptView::drop(qsizetype index) {
    TurnView* view = built_.take(index);
    view->hide();
    view->deleteLater();
}

void TranscriptView::restack() {
    tops_.assign(1, padding);
    if (sizes_.empty()) {
        const int welcome = measuredWidth_ > 0 ? heightIn(welcome_, measuredWidth_) : 0;
        tops_.push_back(padding + welcome + spacing);
    } else {
        tops_.reserve(sizes_.size() + 1);
        for (const int height : heights_)
            tops_.push_back(tops_.back() + height + spacing);
    }
    const int content = endMarkerBottom() + padding;
    scrolling_ = true;
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    scrolling_ = false;
}

int TranscriptView::estimate(const Sizes& sizes) const {
    const QFontMetrics title(tarnwick::font(TextStyle::title3, QFont::Bold));
    const QFontMetrics body(tarnwick::font(TextStyle::body));
    const QFontMetrics caption(tarnwick::font(TextStyle::caption));
    const qsizetype titleLine = measuredWidth_ / std::max(title.averageCharWidth(), 1);
    const qsizetype bodyLine = measuredWidth_ / std::max(body.averageCharWidth(), 1);
    qsizetype height = lines(sizes.questionChars, 0, titleLine) * title.lineSpacing();
    if (sizes.working) {
        height += turnSpacing + body.lineSpacing();
    } else if (sizes.answerChars == 0) {
        height += turnSpacing + 2 * body.lineSpacing();
    } else {
        height += turnSpacing +
                  lines(sizes.answerChars, sizes.answerBreaks, bodyLine) * body.lineSpacing();
        height += turnSpacing + caption.lineSpacing();
        if (sizes.limitations > 0)
            height += turnSpacing + 20 + (sizes.limitations + 1) * caption.lineSpacing();
        height += sizes.steps * (turnSpacing + body.lineSpacing()) +
                  sizes.stepChars / std::max<qsizetype>(bodyLine, 1) * body.lineSpacing();
        if (sizes.sources)
            height += turnSpacing + 2 * 12 + body.lineSpacing();
    }
    return int(height + turnSpacing + 1);
}

qsizetype TranscriptView::firstBelow(int y) const {
    // The first turn whose bottom lies below y.
    const qsizetype count = qsizetype(sizes_.size());
    const auto after = std::upper_bound(tops_.cbegin(), tops_.cbegin() + count, y);
    qsizetype index = std::max<qsizetype>(after - tops_.cbegin() - 1, 0);
    if (index < count && tops_[index] + heights_[index] <= y)
        ++index;
    return index;
}

int TranscriptView::columnWidth() const {
    return std::clamp(viewport()->width() - 2 * padding, 1, widest);
}

int TranscriptView::endScroll() const {
    return std::clamp(endMarkerBottom() - viewport()->height(), 0, verticalScrollBar()->maximum());
}

void TranscriptView::setScroll(int value) {
    scrolling_ = true;
    verticalScrollBar()->setValue(value);
    scrolling_ = false;
}

void TranscriptView::scrollContentsBy(int, int) {
    if (!scrolling_)
        followEnd_ = false;
    arrange();
}

bool TranscriptView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport() && event->type() == QEvent::Resize) {
        arrange();
    } else if (event->type() == QEvent::LayoutRequest && watched != welcome_) {
        const qsizetype index = built_.key(qobject_cast<TurnView*>(watched), -1);
        if (index >= 0 && measured_[std::size_t(index)]) {
            measured_[std::size_t(index)] = false;
            queueArrange();
        }
    } else if (watched == welcome_ && event->type() == QEvent::LayoutRequest) {
        // The welcome panel changed its texts: measured again.
        measuredWidth_ = -1;
        queueArrange();
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

} // namespace tarnwick
