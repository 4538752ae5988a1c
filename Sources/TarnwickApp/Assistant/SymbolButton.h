#pragma once

#include "TarnwickApp/Look/Buttons.h"

namespace tarnwick {

// A secondary button that shows only a symbol, such as the gear of the settings link; its
// accessible name says what it does.
class SymbolButton : public SecondaryButton {
    Q_OBJECT
public:
    explicit SymbolButton(const QIcon& symbol, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tarnwick
