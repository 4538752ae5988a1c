// The floor for the application's cold start: a Qt Widgets program that shows one window of
// the dashboard's size.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(1320, 860);
    window.show();
    return QApplication::exec();
}
