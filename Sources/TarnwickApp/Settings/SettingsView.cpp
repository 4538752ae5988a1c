#include "TarnwickApp/Settings/SettingsView.h"

#include "TarnwickApp/Look/BusyIndicator.h"
#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/FieldChrome.h"
#include "TarnwickApp/Look/FocusRing.h"
#include "TarnwickApp/Look/Labels.h"
#include "TarnwickApp/Look/Segmented.h"
#include "TarnwickApp/Look/TextStyle.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Look/WindowStyle.h"
#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Settings/PhraseSettings.h"
#include "TarnwickApp/Settings/SettingsStatus.h"
#include "TarnwickApp/Settings/Switch.h"
#include "TarnwickApp/Upkeep/LoginItem.h"
#include "TarnwickCore/Palette/Palette.h"
#include "TarnwickPlatform/FileName.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShowEvent>
#include <QVBoxLayout>

namespace tarnwick {

namespace {

const QString programTitle = QStringLiteral("Program");
const QString workspaceTitle = QStringLiteral("Workspace");

QVBoxLayout* stack(QWidget* owner, int spacing) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// A section caption.
WrappingLabel* label(QWidget* parent) {
    auto* caption = textLabel(font(TextStyle::caption), Theme::muted(), false, parent);
    caption->setFont(font(TextStyle::caption, QFont::DemiBold));
    return caption;
}

WrappingLabel* note(QWidget* parent) {
    return textLabel(font(TextStyle::caption), Theme::muted(), false, parent);
}

// Replaces the field's text only when the model's differs, so typing keeps its cursor.
void showText(QLineEdit* field, const QString& text) {
    if (field->text() != text)
        field->setText(text);
}

} // namespace

std::optional<QString> SettingsView::openPanel(QWidget* parent, bool directory,
                                               const QString& start) {
    const QString path = directory ? QFileDialog::getExistingDirectory(parent, QString(), start)
                                   : QFileDialog::getOpenFileName(parent, QString(), start);
    return path.isEmpty() ? std::nullopt : std::optional(path);
}

QString SettingsView::startFolder(const QString& path, bool directory) {
    const QString trimmed = path.trimmed();
    // A relative path would be read against the folder the application was started from, and
    // a name that is not text, or a home folder's, leads to a look-alike folder.
    if (!trimmed.startsWith(u'/') || !FileName::isExact(trimmed)) {
        const QString home = QDir::homePath();
        return FileName::isExact(home) ? home : QDir::rootPath();
    }
    QFileInfo place(QDir::cleanPath(trimmed));
    if (!directory || !place.isDir())
        place = QFileInfo(place.path());
    while (!place.isDir())
        place = QFileInfo(place.path());
    return place.absoluteFilePath();
}

SettingsView::SettingsView(Model& model, LoginItem& loginItem, Chooser chooser, QWidget* parent)
    : QWidget(parent), model_(model), loginItem_(loginItem), chooser_(std::move(chooser)) {
    applyWindowStyle(this);
    setFixedWidth(contentWidth);
    // No field has the keyboard when the window opens; Return still saves.
    setFocusPolicy(Qt::ClickFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(Theme::gap());
    introduction_ = textLabel(tarnwick::font(TextStyle::body), Theme::text(), false, this);
    layout->addWidget(introduction_);
    executable_ = row(layout, false);
    workspace_ = row(layout, true);
    layout->addWidget(buildLanguage());
    layout->addWidget(buildLogin());
    layout->addWidget(buildUsage());
    phrase_ = new PhraseSettings(model_, this);
    layout->addWidget(phrase_);
    layout->addWidget(buildSaveRow());
    status_ = new SettingsStatus(model_, this);
    layout->addWidget(status_);
    closing_ = note(this);
    layout->addWidget(closing_);

    connect(executable_.field, &QLineEdit::textEdited, &model_, &Model::setExecutable);
    connect(workspace_.field, &QLineEdit::textEdited, &model_, &Model::setWorkspace);
    for (auto changed :
         {&Model::executableChanged, &Model::workspaceChanged, &Model::languageChanged,
          &Model::languageCodeChanged, &Model::analyticsOnChanged, &Model::connectingChanged})
        connect(&model_, changed, this, &SettingsView::redraw);
    for (auto changed : {&LoginItem::enabledChanged, &LoginItem::unsavedChanged})
        connect(&loginItem_, changed, this, &SettingsView::redraw);
    redraw();
    fitHeight();
}

SettingsView::PathRow SettingsView::row(QLayout* parentLayout, bool directory) {
    auto* box = new QWidget(this);
    QVBoxLayout* layout = stack(box, 6);
    PathRow path{label(box), new QLineEdit(box), new SecondaryButton(QString(), false, box)};
    fieldChrome(path.field);
    layout->addWidget(path.title);
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(path.field, 1);
    line->addWidget(path.choose);
    layout->addLayout(line);
    connect(path.choose, &QPushButton::clicked, this, [this, directory] { choose(directory); });
    parentLayout->addWidget(box);
    return path;
}

QWidget* SettingsView::buildLanguage() {
    auto* section = new QWidget(this);
    QVBoxLayout* layout = stack(section, 6);
    languageCaption_ = label(section);
    // Only "System" is translated; the two languages are named in their own words.
    language_ = new Segmented({{rawValue(AppLanguage::system), QString()},
                               {rawValue(AppLanguage::english), QStringLiteral("English")},
                               {rawValue(AppLanguage::russian), QStringLiteral("Русский")}},
                              section);
    languageNote_ = note(section);
    layout->addWidget(languageCaption_);
    layout->addWidget(language_, 0, Qt::AlignLeft);
    layout->addWidget(languageNote_);
    connect(language_, &Segmented::selectionChanged, &model_, [this](const QString& id) {
        model_.setLanguage(appLanguage(id).value_or(AppLanguage::system));
    });
    return section;
}

QWidget* SettingsView::buildLogin() {
    auto* section = new QWidget(this);
    QVBoxLayout* layout = stack(section, 6);
    login_ = new Switch(section);
    loginNote_ = note(section);
    layout->addWidget(login_);
    layout->addWidget(loginNote_);
    connect(login_, &Switch::clicked, &loginItem_, &LoginItem::setEnabled);
    return section;
}

QWidget* SettingsView::buildUsage() {
    usage_ = new QWidget(this);
    QVBoxLayout* layout = stack(usage_, 6);
    usageSwitch_ = new Switch(usage_);
    usageNote_ = note(usage_);
    layout->addWidget(usageSwitch_);
    layout->addWidget(usageNote_);
    // The switch asks the engine and then shows whatever the engine reports.
    connect(usageSwitch_, &Switch::clicked, this, [this](bool on) {
        model_.setAnalytics(on);
        redraw();
    });
    return usage_;
}

QWidget* SettingsView::buildSaveRow() {
    auto* saveRow = new QWidget(this);
    auto* layout = new QHBoxLayout(saveRow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    save_ = new PrimaryButton(QString(), saveRow);
    checking_ = new QWidget(saveRow);
    auto* checkingLayout = new QHBoxLayout(checking_);
    checkingLayout->setContentsMargins(0, 0, 0, 0);
    checkingLayout->setSpacing(10);
    checkingText_ = textLabel(tarnwick::font(TextStyle::callout), QColor(QRgb(Palette::info.hex)),
                              false, checking_);
    checkingText_->setWordWrap(false);
    checkingLayout->addWidget(new BusyIndicator(checking_));
    checkingLayout->addWidget(checkingText_);
    layout->addWidget(save_);
    layout->addWidget(checking_);
    layout->addStretch();
    connect(save_, &QPushButton::clicked, this, &SettingsView::save);
    return saveRow;
}

void SettingsView::redraw() {
    const Lookup lookup{model_.languageCode()};
    introduction_->setText(lookup.plain(QStringLiteral(
        "Connect to your local Tarnwick engine. Choose a compatible installed CLI and its private "
        "workspace.")));
    for (const auto& [path, title] :
         {std::pair{&executable_, programTitle}, std::pair{&workspace_, workspaceTitle}}) {
        const QString shown = lookup.plain(title);
        path->title->setText(shown);
        path->field->setAccessibleName(shown);
        path->choose->setText(lookup.plain(QStringLiteral("Choose…")));
        path->choose->setAccessibleName(
            lookup.text(QStringLiteral("Choose: {field}"), {{QStringLiteral("field"), shown}}));
    }
    executable_.field->setPlaceholderText(QStringLiteral("…/bin/project-tarnwick"));
    workspace_.field->setPlaceholderText(
        lookup.plain(QStringLiteral("the folder `full init` created")));
    showText(executable_.field, model_.executable());
    showText(workspace_.field, model_.workspace());

    const QString language = lookup.plain(QStringLiteral("Language"));
    languageCaption_->setText(language);
    language_->setAccessibleName(language);
    language_->buttons().constFirst()->setText(lookup.plain(QStringLiteral("System")));
    language_->setSelection(rawValue(model_.language()));
    languageNote_->setText(lookup.plain(QStringLiteral(
        "System follows the first language in your desktop's settings. The toolkit's own dialogs "
        "and buttons follow at the next launch.")));

    const QString openAtLogin = lookup.plain(QStringLiteral("Open at login"));
    login_->setText(openAtLogin);
    login_->setAccessibleName(openAtLogin);
    login_->setChecked(loginItem_.enabled());
    // A choice that could not be stored is told where the person made it.
    const bool loginUnsaved = loginItem_.unsaved();
    setTextColor(loginNote_, loginUnsaved ? toneColor(Tone::negative) : Theme::muted());
    loginNote_->setText(lookup.plain(
        loginUnsaved
            ? QStringLiteral("Open at login was not changed: your settings could not be saved. "
                             "Check that your settings folder can be written.")
            : QStringLiteral("Project Tarnwick opens when you log in and keeps working with its "
                             "window closed. Quit it from its menu (Ctrl+Q).")));

    const std::optional<bool> analytics = model_.analyticsOn();
    usage_->setVisible(analytics.has_value());
    const QString sendUsage = lookup.plain(QStringLiteral("Send anonymous usage and error data"));
    usageSwitch_->setText(sendUsage);
    usageSwitch_->setAccessibleName(sendUsage);
    usageSwitch_->setChecked(analytics.value_or(false));
    usageNote_->setText(lookup.plain(QStringLiteral(
        "Which commands and tools run, their outcome and duration, error kinds, the version and "
        "the platform, to help improve Project Tarnwick. Never keys, paths, project or person "
        "names, or anything from your workspace. On by default.")));

    save_->setText(lookup.plain(QStringLiteral("Save and check connection")));
    save_->setEnabled(!model_.connecting());
    checking_->setVisible(model_.connecting());
    checkingText_->setText(lookup.plain(QStringLiteral("Checking…")));
    closing_->setText(lookup.plain(QStringLiteral(
        "Changing the program or workspace clears the draft and project scope. Accepted jobs keep "
        "running in their original workspace; return there to stop or read them.")));
}

void SettingsView::choose(bool directory) {
    const QString current = directory ? Model::resolved(model_.workspace()) : model_.executable();
    const std::optional<QString> path = chooser_(this, directory, startFolder(current, directory));
    if (!path)
        return;
    if (directory)
        model_.setWorkspace(Model::resolved(*path));
    else
        model_.setExecutable(*path);
}

void SettingsView::save() {
    if (save_->isEnabled())
        model_.saveSettings();
}

void SettingsView::fitHeight() {
    setFixedHeight(layout()->totalHeightForWidth(contentWidth));
    // The window around the content takes its size, growing and shrinking with it.
    if (QWidget* frame = window(); frame != this)
        frame->setFixedSize(frame->sizeHint());
}

// A text that wraps differently or a part that appears or goes changes the height.
bool SettingsView::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return handled;
}

// Each time the window is shown no field has the keyboard yet: the first control that is not a
// field has it, ringed, so a screen reader starts on a named button. The usage-data switch asks
// the engine again.
void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    fitHeight();
    if (event->spontaneous())
        return;
    focusFromKeyboard(executable_.choose);
    if (usageLoad_)
        usageLoad_->request_stop();
    usageLoad_.emplace();
    model_.loadAnalytics(usageLoad_->get_token());
}

// The usage-data load belongs to the section on screen and ends when the window goes.
void SettingsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (event->spontaneous() || !usageLoad_)
        return;
    usageLoad_->request_stop();
    usageLoad_.reset();
}

// Return is the window's default action, as long as nothing inside took it.
void SettingsView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        save();
    else
        QWidget::keyPressEvent(event);
}

} // namespace tarnwick
