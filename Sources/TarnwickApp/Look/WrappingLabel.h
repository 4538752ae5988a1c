#pragma once

#include <QHash>
#include <QLabel>
#include <QString>

#include <memory>
#include <optional>

class QTextDocument;
class QTextEdit;

namespace tarnwick {

// A word-wrapped label whose lines also break inside a word too long for its width (a path,
// an address, an identifier), where a plain label lets such a word run past its edge and
// clips it. It keeps its text, format, colour and interaction flags as a label does; a
// read-only text view laid over it shows them, so selecting and copying give the text as it
// stands.
class WrappingLabel : public QLabel {
public:
    explicit WrappingLabel(QWidget* parent = nullptr);
    ~WrappingLabel() override;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Shown {
        QString text;
        Qt::TextFormat format;
        Qt::Alignment alignment;
        Qt::TextInteractionFlags flags;
        bool operator==(const Shown&) const = default;
    };

    // Brings the view up to the label's text, format, alignment and flags; QLabel's setters
    // are not virtual, so every query and paint asks for this first.
    void sync() const;
    void showIn(const Shown& shown) const;
    void placeView() const;
    int measure(int width, qreal* usedWidth) const;

    QTextEdit* view_;
    // A copy of the shown text for measuring heights at the widths layouts ask about.
    mutable std::unique_ptr<QTextDocument> measured_;
    mutable std::optional<Shown> shown_;
    mutable QHash<int, int> heights_;
    mutable std::optional<QSize> hint_;
};

} // namespace tarnwick
