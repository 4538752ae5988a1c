#include "TarnwickApp/Assistant/AssistantView.h"

#include "TarnwickApp/Assistant/Composer.h"
#include "TarnwickApp/Assistant/QuestionField.h"
#include "TarnwickApp/Assistant/Sidebar.h"
#include "TarnwickApp/Assistant/Start.h"
#include "TarnwickApp/Assistant/TranscriptView.h"
#include "TarnwickApp/Assistant/WelcomePanel.h"
#include "TarnwickApp/Look/Banner.h"
#include "TarnwickApp/Look/Buttons.h"
#include "TarnwickApp/Look/Symbols.h"
#include "TarnwickApp/Look/Theme.h"
#include "TarnwickApp/Look/ToolbarFocus.h"
#include "TarnwickApp/Look/WindowStyle.h"
#include "TarnwickApp/Model/Lookup.h"
#include "TarnwickApp/Model/Model.h"

#include <QAction>
#include <QMessageBox>
#include <QShowEvent>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace tarnwick {
namespace {

const QString settingsWindow = QStringLiteral("settings");
const QString dashboardWindow = QStringLiteral("dashboard");

} // namespace

AssistantView::AssistantView(Model& model, WindowOpener openWindow, QWidget* parent)
    : QWidget(parent), model_(model), openWindow_(std::move(openWindow)) {
    setObjectName(QStringLiteral("assistant"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(makeToolbar());

    split_ = new QSplitter(Qt::Horizontal, this);
    split_->setChildrenCollapsible(false);
    split_->setHandleWidth(1);
    sidebar_ = new Sidebar(
        model_, [this] { openSettings(); }, split_);
    sidebar_->setMinimumWidth(200);
    sidebar_->setMaximumWidth(320);
    split_->addWidget(sidebar_);
    split_->addWidget(detail());
    split_->setStretchFactor(1, 1);
    split_->setSizes({245, 10000});
    layout->addWidget(split_, 1);
    applyWindowStyle(this);

    for (const auto signal : {&Model::busyChanged, &Model::connectingChanged,
                              &Model::failureChanged, &Model::languageCodeChanged})
        connect(&model_, signal, this, &AssistantView::redraw);
    connect(&model_, &Model::selectedChanged, this, &AssistantView::selectionMoved);
    connect(&model_, &Model::revisionChanged, transcript_, &TranscriptView::scrollToEnd);
    // Only a new conversation moves on with nothing selected: the next question is typed.
    connect(&model_, &Model::revisionChanged, this, [this] {
        if (!model_.selected())
            setComposing(true);
    });
    connect(&model_, &Model::deletingChanged, this, &AssistantView::showDeleteDialog);
    redraw();
    showDeleteDialog();
}

QToolBar* AssistantView::makeToolbar() {
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("toolbar"));
    toolbar_->setMovable(false);
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Symbols at the size of the dashboard window's toolbar, next to text of the same size.
    toolbar_->setIconSize(QSize(16, 16));
    newConversation_ =
        toolbar_->addAction(symbol(QStringLiteral("square.and.pencil"), Theme::text()), QString(),
                            this, [this] { model_.newConversation(); });
    refresh_ = toolbar_->addAction(symbol(QStringLiteral("arrow.clockwise"), Theme::text()),
                                   QString(), this, [this] { start(model_.refresh()); });
    dashboard_ = toolbar_->addAction(symbol(QStringLiteral("rectangle.grid.2x2"), Theme::text()),
                                     QString(), this, [this] { openWindow_(dashboardWindow); });
    letToolbarTakeFocus(*toolbar_);
    return toolbar_;
}

QWidget* AssistantView::detail() {
    auto* column = new QWidget(split_);
    column->setObjectName(QStringLiteral("detail"));
    column->setAutoFillBackground(true);
    QPalette palette = column->palette();
    palette.setColor(QPalette::Window, Theme::bg());
    column->setPalette(palette);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    banner_ = new Banner(column);
    bannerRefresh_ = new SecondaryButton(QString(), false);
    bannerRefresh_->setObjectName(QStringLiteral("bannerRefresh"));
    connect(bannerRefresh_, &QPushButton::clicked, this, [this] { start(model_.refresh()); });
    bannerSettings_ = new SecondaryButton(QString(), false);
    bannerSettings_->setObjectName(QStringLiteral("bannerSettings"));
    connect(bannerSettings_, &QPushButton::clicked, this, &AssistantView::openSettings);
    banner_->setActions({bannerRefresh_, bannerSettings_});
    layout->addWidget(banner_);

    welcome_ = new WelcomePanel(
        model_, [this] { setComposing(true); }, [this] { openSettings(); });
    transcript_ = new TranscriptView(model_, welcome_, column);
    layout->addWidget(transcript_, 1);
    composer_ = new Composer(model_, column);
    layout->addWidget(composer_);
    return column;
}

void AssistantView::redraw() {
    const Lookup lookup{model_.languageCode()};
    newConversation_->setText(lookup.plain(QStringLiteral("New conversation")));
    newConversation_->setToolTip(lookup.plain(QStringLiteral("New conversation (Ctrl+N)")));
    newConversation_->setEnabled(!model_.busy());
    refresh_->setText(lookup.plain(QStringLiteral("Refresh")));
    refresh_->setToolTip(lookup.plain(QStringLiteral("Refresh the connection and conversations")));
    refresh_->setEnabled(!model_.connecting());
    dashboard_->setText(lookup.plain(QStringLiteral("Dashboard")));
    dashboard_->setToolTip(lookup.plain(QStringLiteral("Show the dashboard window (Ctrl+1)")));

    const std::optional<Failure>& failure = model_.failure();
    banner_->setVisible(failure.has_value());
    if (failure)
        banner_->set(failure->tone(), QStringLiteral("exclamationmark.triangle"),
                     model_.message(failure->code, failure->detail));
    bannerRefresh_->setText(lookup.plain(QStringLiteral("Refresh")));
    bannerRefresh_->setEnabled(!model_.connecting());
    bannerSettings_->setText(lookup.plain(QStringLiteral("Settings")));

    if (deleteDialog_)
        showDeleteDialog();
}

bool AssistantView::composing() const {
    return composer_->field()->hasFocus();
}

void AssistantView::setComposing(bool on) {
    if (on)
        composer_->field()->setFocus(Qt::OtherFocusReason);
    else
        composer_->field()->clearFocus();
}

// The transcript that may hold the focus is rebuilt for the conversation now shown. The focus
// leaves it first, in one step, for where the next action is: the question field for a new
// conversation, or the row that names the conversation now shown.
void AssistantView::selectionMoved() {
    const std::optional<QString>& selected = model_.selected();
    if (!selected) {
        setComposing(true);
        return;
    }
    QWidget* focus = window()->focusWidget();
    if (!focus || transcript_->isAncestorOf(focus))
        sidebar_->focusRow(*selected);
    start(model_.load(*selected));
}

void AssistantView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each time the window opens, not when it comes back from being minimized: the next
    // question is typed.
    if (event->spontaneous())
        return;
    setComposing(true);
    start(model_.refresh());
}

