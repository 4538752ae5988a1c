#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QPushButton;

namespace tarnwick {

// A row of plain buttons of which one is chosen, joined inside one rounded edge.
class Segmented : public QWidget {
    Q_OBJECT
public:
    struct Option {
        QString id;
        // Shown as written, never looked up.
        QString label;
    };

    explicit Segmented(QList<Option> options, QWidget* parent = nullptr);

    QString selection() const { return selection_; }
    // A value that matches no option selects no button.
    void setSelection(const QString& id);
    QList<QPushButton*> buttons() const { return buttons_; }

signals:
    // Sent when a press chooses an option, not when `setSelection` is called.
    void selectionChanged(const QString& id);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyle();

    QList<Option> options_;
    QList<QPushButton*> buttons_;
    QString selection_;
};

} // namespace tarnwick
