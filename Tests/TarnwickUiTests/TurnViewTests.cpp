/*
 * Builds views of single assistant turns and checks what a person would read in them: question,
 * answer or message in its place, cost line, limitations, steps and sources. A test fills in a
 * Turn, hands it with the fixture's model to a TurnView, then finds the parts by object name and
 * compares their text, colour or state. Most views are laid out without being shown; source
 * entries are built later, as they come into view, so the tests that look at them show the view
 * first and wait. Language is changed on the model before the view is built.
 */
#include "QtPrinters.h"
#include "ShownText.h"
#include "TarnwickApp/Assistant/EvidenceList.h"
#include "TarnwickApp/Assistant/SourcesGroup.h"
#include "TarnwickApp/Assistant/TurnView.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Model/Model.h"

#include <QAccessible>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// Reads the text colour from the palette's WindowText role, so a label coloured in another way
// would not be noticed here.
QColor colorOf(const QWidget* widget) {
    return widget->palette().color(QPalette::WindowText);
}

// Builds a JSON object in one expression. A key given twice keeps its last value, and the order of
// the pairs is lost, because QJsonObject holds its keys sorted.
QJsonObject object(std::initializer_list<QPair<QString, QJsonValue>> pairs) {
    QJsonObject result;
    for (const auto& [key, value] : pairs)
        result.insert(key, value);
    return result;
}

// GoogleTest makes a new fixture for each test, so a language set on the model in one test is not
// carried on that model into the next. Views are locals of the test bodies and are gone before the
// fixture's model is destroyed.
class TurnViewTest : public testing::Test {
protected:
    // The turn as a person sees it, its sources group opened when it has one.
    std::unique_ptr<TurnView> show(const Turn& turn, bool open = false) {
        auto view = std::make_unique<TurnView>(model, turn, open);
        // The height is asked for at the same 600 pixels the view is given, so wrapped text gets
        // the room it needs. The view is not shown here; a test that needs it on screen calls
        // show() itself.
        view->resize(600, view->heightForWidth(600));
        return view;
    }

    // Gives the label when exactly one has the name, and null for none and for several alike. A
    // result that is not null therefore also proves that the part is not shown twice.
    static WrappingLabel* only(const TurnView& view, const QString& name) {
        const auto found = view.findChildren<WrappingLabel*>(name);
        return found.size() == 1 ? found.first() : nullptr;
    }

    // Collects the texts as they are read, without markup, in the order findChildren meets the
    // labels. The tests of list order rely on that order.
    static QStringList texts(const QWidget& view, const QString& name) {
        QStringList result;
        for (const WrappingLabel* label : view.findChildren<WrappingLabel*>(name))
            result.append(label->spokenText());
        return result;
    }

    // A finished turn that the tests then bend to their case; an empty string makes it a turn
    // without an answer. The question holds HTML tags and the answer Markdown, so a text rendered
    // by mistake, or left unrendered, shows in the comparison. The cost has five decimals, so that
    // its rounding shows too.
    static Turn answered(QString answer = QStringLiteral("All **good**")) {
        Turn turn;
        turn.id = QStringLiteral("t1");
        turn.question = QStringLiteral("What <b>changed</b>?");
        turn.answer = std::move(answer);
        turn.status = QStringLiteral("completed");
        turn.model = QStringLiteral("m");
        turn.cost = 0.01234;
        return turn;
    }

    // English is the language handed in here, and the literal texts expected below are English
    // unless a test sets another language.
    Model model{std::make_shared<MemoryDefaults>(), std::nullopt,
                [] { return QStringList{QStringLiteral("en")}; }};
};

