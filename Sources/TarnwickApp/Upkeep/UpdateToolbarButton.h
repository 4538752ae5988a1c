#pragma once

#include <QAction>

namespace tarnwick {

class Model;
class Updates;

// The dashboard toolbar's button that restarts into a staged update; hidden while nothing is
// staged. Its help text says when a restart could not start.
class UpdateToolbarButton final : public QAction {
    Q_OBJECT
public:
    UpdateToolbarButton(Model& model, Updates& updates, QObject* parent = nullptr);

private:
    void refresh();

    Model& m_;
    Updates& updates_;
};

} // namespace tarnwick
