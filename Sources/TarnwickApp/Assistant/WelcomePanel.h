#pragma once

#include <QList>
#include <QWidget>

#include <functional>

namespace tarnwick {

class Model;
class PrimaryButton;
class SecondaryButton;
class WrappingLabel;

// What an empty conversation shows: the application's icon, an introduction, two suggested
// questions that fill the question field, and a link to the settings while disconnected.
class WelcomePanel : public QWidget {
    Q_OBJECT
public:
    // `compose` moves the keyboard focus into the question field; `openSettings` opens the
    // settings window.
    WelcomePanel(Model& model, std::function<void()> compose, std::function<void()> openSettings,
                 QWidget* parent = nullptr);

    const QList<SecondaryButton*>& suggestions() const { return suggestions_; }
    PrimaryButton* connectLink() const { return connect_; }
    WrappingLabel* title() const { return title_; }
    WrappingLabel* introduction() const { return introduction_; }

    void redraw();

private:
    void suggest(const QString& question);

    Model& model_;
    std::function<void()> compose_;
    WrappingLabel* title_;
    WrappingLabel* introduction_;
    QList<SecondaryButton*> suggestions_;
    PrimaryButton* connect_;
};

} // namespace tarnwick
