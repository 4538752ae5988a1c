#pragma once

#include "TarnwickApp/Text/WrappingLabel.h"

#include <QList>
#include <QString>
#include <QWidget>

namespace tarnwick {

// The text labels inside `parent`, only those named `name` when one is given. They are told
// from other widgets by their C++ type: the text label has no meta-object of its own.
inline QList<WrappingLabel*> textLabelsIn(const QObject* parent, const QString& name = {}) {
    QList<WrappingLabel*> found;
    for (QWidget* widget : parent->findChildren<QWidget*>(name)) {
        if (auto* label = dynamic_cast<WrappingLabel*>(widget))
            found.append(label);
    }
    return found;
}

// The first text label inside `parent` named `name`, or nothing.
inline WrappingLabel* textLabelIn(const QObject* parent, const QString& name) {
    const QList<WrappingLabel*> found = textLabelsIn(parent, name);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace tarnwick
