#include "TarnwickApp/Assistant/Composer.h"

#include "TarnwickApp/Assistant/AssistantView.h"
#include "TarnwickApp/Assistant/Labels.h"
#include "TarnwickApp/Assistant/QuestionField.h"
#include "TarnwickApp/Assistant/Start.h"
#include "TarnwickApp/Look/BusyIndicator.h"
#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/EvenDigitsLabel.h"
#include "TarnwickApp/Look/FieldChrome.h"
#include "TarnwickApp/Look/RingedToolButton.h"
#include "TarnwickApp/Look/Symbols.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickCore/Text/ScalarCount.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

// The counter shows from this many scalars on.
constexpr qsizetype counterFrom = 5501;

// Menu texts treat "&" as a shortcut mark; titles from the engine are shown as they are.
QString literal(QString title) {
    return title.replace(u'&', QStringLiteral("&&"));
}

} // namespace

Composer::Composer(Model& model, QWidget* parent)
    : QWidget(parent), model_(model), scope_(new RingedToolButton(8, this)),
      working_(new QWidget(this)), workingText_(nullptr), blocked_(nullptr), counter_(nullptr),
      field_(new QuestionField(this)), send_(new PrimaryButton(QString(), this)),
      stop_(new SecondaryButton(QString(), true, this)), notice_(nullptr) {
    auto* layout = new QVBoxLayout(this);
    const int gap = Theme::gap();
    layout->setContentsMargins(gap, gap, gap, gap);
    layout->setSpacing(8);
    layout->addWidget(scopeRow());
    layout->addWidget(inputRow());
    notice_ = makeLabel(QString(), Format::plain, tarnwick::font(TextStyle::caption),
                        Theme::muted(), false, this);
    notice_->setObjectName(QStringLiteral("notice"));
    layout->addWidget(notice_);

    for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(keys), this);
        connect(shortcut, &QShortcut::activated, this, &Composer::sendIfAllowed);
        sendKeys_.append(shortcut);
    }
    connect(send_, &QPushButton::clicked, this, &Composer::sendIfAllowed);
    connect(stop_, &QPushButton::clicked, this, [this] { start(model_.stop()); });
    connect(field_, &QuestionField::edited, &model_, &Model::setQuestion);

    for (const auto signal :
         {&Model::busyChanged, &Model::jobChanged, &Model::readyChanged, &Model::questionChanged,
          &Model::questionBlankChanged, &Model::sendBlockedChanged, &Model::scopeChanged,
          &Model::projectsChanged, &Model::languageCodeChanged})
        connect(&model_, signal, this, &Composer::redraw);
    connect(&model_, &Model::jobChanged, this, &Composer::followJob);
    connect(&model_, &Model::turnsChanged, this, &Composer::noteAnswer);
    connect(&model_, &Model::projectsChanged, this, &Composer::rebuildScopeMenu);
    connect(&model_, &Model::languageCodeChanged, this, &Composer::rebuildScopeMenu);
    rebuildScopeMenu();
    redraw();
}

QWidget* Composer::scopeRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);

    scope_->setObjectName(QStringLiteral("scope"));
    scope_->setParent(row);
    scope_->setPopupMode(QToolButton::InstantPopup);
    scope_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    scope_->setIcon(symbol(QStringLiteral("scope"), Theme::text()));
    scope_->setMenu(new QMenu(scope_));
    // Disabled (while busy), it looks as a disabled secondary button does.
    scope_->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 8px; "
                                         "padding: 4px 10px; color: %2; }"
                                         "QToolButton:disabled { border-color: %3; color: %4; }"
                                         "QToolButton::menu-indicator { image: none; width: 0; }")
                              .arg(Theme::borderStrong().name(), Theme::text().name(),
                                   Theme::border().name(), Theme::muted().name()));
    layout->addWidget(scope_);
    layout->addStretch(1);

    auto* working = new QHBoxLayout(working_);
    working_->setParent(row);
    working_->setObjectName(QStringLiteral("working"));
    working->setContentsMargins(0, 0, 0, 0);
    const QFont caption = tarnwick::font(TextStyle::caption);
    working->addWidget(new BusyIndicator(working_));
    workingText_ =
        makeLabel(QString(), Format::plain, caption, toneColor(Tone::info), false, working_);
    workingText_->setWordWrap(false);
    working->addWidget(workingText_);
    layout->addWidget(working_);

    blocked_ = makeLabel(QString(), Format::plain, caption, Theme::muted(), false, row);
    blocked_->setObjectName(QStringLiteral("blocked"));
    blocked_->setWordWrap(false);
    layout->addWidget(blocked_);

    counter_ = new EvenDigitsLabel(row);
    counter_->setObjectName(QStringLiteral("counter"));
    counter_->setFont(caption);
    layout->addWidget(counter_);
    return row;
}

