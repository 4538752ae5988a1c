// The link policy of the dashboard: the engine's page location and every navigation.
#include "TarnwickCore/Dashboard/Navigation.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QUrl url(text);
    for (const auto& origin :
         {tarnwick::DashboardOrigin::live(
              QStringLiteral("http://127.0.0.1:8765/dashboard/index.html")),
          tarnwick::DashboardOrigin::files(QStringLiteral("/tmp/fuzz-ws/site/index.html"),
                                           QStringLiteral("/tmp/fuzz-ws"))})
        origin->decide(url);
    tarnwick::DashboardOrigin::live(text);
    tarnwick::DashboardOrigin::files(text, QStringLiteral("/tmp/fuzz-ws"));
    return 0;
}
