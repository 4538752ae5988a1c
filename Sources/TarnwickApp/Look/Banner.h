#pragma once

#include "TarnwickApp/Model/Tone.h"

#include <QFrame>
#include <QList>
#include <QString>

#include <optional>

class QLabel;
class QHBoxLayout;

namespace tarnwick {

class WrappingLabel;

// The notice row at the top of a window or panel: symbol, title, optional detail, buttons.
// Title and detail go through `rendered` and can be selected.
class Banner : public QFrame {
    Q_OBJECT
public:
    explicit Banner(QWidget* parent = nullptr);

    void set(Tone tone, const QString& symbol, const QString& title,
             const std::optional<QString>& detail = std::nullopt);
    // Replaces the trailing buttons; the banner takes ownership.
    void setActions(const QList<QWidget*>& actions);

    Tone tone() const { return tone_; }
    WrappingLabel* titleLabel() const { return title_; }
    WrappingLabel* detailLabel() const { return detail_; }
    QLabel* symbolLabel() const { return symbol_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tone tone_ = Tone::info;
    QLabel* symbol_;
    WrappingLabel* title_;
    WrappingLabel* detail_;
    QHBoxLayout* actions_;
};

} // namespace tarnwick
