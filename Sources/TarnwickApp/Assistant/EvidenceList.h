#pragma once

#include "TarnwickApp/Model/Lookup.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace tarnwick {

// The entries of an open sources group, one per evidence item, one below the other.
//
// An answer may rest on thousands of items, so an entry is built only when it comes into
// view, a few at a time between frames, and dropped again when it is far out of view; an
// estimate of its height, then its measured height, stands in for it meanwhile.
class EvidenceList : public QWidget {
    Q_OBJECT
public:
    EvidenceList(Lookup lookup, QList<QJsonObject> evidence, QWidget* parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

    // The entries built so far, by position; null where none is built yet.
    const std::vector<QWidget*>& entries() const { return entries_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void measureAt(int width) const;
    void restack() const;
    int estimate(const QJsonObject& item) const;
    void buildVisible();
    void dropFarFrom(const QRect& visible);
    void place();

    Lookup lookup_;
    QList<QJsonObject> evidence_;
    std::vector<QWidget*> entries_;
    mutable std::vector<int> heights_;
    // The top of each entry, and after them the bottom of the last.
    mutable std::vector<int> tops_;
    mutable int measuredWidth_ = -1;
    // The line spacing of the heading, the source line and a fact.
    struct {
        int heading;
        int source;
        int fact;
    } lineHeights_;
    QTimer slice_;
};

} // namespace tarnwick
