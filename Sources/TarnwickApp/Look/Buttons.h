#pragma once

#include <QPushButton>

#include <optional>

namespace tarnwick {

// Whether hover changes are immediate: the desktop's animations setting, unless set here
// (nothing goes back to the desktop's).
bool reduceMotion();
void setReduceMotion(std::optional<bool> on);

// The accent-filled button of a window's main action.
class PrimaryButton : public QPushButton {
    Q_OBJECT
public:
    explicit PrimaryButton(const QString& text = {}, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    class Hover* hover_;
};

// The outlined button of every other action; a destructive one is drawn in the negative tone.
class SecondaryButton : public QPushButton {
    Q_OBJECT
public:
    explicit SecondaryButton(const QString& text = {}, bool destructive = false,
                             QWidget* parent = nullptr);
    bool destructive() const { return destructive_; }
    void setDestructive(bool on);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool destructive_;
    class Hover* hover_;
};

} // namespace tarnwick
