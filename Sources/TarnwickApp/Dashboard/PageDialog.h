#pragma once

#include <QDialog>
#include <QString>

#include <optional>

class QLineEdit;

namespace tarnwick {

// One of a page's alert, confirm and prompt dialogs: the page's message as plain text, wrapped
// and scrolled inside the dialog when it is longer than the screen has room for, a field for a
// prompt, and OK with Cancel when the page asks for an answer.
class PageDialog final : public QDialog {
    Q_OBJECT
public:
    // `cancel` is the Cancel button's text, none for an alert; `field` the prompt's default text.
    PageDialog(const QString& message, const std::optional<QString>& cancel,
               const std::optional<QString>& field, QWidget* parent);

    QString fieldText() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* field_ = nullptr;
};

} // namespace tarnwick
