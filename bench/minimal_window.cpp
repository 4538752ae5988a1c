// The floor for the application's cold start: a Qt Widgets program that shows one window of
// the dashboard's size. With --share-opengl-contexts it first asks for the shared graphics
// context the application's web view needs, which the toolkit makes as it starts.
#include <QApplication>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--share-opengl-contexts") == 0)
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(1320, 860);
    window.show();
    return QApplication::exec();
}
