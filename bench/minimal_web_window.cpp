// A second floor for the application's cold start: a Qt Widgets program that links Qt
// WebEngine, as the application does, and shows one window of the dashboard's size holding an
// empty web view.
#include <QApplication>
#include <QWebEngineView>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWebEngineView window;
    window.setWindowTitle(QStringLiteral("Minimal web"));
    window.resize(1320, 860);
    window.show();
    return QApplication::exec();
}
