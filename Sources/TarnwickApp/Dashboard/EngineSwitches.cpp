#include "TarnwickApp/Dashboard/EngineSwitches.h"

#include <QList>
#include <QtGlobal>

namespace tarnwick {
namespace {

const QByteArray enableFeatures = QByteArrayLiteral("--enable-features=");

QList<QByteArray> words(const QByteArray& flags) {
    QList<QByteArray> switches = flags.simplified().split(' ');
    switches.removeAll(QByteArray());
    return switches;
}

} // namespace

QByteArray withSwitch(const QByteArray& flags, const QByteArray& name) {
    QList<QByteArray> switches = words(flags);
    if (!switches.contains(name))
        switches.append(name);
    return switches.join(' ');
}

QByteArray withEnabledFeature(const QByteArray& flags, const QByteArray& feature) {
    QList<QByteArray> switches = words(flags);
    for (auto it = switches.rbegin(); it != switches.rend(); ++it) {
        if (!it->startsWith(enableFeatures))
            continue;
        const QList<QByteArray> features = it->mid(enableFeatures.size()).split(',');
        if (!features.contains(feature))
            it->append(features.back().isEmpty() ? feature : ',' + feature);
        return switches.join(' ');
    }
    switches.append(enableFeatures + feature);
    return switches.join(' ');
}

void prepareWebEngineEnvironment() {
    // The engine keeps its pages from assistive technology on this system unless asked before
    // its first page; it builds their tree only while such a technology listens.
    if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
        qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
    // An idle worker of the engine's thread pools wakes every half minute to see whether it
    // may end, in the application and in the page's process alike: a hidden dashboard would
    // wake for that alone. Five minutes apart, those checks cost nothing.
    const QByteArray quietPool =
        withEnabledFeature(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"),
                           QByteArrayLiteral("UseFiveMinutesThreadReclaimTime"));
    // The engine's store of compiled shaders on disk wakes every half minute for its upkeep.
    // The graphics library keeps compiled shaders on disk itself, so a start needs neither.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
            withSwitch(quietPool, QByteArrayLiteral("--disable-gpu-shader-disk-cache")));
}

} // namespace tarnwick
