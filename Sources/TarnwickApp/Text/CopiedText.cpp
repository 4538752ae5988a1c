#include "TarnwickApp/Text/CopiedText.h"

#include "TarnwickApp/Text/CopiedHtml.h"
#include "TarnwickApp/Text/Rendered.h"
#include "TarnwickApp/Text/TextPool.h"

#include <QThreadPool>

namespace tarnwick {
namespace {

const QString plainType = QStringLiteral("text/plain");
const QString htmlType = QStringLiteral("text/html");

// The text written, once.
const QString& writtenOnce(CopiedText::Written& write, QString& written) {
    if (write) {
        written = write();
        write = nullptr;
    }
    return written;
}

// Copies up to this long have their HTML written when a program asks for it: a few
// milliseconds at most.
constexpr int writtenWhenAsked = 64 * 1024;

// The HTML of [start, end) of rendered text: written in one pass where it can be, else by way of
// a document; nothing once `cancelled` turns true.
std::optional<QString> renderedHtml(const StyledText& text, const QFont& font, int start, int end,
                                    const std::atomic<bool>* cancelled = nullptr) {
    std::optional<QString> html = copiedHtml(text, start, end, htmlFrame(font), cancelled);
    if (!html && !(cancelled && *cancelled))
        html = documentHtml(text, font, start, end);
    if (html)
        html = withoutHyphenJoiners(std::move(*html));
    return html;
}

} // namespace

CopiedText::CopiedText(Written text, Written html)
    : text_(std::move(text)), html_(std::move(html)) {}

CopiedText::CopiedText(Written text, WrittenAside html)
    : text_(std::move(text)), aside_(std::move(html)), made_(std::make_shared<Aside>()) {}

CopiedText::~CopiedText() {
    if (!made_)
        return;
    made_->cancelled = true;
    // A long copy's HTML may run to a hundred megabytes: a worker frees it.
    copyPool().start([made = std::move(made_)] {});
}

QStringList CopiedText::formats() const {
    QStringList formats{plainType};
    if (offersHtml())
        formats << htmlType;
    return formats;
}

bool CopiedText::hasFormat(const QString& type) const {
    return type == plainType || (type == htmlType && offersHtml());
}

QVariant CopiedText::retrieveData(const QString& type, QMetaType kind) const {
    if (type == plainType)
        return writtenOnce(text_, writtenText_);
    if (type != htmlType)
        return QMimeData::retrieveData(type, kind);
    if (!made_)
        return writtenOnce(html_, writtenHtml_);
    return offersHtml() ? QVariant(made_->html) : QVariant();
}

// A long part's HTML is started the first time anyone asks after it.
bool CopiedText::offersHtml() const {
    if (!made_)
        return true;
    if (aside_) {
        copyPool().start([made = made_, write = std::move(aside_)] {
            if (made->cancelled)
                return;
            std::optional<QString> html = write(made->cancelled);
            if (!html)
                return;
            made->html = std::move(*html);
            made->done = true;
        });
        aside_ = nullptr;
    }
    return made_->done;
}

CopiedText* copiedRendered(std::shared_ptr<const StyledText> styled, const QFont& font, int start,
                           int end) {
    CopiedText::Written text = [styled, start, end] {
        return plainCopy(QStringView(styled->text).mid(start, end - start), true);
    };
    if (end - start <= writtenWhenAsked) {
        return new CopiedText(std::move(text), [styled, font, start, end] {
            return *renderedHtml(*styled, font, start, end);
        });
    }
    return new CopiedText(std::move(text),
                          [styled, font, start, end](const std::atomic<bool>& cancelled) {
                              return renderedHtml(*styled, font, start, end, &cancelled);
                          });
}

QString plainCopy(QStringView characters, bool rich) {
    QString copy(characters.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(copy.data());
    const char16_t* in = characters.utf16();
    qsizetype written = 0;
    for (qsizetype index = 0; index < characters.size(); ++index) {
        char16_t c = in[index];
        // Every character that changes lies above Latin-1's controls: one test for the rest.
        if (c >= QChar::Nbsp) {
            if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                c = u'\n';
            else if (c == QChar::Nbsp)
                c = u' ';
            else if (rich && c == hyphenJoiner && index > 0 && in[index - 1] == u'-')
                continue;
        }
        out[written++] = c;
    }
    copy.truncate(written);
    return copy;
}

} // namespace tarnwick
