#pragma once

#include "TarnwickApp/Shell/AppContext.h"
#include "TarnwickCore/Secrets/PhraseStore.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace tarnwick::screenshots {

// What a state works with: the running application against the engine test double.
struct Stage {
    // The engine double's workspace, seeded with the demo before `prepare` ran.
    QString workspace;
    AppContext context;

    // Lets timers, engine calls and painting go on for a while.
    QCoro::Task<> pause(std::chrono::milliseconds time) const;
};

// One picture: a window in one state, taken in English and in Russian.
// A keyring that holds no phrase yet, one that cannot be used at all, or one that is locked.
class PhraseStoreAs final : public PhraseStore {
public:
    enum class Keyring { empty, unusable, locked };
    explicit PhraseStoreAs(Keyring keyring);
    std::optional<QString> read() override;
    void write(const QString&) override;

private:
    Keyring keyring_;
};

struct State {
    // The file name without its extension, e.g. "dashboard-saved-pages".
    QString name;
    // The identifier of the window to take.
    QString window;
    // Changes the double's state files in the workspace before the model exists; may be empty.
    std::function<void(const QString& workspace)> prepare;
    // Drives the model and the opened window into the state; the picture follows.
    std::function<QCoro::Task<>(Stage&)> arrange;
    // The phrase store the model starts with; when empty, one that holds a chosen phrase.
    std::function<std::shared_ptr<PhraseStore>()> phraseStore = {};
};

QList<State>& registered();

// Each screen registers its states from one file of its own in this folder:
//     const Registration dashboard{{State{...}, State{...}}};
struct Registration {
    explicit Registration(QList<State> states);
};

} // namespace tarnwick::screenshots
