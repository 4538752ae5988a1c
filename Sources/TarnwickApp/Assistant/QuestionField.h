#pragma once

#include <QTextEdit>

namespace tarnwick {

// The question's text field: plain text that grows from 2 to 5 lines and then scrolls.
class QuestionField : public QTextEdit {
    Q_OBJECT
public:
    explicit QuestionField(QWidget* parent = nullptr);

    // The text as typed: line breaks as line feeds, every other character kept.
    QString text() const;
    // Replaces the text when it differs, leaving the cursor at its end.
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void edited(const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int heightFor(int lines) const;
    void fit();
};

} // namespace tarnwick
