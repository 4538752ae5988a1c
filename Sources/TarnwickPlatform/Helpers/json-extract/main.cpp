// tarnwick-json -extract KEYPATH raw -o - FILE
//
// Prints the value at the dot-separated KEYPATH of the JSON object in FILE: a string as it
// is, a number or Boolean in its plain form. A missing key, an object, a list or null is a
// failure (exit status 1); a wrong argument form exits with status 2.

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

bool usageMatches(int argc, char** argv) {
    return argc == 7 && std::strcmp(argv[1], "-extract") == 0 && std::strcmp(argv[3], "raw") == 0 &&
           std::strcmp(argv[4], "-o") == 0 && std::strcmp(argv[5], "-") == 0;
}

std::optional<QJsonValue> readDocument(const char* path) {
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject())
        return std::nullopt;
    return QJsonValue(document.object());
}

QJsonValue valueAt(QJsonValue value, const QString& keyPath) {
    for (const QString& key : keyPath.split(QLatin1Char('.'))) {
        if (!value.isObject())
            return QJsonValue::Undefined;
        value = value.toObject().value(key);
    }
    return value;
}

std::optional<QByteArray> plainForm(const QJsonValue& value) {
    if (value.isString())
        return value.toString().toUtf8();
    if (value.isBool())
        return QByteArray(value.toBool() ? "true" : "false");
    if (!value.isDouble())
        return std::nullopt;
    const QVariant number = value.toVariant();
    if (number.typeId() == QMetaType::LongLong)
        return QByteArray::number(number.toLongLong());
    return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
}

} // namespace

int main(int argc, char** argv) {
    if (!usageMatches(argc, argv)) {
        std::fputs("usage: tarnwick-json -extract KEYPATH raw -o - FILE\n", stderr);
        return 2;
    }
    const auto document = readDocument(argv[6]);
    const auto text =
        document ? plainForm(valueAt(*document, QString::fromUtf8(argv[2]))) : std::nullopt;
    if (!text) {
        std::fprintf(stderr, "tarnwick-json: no plain value at %s in %s\n", argv[2], argv[6]);
        return 1;
    }
    std::fwrite(text->constData(), 1, size_t(text->size()), stdout);
    std::fputc('\n', stdout);
    return 0;
}
