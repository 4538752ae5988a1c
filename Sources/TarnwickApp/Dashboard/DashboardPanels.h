#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace tarnwick {

class BusyIndicator;
class Model;
class PrimaryButton;
class SecondaryButton;
class WrappingLabel;

// What the dashboard window shows in place of the pages: a progress panel while the state is
// checked, an offer to build the pages, or why the dashboard cannot be opened. Each panel draws
// itself from the model in `redraw`.

class CheckingPanel final : public QWidget {
    Q_OBJECT
public:
    explicit CheckingPanel(Model& model, QWidget* parent = nullptr);
    void redraw();
    WrappingLabel* label() const { return label_; }

private:
    Model& model_;
    WrappingLabel* label_;
};

class NotBuiltPanel final : public QWidget {
    Q_OBJECT
public:
    explicit NotBuiltPanel(Model& model, QWidget* parent = nullptr);
    void redraw();

    WrappingLabel* title() const { return title_; }
    WrappingLabel* portBusy() const { return portBusy_; }
    PrimaryButton* buildButton() const { return build_; }
    BusyIndicator* progress() const { return progress_; }
    WrappingLabel* failure() const { return failure_; }

private:
    Model& model_;
    WrappingLabel* title_;
    WrappingLabel* note_;
    WrappingLabel* portBusy_;
    PrimaryButton* build_;
    BusyIndicator* progress_;
    WrappingLabel* failure_;
};

class UnavailablePanel final : public QWidget {
    Q_OBJECT
public:
    UnavailablePanel(Model& model, std::function<void()> openSettings, QWidget* parent = nullptr);
    void redraw();

    QLabel* symbol() const { return symbol_; }
    WrappingLabel* title() const { return title_; }
    WrappingLabel* failure() const { return failure_; }
    PrimaryButton* retryButton() const { return retry_; }
    SecondaryButton* settingsButton() const { return settings_; }
    SecondaryButton* guideButton() const { return guide_; }

private:
    QString titleText() const;

    Model& model_;
    QLabel* symbol_;
    WrappingLabel* title_;
    WrappingLabel* failure_;
    PrimaryButton* retry_;
    SecondaryButton* settings_;
    SecondaryButton* guide_;
};

} // namespace tarnwick
