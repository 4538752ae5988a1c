#include <QApplication>
#include <gtest/gtest.h>

#include <unistd.h>

// The screen tests need widgets, so they run inside a QApplication; this main takes the place
// of the support library's QCoreApplication one, which the linker then leaves out.
int main(int argc, char** argv) {
    // The web view shares its graphics context with the rest of the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Test discovery runs the program without the tests' environment, and no test needs a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", TARNWICK_OFFSCREEN);
    // WebEngine's sandbox refuses to start as root, which is how the tests run in CI; a list
    // of two variables does not survive test discovery, so the flag is set here.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
