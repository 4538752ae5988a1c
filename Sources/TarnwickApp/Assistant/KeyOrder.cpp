#include "TarnwickApp/Assistant/KeyOrder.h"

#include <algorithm>

namespace tarnwick {

QStringList sortedKeys(QStringList keys) {
    const auto codePoints = [](const QString& key) {
        return key.normalized(QString::NormalizationForm_C).toUcs4();
    };
    std::stable_sort(keys.begin(), keys.end(), [&](const QString& a, const QString& b) {
        const QList<uint> left = codePoints(a);
        const QList<uint> right = codePoints(b);
        return std::lexicographical_compare(left.cbegin(), left.cend(), right.cbegin(),
                                            right.cend());
    });
    return keys;
}

} // namespace tarnwick
