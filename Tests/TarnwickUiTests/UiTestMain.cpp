#include <QApplication>
#include <gtest/gtest.h>

// The screen tests need widgets, so they run inside a QApplication; this main takes the place
// of the support library's QCoreApplication one, which the linker then leaves out.
int main(int argc, char** argv) {
    // Test discovery runs the program without the tests' environment, and no test needs a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