void AssistantView::showDeleteDialog() {
    if (!model_.deleting()) {
        if (deleteDialog_)
            deleteDialog_->close();
        return;
    }
    const Lookup lookup{model_.languageCode()};
    const bool opening = !deleteDialog_;
    if (opening) {
        deleteDialog_ = new QMessageBox(this);
        deleteDialog_->setObjectName(QStringLiteral("deleteDialog"));
        deleteDialog_->setWindowModality(Qt::WindowModal);
        deleteDialog_->setIcon(QMessageBox::Warning);
        // The title comes from the engine: shown as it stands, never read as markup.
        deleteDialog_->setTextFormat(Qt::PlainText);
        deleteButton_ = deleteDialog_->addButton(QString(), QMessageBox::DestructiveRole);
        // Return must not delete: it presses Cancel, also after Tab has moved to Delete.
        deleteButton_->setAutoDefault(false);
        deleteDialog_->setDefaultButton(deleteDialog_->addButton(QMessageBox::Cancel));
        connect(deleteDialog_, &QMessageBox::finished, this, &AssistantView::deleteDialogClosed);
    }
    const QString title = lookup.text(QStringLiteral("Delete “{title}”?"),
                                      {{QStringLiteral("title"), deletingTitle(model_)}});
    deleteDialog_->setWindowTitle(title);
    deleteDialog_->setText(title);
    deleteDialog_->setInformativeText(lookup.plain(QStringLiteral(
        "Its questions and answers are removed from this workspace. This cannot be undone.")));
    deleteButton_->setText(lookup.plain(QStringLiteral("Delete")));
    // Shown once it has its texts, so it is centred on the window at its full size.
    if (opening)
        deleteDialog_->open();
}

void AssistantView::deleteDialogClosed() {
    const bool confirmed = deleteDialog_->clickedButton() == deleteButton_.data();
    deleteDialog_->deleteLater();
    deleteDialog_ = nullptr;
    // Only this dialog deletes; closing it in any other way only withdraws the request.
    if (confirmed && model_.deleting()) {
        start(model_.deleteConversation(*model_.deleting()));
        // The row that had the focus goes; the next question may start the next conversation.
        setComposing(true);
    }
    model_.setDeleting(std::nullopt);
}

void AssistantView::openSettings() {
    openWindow_(settingsWindow);
}

} // namespace tarnwick
