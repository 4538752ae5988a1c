#include "TarnwickPlatform/Bundle.h"
#include "TarnwickPlatform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

QByteArray bigEndian(quint64 value, int width) {
    QByteArray bytes;
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        bytes.append(char((value >> shift) & 0xFF));
    return bytes;
}

// A binary property list of the given encoded objects (marker and body; references two bytes
// wide), the first one at the top.
QByteArray binaryList(const QList<QByteArray>& objects) {
    QByteArray list = "bplist00";
    QList<qsizetype> offsets;
    for (const QByteArray& object : objects) {
        offsets.append(list.size());
        list += object;
    }
    const qsizetype table = list.size();
    for (const qsizetype offset : offsets)
        list += bigEndian(quint64(offset), 4);
    list += QByteArray(6, '\0') + char(4) + char(2) + bigEndian(quint64(objects.size()), 8) +
            bigEndian(0, 8) + bigEndian(quint64(table), 8);
    return list;
}

QByteArray reference(int index) {
    return bigEndian(quint64(index), 2);
}

QByteArray asciiString(const QByteArray& text) {
    if (text.size() < 15)
        return char(0x50 | text.size()) + text;
    return QByteArray("\x5F\x10") + char(text.size()) + text;
}

// Arrays that each refer twice to the next: a few hundred bytes that expand to 2^40 nodes.
QByteArray sharedReferences() {
    QList<QByteArray> objects;
    for (int i = 0; i < 40; ++i)
        objects.append(char(0xA2) + reference(i + 1) + reference(i + 1));
    objects.append(asciiString("x"));
    return binaryList(objects);
}

QByteArray deeplyNested(int levels) {
    QList<QByteArray> objects;
    for (int i = 0; i < levels; ++i)
        objects.append(char(0xA1) + reference(i + 1));
    objects.append(asciiString("x"));
    return binaryList(objects);
}

QByteArray dictionary(const QByteArray& key, const QByteArray& value) {
    return binaryList(
        {char(0xD1) + reference(1) + reference(2), asciiString(key), asciiString(value)});
}

TEST(PropertyListBounds, RefusesWorkBeyondTheBounds) {
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"shared references", sharedReferences()},
        {"deeply nested binary", deeplyNested(20000)},
        {"deeply nested XML", "<plist>" + QByteArray("<array>").repeated(50000) + "</plist>"},
        {"a key with U+0000", dictionary(QByteArray("a\0b", 3), "x")},
        {"a reference outside the list", binaryList({char(0xA1) + reference(7)})},
        {"a trailer only", binaryList({}).right(32)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PropertyList::parse(c.bytes), std::nullopt) << c.what;
}

TEST(PropertyListBounds, KeepsListsWithinTheBounds) {
    EXPECT_EQ(
        PropertyList::parse(dictionary("CFBundleExecutable", "Tool")),
        QVariant(QVariantMap{{QStringLiteral("CFBundleExecutable"), QStringLiteral("Tool")}}));
    const auto nested = PropertyList::parse(deeplyNested(100));
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->typeId(), QMetaType::QVariantList);
    EXPECT_TRUE(PropertyList::parse("<plist><array><dict/>" + QByteArray("<array>").repeated(100) +
                                    QByteArray("</array>").repeated(100) + "</array></plist>"));
}

TEST(PropertyListBounds, AnExecutableNameWithNulIsNoBundle) {
    QTemporaryDir root;
    const QString bundle = root.filePath(QStringLiteral("Tool.app"));
    QDir().mkpath(bundle + QStringLiteral("/Contents/bin"));
    for (const QByteArray& name : {QByteArray("Tool"), QByteArray("To\0ol", 5)}) {
        QFile info(bundle + QStringLiteral("/Contents/Info.plist"));
        ASSERT_TRUE(info.open(QIODevice::WriteOnly | QIODevice::Truncate));
        info.write(dictionary("CFBundleExecutable", name));
        info.close();
        EXPECT_EQ(Bundle::folder(bundle).has_value(), name.size() == 4) << name.size();
    }
}

} // namespace
} // namespace tarnwick
