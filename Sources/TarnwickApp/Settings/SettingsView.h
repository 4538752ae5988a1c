#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <stop_token>

class QLineEdit;
class QPushButton;

namespace tarnwick {

class BusyIndicator;
class LoginItem;
class Model;
class PhraseSettings;
class PrimaryButton;
class SecondaryButton;
class Segmented;
class SettingsStatus;
class Switch;
class WrappingLabel;

// The settings window's content: the engine program and workspace, the interface language,
// opening at login, usage data, the secret-prompt phrase, Save and the connection's state.
// It edits the model's and the login item's values and stores nothing itself.
class SettingsView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int contentWidth = 600;

    // The open panel: a folder when `directory`, else a file, starting in the folder `start`;
    // nothing when cancelled.
    using Chooser = std::function<std::optional<QString>(QWidget* parent, bool directory,
                                                         const QString& start)>;
    static std::optional<QString> openPanel(QWidget* parent, bool directory, const QString& start);
    // Where the panel for `path` starts: the folder itself, or for a file its folder, else the
    // nearest folder above it that exists; the home folder for a path that is not absolute.
    static QString startFolder(const QString& path, bool directory);

    SettingsView(Model& model, LoginItem& loginItem, Chooser chooser = openPanel,
                 QWidget* parent = nullptr);

    // Runs the open panel and puts the chosen path into the model, unsaved.
    void choose(bool directory);

    struct PathRow {
        WrappingLabel* title;
        QLineEdit* field;
        SecondaryButton* choose;
    };
    const PathRow& executableRow() const { return executable_; }
    const PathRow& workspaceRow() const { return workspace_; }
    WrappingLabel* introduction() const { return introduction_; }
    Segmented* languagePicker() const { return language_; }
    Switch* loginSwitch() const { return login_; }
    QWidget* usageSection() const { return usage_; }
    Switch* usageSwitch() const { return usageSwitch_; }
    PhraseSettings* phraseSettings() const { return phrase_; }
    PrimaryButton* saveButton() const { return save_; }
    QWidget* checking() const { return checking_; }
    WrappingLabel* checkingText() const { return checkingText_; }
    SettingsStatus* status() const { return status_; }
    WrappingLabel* closingNote() const { return closing_; }

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    PathRow row(QLayout* layout, bool directory);
    QWidget* buildLanguage();
    QWidget* buildLogin();
    QWidget* buildUsage();
    QWidget* buildSaveRow();
    void redraw();
    void save();
    // The width is fixed; the height is whatever the wrapped texts need at that width.
    void fitHeight();

    Model& model_;
    LoginItem& loginItem_;
    Chooser chooser_;
    WrappingLabel* introduction_;
    PathRow executable_;
    PathRow workspace_;
    WrappingLabel* languageCaption_;
    Segmented* language_;
    WrappingLabel* languageNote_;
    Switch* login_;
    WrappingLabel* loginNote_;
    QWidget* usage_;
    Switch* usageSwitch_;
    WrappingLabel* usageNote_;
    PhraseSettings* phrase_;
    PrimaryButton* save_;
    QWidget* checking_;
    WrappingLabel* checkingText_;
    SettingsStatus* status_;
    WrappingLabel* closing_;
    // Stops the usage-data load that the shown section started.
    std::optional<std::stop_source> usageLoad_;
};

} // namespace tarnwick
