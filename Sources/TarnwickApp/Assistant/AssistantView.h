#pragma once

#include "TarnwickApp/Model/Tone.h"

#include <QJsonValue>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

class QAction;
class QSplitter;
class QToolBar;

namespace tarnwick {

class Banner;
class Composer;
class Model;
class SecondaryButton;
class Sidebar;
class TranscriptView;
class WelcomePanel;

// The assistant window's content: the conversations with the connection status beside the
// failure banner, the transcript of the selected conversation and the question composer,
// under a toolbar; and the dialog that confirms a deletion.
class AssistantView : public QWidget {
    Q_OBJECT
public:
    // Opens the window with this identifier, as the window registry does.
    using WindowOpener = std::function<void(const QString& window)>;

    AssistantView(Model& model, WindowOpener openWindow, QWidget* parent = nullptr);

    // One fact value of the evidence as one line of text; an undefined value stands for a
    // key that is absent.
    static QString describe(const QJsonValue& value);
    // The title of the conversation waiting for confirmation of its deletion, else empty.
    static QString deletingTitle(const Model& model);
    static QString statusLine(const Model& model);
    static Tone statusTone(const Model& model);
    static QString statusSymbol(const Model& model);
    // The scope's project title, or "All projects".
    static QString scopeTitle(const Model& model);

    // Whether the question field has the keyboard focus; setting it moves the focus.
    bool composing() const;
    void setComposing(bool on);

    QToolBar* toolbar() const { return toolbar_; }
    QAction* newConversationAction() const { return newConversation_; }
    QAction* refreshAction() const { return refresh_; }
    QAction* dashboardAction() const { return dashboard_; }
    Sidebar* sidebar() const { return sidebar_; }
    Banner* banner() const { return banner_; }
    SecondaryButton* bannerRefresh() const { return bannerRefresh_; }
    SecondaryButton* bannerSettings() const { return bannerSettings_; }
    TranscriptView* transcript() const { return transcript_; }
    WelcomePanel* welcome() const { return welcome_; }
    Composer* composer() const { return composer_; }
    // The delete dialog while it is shown.
    QMessageBox* deleteDialog() const { return deleteDialog_; }
    QPushButton* deleteButton() const { return deleteButton_; }

    void redraw();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QToolBar* makeToolbar();
    QWidget* detail();
    void selectionMoved();
    void showDeleteDialog();
    void deleteDialogClosed();
    void openSettings();

    Model& model_;
    WindowOpener openWindow_;
    QToolBar* toolbar_ = nullptr;
    QAction* newConversation_ = nullptr;
    QAction* refresh_ = nullptr;
    QAction* dashboard_ = nullptr;
    QSplitter* split_ = nullptr;
    Sidebar* sidebar_ = nullptr;
    Banner* banner_ = nullptr;
    SecondaryButton* bannerRefresh_ = nullptr;
    SecondaryButton* bannerSettings_ = nullptr;
    WelcomePanel* welcome_ = nullptr;
    TranscriptView* transcript_ = nullptr;
    Composer* composer_ = nullptr;
    QPointer<QMessageBox> deleteDialog_;
    QPointer<QPushButton> deleteButton_;
};

} // namespace tarnwick
