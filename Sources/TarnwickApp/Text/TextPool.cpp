#include "TarnwickApp/Text/TextPool.h"

#include <QThreadPool>

namespace tarnwick {

QThreadPool& textPool() {
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setObjectName(QStringLiteral("text"));
        made->setMaxThreadCount(2);
        return made;
    }();
    return *pool;
}

} // namespace tarnwick
