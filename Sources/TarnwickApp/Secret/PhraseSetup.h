#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

class QPushButton;

namespace tarnwick {

class Model;
class SecureField;
class WrappingLabel;

// Asks for the anti-phishing phrase before the first secret prompt can be shown.
class PhraseSetup final : public QWidget {
    Q_OBJECT
public:
    explicit PhraseSetup(Model& model, QWidget* parent = nullptr);

    void render();
    // Back to an empty field and no refusal, as when the window first opens.
    void reset();

private:
    QCoro::Task<> save();

    Model& model_;
    bool refused_ = false;
    WrappingLabel* title_;
    WrappingLabel* explanation_;
    SecureField* phrase_;
    WrappingLabel* rule_;
    QPushButton* save_;
};

} // namespace tarnwick
