#pragma once

#include <QJsonValue>
#include <QString>
#include <QWidget>

namespace tarnwick {

// The assistant window's content.
class AssistantView : public QWidget {
    Q_OBJECT
public:
    // One fact value of the evidence as one line of text; an undefined value stands for a
    // key that is absent.
    static QString describe(const QJsonValue& value);
};

} // namespace tarnwick