QWidget* Composer::inputRow() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    field_->setParent(row);
    field_->setObjectName(QStringLiteral("question"));
    fieldChrome(field_);
    layout->addWidget(field_, 1, Qt::AlignBottom);
    send_->setParent(row);
    send_->setObjectName(QStringLiteral("send"));
    send_->setIcon(symbol(QStringLiteral("arrow.up"), Theme::onAccent()));
    layout->addWidget(send_, 0, Qt::AlignBottom);
    stop_->setParent(row);
    stop_->setObjectName(QStringLiteral("stop"));
    stop_->setIcon(symbol(QStringLiteral("stop.fill"), toneColor(Tone::negative)));
    layout->addWidget(stop_, 0, Qt::AlignBottom);
    return row;
}

void Composer::rebuildScopeMenu() {
    const Lookup lookup{model_.languageCode()};
    QMenu* menu = scope_->menu();
    menu->clear();
    menu->addAction(lookup.plain(QStringLiteral("All projects")), this,
                    [this] { model_.setScope(QString()); });
    if (!model_.projects().isEmpty())
        menu->addSeparator();
    for (const Conversation& project : model_.projects()) {
        QAction* item = menu->addAction(literal(project.title), this,
                                        [this, id = project.id] { model_.setScope(id); });
        item->setData(project.id);
    }
}

void Composer::redraw() {
    const Lookup lookup{model_.languageCode()};
    const bool busy = model_.busy();
    const qsizetype length = scalarCount(model_.question());
    const std::optional<QString> blocked = model_.sendBlocked();

    if (busy != focusedForBusy_) {
        focusedForBusy_ = busy;
        keepFocus(busy);
    }

    const QString scope = AssistantView::scopeTitle(model_);
    scope_->setText(literal(scope));
    scope_->setAccessibleName(
        lookup.text(QStringLiteral("Scope: {scope}"), {{QStringLiteral("scope"), scope}}));
    scope_->setEnabled(!busy);

    workingText_->setText(lookup.plain(QStringLiteral("Working…")));
    working_->setVisible(busy);
    blocked_->setText(blocked.value_or(QString()));
    blocked_->setVisible(!busy && blocked);

    counter_->setVisible(length >= counterFrom);
    counter_->setText(QStringLiteral("%1/%2").arg(length).arg(Model::questionLimit));
    setTextColor(counter_,
                 length > Model::questionLimit ? toneColor(Tone::negative) : Theme::muted());

    field_->setText(model_.question());
    field_->setPlaceholderText(lookup.plain(QStringLiteral("Ask about your projects…")));
    field_->setAccessibleName(lookup.plain(QStringLiteral("Question")));
    if (busy || !model_.questionBlank())
        answerArrived_ = false;
    const QString arrival =
        answerArrived_ ? lookup.plain(QStringLiteral("Answer received")) : QString();
    if (field_->accessibleDescription() != arrival)
        field_->setAccessibleDescription(arrival);
    field_->setEnabled(!busy);

    send_->setText(lookup.plain(QStringLiteral("Send")));
    send_->setVisible(!busy);
    send_->setEnabled(sendAllowed());
    send_->setToolTip(blocked.value_or(lookup.plain(QStringLiteral("Send (Ctrl+Enter)"))));
    for (QShortcut* keys : sendKeys_)
        keys->setEnabled(!busy && sendAllowed());
    stop_->setText(lookup.plain(QStringLiteral("Stop")));
    stop_->setVisible(busy);
    stop_->setEnabled(model_.job().has_value());

    notice_->setText(lookup.plain(QStringLiteral(
        "Sending shares your question and selected local facts with your configured model. "
        "Model costs apply. Answers suggest actions; they do not run them.")));
}

// Disabling the focused question field would send the focus on to whatever follows in the
// window. While an answer comes the focus waits on the note that says so, and when the field
// is enabled again it goes back into it, for the next question. Only when an answer starts or
// ends: a key may take the focus on to Stop meanwhile.
void Composer::keepFocus(bool busy) {
    QWidget* focus = window()->focusWidget();
    if (!isAncestorOf(focus))
        return;
    if (busy) {
        working_->setVisible(true);
        workingText_->setFocus(Qt::OtherFocusReason);
    } else if (focus == workingText_ || focus == stop_) {
        field_->setEnabled(true);
        field_->setFocus(Qt::OtherFocusReason);
    }
}

// A job that ends brings its answer with the next load of the conversation.
void Composer::followJob() {
    if (answering_ && !model_.job())
        awaitingAnswer_ = true;
    answering_ = model_.job().has_value();
}

// The focus is back in the question field when the answer comes; a screen reader hears of it
// there, as the field's description, until the next question is typed.
void Composer::noteAnswer() {
    if (!awaitingAnswer_ || model_.turns().isEmpty())
        return;
    awaitingAnswer_ = false;
    answerArrived_ = !model_.turns().constLast().answer.isEmpty();
    redraw();
}

bool Composer::sendAllowed() const {
    return model_.ready() && !model_.questionBlank() &&
           scalarCount(model_.question()) <= Model::questionLimit;
}

void Composer::sendIfAllowed() {
    if (!model_.busy() && sendAllowed())
        start(model_.send());
}

void Composer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::panel());
    painter.fillRect(QRect(0, 0, width(), 1), Theme::border());
}

} // namespace tarnwick
