#include "UpdateFixture.h"

#include "TarnwickApp/Dashboard/DashboardToolbar.h"
#include "TarnwickApp/Dashboard/DashboardView.h"
#include "TarnwickApp/Dashboard/WebController.h"
#include "TarnwickApp/Upkeep/UpdateToolbarButton.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tarnwick;

namespace {

const QString v200 = QStringLiteral("2.0.0");

// The dashboard window with the real updates hooks: the window installs the alert and the
// work-in-flight check, and holds the update button.
class UpdateDashboard : public UpdateFixture {
public:
    WebController web;
    std::unique_ptr<Updates> updates;
    std::unique_ptr<DashboardView> view;

    void SetUp() override {
        UpdateFixture::SetUp();
        engine.answer(QStringLiteral("dashboard"),
                      QJsonObject{{QStringLiteral("server"), QStringLiteral("stopped")}});
        updates = std::make_unique<Updates>(setup());
    }
    void TearDown() override {
        view.reset();
        settle();
    }

    void showView() {
        AppContext context;
        context.model = model.get();
        context.web = &web;
        context.updates = updates.get();
        view = std::make_unique<DashboardView>(context);
        view->resize(1000, 700);
        view->show();
        settle();
    }
    static QMessageBox* alert() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                return box;
        }
        return nullptr;
    }
    QToolButton* updateButton() const {
        const QList<QAction*> actions = view->toolbar()->actions();
        const qsizetype overview = actions.indexOf(view->toolbar()->overview());
        auto* button = qobject_cast<UpdateToolbarButton*>(actions.value(overview - 1));
        return button ? qobject_cast<QToolButton*>(view->toolbar()->widgetForAction(button))
                      : nullptr;
    }
};

} // namespace

TEST_F(UpdateDashboard, ShownWindowAsksOnceAndHoldsTheButton) {
    stage(v200);
    updates->check();
    showView();

    QMessageBox* box = alert();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->parentWidget(), view.get());
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == QStringLiteral("Later"))
            QTest::mouseClick(button, Qt::LeftButton);
    }
    settle();
    EXPECT_EQ(alert(), nullptr);
    view->hide();
    view->show();
    settle();
    EXPECT_EQ(alert(), nullptr);

    QToolButton* button = updateButton();
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isVisible());
    EXPECT_EQ(button->text(), QStringLiteral("Restart to update"));
    EXPECT_FALSE(updates->workInFlight());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(spawns.size(), 1);
    EXPECT_EQ(terminated, 1);
}

TEST_F(UpdateDashboard, NothingStagedNoButtonNoAlert) {
    showView();
    EXPECT_EQ(alert(), nullptr);
    QToolButton* button = updateButton();
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->isVisible());
}
