// The idle floor of the dashboard benchmark: a plain Qt event loop with nothing to do.
#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return QCoreApplication::exec();
}
