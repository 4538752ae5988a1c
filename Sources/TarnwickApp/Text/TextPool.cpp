/*
 * Makes two separate pools of at most two threads, each on first use and never deleted, so no pool
 * destructor waits for work at exit.
 */
#include "TarnwickApp/Text/TextPool.h"

#include <QThreadPool>

namespace tarnwick {
namespace {

QThreadPool* madePool(const QString& name) {
    auto* made = new QThreadPool;
    made->setObjectName(name);
    made->setMaxThreadCount(2);
    return made;
}

} // namespace

QThreadPool& textPool() {
    static QThreadPool* const pool = madePool(QStringLiteral("text"));
    return *pool;
}

QThreadPool& copyPool() {
    static QThreadPool* const pool = madePool(QStringLiteral("copy"));
    return *pool;
}

} // namespace tarnwick
