#pragma once

#include <QWidget>

namespace tarnwick {

// Placed in a window whose content other programs should not be able to capture. No Linux
// display server lets a window refuse screen capture, so the wish is only recorded on the
// window and nothing else happens.
class UnsharedWindow final : public QWidget {
    Q_OBJECT
public:
    explicit UnsharedWindow(QWidget* parent);

    // Whether the window was asked to be kept out of capture.
    static bool wished(const QWidget* window);

protected:
    bool event(QEvent* event) override;

private:
    void wish();
};

} // namespace tarnwick
