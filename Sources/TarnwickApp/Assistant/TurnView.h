#pragma once

#include "TarnwickApp/Model/Turn.h"

#include <QWidget>

class QVBoxLayout;

namespace tarnwick {

class Model;
class SourcesGroup;

// One question and its answer in the transcript: the question, then the answer with its
// model and cost, limitations, next steps and sources, or the working line, or the message
// of a failed or stopped question; a thin line closes it.
class TurnView : public QWidget {
    Q_OBJECT
public:
    TurnView(const Model& model, Turn turn, bool sourcesOpen, QWidget* parent = nullptr);

    const Turn& turn() const { return turn_; }
    // The sources group, null when the answer has no evidence.
    SourcesGroup* sources() const { return sources_; }

signals:
    void sourcesOpenChanged(bool open);

private:
    void addAnswer(const Model& model, bool sourcesOpen);
    void addLimitations(const Model& model);
    void addSteps();
    void addWorkingLine(const Model& model);
    void addFailureLine(const Model& model);
    void addSeparator();

    Turn turn_;
    QVBoxLayout* layout_;
    SourcesGroup* sources_ = nullptr;
};

} // namespace tarnwick