TEST_F(TurnViewTest, AnAnswerShowsWhateverTheStatus) {
    Turn turn = answered();
    // The turn is still marked as working but has an answer already, and the answer takes the
    // place of both the working line and the failure message.
    turn.status = QStringLiteral("working");
    const auto view = show(turn);
    ASSERT_NE(only(*view, QStringLiteral("answer")), nullptr);
    EXPECT_EQ(only(*view, QStringLiteral("answer"))->spokenText(), QStringLiteral("All good"));
    EXPECT_EQ(only(*view, QStringLiteral("working")), nullptr);
    EXPECT_EQ(only(*view, QStringLiteral("failure")), nullptr);
    // The question is the engine's text, shown as it stands and selectable.
    const WrappingLabel* question = only(*view, QStringLiteral("question"));
    EXPECT_EQ(question->text(), QStringLiteral("What <b>changed</b>?"));
    EXPECT_EQ(question->characters(), QStringLiteral("What <b>changed</b>?"));
    EXPECT_TRUE(question->isSelectable());
    EXPECT_TRUE(only(*view, QStringLiteral("answer"))->isSelectable());
    // One line divides the turn, neither missing nor doubled.
    EXPECT_EQ(view->findChildren<QWidget*>(QStringLiteral("separator")).size(), 1);
}

TEST_F(TurnViewTest, AnEmptyAnswerShowsTheWorkingLineOrTheMessageOfItsEnd) {
    struct Case {
        QString status;
        std::optional<QString> error;
        QString message;
        QColor color;
    };
    // The message comes from the error code when there is one, as with "backend-timeout" on a
    // failed turn, and from the status otherwise. A completed turn without an answer has a wording
    // of its own. Cancelling is muted, since it is no failure; the other three have the negative
    // tone.
    const QList<Case> cases{
        {QStringLiteral("cancelled"), std::nullopt,
         model.message(QStringLiteral("cancelled"), std::nullopt), Theme::muted()},
        {QStringLiteral("failed"), QStringLiteral("backend-timeout"),
         model.message(QStringLiteral("backend-timeout"), std::nullopt), toneColor(Tone::negative)},
        {QStringLiteral("failed"), std::nullopt,
         model.message(QStringLiteral("failed"), std::nullopt), toneColor(Tone::negative)},
        {QStringLiteral("completed"), std::nullopt, QStringLiteral("The answer was empty."),
         toneColor(Tone::negative)},
    };
    for (const Case& c : cases) {
        Turn turn = answered(QString());
        turn.status = c.status;
        turn.error = c.error;
        const auto view = show(turn);
        const WrappingLabel* failure = only(*view, QStringLiteral("failure"));
        ASSERT_NE(failure, nullptr) << c.status.toStdString();
        EXPECT_EQ(failure->spokenText(), c.message) << c.status.toStdString();
        EXPECT_EQ(colorOf(failure), c.color) << c.status.toStdString();
        EXPECT_FALSE(failure->isSelectable());
        // The turn still has a model and a cost of 0.01234, yet no cost line stands beside a
        // message.
        EXPECT_EQ(only(*view, QStringLiteral("cost")), nullptr);
    }

    // The same empty answer while the turn is working is not an end: the waiting line shows in the
    // info tone, and no failure.
    Turn working = answered(QString());
    working.status = QStringLiteral("working");
    const auto view = show(working);
    const WrappingLabel* line = only(*view, QStringLiteral("working"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("Reading evidence and preparing an answer…"));
    EXPECT_EQ(colorOf(line), toneColor(Tone::info));
    EXPECT_EQ(only(*view, QStringLiteral("failure")), nullptr);
}

// A path, a digest or an address longer than the column breaks inside and shows whole.
TEST_F(TurnViewTest, WordsLongerThanTheColumnShowWhole) {
    // No spaces anywhere, so wrapping between words cannot make it fit 300 pixels.
    const QString path = QStringLiteral(
        "/home/dana/projects/harbor-api/services/payments/integration_tests/fixtures/"
        "staging_database_snapshot_with_every_refund_flow.json");
    // Backticks put the path in code formatting, while the question has it as plain text; both
    // ways of showing a text must break it.
    Turn turn = answered(QStringLiteral("The fixture is `") + path + QStringLiteral("`."));
    turn.question = QStringLiteral("Which fixture breaks ") + path + u'?';
    turn.steps = {QStringLiteral("Read https://ci.harbor.example/builds/20261217/jobs/"
                                 "integration_tests/artifacts/snapshot_with_every_refund.log")};
    // Built directly, because show() would lay the view out at 600 pixels.
    TurnView view(model, turn, false);
    view.resize(300, view.heightForWidth(300));
    view.show();
    // Lets the pending show and layout events run before the lines are measured.
    QCoreApplication::processEvents();
    for (const char* name : {"question", "answer", "step"}) {
        SCOPED_TRACE(name);
        const WrappingLabel* label = only(view, QString::fromLatin1(name));
        ASSERT_NE(label, nullptr);
        // At least two lines prove that the text did wrap; the next check proves that nothing of
        // it was cut off.
        EXPECT_GE(lineWidths(label).size(), 2);
        expectShownWhole(label);
    }
}

TEST_F(TurnViewTest, CostLineHasFourDecimalsInEveryLanguage) {
    struct Case {
        QString model;
        double cost;
        AppLanguage language;
        QString line;
    };
    // 0.01234 rounds to 0.0123, and Russian keeps the decimal point instead of a comma. A cost of
    // zero is still written out, and an empty model name leaves the separator with nothing before
    // it.
    const QList<Case> cases{
        {QStringLiteral("m"), 0.01234, AppLanguage::english, QStringLiteral("m · $0.0123")},
        {QStringLiteral("m"), 0.01234, AppLanguage::russian, QStringLiteral("m · $0.0123")},
        {QStringLiteral("m"), 0, AppLanguage::english, QStringLiteral("m · $0.0000")},
        {QString(), 1.5, AppLanguage::english, QStringLiteral(" · $1.5000")},
    };
    for (const Case& c : cases) {
        model.setLanguage(c.language);
        Turn turn = answered();
        turn.model = c.model;
        turn.cost = c.cost;
        const auto view = show(turn);
        EXPECT_EQ(only(*view, QStringLiteral("cost"))->text(), c.line);
    }
}

TEST_F(TurnViewTest, NothingShowsForMissingLimitationsStepsAndSources) {
    const auto view = show(answered());
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("limitations")), nullptr);
    EXPECT_TRUE(texts(*view, QStringLiteral("step")).isEmpty());
    // Without evidence there is no group at all, so callers of sources() must expect null.
    EXPECT_EQ(view->sources(), nullptr);
}

