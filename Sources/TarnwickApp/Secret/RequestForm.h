#pragma once

#include "TarnwickCore/Secrets/SecretRequest.h"

#include <QString>
#include <QWidget>

#include <optional>

class QPushButton;
class QScrollArea;

namespace tarnwick {

class Model;
class SecureField;
class WrappingLabel;

// One pending secret request with the person's phrase, a masked field for the key, and the
// buttons that decline it or send the key.
class RequestForm final : public QWidget {
    Q_OBJECT
public:
    // The details scroll once they are taller than this.
    static constexpr int detailsHeight = 220;

    explicit RequestForm(Model& model, QWidget* parent = nullptr);

    void present(const SecretRequest& request, const QString& phrase);
    void render();
    // Empties the key field.
    void wipe();
    // Gives the key field the keyboard.
    void focusKey();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildDetails();
    void renderDetails();
    void renderKeyState();
    void fitDetails();
    // Sends the key, or declines when there is none; the field is emptied first.
    void answer(std::optional<QString> value);

    Model& model_;
    SecretRequest request_;
    QString phrase_;
    QScrollArea* details_;
    QWidget* detailsContent_;
    WrappingLabel* heading_;
    WrappingLabel* projectLabel_;
    WrappingLabel* project_;
    WrappingLabel* slotLabel_;
    WrappingLabel* slot_;
    WrappingLabel* providerLabel_;
    WrappingLabel* provider_;
    WrappingLabel* whyLabel_;
    WrappingLabel* why_;
    WrappingLabel* replaceWarning_;
    WrappingLabel* phraseLine_;
    WrappingLabel* warning_;
    SecureField* key_;
    WrappingLabel* lineRule_;
    WrappingLabel* vaultNote_;
    QPushButton* cancel_;
    QPushButton* save_;
};

} // namespace tarnwick
