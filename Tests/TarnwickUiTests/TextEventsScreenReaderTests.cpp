#include "AccessibilityBus.h"
#include "RenderedHtml.h"
#include "TarnwickApp/Assistant/Labels.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "VirtualDisplay.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cstdio>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// Set in the program that the test below starts; names the folder where the test leaves a file
// for each step the program is to take.
const char* const stepsFolder = "TARNWICK_TEXT_EVENTS_STEPS";

// Two characters outside the Basic Multilingual Plane, two UTF-16 units each, then ASCII.
const QString given = QStringLiteral("\U0001F600\U0001F600 abc");
const QString changed = QStringLiteral("\U0001F680 new text");
// Long enough to be rendered on a worker thread, so that the render lands later.
const QString answer = QStringLiteral("A *rendered* line about \U0001F600.\n").repeated(800);

// Tells the test that the program reached `step`, then waits for the test's word to go on.
void reached(const char* step, const QDir& steps, const char* next) {
    std::printf("%s\n", step);
    std::fflush(stdout);
    const QString go = steps.filePath(QString::fromLatin1(next));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(go); }, 180000));
}

// A label and a text view of Qt's own beside the two kinds of text that draw themselves,
// changed alike: caret keys in the selectable ones, then new texts in all of them.
TEST(TextEventsChild, ChangesItsTexts) {
    if (!qEnvironmentVariableIsSet(stepsFolder))
        GTEST_SKIP() << "runs in a process of its own, started by the test below";
    const QDir steps(qEnvironmentVariable(stepsFolder));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* referenceLabel = new QLabel(given, &window);
    WrappingLabel* label =
        makeLabel(given, Format::plain, font(TextStyle::body), Theme::text(), false, &window);
    auto* referenceView = new QTextEdit(&window);
    referenceView->setReadOnly(true);
    referenceView->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
    referenceView->setPlainText(given);
    WrappingLabel* selectable =
        makeLabel(given, Format::plain, font(TextStyle::body), Theme::text(), true, &window);
    for (QWidget* each : {static_cast<QWidget*>(referenceLabel), static_cast<QWidget*>(label),
                          static_cast<QWidget*>(referenceView), static_cast<QWidget*>(selectable)})
        layout->addWidget(each);
    window.resize(480, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 60000));

    reached("shown", steps, "keys");
    for (QWidget* text :
         {static_cast<QWidget*>(referenceView), static_cast<QWidget*>(selectable)}) {
        text->setFocus(Qt::TabFocusReason);
        QTest::keyClick(text, Qt::Key_Right);
        QTest::keyClick(text, Qt::Key_Right);
        QTest::keyClick(text, Qt::Key_Right, Qt::ShiftModifier);
    }
    reached("keyed", steps, "texts");
    referenceLabel->setText(changed);
    label->setText(changed);
    referenceView->setPlainText(changed);
    selectable->setText(changed);
    selectable->showRendered(answer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !selectable->rendering(); }, 60000));
    reached("changed", steps, "done");
}

using Event = AccessibilityBus::Event;

// The kinds of the events heard for `path` from the `from`th on: "TextChanged:insert",
// "TextCaretMoved" and so on.
QStringList kindsFor(const QList<Event>& events, const QString& path, qsizetype from = 0) {
    QStringList kinds;
    for (const Event& event : events.mid(from)) {
        if (event.path == path)
            kinds << event.kind + (event.detail.isEmpty() ? QString() : u':' + event.detail);
    }
    return kinds;
}

QList<Event> eventsFor(const QList<Event>& events, const QString& path, const QString& kind,
                       qsizetype from = 0) {
    QList<Event> found;
    for (const Event& event : events.mid(from)) {
        if (event.path == path && event.kind == kind)
            found << event;
    }
    return found;
}

