#pragma once

#include <QAbstractButton>

namespace tarnwick {

// One conversation in the sidebar: its title on at most two lines; the selected row sits on
// a soft accent fill with a focus-coloured bar along its leading edge.
class ConversationRow : public QAbstractButton {
    Q_OBJECT
public:
    ConversationRow(QString id, QString title, QWidget* parent = nullptr);

    const QString& id() const { return id_; }
    const QString& title() const { return title_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect textRect(const QRect& bounds) const;

    QString id_;
    QString title_;
    bool selected_ = false;
};

} // namespace tarnwick
