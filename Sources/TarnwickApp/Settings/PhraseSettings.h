#pragma once

#include "TarnwickCore/Secrets/SecretPromptStage.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

namespace tarnwick {

class Model;
class SecondaryButton;
class SecureField;
class WrappingLabel;

// The settings section in which the person sets the phrase that every genuine
// secret prompt shows. It shows what the phrase store can do, never the stored
// phrase.
class PhraseSettings final : public QWidget {
    Q_OBJECT
public:
    explicit PhraseSettings(Model& model, QWidget* parent = nullptr);

    WrappingLabel* title() const { return title_; }
    WrappingLabel* notice() const { return notice_; }
    QWidget* form() const { return form_; }
    SecureField* field() const { return field_; }
    SecondaryButton* saveButton() const { return save_; }
    WrappingLabel* caption() const { return caption_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw();
    QString captionText(SecretPromptStage::Kind stage) const;
    QCoro::Task<> save();

    Model& model_;
    // The last save was refused; stays until a save works.
    bool refused_ = false;
    WrappingLabel* title_;
    WrappingLabel* notice_;
    QWidget* form_;
    SecureField* field_;
    SecondaryButton* save_;
    WrappingLabel* caption_;
};

} // namespace tarnwick