// The program started for a screen reader to read, and the steps it is told to take.
class ReadProgram {
public:
    ReadProgram(const QProcessEnvironment& env, const QString& steps) : steps_(steps) {
        child_.setProcessEnvironment(env);
        child_.setProcessChannelMode(QProcess::MergedChannels);
        child_.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=TextEventsChild.*")});
        child_.waitForStarted();
    }
    ~ReadProgram() {
        go("done");
        if (!child_.waitForFinished(60000))
            child_.kill();
        child_.waitForFinished();
    }

    qint64 pid() const { return child_.processId(); }
    // Whether the program printed `step` in time.
    bool reaches(const char* step) {
        const QDeadlineTimer by(120000);
        while (!output_.contains(QByteArray(step) + '\n') && !by.hasExpired() &&
               child_.state() == QProcess::Running) {
            child_.waitForReadyRead(250);
            output_ += child_.readAll();
            // The bus's signals reach the test's slot through its event loop.
            QCoreApplication::processEvents();
        }
        output_ += child_.readAll();
        return output_.contains(QByteArray(step) + '\n');
    }
    void go(const char* step) const {
        QFile(QDir(steps_).filePath(QString::fromLatin1(step))).open(QIODevice::WriteOnly);
    }
    std::string output() const { return output_.toStdString(); }

private:
    QString steps_;
    QProcess child_;
    QByteArray output_;
};