TEST_F(TurnViewTest, LimitationsAndStepsShowInListOrder) {
    Turn turn = answered();
    const QJsonObject trimmed = object({{QStringLiteral("code"), QStringLiteral("trimmed")},
                                        {QStringLiteral("source"), QStringLiteral("findings")},
                                        {QStringLiteral("shown"), 20},
                                        {QStringLiteral("total"), 311}});
    // This one has no code, so it reads as its source and reason, "disk: slow"; the one above has
    // a code and is worded by the model.
    const QJsonObject other = object({{QStringLiteral("source"), QStringLiteral("disk")},
                                      {QStringLiteral("reason"), QStringLiteral("slow")}});
    turn.degraded = {trimmed, other};
    // The first step is Markdown: its dash becomes a bullet and the asterisks go, giving "• first
    // step".
    turn.steps = {QStringLiteral("- first *step*"), QStringLiteral("second")};
    const auto view = show(turn);
    const QWidget* box = view->findChild<QWidget*>(QStringLiteral("limitations"));
    ASSERT_NE(box, nullptr);
    const WrappingLabel* heading =
        box->findChild<WrappingLabel*>(QStringLiteral("limitationsHeading"));
    EXPECT_EQ(heading->text(), QStringLiteral("Some evidence is unavailable or limited:"));
    EXPECT_EQ(colorOf(heading), toneColor(Tone::warning));
    EXPECT_EQ(texts(*box, QStringLiteral("limitation")),
              (QStringList{model.limitation(trimmed), QStringLiteral("disk: slow")}));
    EXPECT_EQ(texts(*view, QStringLiteral("step")),
              (QStringList{QStringLiteral("• first step"), QStringLiteral("second")}));
}

