// The idle floor of the dashboard and idle benchmarks: a plain Qt event loop with nothing to do.
// Given a period in seconds and a size in KiB, it first makes that much memory resident and
// then wakes once per period to do nothing: the floor of any program of that size that wakes as
// often, which on some virtual machines costs far more than the work done after waking.
//     idle-floor [PERIOD-SECONDS RESIDENT-KIB]
#include <QCoreApplication>
#include <QTimer>

#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    std::vector<char> resident;
    QTimer wake;
    if (arguments.size() == 3) {
        resident.resize(std::size_t(arguments.at(2).toLongLong()) * 1024);
        std::memset(resident.data(), 1, resident.size());
        wake.start(arguments.at(1).toInt() * 1000);
    }
    return QCoreApplication::exec();
}
