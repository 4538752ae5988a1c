// Main-thread cost of showing the largest conversation the bridge can carry in the assistant
// window: the longest stall while it opens, while its last turn's 1,000 sources open, while a
// 256 KiB answer shows, and the longest frame while it is scrolled, a wheel step at a time and
// by jumps of the scroll bar; then answers of every shape up to 8 MiB, shown, resized,
// selected in with the mouse and copied, and given the keyboard focus and moved in by keys;
// a whole answer of 8 MiB copied with its HTML asked for at once; answers of 8 MiB selected with
// Shift and the arrows while the X11 selection is in use; and a long answer scrolled back to
// once its view was dropped.
// Run by hand: build/bin/assistant-bench; on xcb (under Xvfb) for the X11 selection.
#include "LargestReply.h"
#include "StallMeter.h"

#include "TarnwickApp/Assistant/AssistantView.h"
#include "TarnwickApp/Assistant/EvidenceList.h"
#include "TarnwickApp/Assistant/SourcesGroup.h"
#include "TarnwickApp/Assistant/TranscriptView.h"
#include "TarnwickApp/Assistant/TurnView.h"
#include "TarnwickApp/Look/WindowStyle.h"
#include "TarnwickApp/Text/WrappingLabel.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>

namespace {

using namespace tarnwick;

// Lets the event loop run: until the condition holds, then for `settle` more milliseconds.
void runUntil(const std::function<bool()>& condition, int settle) {
    const QDeadlineTimer guard(120000);
    while (!condition() && !guard.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const QDeadlineTimer rest(settle);
    while (!rest.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Answers of the shapes an engine may send: words, one line without a space, emphasis after
// emphasis, many short lines.
const QList<std::pair<QString, QString>> shapes{
    {QStringLiteral("words"), QStringLiteral("An answer line. ")},
    {QStringLiteral("unbroken"), QStringLiteral("x")},
    {QStringLiteral("emphasis"), QStringLiteral("*a")},
    {QStringLiteral("lines"), QStringLiteral("- a\n")},
};
const QList<int> shapeMiB{1, 8};
constexpr qsizetype slack = 64 * 1024;

QString shapeId(const QString& shape, int mib) {
    return QStringLiteral("%1-%2").arg(shape).arg(mib);
}

// A conversation whose first answer is long and dense with emphasis, followed by enough turns
// that its view is dropped while the transcript shows the end.
const QString scrolledBack = QStringLiteral("scrolled-back");

QByteArray scrolledBackReply() {
    QJsonArray turns{bench::answeredTurn(QStringLiteral("First?"),
                                         QStringLiteral("*a").repeated(1536 * 1024), 0)};
    for (int turn = 0; turn < 300; ++turn)
        turns.append(bench::answeredTurn(QStringLiteral("Next?"), bench::longAnswer(2048), 3));
    return bench::getReply(turns);
}

QHash<QString, QByteArray> conversations(const QByteArray& largest) {
    QHash<QString, QByteArray> replies{
        {QStringLiteral("c1"), largest},
        {QStringLiteral("long"),
         bench::getReply(QJsonArray{bench::answeredTurn(QStringLiteral("How are the projects?"),
                                                        bench::longAnswer(256 * 1024), 3)})},
        {scrolledBack, scrolledBackReply()}};
    for (const auto& [shape, unit] : shapes) {
        for (const int mib : shapeMiB) {
            const qsizetype length = qsizetype(mib) * 1024 * 1024 - slack;
            const QString answer = unit.repeated(length / unit.size() + 1).left(length);
            replies.insert(shapeId(shape, mib), bench::getReply(QJsonArray{bench::answeredTurn(
                                                    QStringLiteral("Shape?"), answer, 0)}));
        }
    }
    return replies;
}

// The window on the largest conversation, connected and shown.
struct Stage {
    Stage()
        : reply(bench::largestGetReply()),
          model(std::make_shared<MemoryDefaults>(),
                bench::conversationsEngine(conversations(reply)), [] { return QStringList(); }),
          view(model, [](const QString&) {}) {
        view.resize(1080, 760);
        view.show();
        // Showing refreshes, which selects the conversation and loads it.
        runUntil([this] { return !model.turns().isEmpty(); }, 300);
    }

    QByteArray reply;
    Model model;
    AssistantView view;
};

// Lives until the process ends: its widgets may not outlive the application object.
Stage& stage() {
    static auto* instance = new Stage;
    return *instance;
}

// Moves the scroll bar through `values`, one every 16 ms as a wheel or a dragged scroll bar
// would, and returns the longest time the main thread's event loop could not run meanwhile.
std::pair<qint64, double> longestStallWhileScrolling(QScrollBar* bar, const QList<int>& values) {
    const bench::StallMeter meter;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    qsizetype next = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (next < values.size())
            bar->setValue(values.at(next++));
    });
    ticker.start(16);
    runUntil([&] { return next == values.size(); }, 200);
    return {meter.longestMs(), meter.longestCpuMs()};
}

void openLargestConversation(benchmark::State& state) {
    Stage& s = stage();
    qint64 worst = 0;
    double worstCpu = 0;
    for (auto _ : state) {
        s.model.newConversation();
        runUntil([&] { return s.model.turns().isEmpty(); }, 100);
        const bench::StallMeter meter;
        s.model.setSelected(QStringLiteral("c1"));
        runUntil([&] { return !s.model.turns().isEmpty(); }, 300);
        worst = std::max(worst, meter.longestMs());
        worstCpu = std::max(worstCpu, meter.longestCpuMs());
    }
    state.counters["worst_main_thread_cpu_ms"] = worstCpu;
    state.counters["reply_bytes"] = double(s.reply.size());
    state.counters["turns"] = double(s.model.turns().size());
    state.counters["worst_main_thread_stall_ms"] = double(worst);
}
BENCHMARK(openLargestConversation)->Unit(benchmark::kMillisecond)->Iterations(5);

TurnView* lastTurn() {
    const auto& views = stage().view.transcript()->turnViews();
    return views.isEmpty() ? nullptr : views.last();
}

void openThousandSources(benchmark::State& state) {
    Stage& s = stage();
    qint64 worst = 0;
    double worstCpu = 0;
    qsizetype built = 0;
    for (auto _ : state) {
        s.view.transcript()->scrollToEnd();
        runUntil([] { return lastTurn() && lastTurn()->sources(); }, 300);
        SourcesGroup* sources = lastTurn()->sources();
        sources->setOpen(false);
        runUntil([] { return true; }, 100);
        const bench::StallMeter meter;
        sources->header()->click();
        const auto builtNow = [sources] {
            const auto& entries = sources->entries()->entries();
            return std::count_if(entries.cbegin(), entries.cend(), [](auto* e) { return e; });
        };
        runUntil([&] { return builtNow() > 0; }, 500);
        worst = std::max(worst, meter.longestMs());
        worstCpu = std::max(worstCpu, meter.longestCpuMs());
        built = builtNow();
    }
    state.counters["items"] = double(lastTurn()->turn().evidence.size());
    state.counters["entries_built"] = double(built);
    state.counters["worst_main_thread_stall_ms"] = double(worst);
    state.counters["worst_main_thread_cpu_ms"] = worstCpu;
}
BENCHMARK(openThousandSources)->Unit(benchmark::kMillisecond)->Iterations(3);

void scrollByWheelSteps(benchmark::State& state) {
    QScrollBar* bar = stage().view.transcript()->verticalScrollBar();
    qint64 worst = 0;
    double worstCpu = 0;
    qsizetype steps = 0;
    for (auto _ : state) {
        // Three lines a notch, from the end up through about two hundred turns.
        QList<int> values;
        const int start = bar->maximum();
        for (int value = start; value > std::max(0, start - 60000); value -= 3 * bar->singleStep())
            values.append(value);
        steps += values.size();
        const auto [wall, cpu] = longestStallWhileScrolling(bar, values);
        worst = std::max(worst, wall);
        worstCpu = std::max(worstCpu, cpu);
    }
    state.counters["steps"] = double(steps);
    state.counters["worst_main_thread_stall_ms"] = double(worst);
    state.counters["worst_main_thread_cpu_ms"] = worstCpu;
    state.counters["views_alive"] = double(stage().view.transcript()->turnViews().size());
}
BENCHMARK(scrollByWheelSteps)->Unit(benchmark::kMillisecond)->Iterations(1);

void scrollByJumps(benchmark::State& state) {
    QScrollBar* bar = stage().view.transcript()->verticalScrollBar();
    QRandomGenerator random(7);
    qint64 worst = 0;
    double worstCpu = 0;
    for (auto _ : state) {
        // Anywhere in the conversation, as a dragged scroll bar goes.
        QList<int> values;
        for (int jump = 0; jump < 300; ++jump)
            values.append(int(random.bounded(bar->maximum() + 1)));
        const auto [wall, cpu] = longestStallWhileScrolling(bar, values);
        worst = std::max(worst, wall);
        worstCpu = std::max(worstCpu, cpu);
    }
    state.counters["jumps"] = 300;
    state.counters["worst_main_thread_stall_ms"] = double(worst);
    state.counters["worst_main_thread_cpu_ms"] = worstCpu;
    state.counters["views_alive"] = double(stage().view.transcript()->turnViews().size());
}
BENCHMARK(scrollByJumps)->Unit(benchmark::kMillisecond)->Iterations(1);

WrappingLabel* answerLabel() {
    TurnView* turn = lastTurn();
    return turn ? turn->findChild<WrappingLabel*>(QStringLiteral("answer")) : nullptr;
}

bool answerShown() {
    WrappingLabel* label = answerLabel();
    return label && label->complete();
}

// Opens the conversation `id` and waits until its answer is laid out; gives the longest
// stall and the time until then.
std::pair<qint64, qint64> showConversation(const QString& id) {
    Stage& s = stage();
    s.model.newConversation();
    runUntil([&] { return s.model.turns().isEmpty(); }, 100);
    const bench::StallMeter meter;
    QElapsedTimer clock;
    clock.start();
    s.model.setSelected(id);
    runUntil([&] { return !s.model.turns().isEmpty() && answerShown(); }, 0);
    const qint64 shown = clock.elapsed();
    runUntil([] { return true; }, 200);
    return {meter.longestMs(), shown};
}

void showLongAnswer(benchmark::State& state) {
    qint64 worst = 0;
    qint64 longest = 0;
    for (auto _ : state) {
        const auto [stall, shown] = showConversation(QStringLiteral("long"));
        worst = std::max(worst, stall);
        longest = std::max(longest, shown);
    }
    state.counters["answer_bytes"] = 256 * 1024;
    state.counters["worst_main_thread_stall_ms"] = double(worst);
    state.counters["until_laid_out_ms"] = double(longest);
}
BENCHMARK(showLongAnswer)->Unit(benchmark::kMillisecond)->Iterations(3);

// An answer of one shape, shown and then laid out again at another width.
void answerOfShape(benchmark::State& state) {
    const auto& [shape, unit] = shapes.at(state.range(0));
    const int mib = shapeMiB.at(state.range(1));
    state.SetLabel(shapeId(shape, mib).toStdString());
    Stage& s = stage();
    qint64 openStall = 0, openMs = 0, resizeStall = 0, resizeMs = 0;
    for (auto _ : state) {
        const auto [stall, shown] = showConversation(shapeId(shape, mib));
        openStall = std::max(openStall, stall);
        openMs = std::max(openMs, shown);
        const bench::StallMeter meter;
        QElapsedTimer clock;
        clock.start();
        s.view.resize(s.view.width() - 120, s.view.height());
        runUntil([] { return true; }, 50);
        runUntil(answerShown, 0);
        resizeMs = std::max(resizeMs, clock.elapsed());
        runUntil([] { return true; }, 200);
        resizeStall = std::max(resizeStall, meter.longestMs());
        s.view.resize(s.view.width() + 120, s.view.height());
        runUntil(answerShown, 200);
    }
    state.counters["answer_mib"] = mib;
    state.counters["open_worst_stall_ms"] = double(openStall);
    state.counters["open_until_laid_out_ms"] = double(openMs);
    state.counters["resize_worst_stall_ms"] = double(resizeStall);
    state.counters["resize_until_laid_out_ms"] = double(resizeMs);
}
BENCHMARK(answerOfShape)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Sends the answer a mouse event at `at`, as the window passes it on.
void sendMouse(QWidget* label, QEvent::Type type, const QPointF& at, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, label->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(label, &event);
}

void sendKey(QWidget* label, QKeySequence::StandardKey key) {
    const QKeyCombination combination = QKeySequence(key)[0];
    QKeyEvent event(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QCoreApplication::sendEvent(label, &event);
}

// The longest stall of one step: the step and the event loop's work after it.
qint64 stallOf(const std::function<void()>& step) {
    const bench::StallMeter meter;
    step();
    runUntil([] { return true; }, 100);
    return meter.longestMs();
}

struct SelectionStalls {
    qint64 press = 0;
    qint64 drag = 0;
    qint64 word = 0;
    qint64 paragraph = 0;
    qint64 copyAll = 0;
    qint64 pasteText = 0;
    qint64 pasteHtml = 0;
    bool viewBuilt = false;
};

// A person's selecting in the answer shown: a press, a drag down the visible part, a double
// click on a word and a third click, then Select All and Copy, and another program reading
// the copy as text and as HTML (the window answers such a request itself).
SelectionStalls selectInAnswer() {
    WrappingLabel* label = answerLabel();
    SelectionStalls stalls;
    const QPointF start(4, 4);
    stalls.press =
        stallOf([&] { sendMouse(label, QEvent::MouseButtonPress, start, Qt::LeftButton); });
    QPointF at = start;
    for (int step = 1; step <= 20; ++step) {
        at = QPointF(label->width() * step / 21.0, 20.0 * step);
        stalls.drag = std::max(
            stalls.drag, stallOf([&] { sendMouse(label, QEvent::MouseMove, at, Qt::LeftButton); }));
    }
    sendMouse(label, QEvent::MouseButtonRelease, at, Qt::NoButton);
    const QPointF word(label->width() / 2.0, 30);
    stalls.word = stallOf([&] {
        sendMouse(label, QEvent::MouseButtonPress, word, Qt::LeftButton);
        sendMouse(label, QEvent::MouseButtonRelease, word, Qt::NoButton);
        sendMouse(label, QEvent::MouseButtonPress, word, Qt::LeftButton);
        sendMouse(label, QEvent::MouseButtonDblClick, word, Qt::LeftButton);
        sendMouse(label, QEvent::MouseButtonRelease, word, Qt::NoButton);
    });
    stalls.paragraph = stallOf([&] {
        sendMouse(label, QEvent::MouseButtonPress, word, Qt::LeftButton);
        sendMouse(label, QEvent::MouseButtonRelease, word, Qt::NoButton);
    });
    QApplication::clipboard()->clear();
    stalls.copyAll = stallOf([&] {
        sendKey(label, QKeySequence::SelectAll);
        sendKey(label, QKeySequence::Copy);
    });
    stalls.pasteText = stallOf([] { QApplication::clipboard()->mimeData()->text(); });
    stalls.pasteHtml = stallOf([] { QApplication::clipboard()->mimeData()->html(); });
    stalls.viewBuilt = label->findChild<QTextEdit*>() != nullptr;
    return stalls;
}

void selectIn(benchmark::State& state, const QString& id) {
    // A third click counts however long the machine took over the second.
    const int interval = QApplication::doubleClickInterval();
    QApplication::setDoubleClickInterval(600000);
    SelectionStalls worst;
    for (auto _ : state) {
        showConversation(id);
        const SelectionStalls stalls = selectInAnswer();
        worst.press = std::max(worst.press, stalls.press);
        worst.drag = std::max(worst.drag, stalls.drag);
        worst.word = std::max(worst.word, stalls.word);
        worst.paragraph = std::max(worst.paragraph, stalls.paragraph);
        worst.copyAll = std::max(worst.copyAll, stalls.copyAll);
        worst.pasteText = std::max(worst.pasteText, stalls.pasteText);
        worst.pasteHtml = std::max(worst.pasteHtml, stalls.pasteHtml);
        worst.viewBuilt = worst.viewBuilt || stalls.viewBuilt;
    }
    QApplication::setDoubleClickInterval(interval);
    state.counters["press_stall_ms"] = double(worst.press);
    state.counters["drag_worst_stall_ms"] = double(worst.drag);
    state.counters["word_stall_ms"] = double(worst.word);
    state.counters["paragraph_stall_ms"] = double(worst.paragraph);
    state.counters["copy_all_stall_ms"] = double(worst.copyAll);
    state.counters["paste_text_stall_ms"] = double(worst.pasteText);
    state.counters["paste_html_stall_ms"] = double(worst.pasteHtml);
    state.counters["text_view_built"] = worst.viewBuilt ? 1 : 0;
}

void selectInLongAnswer(benchmark::State& state) {
    selectIn(state, QStringLiteral("long"));
}
BENCHMARK(selectInLongAnswer)->Unit(benchmark::kMillisecond)->Iterations(1);

void selectInAnswerOfShape(benchmark::State& state) {
    const QString id = shapeId(shapes.at(state.range(0)).first, shapeMiB.at(state.range(1)));
    state.SetLabel(id.toStdString());
    selectIn(state, id);
}
BENCHMARK(selectInAnswerOfShape)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The longest stall of `times` presses of `key` in a row, each with the event loop's work
// after it.
qint64 stallOfKeys(QWidget* label, QKeySequence::StandardKey key, int times) {
    qint64 worst = 0;
    for (int time = 0; time < times; ++time)
        worst = std::max(worst, stallOf([&] { sendKey(label, key); }));
    return worst;
}

// A keyboard user in the answer shown: the focus given by Tab, then each family of caret keys
// (characters, words, lines, pages, the end of the text with shift and its start), and
// assistive technology asking for the answer's name. No step may hold the window long, and no
// text view may be built for them.
void keyboardInAnswerOfShape(benchmark::State& state) {
    const QString id = shapeId(shapes.at(state.range(0)).first, shapeMiB.at(state.range(1)));
    state.SetLabel(id.toStdString());
    std::map<std::string, qint64> worst;
    const auto keep = [&worst](const char* name, qint64 stall) {
        worst[name] = std::max(worst[name], stall);
    };
    bool viewBuilt = false;
    for (auto _ : state) {
        showConversation(id);
        WrappingLabel* label = answerLabel();
        keep("focus_stall_ms", stallOf([label] { label->setFocus(Qt::TabFocusReason); }));
        keep("character_stall_ms", stallOfKeys(label, QKeySequence::SelectNextChar, 20));
        keep("word_stall_ms", stallOfKeys(label, QKeySequence::MoveToNextWord, 20));
        keep("line_stall_ms", stallOfKeys(label, QKeySequence::SelectNextLine, 20));
        keep("page_stall_ms", stallOfKeys(label, QKeySequence::MoveToNextPage, 2));
        keep("select_to_end_stall_ms", stallOfKeys(label, QKeySequence::SelectEndOfDocument, 1));
        keep("line_up_at_end_stall_ms", stallOfKeys(label, QKeySequence::MoveToPreviousLine, 20));
        keep("start_stall_ms", stallOfKeys(label, QKeySequence::MoveToStartOfDocument, 1));
        keep("accessible_name_ms", stallOf([label] {
                 QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
             }));
        keep(
            "accessible_text_ms", stallOf([label] {
                QAccessibleTextInterface* text =
                    QAccessible::queryAccessibleInterface(label)->textInterface();
                int start = 0, end = 0;
                text->textAtOffset(text->cursorPosition(), QAccessible::WordBoundary, &start, &end);
                text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end);
            }));
        viewBuilt = viewBuilt || label->findChild<QTextEdit*>() != nullptr;
        label->clearFocus();
    }
    for (const auto& [name, stall] : worst)
        state.counters[name] = double(stall);
    state.counters["answer_mib"] = shapeMiB.at(state.range(1));
    state.counters["text_view_built"] = viewBuilt ? 1 : 0;
}
BENCHMARK(keyboardInAnswerOfShape)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// A whole answer of 8 MiB dense with emphasis selected and copied, and another program asking
// for its HTML at once (the window answers such a request itself): none may hold the window,
// and the HTML is offered once it is written. Selecting all (drawing the selection) is timed
// apart from the copy.
void copyWholeDenseAnswer(benchmark::State& state) {
    const QString id = shapeId(QStringLiteral("emphasis"), 8);
    qint64 selectStall = 0, copyStall = 0, askStall = 0, offeredMs = 0, offeredStall = 0,
           dropStall = 0;
    double offeredCpu = 0;
    qsizetype text = 0, htmlAtOnce = 0, html = 0;
    for (auto _ : state) {
        showConversation(id);
        WrappingLabel* label = answerLabel();
        label->setFocus(Qt::TabFocusReason);
        QApplication::clipboard()->clear();
        selectStall =
            std::max(selectStall, stallOf([label] { sendKey(label, QKeySequence::SelectAll); }));
        const bench::StallMeter meter;
        QElapsedTimer clock;
        clock.start();
        copyStall = std::max(copyStall, stallOf([&] {
                                 sendKey(label, QKeySequence::Copy);
                                 text = QApplication::clipboard()->mimeData()->text().size();
                             }));
        askStall = std::max(askStall, stallOf([&] {
                                htmlAtOnce = QApplication::clipboard()->mimeData()->html().size();
                            }));
        runUntil([] { return QApplication::clipboard()->mimeData()->hasHtml(); }, 0);
        offeredMs = std::max(offeredMs, clock.elapsed());
        html = QApplication::clipboard()->mimeData()->html().size();
        runUntil([] { return true; }, 100);
        offeredStall = std::max(offeredStall, meter.longestMs());
        offeredCpu = std::max(offeredCpu, meter.longestCpuMs());
        // Another copy takes its place, and the copy with its HTML is dropped.
        dropStall = std::max(dropStall, stallOf([] { QApplication::clipboard()->clear(); }));
        label->clearFocus();
    }
    state.counters["select_all_stall_ms"] = double(selectStall);
    state.counters["copy_and_paste_text_stall_ms"] = double(copyStall);
    state.counters["text_chars"] = double(text);
    state.counters["ask_html_at_once_stall_ms"] = double(askStall);
    state.counters["html_chars_at_once"] = double(htmlAtOnce);
    state.counters["until_html_offered_ms"] = double(offeredMs);
    state.counters["html_chars"] = double(html);
    state.counters["worst_stall_until_offered_ms"] = double(offeredStall);
    state.counters["worst_cpu_until_offered_ms"] = offeredCpu;
    state.counters["drop_copy_stall_ms"] = double(dropStall);
}
BENCHMARK(copyWholeDenseAnswer)->Unit(benchmark::kMillisecond)->Iterations(1);

// The memory the process holds, in MiB.
double residentMiB() {
    QFile status(QStringLiteral("/proc/self/statm"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> pages = status.readAll().split(' ');
    return pages.size() < 2 ? 0 : double(pages[1].toLongLong()) * 4096 / (1024 * 1024);
}

// A keyboard user selecting in an 8 MiB answer with the X11 selection in use (run on xcb, as
// under Xvfb): everything, then ten steps of Shift and the up arrow. Each selection is offered
// to other programs as it changes; none may hold the window, and nothing is written for it until
// a program asks, so memory does not grow step by step.
void selectWithShiftArrows(benchmark::State& state) {
    const QString id = shapeId(shapes.at(state.range(0)).first, 8);
    state.SetLabel(id.toStdString());
    qint64 selectAllStall = 0, stepStall = 0;
    double grownMiB = 0;
    for (auto _ : state) {
        showConversation(id);
        WrappingLabel* label = answerLabel();
        label->setFocus(Qt::TabFocusReason);
        selectAllStall =
            std::max(selectAllStall, stallOf([label] { sendKey(label, QKeySequence::SelectAll); }));
        const double before = residentMiB();
        stepStall = std::max(stepStall, stallOfKeys(label, QKeySequence::SelectPreviousLine, 10));
        grownMiB = std::max(grownMiB, residentMiB() - before);
        label->clearFocus();
    }
    state.counters["x11_selection"] = QApplication::clipboard()->supportsSelection() ? 1 : 0;
    state.counters["select_all_stall_ms"] = double(selectAllStall);
    state.counters["shift_arrow_step_worst_stall_ms"] = double(stepStall);
    state.counters["memory_grown_over_steps_mib"] = grownMiB;
}
BENCHMARK(selectWithShiftArrows)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(1);

// Scrolling back to a long answer whose view was dropped while the transcript showed its end:
// the answer, already rendered, shows again without being rendered anew. The stall until it
// shows rendered is timed apart from laying it out to its end.
void scrollBackToRenderedAnswer(benchmark::State& state) {
    Stage& s = stage();
    TranscriptView* transcript = s.view.transcript();
    const auto firstAnswer = [transcript]() -> WrappingLabel* {
        TurnView* first = transcript->turnViews().value(0, nullptr);
        return first ? first->findChild<WrappingLabel*>(QStringLiteral("answer")) : nullptr;
    };
    const auto firstRendered = [&] {
        WrappingLabel* label = firstAnswer();
        return label && !label->rendering() && label->characterCount() > 0;
    };
    const auto firstLaidOut = [&] { return firstRendered() && firstAnswer()->complete(); };
    qint64 firstMs = 0, renderedStall = 0, renderedMs = 0, laidOutStall = 0, laidOutMs = 0;
    double renderedCpu = 0, laidOutCpu = 0;
    for (auto _ : state) {
        s.model.newConversation();
        runUntil([&] { return s.model.turns().isEmpty(); }, 100);
        QElapsedTimer clock;
        clock.start();
        s.model.setSelected(scrolledBack);
        runUntil([&] { return !s.model.turns().isEmpty(); }, 0);
        transcript->verticalScrollBar()->setValue(0);
        runUntil(firstLaidOut, 0);
        firstMs = std::max(firstMs, clock.elapsed());
        transcript->scrollToEnd();
        runUntil([&] { return !transcript->turnViews().contains(0); }, 200);
        {
            const bench::StallMeter meter;
            clock.restart();
            transcript->verticalScrollBar()->setValue(0);
            runUntil(firstRendered, 0);
            renderedMs = std::max(renderedMs, clock.elapsed());
            // One more tick of the meter closes a stall that showing it opened.
            runUntil([] { return true; }, 2);
            renderedStall = std::max(renderedStall, meter.longestMs());
            renderedCpu = std::max(renderedCpu, meter.longestCpuMs());
        }
        const bench::StallMeter meter;
        runUntil(firstLaidOut, 0);
        laidOutMs = std::max(laidOutMs, clock.elapsed());
        runUntil([] { return true; }, 200);
        laidOutStall = std::max(laidOutStall, meter.longestMs());
        laidOutCpu = std::max(laidOutCpu, meter.longestCpuMs());
    }
    state.counters["first_laid_out_ms"] = double(firstMs);
    state.counters["back_until_rendered_ms"] = double(renderedMs);
    state.counters["back_until_rendered_worst_stall_ms"] = double(renderedStall);
    state.counters["back_until_laid_out_ms"] = double(laidOutMs);
    state.counters["back_until_rendered_worst_cpu_ms"] = renderedCpu;
    state.counters["back_laying_out_worst_stall_ms"] = double(laidOutStall);
    state.counters["back_laying_out_worst_cpu_ms"] = laidOutCpu;
}
BENCHMARK(scrollBackToRenderedAnswer)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyApplicationLook(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
