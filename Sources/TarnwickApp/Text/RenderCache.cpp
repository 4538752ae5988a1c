/*
 * Shares one render among all who ask for the same source, and keeps finished ones in a list
 * ordered by last use. A request for a finished source is answered within the call; any other
 * joins the pending entry or starts one on the text pool, and gets a Waiter as its ticket. The
 * worker's result is queued to the main thread, where finish() stores it, trims the list and calls
 * the waiters. The list has no lock: the worker works on copies and shares just the atomic flag
 * with the entry.
 */
#include "TarnwickApp/Text/RenderCache.h"

#include "TarnwickApp/Text/Rendered.h"
#include "TarnwickApp/Text/TextPool.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <list>
#include <optional>
#include <vector>

namespace tarnwick {
namespace {

// Kept sources, newest last: at most this many, whose renders weigh at most this many bytes
// together.
constexpr std::size_t keptSources = 64;
constexpr qsizetype keptBytes = 96 * 1024 * 1024;

struct Waiter;

struct Entry {
    QString source;
    // Null until rendered.
    RenderCache::Result result;
    // Held weakly, so that dropping the ticket destroys the waiter and thereby withdraws the wish.
    std::vector<std::weak_ptr<Waiter>> waiters;
    std::shared_ptr<std::atomic<bool>> cancelled = std::make_shared<std::atomic<bool>>(false);
};

std::list<std::shared_ptr<Entry>>& entries() {
    static std::list<std::shared_ptr<Entry>> kept;
    return kept;
}

struct Waiter {
    RenderCache::Done done;
    std::weak_ptr<Entry> entry;

    // The last waiter gone, a render not done yet is not wanted any more.
    ~Waiter() {
        const std::shared_ptr<Entry> waited = entry.lock();
        if (!waited || waited->result)
            return;
        const bool alone = std::none_of(waited->waiters.cbegin(), waited->waiters.cend(),
                                        [this](const std::weak_ptr<Waiter>& other) {
                                            const auto live = other.lock();
                                            return live && live.get() != this;
                                        });
        if (!alone)
            return;
        *waited->cancelled = true;
        // A cancelled entry has to leave the list, or find() would give a later request for this
        // source a render that never finishes.
        entries().remove(waited);
    }
};

// About how many bytes a render holds: its source and its styled text.
qsizetype weightOf(const Entry& entry) {
    qsizetype weight = entry.source.size() * qsizetype(sizeof(QChar));
    if (const auto& styled = entry.result) {
        weight += styled->text.size() * qsizetype(sizeof(QChar)) +
                  styled->formats.size() * qsizetype(sizeof(QTextLayout::FormatRange)) +
                  styled->directions.size() * qsizetype(sizeof(StyledText::Direction));
    }
    return weight;
}

void trim() {
    auto& kept = entries();
    qsizetype weight = 0;
    for (const auto& entry : kept)
        weight += weightOf(*entry);
    // Three finished renders of 50 MiB weigh 150: without the oldest 100 remain, still over 96, so
    // the next goes too and 50 stay. A last single entry is kept whatever its weight.
    while (kept.size() > 1 && (kept.size() > keptSources || weight > keptBytes)) {
        // Entries still rendering are passed over: the list owns them, and without it their
        // waiters would never be called.
        const auto oldest = std::find_if(
            kept.begin(), kept.end(), [](const auto& entry) { return entry->result != nullptr; });
        if (oldest == kept.end())
            break;
        weight -= weightOf(**oldest);
        kept.erase(oldest);
    }
}

void finish(const std::shared_ptr<Entry>& entry, RenderCache::Result result) {
    // Set first, as a waiter destroyed from here on sees the result and leaves the entry in the
    // list.
    entry->result = std::move(result);
    std::vector<std::shared_ptr<Waiter>> waiting;
    for (const auto& waiter : entry->waiters) {
        if (auto live = waiter.lock())
            waiting.push_back(std::move(live));
    }
    entry->waiters.clear();
    trim();
    for (const auto& waiter : waiting)
        waiter->done(entry->result);
}

void start(const std::shared_ptr<Entry>& entry) {
    textPool().start(
        [weak = std::weak_ptr(entry), source = entry->source, cancelled = entry->cancelled] {
            if (*cancelled)
                return;
            std::optional<StyledText> styled = renderedText(source, cancelled.get());
            if (!styled)
                return;
            auto result = std::make_shared<const StyledText>(std::move(*styled));
            QMetaObject::invokeMethod(
                qApp,
                [weak, result = std::move(result)]() mutable {
                    // Checked again, because the last ticket may be dropped while the result waits
                    // in the event queue.
                    if (const auto entry = weak.lock(); entry && !*entry->cancelled)
                        finish(entry, std::move(result));
                },
                Qt::QueuedConnection);
        });
}

std::shared_ptr<Entry> find(const QString& source) {
    auto& kept = entries();
    const auto found = std::find_if(kept.begin(), kept.end(), [&source](const auto& entry) {
        // The cheap tests come first: characters are compared when the lengths match and the
        // strings do not share their data.
        return entry->source.size() == source.size() &&
               (entry->source.isSharedWith(source) || entry->source == source);
    });
    if (found == kept.end())
        return nullptr;
    // Newest last.
    kept.splice(kept.end(), kept, found);
    return kept.back();
}

} // namespace

RenderCache::Ticket RenderCache::request(const QString& source, Done done) {
    std::shared_ptr<Entry> entry = find(source);
    if (entry && entry->result) {
        done(entry->result);
        return nullptr;
    }
    if (!entry) {
        entry = std::make_shared<Entry>();
        entry->source = source;
        entries().push_back(entry);
        start(entry);
    }
    auto waiter = std::make_shared<Waiter>(std::move(done), entry);
    entry->waiters.push_back(waiter);
    return waiter;
}

} // namespace tarnwick
