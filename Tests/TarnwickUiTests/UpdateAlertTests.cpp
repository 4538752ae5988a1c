#include "UpdateFixture.h"

#include "TarnwickApp/Shell/WindowRegistry.h"
#include "TarnwickApp/Upkeep/UpdateAlert.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace tarnwick;
using UpdateAlert::Candidate;

namespace {

const QString v200 = QStringLiteral("2.0.0");

Candidate window(const char* identifier, bool visible, bool titled = true, bool key = false) {
    return {identifier ? std::optional(QString::fromUtf8(identifier)) : std::nullopt, visible,
            titled, key};
}

// Real windows from the window registry, as the application opens them.
class UpdateAlertTest : public UpdateFixture {
public:
    std::unique_ptr<WindowRegistry> registry;
    QList<bool> answers;

    void SetUp() override {
        UpdateFixture::SetUp();
        registry = std::make_unique<WindowRegistry>(*model);
        for (const QString& id : {WindowRegistry::dashboard, WindowRegistry::settings,
                                  WindowRegistry::assistant, WindowRegistry::pairing})
            registry->addScene(id, {QStringLiteral("Settings"),
                                    QSize(400, 300),
                                    {},
                                    [] { return new QWidget; },
                                    {},
                                    {}});
    }
    void TearDown() override {
        if (QWidget* modal = QApplication::activeModalWidget())
            delete modal;
        registry.reset();
    }

    void ask() {
        UpdateAlert::show(*model, registry.get(), v200,
                          [this](bool restart) { answers.append(restart); });
    }
    static QMessageBox* alert() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                return box;
        }
        return nullptr;
    }
    static QPushButton* button(QMessageBox* box, const QString& text) {
        for (QAbstractButton* each : box->buttons()) {
            if (each->text() == text)
                return qobject_cast<QPushButton*>(each);
        }
        return nullptr;
    }
};

} // namespace

TEST(UpdateAlertWindow, ChoosesDashboardThenKeyThenTitled) {
    const struct {
        const char* name;
        QList<Candidate> candidates;
        std::optional<qsizetype> chosen;
    } cases[] = {
        {"dashboard visible while another is key",
         {window("assistant", true, true, true), window("dashboard", true)},
         1},
        {"only the settings window, visible and key",
         {window("dashboard", false), window("settings", true, true, true)},
         1},
        {"no visible window",
         {window("dashboard", false), window("settings", false, true, true)},
         {}},
        {"a dashboard- window counts", {window("assistant", true), window("dashboard-2", true)}, 1},
        {"a dashboard followed by a letter does not",
         {window("dashboardx", true, false), window(nullptr, false)},
         {}},
        {"key window comes before a titled one",
         {window("pairing", true), window(nullptr, true, false, true)},
         1},
        {"first visible titled window", {window(nullptr, true, false), window("pairing", true)}, 1},
        {"a hidden key window is passed over",
         {window("secret", false, true, true), window("assistant", true)},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UpdateAlert::sheetWindow(c.candidates), c.chosen);
    }
}

// The first visible titled window wins when no dashboard window shows and none is key, so the
// windows must come in an order that does not change from one call to the next.
TEST_F(UpdateAlertTest, WindowsComeInTheRegistrysOrderThenDialogsAsFirstShown) {
    const QStringList orders[] = {
        {WindowRegistry::assistant, WindowRegistry::pairing, WindowRegistry::settings,
         WindowRegistry::dashboard},
        {WindowRegistry::settings, WindowRegistry::dashboard, WindowRegistry::pairing,
         WindowRegistry::assistant},
        {WindowRegistry::pairing, WindowRegistry::assistant, WindowRegistry::dashboard,
         WindowRegistry::settings},
        {WindowRegistry::dashboard, WindowRegistry::settings, WindowRegistry::assistant,
         WindowRegistry::pairing},
    };
    for (const QStringList& order : orders) {
        SCOPED_TRACE(order.join(QLatin1Char(' ')).toStdString());
        auto first = std::make_unique<QDialog>();
        auto second = std::make_unique<QDialog>();
        second->show();
        for (const QString& id : order.mid(0, 2))
            registry->open(id);
        first->show();
        for (const QString& id : order.mid(2))
            registry->open(id);

        QList<QWidget*> expected;
        for (const QString& id : order)
            expected.append(registry->window(id));
        expected << second.get() << first.get();
        QList<QWidget*> windows;
        for (const auto& [window, candidate] : UpdateAlert::applicationWindows(registry.get())) {
            if (candidate.visible)
                windows.append(window);
        }
        EXPECT_EQ(windows, expected);
        TearDown();
        SetUp();
    }
}

TEST_F(UpdateAlertTest, SheetOnTheDashboardWindowAnswersOnce) {
    QWidget* dashboard = registry->open(WindowRegistry::dashboard);
    registry->open(WindowRegistry::settings);
    ask();

    QMessageBox* box = alert();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->parentWidget(), dashboard);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), QStringLiteral("Restart to finish updating"));
    EXPECT_EQ(box->informativeText(),
              QStringLiteral("Version 2.0.0 is downloaded and verified. Restart Project Tarnwick "
                             "now to finish updating, or later: it also installs when you quit."));
    QPushButton* later = button(box, QStringLiteral("Later"));
    ASSERT_TRUE(later);
    QTest::mouseClick(later, Qt::LeftButton);
    settle();
    EXPECT_EQ(answers, QList<bool>{false});
}

TEST_F(UpdateAlertTest, WithoutAVisibleWindowTheAlertIsApplicationModal) {
    model->setLanguage(AppLanguage::russian);
    ask();

    QMessageBox* box = alert();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(box->text(), QStringLiteral("Перезапустите, чтобы завершить обновление"));
    EXPECT_TRUE(box->informativeText().contains(v200));
    QPushButton* restartNow = box->defaultButton();
    ASSERT_TRUE(restartNow);
    EXPECT_EQ(restartNow->text(), QStringLiteral("Перезапустить сейчас"));
    QTest::mouseClick(restartNow, Qt::LeftButton);
    settle();
    EXPECT_EQ(answers, QList<bool>{true});
}

TEST_F(UpdateAlertTest, AlertGoneWithItsWindowCountsAsLater) {
    registry->open(WindowRegistry::settings);
    ask();
    ASSERT_TRUE(alert());
    registry.reset();
    settle();
    EXPECT_EQ(answers, QList<bool>{false});
}

TEST_F(UpdateAlertTest, EscapeIsLater) {
    registry->open(WindowRegistry::dashboard);
    ask();
    QMessageBox* box = alert();
    ASSERT_TRUE(box);
    QTest::keyClick(box, Qt::Key_Escape);
    settle();
    EXPECT_EQ(answers, QList<bool>{false});
}

TEST_F(UpdateAlertTest, LaterThroughTheControllerIsNeverAskedAgain) {
    stage(v200);
    registry->open(WindowRegistry::dashboard);
    auto updates = std::make_unique<Updates>(setup());
    updates->prompt = [this](const QString& version, Updates::Answer answer) {
        UpdateAlert::show(*model, registry.get(), version, std::move(answer));
    };
    updates->check();
    updates->promptIfDue();
    QMessageBox* box = alert();
    ASSERT_TRUE(box);
    QTest::mouseClick(button(box, QStringLiteral("Later")), Qt::LeftButton);
    settle();

    updates->promptIfDue();
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(spawns.size(), 0);
}