// A screen reader hears a text that draws itself as it hears Qt's own label and text view: a
// static text's new name; a selectable text's caret moving without a selection change while
// nothing is selected, its selection, its new text and a render that lands. Offsets, counts and
// ranges are in characters, two emoji counting two.
TEST(TextEventsScreenReader, HearsWhatALabelAndATextViewTell) {
    VirtualDisplay display;
    if (!display.ready())
        GTEST_SKIP() << "no virtual X server (Xvfb)";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    ASSERT_TRUE(QDir(scratch.path()).mkpath(QStringLiteral("steps")));
    std::optional<QProcessEnvironment> session = privateSessionIn(scratch.path());
    ASSERT_TRUE(session);
    QProcessEnvironment env = *session;
    AccessibilityBus bus(env);
    if (!bus.failure().isEmpty())
        GTEST_SKIP() << bus.failure().toStdString();
    ASSERT_TRUE(bus.switchOn());
    ASSERT_TRUE(bus.listen());
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env = bus.readable(env);
    env.insert(QString::fromLatin1(stepsFolder), scratch.filePath(QStringLiteral("steps")));
    ReadProgram program(env, scratch.filePath(QStringLiteral("steps")));
    ASSERT_TRUE(program.reaches("shown")) << program.output();

    // The static texts by their name, in the window's order: Qt's label first; the selectable
    // ones by their text, Qt's text view first.
    QList<AccessibilityBus::Element> named, texts;
    const QDeadlineTimer readBy(60000);
    while ((named.size() < 2 || texts.size() < 2) && !readBy.hasExpired()) {
        named.clear();
        texts.clear();
        const std::optional<AccessibilityBus::Element> application = bus.application(program.pid());
        if (application) {
            application->find([&](const AccessibilityBus::Element& element) {
                if (element.name == given)
                    named << element;
                else if (const auto text = bus.text(element, 0, int(given.size()));
                         text && text->part == given)
                    texts << element;
                return false;
            });
        }
        if (named.size() < 2 || texts.size() < 2)
            QTest::qWait(250);
    }
    ASSERT_EQ(named.size(), 2);
    ASSERT_EQ(texts.size(), 2);
    const QString referenceLabel = named[0].path, label = named[1].path;
    const QString referenceView = texts[0].path, selectable = texts[1].path;

    const std::optional<AccessibilityBus::Text> before = bus.text(texts[1], 0, 3);
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(before->characters, 6);
    EXPECT_EQ(before->part, given.left(5));

    qsizetype from = bus.events().size();
    program.go("keys");
    ASSERT_TRUE(program.reaches("keyed")) << program.output();
    const auto caretsHeard = [&](const QString& path) {
        return eventsFor(bus.events(), path, QStringLiteral("TextCaretMoved"), from).size();
    };
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return caretsHeard(referenceView) >= 3 && caretsHeard(selectable) >= 3; }, 20000));
    QTest::qWait(300);
    QList<Event> events = bus.events();
    QStringList referenceKinds = kindsFor(events, referenceView, from);
    QStringList kinds = kindsFor(events, selectable, from);
    referenceKinds.sort();
    kinds.sort();
    EXPECT_EQ(kinds, referenceKinds);
    // Each caret offset in characters, and one selection change, for the selecting key.
    QList<int> carets;
    for (const Event& event : eventsFor(events, selectable, QStringLiteral("TextCaretMoved"), from))
        carets << event.first;
    EXPECT_EQ(carets, QList<int>({1, 2, 3}));
    EXPECT_EQ(eventsFor(events, selectable, QStringLiteral("TextSelectionChanged"), from).size(),
              1);
    const std::optional<AccessibilityBus::Text> keyed = bus.text(texts[1], 0, 3);
    ASSERT_TRUE(keyed.has_value());
    EXPECT_EQ(keyed->caret, 3);
    EXPECT_EQ(keyed->selection, std::make_pair(2, 3));
    // Each emoji is one character, as wide as it is drawn.
    for (const int offset : {0, 1}) {
        SCOPED_TRACE(offset);
        const AccessibilityBus::Part character = bus.characterAt(texts[1], offset);
        EXPECT_EQ(character.text, given.mid(offset * 2, 2));
        EXPECT_EQ(std::make_pair(character.start, character.end),
                  std::make_pair(offset, offset + 1));
        const std::optional<QRect> extents = bus.characterExtents(texts[1], offset);
        ASSERT_TRUE(extents.has_value());
        EXPECT_GT(extents->width(), 4);
    }

    from = bus.events().size();
    program.go("texts");
    ASSERT_TRUE(program.reaches("changed")) << program.output();
    QTextDocument rendered;
    rendered.setHtml(renderedHtml(answer));
    const QString heard = rendered.toPlainText();
    const auto renderHeard = [&] {
        const QList<Event> changes =
            eventsFor(bus.events(), selectable, QStringLiteral("TextChanged"), from);
        return !changes.isEmpty() && changes.last().data.toString() == heard;
    };
    EXPECT_TRUE(QTest::qWaitFor(renderHeard, 20000));
    QTest::qWait(300);
    events = bus.events();
    const QString nameChange = QStringLiteral("PropertyChange:accessible-name");
    EXPECT_TRUE(kindsFor(events, referenceLabel, from).contains(nameChange));
    EXPECT_EQ(kindsFor(events, label, from), kindsFor(events, referenceLabel, from));
    // The same kinds of events as the text view's, for the new text and the render after it.
    const QStringList viewKinds = kindsFor(events, referenceView, from);
    const QStringList ownKinds = kindsFor(events, selectable, from);
    EXPECT_EQ(QSet<QString>(ownKinds.cbegin(), ownKinds.cend()),
              QSet<QString>(viewKinds.cbegin(), viewKinds.cend()))
        << ownKinds.join(u' ').toStdString() << " / " << viewKinds.join(u' ').toStdString();
    const QList<Event> changes = eventsFor(events, selectable, QStringLiteral("TextChanged"), from);
    ASSERT_GE(changes.size(), 2);
    // The old text's characters removed, the new text inserted, each at the start.
    EXPECT_EQ(changes[0].detail, QStringLiteral("delete"));
    EXPECT_EQ(std::make_pair(changes[0].first, changes[0].second), std::make_pair(0, 6));
    EXPECT_EQ(changes[1].detail, QStringLiteral("insert"));
    EXPECT_EQ(changes[1].data.toString(), changed);
    EXPECT_EQ(changes.last().detail, QStringLiteral("insert"));
}

} // namespace
} // namespace tarnwick
