#pragma once

#include "TarnwickApp/Text/StyledText.h"

#include <QFont>
#include <QMimeData>
#include <QString>
#include <QStringView>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace tarnwick {

// What a copy of a part of a text offers the programs that ask for it, as a text view's copy
// offers it: its plain text and its HTML. Nothing is written until a program asks, so that a
// selection offered afresh at each step of the keys or the mouse costs nothing until then, and
// each is written once. A long part's HTML is written by a worker from the first time a program
// asks for it or for what is offered, and offered once it is written: until then a program
// finds the text alone, and the window never waits for it.
class CopiedText final : public QMimeData {
public:
    // Writes on the main thread.
    using Written = std::function<QString()>;
    // Writes on a worker; nothing once `cancelled` turns true.
    using WrittenAside = std::function<std::optional<QString>(const std::atomic<bool>& cancelled)>;

    CopiedText(Written text, Written html);
    CopiedText(Written text, WrittenAside html);
    ~CopiedText() override;

    QStringList formats() const override;
    bool hasFormat(const QString& type) const override;

protected:
    QVariant retrieveData(const QString& type, QMetaType kind) const override;

private:
    struct Aside {
        std::atomic<bool> done = false;
        std::atomic<bool> cancelled = false;
        QString html;
    };

    bool offersHtml() const;

    mutable Written text_;
    mutable Written html_;
    mutable QString writtenText_;
    mutable QString writtenHtml_;
    mutable WrittenAside aside_;
    std::shared_ptr<Aside> made_;
};

// What a copy of [start, end) of rendered `styled` in `font` offers: as a text view's copy of
// rich text, without the joiners that only hold a command's hyphens to its lines.
CopiedText* copiedRendered(std::shared_ptr<const StyledText> styled, const QFont& font, int start,
                           int end);

// What a text view's plain copy gives for `characters`: lines and paragraphs end in a line
// feed and a no-break space is a space. A copy of rich text also leaves out the word joiners
// that hold a command's hyphens to their lines (see `withoutHyphenJoiners`). One pass, so that a
// copy of megabytes costs the window a few milliseconds.
QString plainCopy(QStringView characters, bool rich);

} // namespace tarnwick
