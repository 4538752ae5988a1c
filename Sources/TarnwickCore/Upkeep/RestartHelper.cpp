#include "TarnwickCore/Upkeep/RestartHelper.h"

#include "TarnwickCore/Upkeep/AppUpdate.h"
#include "TarnwickPlatform/Bundle.h"
#include "TarnwickPlatform/FileName.h"

namespace tarnwick::RestartHelper {

namespace {

const QString rawValues[] = {QStringLiteral("restart"), QStringLiteral("background"),
                             QStringLiteral("quit")};

// A path that does not name exactly the file found would have the script run, write or
// reopen another one.
bool isAbsolute(const QString& path) {
    return path.startsWith(QLatin1Char('/')) && FileName::isExact(path);
}

QString besideExecutable(const QString& name) {
    return Bundle::main().executableDirectory() + QLatin1Char('/') + name;
}

} // namespace

const QStringList engineCommand = {QStringLiteral("full"), QStringLiteral("maintain"),
                                   QStringLiteral("app")};

std::optional<Mode> modeFromRawValue(const QString& raw) {
    for (const Mode mode : {Mode::restart, Mode::background, Mode::quit}) {
        if (rawValue(mode) == raw)
            return mode;
    }
    return std::nullopt;
}

QString rawValue(Mode mode) {
    return rawValues[int(mode)];
}

std::optional<QString> Plan::refusal() const {
    if (pid <= 0)
        return QStringLiteral("no-process");
    // The extractor lies beside the opener, so the opener's check covers it.
    if (!isAbsolute(engine) || !isAbsolute(workspace) || !isAbsolute(log) || !isAbsolute(opener))
        return QStringLiteral("not-configured");
    if (!AppVersion::parse(version))
        return QStringLiteral("no-update");
    if (mode == Mode::quit)
        return std::nullopt;
    if (isAbsolute(bundle) && bundle.endsWith(QStringLiteral(".app")))
        return std::nullopt;
    return QStringLiteral("not-a-bundle");
}

QStringList Plan::argv() const {
    return {QStringLiteral("/bin/sh"),
            QStringLiteral("-c"),
            script(),
            QStringLiteral("tarnwick-update"),
            QString::number(pid),
            engine,
            workspace,
            bundle,
            rawValue(mode),
            log,
            opener,
            version};
}

QString openerPath() {
    return besideExecutable(QStringLiteral("tarnwick-open"));
}

QString extractorPath() {
    return besideExecutable(QStringLiteral("tarnwick-json"));
}

} // namespace tarnwick::RestartHelper
