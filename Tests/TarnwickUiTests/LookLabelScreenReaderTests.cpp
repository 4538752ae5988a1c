/*
 * Has the test program start itself a second time as the program a screen reader would read. The
 * outer test sets up a virtual display and a private accessibility bus, then launches its own
 * executable filtered to the child test. The child prints a line once its label is shown, focused
 * and partly selected; the parent waits for that line, finds the label over the bus, reads from
 * it, and creates a file that lets the child end. The readings are checked only after the child
 * has gone, so a failed check on them leaves no process waiting.
 */
#include "AccessibilityBus.h"
#include "RenderedHtml.h"
#include "ShownText.h"
#include "TarnwickApp/Assistant/Labels.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Text/Rendered.h"
#include "VirtualDisplay.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QVBoxLayout>

#include <cstdio>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// Set in the program that the test below starts for a screen reader to read; names the file
// whose coming tells it that the reading is done.
const char* const readDone = "TARNWICK_LABEL_READ_DONE";

// Both processes build this same constant, so the parent knows what the child's label holds
// without being told.
const QString answer =
    QStringLiteral("- first *step* of `df -h`\n- second **step**\n\n").repeated(60);

// Shows the answer with the keyboard focus in it until the reading is done.
TEST(LabelScreenReaderChild, ShowsAnAnswer) {
    // In an ordinary run nobody creates the file waited for below, so the test steps aside.
    if (!qEnvironmentVariableIsSet(readDone))
        GTEST_SKIP() << "runs in a process of its own, started by the test below";
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    WrappingLabel* label =
        makeLabel(answer, Format::rendered, font(TextStyle::body), Theme::text(), true, &window);
    layout->addWidget(label);
    window.resize(480, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QTest::qWaitFor([] { return QAccessible::isActive(); }, 60000));
    label->setFocus(Qt::TabFocusReason);
    QTest::keyClick(label, Qt::Key_Down, Qt::ShiftModifier);
    std::printf("shown\n");
    // Standard output is a pipe here and would hold the line back; the parent would then wait for
    // it while this process waits for the file.
    std::fflush(stdout);
    const QString done = qEnvironmentVariable(readDone);
    // Longer than the 120 seconds the parent may spend searching, so that the label is still there
    // while it is looked for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(done); }, 180000));
    EXPECT_EQ(label->findChild<QWidget*>(), nullptr);
}

// A screen reader reads a rendered answer through the text interface, as plain text, by range,
// with the caret and the selection the keys made, and nothing inside it; its text is no name.
TEST(LabelScreenReader, ReadsAnAnswerThroughTheTextInterface) {
    VirtualDisplay display;
    if (!display.ready())
        GTEST_SKIP() << "no virtual X server (Xvfb)";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    std::optional<QProcessEnvironment> session = privateSessionIn(scratch.path());
    ASSERT_TRUE(session);
    QProcessEnvironment env = *session;
    std::optional<AccessibilityBus> bus(std::in_place, env);
    if (!bus->failure().isEmpty())
        GTEST_SKIP() << bus->failure().toStdString();
    ASSERT_TRUE(bus->switchOn());

    const QString done = scratch.filePath(QStringLiteral("done"));
    env.insert(QStringLiteral("DISPLAY"), display.name());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env = bus->readable(env);
    env.insert(QString::fromLatin1(readDone), done);
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The filter does not match this test, so the child starts no child of its own.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=LabelScreenReaderChild.*")});
    ASSERT_TRUE(child.waitForStarted());
    QByteArray output;
    const QDeadlineTimer shownBy(120000);
    while (!output.contains("shown\n") && !shownBy.hasExpired() &&
           child.state() == QProcess::Running) {
        child.waitForReadyRead(1000);
        output += child.readAll();
    }

    QTextDocument document;
    document.setHtml(renderedHtml(answer));
    const QString heard = document.toPlainText();
    std::optional<AccessibilityBus::Element> application;
    const AccessibilityBus::Element* label = nullptr;
    const QDeadlineTimer readBy(120000);
    while (output.contains("shown\n") && !label && !readBy.hasExpired()) {
        // `label` points into `application`, so the loop must end, without another assignment
        // here, as soon as the label is found.
        application = bus->application(child.processId());
        label = application ? application->find([&](const AccessibilityBus::Element& element) {
            // The empty range asks for no characters, just the count, by which the label is
            // recognised.
            const auto text = bus->text(element, 0, 0);
            return text && text->characters == heard.size();
        })
                            : nullptr;
        if (!label)
            QThread::msleep(250);
    }
    const std::optional<AccessibilityBus::Text> read =
        label ? bus->text(*label, 2, 40) : std::nullopt;
    const bool named = application && application->find([&](const AccessibilityBus::Element& e) {
        return e.name == heard;
    });
    // Created whether or not the label was found, since the child waits for the file in either
    // case.
    QFile(done).open(QIODevice::WriteOnly);
    const bool finished = child.waitForFinished(120000);
    if (!finished)
        child.kill();
    child.waitForFinished();
    output += child.readAll();
    bus.reset();

    ASSERT_TRUE(output.contains("shown\n")) << output.toStdString();
    ASSERT_NE(label, nullptr) << (application ? application->outline().toStdString()
                                              : "the program never reached the bus");
    EXPECT_TRUE(label->children.isEmpty()) << application->outline().toStdString();
    EXPECT_TRUE(label->name.isEmpty());
    EXPECT_FALSE(named);
    ASSERT_TRUE(read.has_value());
    // The bus takes a start and an end, mid() a start and a length: 2 to 40 is 38 characters.
    EXPECT_EQ(read->part, heard.mid(2, 38));
    // Shift and the down arrow selected from the start to the line below.
    EXPECT_GT(read->caret, 0);
    EXPECT_EQ(read->selection, std::make_pair(0, read->caret));
    // A check that failed in the child arrives here as a nonzero exit code.
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
}

} // namespace
} // namespace tarnwick
