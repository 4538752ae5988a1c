#pragma once

#include <QDateTime>
#include <QWidget>

class QLabel;

namespace tarnwick {

class Model;
class WrappingLabel;

// The state of the connection under the Save button: connected with its version, ready or the
// failure, when the saved settings last connected, and settings that could not be stored.
class SettingsStatus final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsStatus(Model& model, QWidget* parent = nullptr);

    // A time of day with seconds in the standard style of the interface language's locale.
    static QString savedTime(const QDateTime& at, const QString& languageCode);

    void redraw();

    QWidget* connectedRow() const { return connectedRow_; }
    WrappingLabel* connectedText() const { return connectedText_; }
    WrappingLabel* readyText() const { return ready_; }
    QWidget* failureRow() const { return failureRow_; }
    QLabel* failureSymbol() const { return failureSymbol_; }
    WrappingLabel* failureText() const { return failureText_; }
    WrappingLabel* savedText() const { return saved_; }
    QWidget* unsavedRow() const { return unsavedRow_; }
    WrappingLabel* unsavedText() const { return unsavedText_; }
    // The colour the failure's symbol is drawn in.
    QColor failureColor() const { return failureColor_; }

private:
    void drawFailure(bool connected);

    Model& model_;
    QWidget* connectedRow_;
    WrappingLabel* connectedText_;
    WrappingLabel* ready_;
    QWidget* failureRow_;
    QLabel* failureSymbol_;
    WrappingLabel* failureText_;
    WrappingLabel* saved_;
    QWidget* unsavedRow_;
    WrappingLabel* unsavedText_;
    QColor failureColor_;
};

} // namespace tarnwick
