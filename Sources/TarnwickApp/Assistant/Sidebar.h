#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace tarnwick {

class ConversationRow;
class Model;
class SymbolButton;
class WrappingLabel;

// The assistant's sidebar: the conversations of the workspace, and at its foot the
// connection status with the settings link.
class Sidebar : public QWidget {
    Q_OBJECT
public:
    Sidebar(Model& model, std::function<void()> openSettings, QWidget* parent = nullptr);

    QWidget* list() const { return list_; }
    WrappingLabel* header() const { return header_; }
    const QList<ConversationRow*>& rows() const { return rows_; }
    QWidget* status() const { return status_; }
    QLabel* statusSymbol() const { return statusSymbol_; }
    WrappingLabel* statusText() const { return statusText_; }
    SymbolButton* settingsLink() const { return settings_; }
    // Gives the keyboard focus, ringed, to the row of conversation `id` when it is listed.
    void focusRow(const QString& id);

    void redraw();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* footer(std::function<void()> openSettings);
    void rebuildRows();
    void offerDelete(ConversationRow* row, const QPoint& position);

    Model& model_;
    QWidget* list_;
    QVBoxLayout* rowsLayout_;
    WrappingLabel* header_;
    QList<ConversationRow*> rows_;
    QWidget* status_ = nullptr;
    QLabel* statusSymbol_ = nullptr;
    WrappingLabel* statusText_ = nullptr;
    SymbolButton* settings_ = nullptr;
};

} // namespace tarnwick
