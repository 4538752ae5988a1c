#pragma once

#include <QAbstractButton>

namespace tarnwick {

// A checkable button drawn as a switch, in the accent colour when on, with its title beside it.
class Switch final : public QAbstractButton {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tarnwick
