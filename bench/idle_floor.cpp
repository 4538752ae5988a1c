// The idle floor of the dashboard benchmark: a plain Qt event loop with nothing to do.
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::printf("painted\n");
    std::fflush(stdout);
    return QCoreApplication::exec();
}
