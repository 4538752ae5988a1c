#include "TarnwickCore/Text/Localizer.h"
#include "TarnwickPlatform/Bundle.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tarnwick::Bundle;
using tarnwick::Catalog;
using tarnwick::Localizer;
namespace Localization = tarnwick::Localization;

namespace {

const QString filesKey = QStringLiteral("{count} files");
const QString onlyEnglishKey = QStringLiteral("{count} minutes");

Localizer fixtureLocalizer() {
    Catalog russian;
    russian.strings.insert(QStringLiteral("Close"), QStringLiteral("Закрыть"));
    russian.strings.insert(QStringLiteral("Up to {limit}"), QStringLiteral("До {limit}"));
    russian.plurals.insert(filesKey, {{QStringLiteral("one"), QStringLiteral("{count} файл")},
                                      {QStringLiteral("few"), QStringLiteral("{count} файла")},
                                      {QStringLiteral("other"), QStringLiteral("{count} файлов")}});
    russian.plurals.insert(QStringLiteral("formless"), {});
    Catalog english;
    english.strings.insert(QStringLiteral("Close"), QStringLiteral("Shut"));
    english.plurals.insert(filesKey, {{QStringLiteral("one"), QStringLiteral("{count} file")},
                                      {QStringLiteral("other"), QStringLiteral("{count} files")}});
    english.plurals.insert(onlyEnglishKey,
                           {{QStringLiteral("one"), QStringLiteral("{count} minute")},
                            {QStringLiteral("other"), QStringLiteral("{count} minutes")}});
    return {russian, english};
}

} // namespace

TEST(Localizer, TextTakesRussianOnlyForRuAndNeverTheEnglishCatalog) {
    const Localizer localizer = fixtureLocalizer();
    const QString close = QStringLiteral("Close");
    EXPECT_EQ(localizer.text(close, QStringLiteral("ru"), {}), QStringLiteral("Закрыть"));
    EXPECT_EQ(localizer.text(close, QStringLiteral("en"), {}), close);
    EXPECT_EQ(localizer.text(close, QStringLiteral("RU"), {}), close);
    EXPECT_EQ(localizer.text(QStringLiteral("Unknown {x}"), QStringLiteral("ru"),
                             {{QStringLiteral("x"), QStringLiteral("1")}}),
              QStringLiteral("Unknown 1"));
    EXPECT_EQ(localizer.text(QStringLiteral("Up to {limit}"), QStringLiteral("ru"),
                             {{QStringLiteral("limit"), QStringLiteral("5")}}),
              QStringLiteral("До 5"));
    EXPECT_EQ(Localizer({}, {}).text(close, QStringLiteral("ru"), {}), close);
}

TEST(Localizer, PluralPicksFormsAndRuleByLanguage) {
    const Localizer localizer = fixtureLocalizer();
    struct Case {
        QString key;
        qint64 count;
        const char* language;
        const char* expected;
    };
    const Case cases[] = {
        {filesKey, 1, "ru", "1 файл"},
        {filesKey, 22, "ru", "22 файла"},
        {filesKey, 5, "ru", "5 файлов"}, // no `many` form: falls back to `other`
        {filesKey, 1, "en", "1 file"},
        {filesKey, 2, "en", "2 files"},
        {onlyEnglishKey, 2, "ru", "2 minutes"}, // English forms take the English rule
        {onlyEnglishKey, 21, "ru", "21 minutes"},
        {onlyEnglishKey, 1, "ru", "1 minute"},
        {QStringLiteral("formless"), 3, "ru", "formless"},
        {QStringLiteral("{count} nowhere"), 3, "ru", "3 nowhere"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(localizer.plural(c.key, c.count, QString::fromUtf8(c.language),
                                   {{QStringLiteral("count"), QString::number(c.count)}}),
                  QString::fromUtf8(c.expected))
            << c.key.toStdString() << " " << c.count << " " << c.language;
    }
}

namespace {

const QByteArray russianStrings = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Close</key><string>Закрыть</string></dict></plist>
)";
const QByteArray englishPlurals = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>{count} files</key><dict>
<key>NSStringLocalizedFormatKey</key><string>%#@count@</string>
<key>count</key><dict><key>one</key><string>one file</string>
<key>other</key><string>{count} files</string></dict></dict></dict></plist>
)";

// A program at X.app/Contents/bin/tarnwick inside a temporary folder.
class ResourceFolderTest : public testing::Test {
protected:
    QTemporaryDir root;
    QString app = root.filePath(QStringLiteral("Tarnwick.app"));
    Bundle bundle = Bundle::at(app + QStringLiteral("/Contents/bin/tarnwick"));
    QString bundleName = QStringLiteral("/ProjectTarnwick_TarnwickCore.bundle");

