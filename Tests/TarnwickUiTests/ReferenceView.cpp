#include "ReferenceView.h"

#include "RenderedHtml.h"
#include "TarnwickApp/Text/Rendered.h"

#include <QMimeData>
#include <QTextDocument>

#include <cmath>
#include <memory>

namespace tarnwick {
namespace {

const char* const renderedProperty = "tarnwickRendered";

// A copy of rendered text gives it as written, without the joiners that only hold a command's
// hyphens to their lines, as a copy from the label gives it.
class ReferenceView final : public QTextEdit {
public:
    using QTextEdit::QTextEdit;

protected:
    QMimeData* createMimeDataFromSelection() const override {
        QMimeData* selected = QTextEdit::createMimeDataFromSelection();
        if (!property(renderedProperty).toBool())
            return selected;
        const std::unique_ptr<QMimeData> owned(selected);
        auto* copy = new QMimeData;
        copy->setText(withoutHyphenJoiners(selected->text()));
        if (selected->hasHtml())
            copy->setHtml(withoutHyphenJoiners(selected->html()));
        return copy;
    }
};

} // namespace

QTextEdit* referenceView(const WrappingLabel* label, Format format, QWidget* parent) {
    auto* view = new ReferenceView(parent);
    view->setReadOnly(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    view->viewport()->setAutoFillBackground(false);
    view->document()->setDocumentMargin(0);
    view->setTextInteractionFlags(label->isSelectable()
                                      ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                      : Qt::NoTextInteraction);
    view->setFont(label->font());
    QPalette palette = view->palette();
    palette.setColor(QPalette::Text, label->palette().color(label->foregroundRole()));
    palette.setColor(QPalette::Base, Qt::transparent);
    view->setPalette(palette);
    QTextOption option = view->document()->defaultTextOption();
    option.setAlignment(label->alignment() & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view->document()->setDefaultTextOption(option);
    const bool rich = format == Format::rendered;
    view->setProperty(renderedProperty, rich);
    if (rich) {
        view->setHtml(renderedHtml(label->text()));
        breakRenderedLines(view->document());
    } else {
        view->setPlainText(label->text());
    }
    // As wide as the label's text first, then as tall as the text is at that width.
    const int width = label->contentsRect().width();
    view->resize(width, 1);
    view->document()->setTextWidth(width);
    view->resize(width, int(std::ceil(view->document()->size().height())));
    return view;
}

} // namespace tarnwick
