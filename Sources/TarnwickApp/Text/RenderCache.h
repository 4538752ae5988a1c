#pragma once

#include "TarnwickApp/Text/StyledText.h"

#include <QString>

#include <functional>
#include <memory>

namespace tarnwick {

// Long texts rendered on the text pool, each source once. What a source renders to is kept while
// it was shown lately, so a view built again for an unchanged text (a turn scrolled back into
// view, a conversation loaded again) shows it at once; a render nobody waits for any more is
// not started. The main thread's alone.
class RenderCache {
public:
    using Result = std::shared_ptr<const StyledText>;
    using Done = std::function<void(const Result&)>;
    // Held while the render is wanted; dropping it withdraws the wish.
    using Ticket = std::shared_ptr<void>;

    // Asks for `rendered(source)`: `done` runs on the main thread once it is
    // rendered, at once when it is known, and never once the ticket is dropped.
    static Ticket request(const QString& source, Done done);
};

} // namespace tarnwick
