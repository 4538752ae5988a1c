#include "TarnwickApp/Assistant/WelcomePanel.h"

#include "TarnwickApp/Assistant/Labels.h"
#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Model/Model.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

const QStringList suggestionKeys{QStringLiteral("Which projects need attention?"),
                                 QStringLiteral("How much disk space is available?")};
constexpr int iconSide = 56;

} // namespace

WelcomePanel::WelcomePanel(Model& model, std::function<void()> compose,
                           std::function<void()> openSettings, QWidget* parent)
    : QWidget(parent), model_(model), compose_(std::move(compose)),
      connect_(new PrimaryButton(QString(), this)) {
    setObjectName(QStringLiteral("welcome"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 36, 0, 36);
    layout->setSpacing(18);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("applicationIcon"));
    icon->setAccessibleName(QString());
    icon->setPixmap(QApplication::windowIcon().pixmap(iconSide, iconSide));
    icon->setFixedSize(iconSide, iconSide);
    layout->addWidget(icon);
    title_ =
        makeLabel(QString(), Format::plain, fixedFont(28, QFont::Bold), Theme::text(), false, this);
    title_->setObjectName(QStringLiteral("welcomeTitle"));
    layout->addWidget(title_);
    introduction_ = makeLabel(QString(), Format::plain, tarnwick::font(TextStyle::body),
                              Theme::muted(), false, this);
    layout->addWidget(introduction_);
    for (const QString& key : suggestionKeys) {
        auto* button = new SecondaryButton(QString(), false, this);
        button->setObjectName(key);
        connect(button, &QPushButton::clicked, this, [this, button] { suggest(button->text()); });
        suggestions_.append(button);
        layout->addWidget(button, 0, Qt::AlignLeft);
    }
    connect_->setObjectName(QStringLiteral("connect"));
    connect(connect_, &QPushButton::clicked, this, std::move(openSettings));
    layout->addWidget(connect_, 0, Qt::AlignLeft);

    connect(&model_, &Model::busyChanged, this, &WelcomePanel::redraw);
    connect(&model_, &Model::connectedChanged, this, &WelcomePanel::redraw);
    connect(&model_, &Model::languageCodeChanged, this, &WelcomePanel::redraw);
    redraw();
}

void WelcomePanel::redraw() {
    const Lookup lookup{model_.languageCode()};
    title_->setText(lookup.plain(QStringLiteral("What is happening across your projects?")));
    introduction_->setText(lookup.plain(QStringLiteral(
        "Ask Tarnwick to explain its latest local snapshots. Every answer can show the facts "
        "it used. Missing or old data remains visible.")));
    for (qsizetype i = 0; i < suggestions_.size(); ++i) {
        suggestions_[i]->setText(lookup.plain(suggestionKeys[i]));
        suggestions_[i]->setEnabled(!model_.busy());
    }
    connect_->setText(lookup.plain(QStringLiteral("Connect Tarnwick")));
    connect_->setVisible(!model_.connected());
}

void WelcomePanel::suggest(const QString& question) {
    // The person reviews the question and sends it: nothing is sent here.
    model_.setQuestion(question);
    compose_();
}

} // namespace tarnwick
