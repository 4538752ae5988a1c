#include "TarnwickApp/Assistant/TurnView.h"

#include "TarnwickApp/Assistant/Labels.h"
#include "TarnwickApp/Assistant/RoundedPanel.h"
#include "TarnwickApp/Assistant/SourcesGroup.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Model/Model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// A symbol and a text side by side, both in one colour.
QWidget* symbolRow(const QString& symbolName, QWidget* text, const QColor& tint, int spacing,
                   QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    layout->addWidget(makeSymbol(symbolName, tint, text->font(), row), 0, Qt::AlignTop);
    text->setParent(row);
    layout->addWidget(text, 1);
    return row;
}

QString costLine(const Turn& turn) {
    // Four decimals with a decimal point in every interface language.
    return turn.model + QStringLiteral(" · $") + QString::number(turn.cost, 'f', 4);
}

} // namespace

TurnView::TurnView(const Model& model, Turn turn, bool sourcesOpen, QWidget* parent)
    : QWidget(parent), turn_(std::move(turn)), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);
    WrappingLabel* question =
        makeLabel(turn_.question, Format::plain, tarnwick::font(TextStyle::title3, QFont::Bold),
                  Theme::text(), true, this);
    question->setObjectName(QStringLiteral("question"));
    // Whose text it is; the text itself is read through the text interface.
    question->setAccessibleName(Lookup{model.languageCode()}.plain(QStringLiteral("Question")));
    layout_->addWidget(question);
    if (!turn_.answer.isEmpty())
        addAnswer(model, sourcesOpen);
    else if (turn_.status == QStringLiteral("working"))
        addWorkingLine(model);
    else
        addFailureLine(model);
    addSeparator();
}

void TurnView::addAnswer(const Model& model, bool sourcesOpen) {
    WrappingLabel* answer = makeLabel(turn_.answer, Format::rendered,
                                      tarnwick::font(TextStyle::body), Theme::text(), true, this);
    answer->setObjectName(QStringLiteral("answer"));
    answer->setAccessibleName(Lookup{model.languageCode()}.plain(QStringLiteral("Answer")));
    layout_->addWidget(answer);
    WrappingLabel* cost =
        makeLabel(costLine(turn_), Format::plain, tarnwick::font(TextStyle::monospacedCaption),
                  Theme::muted(), false, this);
    cost->setObjectName(QStringLiteral("cost"));
    layout_->addWidget(cost);
    if (!turn_.degraded.isEmpty())
        addLimitations(model);
    addSteps();
    if (turn_.evidence.isEmpty())
        return;
    sources_ = new SourcesGroup(Lookup{model.languageCode()}, turn_.evidence, sourcesOpen, this);
    connect(sources_, &SourcesGroup::openChanged, this, &TurnView::sourcesOpenChanged);
    layout_->addWidget(sources_);
}

void TurnView::addLimitations(const Model& model) {
    const Lookup lookup{model.languageCode()};
    const QColor warning = toneColor(Tone::warning);
    auto* box = new RoundedPanel(toneFill(Tone::warning), std::nullopt, this);
    box->setObjectName(QStringLiteral("limitations"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(4);
    WrappingLabel* heading = makeLabel(
        lookup.plain(QStringLiteral("Some evidence is unavailable or limited:")), Format::plain,
        tarnwick::font(TextStyle::callout, QFont::DemiBold), warning, false, box);
    heading->setObjectName(QStringLiteral("limitationsHeading"));
    layout->addWidget(
        symbolRow(QStringLiteral("exclamationmark.triangle"), heading, warning, 6, box));
    for (const QJsonObject& entry : turn_.degraded) {
        WrappingLabel* line =
            makeLabel(model.limitation(entry), Format::plain, tarnwick::font(TextStyle::caption),
                      Theme::text(), false, box);
        line->setObjectName(QStringLiteral("limitation"));
        layout->addWidget(line);
    }
    layout_->addWidget(box);
}

void TurnView::addSteps() {
    for (const QString& step : turn_.steps) {
        WrappingLabel* text = makeLabel(step, Format::rendered, tarnwick::font(TextStyle::body),
                                        Theme::text(), true, this);
        text->setObjectName(QStringLiteral("step"));
        layout_->addWidget(symbolRow(QStringLiteral("arrow.right"), text, Theme::focus(), 6, this));
    }
}

void TurnView::addWorkingLine(const Model& model) {
    const QColor info = toneColor(Tone::info);
    WrappingLabel* text =
        makeLabel(Lookup{model.languageCode()}.plain(
                      QStringLiteral("Reading evidence and preparing an answer…")),
                  Format::plain, tarnwick::font(TextStyle::body), info, false, this);
    text->setObjectName(QStringLiteral("working"));
    layout_->addWidget(symbolRow(QStringLiteral("ellipsis"), text, info, 6, this));
}

void TurnView::addFailureLine(const Model& model) {
    const QString code = turn_.error.value_or(turn_.status);
    const bool stopped = turn_.status == QStringLiteral("cancelled");
    WrappingLabel* line = makeLabel(
        model.message(code, std::nullopt), Format::rendered, tarnwick::font(TextStyle::body),
        stopped ? Theme::muted() : toneColor(Tone::negative), false, this);
    line->setObjectName(QStringLiteral("failure"));
    layout_->addWidget(line);
}

void TurnView::addSeparator() {
    auto* line = new QWidget(this);
    line->setObjectName(QStringLiteral("separator"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    // Its own role: in the transcript it would take the scroll area's, which fills with Base.
    line->setBackgroundRole(QPalette::Window);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, Theme::border());
    line->setPalette(palette);
    layout_->addWidget(line);
}

} // namespace tarnwick
