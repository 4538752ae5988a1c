#pragma once

#include <QWidget>

class QLabel;
class QShortcut;
class QToolButton;

namespace tarnwick {

class Model;
class PrimaryButton;
class QuestionField;
class SecondaryButton;
class WrappingLabel;

// The bottom band of the assistant: the project scope, the question, why it cannot be sent
// or how close it is to the length limit, and Send or Stop.
class Composer : public QWidget {
    Q_OBJECT
public:
    explicit Composer(Model& model, QWidget* parent = nullptr);

    QuestionField* field() const { return field_; }
    QToolButton* scopeButton() const { return scope_; }
    PrimaryButton* sendButton() const { return send_; }
    SecondaryButton* stopButton() const { return stop_; }
    QWidget* workingNote() const { return working_; }
    WrappingLabel* blockedNote() const { return blocked_; }
    QLabel* counter() const { return counter_; }
    WrappingLabel* notice() const { return notice_; }

    // Sets every text, state and visibility from the model.
    void redraw();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* scopeRow();
    QWidget* inputRow();
    void rebuildScopeMenu();
    void sendIfAllowed();
    bool sendAllowed() const;
    void keepFocus(bool busy);
    void followJob();
    void noteAnswer();

    Model& model_;
    QToolButton* scope_;
    QWidget* working_;
    WrappingLabel* workingText_;
    WrappingLabel* blocked_;
    QLabel* counter_;
    QuestionField* field_;
    PrimaryButton* send_;
    SecondaryButton* stop_;
    WrappingLabel* notice_;
    QList<QShortcut*> sendKeys_;
    // Whether the focus was last placed for an answer that comes.
    bool focusedForBusy_ = false;
    // Whether a job runs; whether one ended and its answer is not shown yet; whether the last
    // one's answer came and nothing was typed since.
    bool answering_ = false;
    bool awaitingAnswer_ = false;
    bool answerArrived_ = false;
};

} // namespace tarnwick
