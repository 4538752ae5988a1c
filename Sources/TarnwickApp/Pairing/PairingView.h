#pragma once

#include "TarnwickApp/Model/PairingAction.h"
#include "TarnwickApp/Pairing/StatusPolling.h"

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace tarnwick {

class Banner;
class BusyIndicator;
class Model;
class WrappingLabel;
struct CeremonyScreen;

// The pairing window's content: the ceremony screen the model holds, its failure banner and
// the buttons that send the next step. It asks for the ceremony's status while it is shown.
class PairingView final : public QWidget {
    Q_OBJECT
public:
    explicit PairingView(Model& model, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    // Everything of one ceremony screen, under the banner.
    QWidget* buildScreen();
    void render();
    void renderScreen(const CeremonyScreen& screen);
    void renderKeys(const CeremonyScreen& screen);
    void renderButtons(const QList<PairingAction>& actions);
    void placeFocus();

    Model& model_;
    StatusPolling polling_;
    Banner* banner_ = nullptr;
    BusyIndicator* progress_ = nullptr;
    QWidget* screen_ = nullptr;
    WrappingLabel* title_ = nullptr;
    WrappingLabel* body_ = nullptr;
    WrappingLabel* code_ = nullptr;
    QWidget* keys_ = nullptr;
    WrappingLabel* fingerprint_ = nullptr;
    WrappingLabel* passkeyNotice_ = nullptr;
    WrappingLabel* reason_ = nullptr;
    QHBoxLayout* buttonRow_ = nullptr;
    QList<PairingAction> shownActions_;
};

} // namespace tarnwick
