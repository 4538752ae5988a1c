#include "TarnwickCore/Text/Catalog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tarnwick::Catalog;
using tarnwick::CatalogError;

namespace {

QByteArray plist(const char* body) {
    return QByteArray(R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">)") +
           body + "</plist>\n";
}

// One counted entry whose format is `format` and whose variable dictionary is `forms`.
QByteArray pluralEntry(const char* key, const char* format, const char* forms) {
    return QByteArray("<key>") + key + "</key><dict><key>NSStringLocalizedFormatKey</key><string>" +
           format + "</string><key>n</key><dict>" + forms + "</dict></dict>";
}

const char* const goodForms = "<key>NSStringFormatSpecTypeKey</key>"
                              "<string>NSStringPluralRuleType</string>"
                              "<key>NSStringFormatValueTypeKey</key><string>d</string>"
                              "<key>one</key><string>{n} file</string>"
                              "<key>few</key><string>{n} files (few)</string>"
                              "<key>many</key><integer>5</integer>"
                              "<key>other</key><string>{n} files</string>";

class CatalogTest : public testing::Test {
protected:
    QTemporaryDir root;
    QString folder = root.filePath(QStringLiteral("ru.lproj"));

    void SetUp() override { QDir().mkpath(folder); }

    void write(const char* name, const QByteArray& bytes) {
        QFile file(folder + QLatin1Char('/') + QString::fromUtf8(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    std::optional<CatalogError::Kind> failure() {
        try {
            Catalog::load(folder);
        } catch (const CatalogError& error) {
            return error.kind();
        }
        return std::nullopt;
    }
};

} // namespace

TEST_F(CatalogTest, LoadsStringsAndTheCategoryFormsOfEachEntry) {
    write("Localizable.strings",
          plist("<dict><key>Close</key><string>Закрыть</string>"
                "<key>{count} left</key><string>осталось {count}</string></dict>"));
    write("Localizable.stringsdict",
          plist(QByteArray("<dict>" + pluralEntry("{n} files", "%#@n@", goodForms) +
                           pluralEntry("empty", "%#@n@", "") + "</dict>")
                    .constData()));
    const Catalog catalog = Catalog::load(folder);
    EXPECT_EQ(catalog.strings,
              (QHash<QString, QString>{
                  {QStringLiteral("Close"), QStringLiteral("Закрыть")},
                  {QStringLiteral("{count} left"), QStringLiteral("осталось {count}")}}));
    EXPECT_EQ(catalog.plurals.value(QStringLiteral("{n} files")),
              (Catalog::Forms{{QStringLiteral("one"), QStringLiteral("{n} file")},
                              {QStringLiteral("few"), QStringLiteral("{n} files (few)")},
                              {QStringLiteral("other"), QStringLiteral("{n} files")}}));
    ASSERT_TRUE(catalog.plurals.contains(QStringLiteral("empty")));
    EXPECT_TRUE(catalog.plurals.value(QStringLiteral("empty")).isEmpty());
}

TEST_F(CatalogTest, MissingFilesGiveEmptyMaps) {
    EXPECT_EQ(Catalog::load(folder), Catalog());
    EXPECT_EQ(Catalog::load(root.filePath(QStringLiteral("absent.lproj"))), Catalog());
}

TEST_F(CatalogTest, MalformedStringsFailWhole) {
    struct Case {
        QByteArray bytes;
        CatalogError::Kind kind;
    };
    const Case cases[] = {
        {"\"Close\" = \"Закрыть\";", CatalogError::Kind::unparsable},
        {plist("<dict><key>Close</key>"), CatalogError::Kind::unparsable},
        {"", CatalogError::Kind::unparsable},
        {plist("<array><string>Close</string></array>"), CatalogError::Kind::corrupt},
        {plist("<string>Close</string>"), CatalogError::Kind::corrupt},
        {plist("<dict><key>a</key><string>b</string><key>c</key><integer>1</integer></dict>"),
         CatalogError::Kind::corrupt},
        {plist("<dict><key>a</key><dict/></dict>"), CatalogError::Kind::corrupt},
    };
    for (const auto& c : cases) {
        write("Localizable.strings", c.bytes);
        EXPECT_EQ(failure(), c.kind) << c.bytes.constData();
    }
}

TEST_F(CatalogTest, MalformedStringsdictFailsWhole) {
    const QByteArray good = pluralEntry("good", "%#@n@", goodForms);
    const QByteArray bad[] = {
        pluralEntry("x", "%#@n@ files", goodForms), // text after the variable
        pluralEntry("x", "%d %#@n@", goodForms),    // text before it
        pluralEntry("x", "%#@@", goodForms),        // no variable
        pluralEntry("x", "%#@m@", goodForms),       // names a member that is absent
        pluralEntry("x", "n", goodForms),           // not a format at all
        "<key>x</key><dict><key>NSStringLocalizedFormatKey</key><integer>1</integer></dict>",
        "<key>x</key><dict><key>other</key><string>y</string></dict>", // no format
        "<key>x</key><dict><key>NSStringLocalizedFormatKey</key><string>%#@n@</string>"
        "<key>n</key><string>y</string></dict>", // variable is not a dictionary
        "<key>x</key><string>y</string>",        // entry is not a dictionary
    };
    for (const auto& entry : bad) {
        write("Localizable.stringsdict",
              plist(QByteArray("<dict>" + good + entry + "</dict>").constData()));
        EXPECT_EQ(failure(), CatalogError::Kind::corrupt) << entry.constData();
    }
    write("Localizable.stringsdict", plist("<array/>"));
    EXPECT_EQ(failure(), CatalogError::Kind::corrupt);
}

TEST_F(CatalogTest, UnreadableFileFails) {
    QDir().mkpath(folder + QStringLiteral("/Localizable.strings"));
    EXPECT_EQ(failure(), CatalogError::Kind::unreadable);
}
