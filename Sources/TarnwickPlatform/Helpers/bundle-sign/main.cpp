// tarnwick-bundle-sign: seals an application bundle with a certificate chain and key.
#include "TarnwickPlatform/CodeSigner.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <optional>

namespace {

std::optional<QByteArray> contentsOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Seals an application bundle."));
    parser.addHelpOption();
    const QCommandLineOption identifier(QStringLiteral("identifier"),
                                        QStringLiteral("Bundle identifier to seal."),
                                        QStringLiteral("id"));
    const QCommandLineOption chain(
        QStringLiteral("chain"),
        QStringLiteral("PEM file: signer certificate, then intermediates."),
        QStringLiteral("file"));
    const QCommandLineOption key(QStringLiteral("key"),
                                 QStringLiteral("PEM file: the signer's private key."),
                                 QStringLiteral("file"));
    parser.addOptions({identifier, chain, key});
    parser.addPositionalArgument(QStringLiteral("bundle"), QStringLiteral("The .app folder."));
    parser.process(app);
    if (parser.positionalArguments().size() != 1 || !parser.isSet(identifier) ||
        !parser.isSet(chain) || !parser.isSet(key)) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return 2;
    }
    const auto chainPem = contentsOf(parser.value(chain));
    const auto keyPem = contentsOf(parser.value(key));
    if (!chainPem || !keyPem) {
        std::fputs("bundle-sign: cannot read the chain or the key\n", stderr);
        return 1;
    }
    try {
        tarnwick::signBundle(parser.positionalArguments().constFirst(), parser.value(identifier),
                             *chainPem, *keyPem);
    } catch (const tarnwick::SigningError& error) {
        std::fprintf(stderr, "bundle-sign: %s\n", error.what());
        return 1;
    }
    return 0;
}