    static void write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    void placeCatalogs(const QString& folder) {
        write(folder + QStringLiteral("/ru.lproj/Localizable.strings"), russianStrings);
        write(folder + QStringLiteral("/en.lproj/Localizable.stringsdict"), englishPlurals);
    }
};

} // namespace

TEST_F(ResourceFolderTest, CandidatesAreSearchedInOrder) {
    const QStringList candidates{
        app + QStringLiteral("/Contents/Resources"),
        app + bundleName,
        app + bundleName + QStringLiteral("/Contents/Resources"),
        app + QStringLiteral("/Contents/bin") + bundleName,
        app + QStringLiteral("/Contents/bin") + bundleName + QStringLiteral("/Contents/Resources"),
    };
    for (const QString& candidate : candidates)
        placeCatalogs(candidate);
    for (const QString& candidate : candidates) {
        EXPECT_EQ(Localization::resourceDirectory(bundle), candidate);
        QDir(candidate + QStringLiteral("/ru.lproj")).removeRecursively();
    }
    EXPECT_FALSE(Localization::resourceDirectory(bundle));
}

TEST_F(ResourceFolderTest, OutsideABundleTheExecutableFolderHoldsTheCatalogBundle) {
    const QString folder = root.filePath(QStringLiteral("build/bin"));
    placeCatalogs(folder + bundleName);
    EXPECT_EQ(Localization::resourceDirectory(Bundle::at(folder + QStringLiteral("/tests"))),
              folder + bundleName);
}

TEST_F(ResourceFolderTest, LoadTakesBothCatalogsFromTheFoundFolder) {
    placeCatalogs(app + QStringLiteral("/Contents/Resources"));
    const Localizer localizer = Localizer::load(bundle);
    EXPECT_EQ(localizer.text(QStringLiteral("Close"), QStringLiteral("ru"), {}),
              QStringLiteral("Закрыть"));
    EXPECT_EQ(localizer.plural(QStringLiteral("{count} files"), 1, QStringLiteral("en"), {}),
              QStringLiteral("one file"));
}

TEST_F(ResourceFolderTest, AMalformedCatalogIsEmptiedAlone) {
    const QString folder = app + QStringLiteral("/Contents/Resources");
    placeCatalogs(folder);
    write(folder + QStringLiteral("/ru.lproj/Localizable.stringsdict"), "<plist><dict>");
    const Localizer localizer = Localizer::load(bundle);
    EXPECT_EQ(localizer.text(QStringLiteral("Close"), QStringLiteral("ru"), {}),
              QStringLiteral("Close"));
    EXPECT_EQ(localizer.plural(QStringLiteral("{count} files"), 1, QStringLiteral("ru"), {}),
              QStringLiteral("one file"));
}

TEST_F(ResourceFolderTest, WithoutARussianStringsFileNoCatalogLoads) {
    const QString folder = app + QStringLiteral("/Contents/Resources");
    write(folder + QStringLiteral("/en.lproj/Localizable.stringsdict"), englishPlurals);
    const Localizer localizer = Localizer::load(bundle);
    EXPECT_EQ(localizer.plural(QStringLiteral("{count} files"), 1, QStringLiteral("en"), {}),
              QStringLiteral("{count} files"));
}

TEST(CatalogBundle, TheBuildPlacesEveryCatalogBesideThePrograms) {
    const QString source = QStringLiteral(TARNWICK_SOURCE_DIR "/Sources/TarnwickCore/Resources");
    const QString placed =
        QStringLiteral(TARNWICK_BINARY_DIR "/bin/ProjectTarnwick_TarnwickCore.bundle");
    ASSERT_TRUE(QFileInfo(placed).isDir());
    QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile original(path);
        QFile copy(placed + path.mid(source.size()));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly))
            << path.toStdString();
        EXPECT_EQ(copy.readAll(), original.readAll()) << path.toStdString();
    }
    if (QFileInfo::exists(source + QStringLiteral("/ru.lproj/Localizable.strings"))) {
        EXPECT_EQ(Localization::resourceDirectory(Bundle::main()), placed);
        for (const char* language : {"/ru.lproj", "/en.lproj"})
            EXPECT_NO_THROW(Catalog::load(placed + QString::fromUtf8(language))) << language;
    }
}

TEST(CatalogBundle, ABundledProgramFindsTheCatalogsInsideItsBundle) {
    const QString app = QStringLiteral(TARNWICK_BINARY_DIR "/ProjectTarnwick.app");
    const Bundle bundled = Bundle::at(app + QStringLiteral("/Contents/bin/ProjectTarnwick"));
    const auto folder = Localization::resourceDirectory(bundled);
    ASSERT_TRUE(folder);
    EXPECT_TRUE(folder->startsWith(app + QLatin1Char('/'))) << folder->toStdString();
    EXPECT_NE(Localizer::load(bundled).text(QStringLiteral("Close"), QStringLiteral("ru"), {}),
              QStringLiteral("Close"));
}
