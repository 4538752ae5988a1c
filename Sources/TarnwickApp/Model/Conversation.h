#pragma once

#include <QString>

namespace tarnwick {

// A conversation of the engine, or one of its projects (whose title is the project's name).
struct Conversation {
    QString id;
    QString title;

    bool operator==(const Conversation&) const = default;
};

} // namespace tarnwick
