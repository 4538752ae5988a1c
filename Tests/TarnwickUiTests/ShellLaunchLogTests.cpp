// What the start-up keeps off standard error, a person's logging rules still show. The rules
// of the environment are read once per process, so each case runs in a process of its own.
#include "TarnwickApp/Shell/Launch.h"

#include <QApplication>
#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tarnwick {
namespace {

// The Wayland platform's warnings are on, and the web engine's processes log below fatal.
bool showsWhatWasHidden() {
    const QLoggingCategory wayland("qt.qpa.wayland");
    return wayland.isWarningEnabled() &&
           !qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--log-level");
}

TEST(ShellLaunchLog, WhatTheStartUpHidesTheLoggingRulesShow) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* rules;
        bool shown;
    };
    for (const Case& c :
         {Case{"", false},
          Case{"qt.qpa.wayland.warning=true;tarnwick.webengine.warning=true", true}}) {
        qputenv("QT_LOGGING_RULES", c.rules);
        EXPECT_EXIT(
            {
                setUpApplication(*qApp);
                std::_Exit(showsWhatWasHidden() == c.shown ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << c.rules;
        qunsetenv("QT_LOGGING_RULES");
    }
}

} // namespace
} // namespace tarnwick
