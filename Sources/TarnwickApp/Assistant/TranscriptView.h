#pragma once

#include <QAbstractScrollArea>
#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QTimer>

#include <vector>

namespace tarnwick {

class Model;
class TurnView;

// The transcript of the selected conversation: the welcome panel while there are no turns,
// else one view per turn, then the end marker, in a column at most 760 points wide.
//
// A conversation can hold thousands of turns, so only the turns in and near the visible area
// have views; the others take the place of an estimated height until they come into view.
// Views that scroll far away are dropped; each turn's sources stay open or closed as the
// person left them.
class TranscriptView : public QAbstractScrollArea {
    Q_OBJECT
public:
    TranscriptView(const Model& model, QWidget* welcome, QWidget* parent = nullptr);

    // Scrolls, without animation, until the bottom of the end marker meets the bottom of the
    // visible area, and keeps it there while the turns in view find their heights.
    void scrollToEnd();
    // The y position, in the scrolled content, of the bottom of the end marker.
    int endMarkerBottom() const;

    QWidget* welcome() const { return welcome_; }
    // The views that exist now, by turn index.
    const QMap<qsizetype, TurnView*>& turnViews() const { return built_; }

protected:
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a turn's height is guessed from before it has a view.
    struct Sizes {
        qsizetype questionChars;
        qsizetype answerChars;
        qsizetype answerBreaks;
        qsizetype stepChars;
        qsizetype steps;
        qsizetype limitations;
        bool working;
        bool sources;
    };

    // What one pass of building and measuring did.
    struct Progress {
        bool changed;
        bool unfinished;
    };

    void reset();
    void rebuild();
    void arrange();
    void queueArrange();
    Progress measureVisible(int top, int bottom);
    void place();
    TurnView* build(qsizetype index);
    void drop(qsizetype index);
    void restack();
    int estimate(const Sizes& sizes) const;
    qsizetype firstBelow(int y) const;
    int columnWidth() const;
    int endScroll() const;
    void setScroll(int value);

    const Model& model_;
    QWidget* welcome_;
    std::vector<Sizes> sizes_;
    std::vector<int> heights_;
    std::vector<bool> measured_;
    // The top of each item in the content, and after them the top of the end marker.
    std::vector<int> tops_;
    QMap<qsizetype, TurnView*> built_;
    // Whether each turn's sources are open, by turn id.
    QHash<QString, bool> open_;
    int measuredWidth_ = -1;
    QElapsedTimer slice_;
    QTimer arrangeTimer_;
    bool builtInSlice_ = false;
    bool followEnd_ = false;
    bool arranging_ = false;
    bool scrolling_ = false;
};

} // namespace tarnwick