TEST_F(TurnViewTest, SourcesOpenOnAClickAndShowEachItem) {
    Turn turn = answered();
    // One complete item, one whose id, title and facts have unexpected types, and one with text
    // for facts and neither id nor title. The last two must still count and get an entry.
    turn.evidence = {
        object({{QStringLiteral("id"), QStringLiteral("F1")},
                {QStringLiteral("title"), QStringLiteral("Disk")},
                {QStringLiteral("source"), QStringLiteral("machine")},
                {QStringLiteral("measured_at"), QStringLiteral("2026-12-01T10:00:00Z")},
                {QStringLiteral("facts"),
                 object({{QStringLiteral("free"), 12},
                         {QStringLiteral("Total"), 100},
                         {QStringLiteral("status"), QStringLiteral("ok")}})}}),
        object({{QStringLiteral("id"), 7},
                {QStringLiteral("title"), true},
                {QStringLiteral("facts"), QJsonArray{1, 2}}}),
        object({{QStringLiteral("facts"), QStringLiteral("text")},
                {QStringLiteral("source"), QStringLiteral("projects")}}),
    };
    const auto view = show(turn);
    SourcesGroup* sources = view->sources();
    ASSERT_NE(sources, nullptr);
    EXPECT_EQ(sources->header()->text(), QStringLiteral("Sources (3)"));
    EXPECT_FALSE(sources->isOpen());
    EXPECT_TRUE(view->findChildren<QWidget*>(QStringLiteral("evidence")).isEmpty());
    // Read as a state, in every language.
    const auto header = [sources] {
        // Asked for again on each call, because the state is a copy that would not follow the
        // click.
        return QAccessible::queryAccessibleInterface(sources->header())->state();
    };
    EXPECT_TRUE(header().expandable);
    EXPECT_TRUE(header().collapsed);
    EXPECT_FALSE(header().expanded);

    // The spy has to be there before the click, or the signal would be missed.
    QSignalSpy opened(view.get(), &TurnView::sourcesOpenChanged);
    QTest::mouseClick(sources->header(), Qt::LeftButton);
    EXPECT_TRUE(sources->isOpen());
    EXPECT_TRUE(header().expanded);
    EXPECT_FALSE(header().collapsed);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(opened.first().first().toBool());

    // The entries come as they come into view.
    view->resize(600, view->heightForWidth(600));
    view->show();
    // Entries are not built by the click itself, so their number has to be waited for.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view->findChildren<QWidget*>(QStringLiteral("evidence")).size() == 3; }));
    // A copy of the pointers, used again after the group is closed: closing must hide the entries
    // and not delete them.
    const QList<QWidget*> entries{sources->entries()->entries().cbegin(),
                                  sources->entries()->entries().cend()};
    const auto labels = [](const QWidget* entry) {
        QStringList result;
        for (const WrappingLabel* label : entry->findChildren<WrappingLabel*>())
            result.append(label->text());
        return result;
    };
    // Facts follow the sorted keys of the JSON object, where capitals come before small letters:
    // "Total", "free", "status", though "free" was given first.
    EXPECT_EQ(
        labels(entries[0]),
        (QStringList{QStringLiteral("F1"), QStringLiteral("Disk"),
                     QStringLiteral("machine · 2026-12-01T10:00:00Z"), QStringLiteral("Total: 100"),
                     QStringLiteral("free: 12"), QStringLiteral("status: ok")}));
    // The number 7 and the value true are not turned into text, so id and title stay empty, and
    // facts in an array give no lines. The missing source leaves nothing before the separator.
    EXPECT_EQ(labels(entries[1]),
              (QStringList{QString(), QString(), QStringLiteral(" · measurement time unknown")}));
    EXPECT_EQ(
        labels(entries[2]),
        (QStringList{QString(), QString(), QStringLiteral("projects · measurement time unknown")}));
    const WrappingLabel* fact = entries[0]->findChild<WrappingLabel*>(QStringLiteral("fact"));
    EXPECT_TRUE(fact->isSelectable());

    QTest::mouseClick(sources->header(), Qt::LeftButton);
    EXPECT_FALSE(sources->isOpen());
    EXPECT_FALSE(entries[0]->isVisibleTo(view.get()));
}

