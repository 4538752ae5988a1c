#pragma once

#include <QFrame>

namespace tarnwick {

class PrimaryButton;
class WrappingLabel;

// The card over a page that did not load: the web view's own description of the failure and
// a Reload button.
class LoadFailureCard final : public QFrame {
    Q_OBJECT
public:
    explicit LoadFailureCard(QWidget* parent = nullptr);

    // `title` and `reload` are looked-up texts; `message` is shown as the web view gave it.
    void set(const QString& title, const QString& message, const QString& reload);
    WrappingLabel* titleLabel() const { return title_; }
    WrappingLabel* messageLabel() const { return message_; }
    PrimaryButton* reloadButton() const { return reload_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WrappingLabel* title_;
    WrappingLabel* message_;
    PrimaryButton* reload_;
};

} // namespace tarnwick
