/*
 * Copies in one pass into a string allocated at the input's full length, which is enough because a
 * character is replaced by one other or dropped, never expanded.
 */
#include "TarnwickApp/Text/PlainCopy.h"

#include "TarnwickApp/Text/Rendered.h"

namespace tarnwick {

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
    // Each dropped joiner leaves one unwritten place at the end: "a-", a joiner and "b" are 4
    // characters in and 3 out.
    copy.truncate(written);
    return copy;
}

} // namespace tarnwick