TEST_F(TurnViewTest, ATurnOpensItsSourcesAsItWasLeft) {
    Turn turn = answered();
    turn.evidence = {object({{QStringLiteral("id"), QStringLiteral("F1")}})};
    // The third argument opens the group from the start, without a click.
    const auto view = show(turn, true);
    EXPECT_TRUE(view->sources()->isOpen());
    view->show();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view->findChildren<QWidget*>(QStringLiteral("evidence")).size() == 1; }));
}

// A group of a thousand items builds the entries that are seen, and those further down as
// the person scrolls to them, never all at once.
TEST_F(TurnViewTest, AnOpenGroupBuildsOnlyTheEntriesInView) {
    Turn turn = answered();
    for (int index = 0; index < 1000; ++index)
        turn.evidence.append(
            object({{QStringLiteral("id"), QStringLiteral("F%1").arg(index)},
                    {QStringLiteral("title"), QStringLiteral("Disk")},
                    {QStringLiteral("source"), QStringLiteral("machine")},
                    {QStringLiteral("facts"),
                     object({{QStringLiteral("free"), 12},
                             {QStringLiteral("total"), 100},
                             {QStringLiteral("status"), QStringLiteral("ok")}})}}));
    QScrollArea area;
    // Lets the scroll area set the view's width to its own, while the view's height can grow past
    // the 400 pixels and be scrolled.
    area.setWidgetResizable(true);
    auto* view = new TurnView(model, turn, true);
    area.setWidget(view);
    area.resize(640, 400);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    // A reference, not a copy, so that entries built later are seen through it. The list has a
    // slot for each item from the start, and null marks one not built yet.
    const std::vector<QWidget*>& entries = view->sources()->entries()->entries();
    const auto unbuilt = [&] { return std::count(entries.cbegin(), entries.cend(), nullptr); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return entries.front() != nullptr; }));
    // More than 900 empty slots of 1000 means that fewer than 100 entries were built for the first
    // screen.
    EXPECT_GT(unbuilt(), 900);

    // Jumps straight to the end. The entries passed over must stay unbuilt: with more than 800
    // slots still empty, both screens together have built fewer than 200.
    area.verticalScrollBar()->setValue(area.verticalScrollBar()->maximum());
    ASSERT_TRUE(QTest::qWaitFor([&] { return entries.back() != nullptr; }));
    EXPECT_GT(unbuilt(), 800);
    const auto facts = entries.back()->findChildren<WrappingLabel*>(QStringLiteral("fact"));
    ASSERT_EQ(facts.size(), 3);
    // The keys are all in small letters here, so "free" sorts first, before "status" and "total".
    EXPECT_EQ(facts.first()->text(), QStringLiteral("free: 12"));
}

TEST_F(TurnViewTest, SourceCountIsGroupedForTheInterfaceLanguage) {
    Turn turn = answered();
    // Empty objects are enough, since the header counts items whatever they hold.
    turn.evidence = QList<QJsonObject>(1234, QJsonObject());
    // The temporary view lives until the end of the whole statement, so the chain of pointers into
    // it stays valid.
    EXPECT_EQ(show(turn)->sources()->header()->text(), QStringLiteral("Sources (1,234)"));
    model.setLanguage(AppLanguage::russian);
    // Russian groups the digits with a no-break space where English has a comma. The view is built
    // anew, after the language was set.
    EXPECT_EQ(show(turn)->sources()->header()->text(), QStringLiteral("Источники (1\u00A0234)"));
    EXPECT_EQ(show(answered(QString()))
                  ->findChild<WrappingLabel*>(QStringLiteral("failure"))
                  ->spokenText()
                  .isEmpty(),
              false);
}

} // namespace
} // namespace tarnwick
