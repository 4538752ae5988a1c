#pragma once

#include "TarnwickCore/Secrets/SecretPromptStage.h"

#include <QString>
#include <QWidget>

#include <optional>

class QPushButton;

namespace tarnwick {

class Banner;
class Model;
class PhraseSetup;
class RequestForm;
class WrappingLabel;

// The secret window's content: the first pending secret request with the person's phrase, the
// phrase setup while none is stored, or only a notice while the phrase cannot be kept or the
// keyring is locked. A typed
// key never outlives the request it was typed for, nor the window's closing.
// A phrase just saved hands the keyboard to the key field, or to Close when no request waits.
class SecretPromptView final : public QWidget {
    Q_OBJECT
public:
    explicit SecretPromptView(Model& model, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void build();
    QWidget* buildEmpty();
    void render();
    // Follows the first request: a new one starts with an empty field, and the window closes
    // itself when the last one goes away.
    void track();
    std::optional<QString> firstId() const;

    Model& model_;
    bool appeared_ = false;
    SecretPromptStage::Kind shownStage_ = SecretPromptStage::Kind::unavailable;
    std::optional<QString> shownId_;
    Banner* banner_ = nullptr;
    WrappingLabel* unavailable_ = nullptr;
    WrappingLabel* locked_ = nullptr;
    PhraseSetup* phraseSetup_ = nullptr;
    RequestForm* form_ = nullptr;
    QWidget* empty_ = nullptr;
    WrappingLabel* emptyText_ = nullptr;
    QPushButton* close_ = nullptr;
};

} // namespace tarnwick
