// The floor of the dashboard benchmark: the smallest Qt WebEngine program that opens one
// window of the dashboard's size on a page; the window carries the page's title once it has it.
//     web-floor FILE
#include <QApplication>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    if (QApplication::arguments().size() < 2) {
        std::fprintf(stderr, "usage: web-floor FILE\n");
        return 2;
    }
    QWebEngineView view;
    view.resize(1320, 860);
    QObject::connect(view.page(), &QWebEnginePage::titleChanged, &view, &QWidget::setWindowTitle);
    view.load(QUrl::fromLocalFile(QApplication::arguments().at(1)));
    view.show();
    return QApplication::exec();
}
