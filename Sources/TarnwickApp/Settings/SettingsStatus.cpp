#include "TarnwickApp/Settings/SettingsStatus.h"

#include "TarnwickApp/Look/Labels.h"
#include "TarnwickApp/Look/Symbols.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickCore/Palette/Palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

namespace tarnwick {

namespace {

QColor colour(Palette::RGB rgb) {
    return QColor(QRgb(rgb.hex));
}

// A symbol at the height of the text beside it.
void drawSymbol(QLabel* label, const QString& name, const QColor& tint) {
    const int side = QFontMetrics(font(TextStyle::body)).height();
    label->setPixmap(symbol(name, tint).pixmap(side, side));
}

// A row of a symbol and a text that wraps beside it.
QWidget* symbolRow(QLabel* symbolLabel, QWidget* text, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    symbolLabel->setParent(row);
    symbolLabel->setAlignment(Qt::AlignTop);
    text->setParent(row);
    layout->addWidget(symbolLabel, 0, Qt::AlignTop);
    layout->addWidget(text, 1);
    return row;
}

} // namespace

SettingsStatus::SettingsStatus(Model& model, QWidget* parent)
    : QWidget(parent), model_(model),
      connectedText_(textLabel(tarnwick::font(TextStyle::body), Theme::text(), false, this)),
      ready_(textLabel(tarnwick::font(TextStyle::callout), Theme::muted(), false, this)),
      failureSymbol_(new QLabel(this)),
      failureText_(textLabel(tarnwick::font(TextStyle::callout), Theme::text(), true, this)),
      saved_(textLabel(tarnwick::font(TextStyle::caption), Theme::muted(), false, this)),
      unsavedText_(textLabel(tarnwick::font(TextStyle::callout), Theme::text(), false, this)) {
    auto* connectedSymbol = new QLabel(this);
    drawSymbol(connectedSymbol, QStringLiteral("checkmark.circle.fill"), colour(Palette::positive));
    connectedRow_ = symbolRow(connectedSymbol, connectedText_, this);
    failureRow_ = symbolRow(failureSymbol_, failureText_, this);
    auto* unsavedSymbol = new QLabel(this);
    drawSymbol(unsavedSymbol, QStringLiteral("xmark.circle"), toneColor(Tone::negative));
    unsavedRow_ = symbolRow(unsavedSymbol, unsavedText_, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    for (QWidget* part : {connectedRow_, static_cast<QWidget*>(ready_), failureRow_,
                          static_cast<QWidget*>(saved_), unsavedRow_})
        layout->addWidget(part);
    for (auto changed : {&Model::connectedChanged, &Model::readyChanged, &Model::versionChanged,
                         &Model::failureChanged, &Model::savedAtChanged, &Model::unsavedChanged,
                         &Model::languageCodeChanged})
        connect(&model_, changed, this, &SettingsStatus::redraw);
    redraw();
}

QString SettingsStatus::savedTime(const QDateTime& at, const QString& languageCode) {
    const QLocale locale(languageCode == QStringLiteral("ru") ? QStringLiteral("ru_RU")
                                                              : QStringLiteral("en_US"));
    // The long form names the time zone too; the standard style stops at the seconds.
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QLatin1Char('t'));
    return locale.toString(at.toLocalTime().time(), format.trimmed());
}

void SettingsStatus::redraw() {
    const Lookup lookup{model_.languageCode()};
    const bool connected = model_.connected();
    connectedRow_->setVisible(connected);
    connectedText_->setText(
        lookup.text(QStringLiteral("Connected to Tarnwick {version} (tarnwick-assistant/1)."),
                    {{QStringLiteral("version"), model_.version()}}));
    ready_->setVisible(connected && model_.ready());
    ready_->setText(lookup.plain(QStringLiteral("The assistant is ready.")));
    drawFailure(connected);
    const std::optional<QDateTime>& savedAt = model_.savedAt();
    saved_->setVisible(connected && savedAt);
    if (savedAt)
        saved_->setText(
            lookup.text(QStringLiteral("Saved {time}"),
                        {{QStringLiteral("time"), savedTime(*savedAt, lookup.language)}}));
    unsavedRow_->setVisible(model_.unsaved());
    unsavedText_->setText(lookup.plain(
        QStringLiteral("Your changes could not be saved, so they last only until Project "
                       "Tarnwick quits. Check that your settings folder can be written.")));
    // With nothing to tell (while checking), the status takes no room and no gaps around it.
    setVisible(!connectedRow_->isHidden() || !ready_->isHidden() || !failureRow_->isHidden() ||
               !saved_->isHidden() || !unsavedRow_->isHidden());
}

// Beside a connection the failure is a warning; without one its tone says how bad it is.
void SettingsStatus::drawFailure(bool connected) {
    const std::optional<Failure>& failure = model_.failure();
    failureRow_->setVisible(failure && !(connected && model_.ready()));
    if (!failure)
        return;
    failureColor_ = connected ? colour(Palette::warning) : toneColor(failure->tone());
    drawSymbol(failureSymbol_,
               connected ? QStringLiteral("exclamationmark.circle")
                         : QStringLiteral("xmark.circle"),
               failureColor_);
    failureText_->showRendered(model_.message(failure->code, failure->detail));
}

} // namespace tarnwick
