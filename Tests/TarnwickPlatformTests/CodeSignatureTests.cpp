/*
 * Signs small application bundles with certificates made on the spot and checks which status
 * follows from a change to the bundle, its signer, the requirement or the anchors. The
 * certificates are made once for the suite by the openssl program, which must be installed. A test
 * then builds a bundle, signs it with signBundle and asks CodeSignature::checkValidity for the
 * result. Signing leaves a manifest, CodeResources, and a signature over it, CodeSignature, in
 * Contents/_CodeSignature. A change made to test the seal has to come after signing, or it would
 * be sealed along with the rest.
 */
#include "TarnwickPlatform/CodeSignature.h"
#include "TarnwickPlatform/CodeSigner.h"
#include "TarnwickPlatform/VerifiedSeal.h"

#include "Support/FileContents.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <functional>
#include <utility>

namespace CodeSignature = tarnwick::CodeSignature;
namespace Status = CodeSignature::Status;
using tarnwick::fileContents;
using tarnwick::signBundle;
using tarnwick::SigningError;

namespace {

const QString identifier = QStringLiteral("org.tarnwick.ProjectTarnwick");
// The certificate extension that the requirement asks for. The certificate named leaf carries it,
// the one named plain does not.
const QString marker = QStringLiteral("1.2.840.113635.100.6.1.13");
const std::uint32_t allChecks = CodeSignature::checkAllArchitectures |
                                CodeSignature::checkNestedCode | CodeSignature::strictValidate;

// An existing file is truncated and rewritten in place, so the cases below use this both to add
// files and to change them. A failed assertion ends this helper, not the test that called it.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A throwaway root, intermediate and signers, made by the openssl program.
class Authority {
public:
    // The folder must exist and outlive this object's use. A certificate's files share its name
    // there, with .key, .pem, .ext and .csr as endings.
    explicit Authority(const QString& folder) : dir_(folder) {}

    // Makes a self-signed certificate that may issue others. Its key has no passphrase, so later
    // steps can read it without a prompt.
    void makeRoot(const QString& name) {
        run({QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
             QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
             QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
             QStringLiteral("-keyout"), path(name + QStringLiteral(".key")), QStringLiteral("-out"),
             path(name + QStringLiteral(".pem")), QStringLiteral("-days"), QStringLiteral("2"),
             QStringLiteral("-subj"), QStringLiteral("/CN=") + name, QStringLiteral("-addext"),
             QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
             QStringLiteral("keyUsage=critical,keyCertSign")});
    }

    // The issuer's .pem and .key must already be there, so certificates are made from the root
    // down. The first command makes a key and a request, the second signs the request with the
    // issuer's key. The extensions come from the .ext file written here, not from the request.
    void issue(const QString& name, const QString& issuer, const QString& subject,
               const QByteArray& extensions) {
        writeFile(path(name + QStringLiteral(".ext")), extensions);
        run({QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"),
             QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"),
             QStringLiteral("-nodes"), QStringLiteral("-keyout"),
             path(name + QStringLiteral(".key")), QStringLiteral("-out"),
             path(name + QStringLiteral(".csr")), QStringLiteral("-subj"), subject});
        run({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
             path(name + QStringLiteral(".csr")), QStringLiteral("-CA"),
             path(issuer + QStringLiteral(".pem")), QStringLiteral("-CAkey"),
             path(issuer + QStringLiteral(".key")), QStringLiteral("-set_serial"),
             QString::number(++serial_), QStringLiteral("-days"), QStringLiteral("2"),
             QStringLiteral("-extfile"), path(name + QStringLiteral(".ext")),
             QStringLiteral("-out"), path(name + QStringLiteral(".pem"))});
    }

    QString path(const QString& file) const { return dir_.filePath(file); }
    QByteArray pem(const QString& name) const {
        return fileContents(path(name + QStringLiteral(".pem")));
    }
    QByteArray key(const QString& name) const {
        return fileContents(path(name + QStringLiteral(".key")));
    }

private:
    // A failure is reported with openssl's own message but returns from this function only; the
    // caller carries on with its next step.
    static void run(const QStringList& arguments) {
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), arguments);
        ASSERT_TRUE(openssl.waitForFinished());
        ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    }

    QDir dir_;
    // Raised before use, so intermediate, leaf and plain get 1, 2 and 3, and no issuer gives out
    // one number twice.
    int serial_ = 0;
};

const QByteArray leafExtensions = "basicConstraints=CA:FALSE\n"
                                  "keyUsage=critical,digitalSignature\n"
                                  "extendedKeyUsage=codeSigning\n"
                                  "1.2.840.113635.100.6.1.13=DER:05:00\n";

// The cases below change the bundle through the fixture, so its helpers are public.
class CodeSignatureTest : public testing::Test {
public:
    // Runs once, since each certificate costs one or two runs of openssl and the tests only read
    // them. The stranger is a root that issued nothing. The plain signer has leaf's issuer and
    // unit but lacks the marker, so a refusal of it comes from the certificate's extensions.
    static void SetUpTestSuite() {
        keys_ = new QTemporaryDir;
        authority_ = new Authority(keys_->path());
        authority_->makeRoot(QStringLiteral("root"));
        authority_->makeRoot(QStringLiteral("stranger"));
        authority_->issue(QStringLiteral("intermediate"), QStringLiteral("root"),
                          QStringLiteral("/CN=Intermediate"),
                          "basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign\n");
        authority_->issue(QStringLiteral("leaf"), QStringLiteral("intermediate"),
                          QStringLiteral("/CN=Signer/OU=TARNWICK01"), leafExtensions);
        authority_->issue(QStringLiteral("plain"), QStringLiteral("intermediate"),
                          QStringLiteral("/CN=Plain/OU=TARNWICK01"),
                          "basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n");
    }
    static void TearDownTestSuite() {
        // The folder of keys is removed with keys_, so the authority that points into it goes
        // first.
        delete authority_;
        delete keys_;
    }

    // Each test gets a new fixture object and with it a new folder, so it starts with an unsigned
    // bundle.
    void SetUp() override { makeBundle(dir_.path()); }

    // Also moves the fixture: contents(), sign() and check() work on bundle_, so after this call
    // they refer to the new bundle.
    void makeBundle(const QString& folder) {
        bundle_ = QDir(folder).filePath(QStringLiteral("ProjectTarnwick.app"));
        writeFile(contents(QStringLiteral("Info.plist")), "<plist/>");
        writeFile(contents(QStringLiteral("bin/ProjectTarnwick")), "program");
        writeFile(contents(QStringLiteral("Resources/engine/bin/project-tarnwick")), "engine");
        // The target is relative to the link's folder, so it leads from Contents/Resources to
        // Contents/bin/ProjectTarnwick and stays inside the bundle.
        QFile::link(QStringLiteral("../bin/ProjectTarnwick"),
                    contents(QStringLiteral("Resources/app")));
    }

    QString contents(const QString& relative) const {
        return bundle_ + QStringLiteral("/Contents/") + relative;
    }
    // The signer comes first, then its issuer. The root is left out, so trust depends on the
    // anchors handed to the check.
    QByteArray chain(const QString& leaf = QStringLiteral("leaf")) const {
        return authority_->pem(leaf) + authority_->pem(QStringLiteral("intermediate"));
    }
    void sign(const QString& leaf = QStringLiteral("leaf")) const {
        // Throws SigningError when the bundle cannot be sealed or the key does not fit.
        signBundle(bundle_, identifier, chain(leaf), authority_->key(leaf));
    }
    std::int32_t check(const CodeSignature::Requirement& requirement,
                       const QByteArray& anchors) const {
        // A folder that is not taken as code at all is reported as notSigned, so the cases can
        // compare a single status.
        const auto code = CodeSignature::staticCode(bundle_);
        return code ? CodeSignature::checkValidity(*code, requirement, allChecks, anchors)
                    : Status::notSigned;
    }
    std::int32_t check() const {
        // The requirement and root that a bundle signed by leaf meets.
        return check({identifier, marker, QStringLiteral("TARNWICK01")},
                     authority_->pem(QStringLiteral("root")));
    }

    static QTemporaryDir* keys_;
    static Authority* authority_;
    QTemporaryDir dir_;
    QString bundle_;
};

QTemporaryDir* CodeSignatureTest::keys_ = nullptr;
Authority* CodeSignatureTest::authority_ = nullptr;

} // namespace

TEST_F(CodeSignatureTest, SignedBundleIsValid) {
    sign();
    EXPECT_EQ(check(), Status::valid);
}

TEST_F(CodeSignatureTest, HelperProgramSigns) {
    // The chain goes to the suite's shared folder, beside the key file made there earlier. The
    // bundle the program signs has to pass the same check as one signed through signBundle.
    writeFile(authority_->path(QStringLiteral("chain.pem")), chain());
    QProcess helper;
    helper.start(QStringLiteral(TARNWICK_BINARY_DIR "/bin/tarnwick-bundle-sign"),
                 {QStringLiteral("--identifier"), identifier, QStringLiteral("--chain"),
                  authority_->path(QStringLiteral("chain.pem")), QStringLiteral("--key"),
                  authority_->path(QStringLiteral("leaf.key")), bundle_});
    ASSERT_TRUE(helper.waitForFinished());
    EXPECT_EQ(helper.exitCode(), 0) << helper.readAllStandardError().toStdString();
    EXPECT_EQ(check(), Status::valid);
}

TEST_F(CodeSignatureTest, PathSpellingDoesNotMatter) {
    // The running program finds its bundle by an absolute path; a signer may be handed a
    // relative one.
    const QString absolute = bundle_;
    const QString relative = QDir::current().relativeFilePath(absolute);
    // Both rounds use one bundle, so the second signs over the first one's seal.
    const std::pair<QString, QString> cases[] = {{relative, absolute}, {absolute, relative}};
    for (const auto& [signedAs, checkedAs] : cases) {
        bundle_ = signedAs;
        sign();
        bundle_ = checkedAs;
        EXPECT_EQ(check(), Status::valid) << "signed as " << signedAs.toStdString();
    }
}

TEST_F(CodeSignatureTest, ChangedBundlesAreInvalid) {
    struct Case {
        const char* what;
        std::function<void(CodeSignatureTest&)> change;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"changed file",
         [](CodeSignatureTest& t) {
             // Four bytes in place of the six of "engine", so here the size changes as well.
             writeFile(t.contents(QStringLiteral("Resources/engine/bin/project-tarnwick")), "evil");
         },
         Status::resourceModified},
        // What an earlier check found is kept per file identity; none of these may pass for
        // the file that was checked.
        {"changed in place, same size, times put back",
         [](CodeSignatureTest& t) {
             // Overwriting four bytes turns "engine" into "EVILne": still six bytes, in the same
             // file.
             const QByteArray engine = QFile::encodeName(
                 t.contents(QStringLiteral("Resources/engine/bin/project-tarnwick")));
             struct stat before {};
             ::stat(engine.constData(), &before);
             const int fd = ::open(engine.constData(), O_WRONLY);
             ASSERT_EQ(::pwrite(fd, "EVIL", 4, 0), 4);
             ::close(fd);
             // Access and modification time are put back in that order. The change time cannot be
             // set this way and still moves, so it remains as a trace of the write.
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ::utimensat(AT_FDCWD, engine.constData(), times, 0);
         },
         Status::resourceModified},
        {"replaced by a same-size file with the same times",
         [](CodeSignatureTest& t) {
             const QString engine =
                 t.contents(QStringLiteral("Resources/engine/bin/project-tarnwick"));
             const QString other = engine + QStringLiteral(".new");
             // Six bytes, as many as "engine", but in a new file with its own inode.
             writeFile(other, "EVILne");
             struct stat before {};
             ::stat(QFile::encodeName(engine).constData(), &before);
             const timespec times[2] = {before.st_atim, before.st_mtim};
             ::utimensat(AT_FDCWD, QFile::encodeName(other).constData(), times, 0);
             // Renaming puts the new file at the sealed path and leaves no .new file behind, which
             // would otherwise be reported as unsealed.
             ASSERT_EQ(::rename(QFile::encodeName(other).constData(),
                                QFile::encodeName(engine).constData()),
                       0);
         },
         Status::resourceModified},
        {"added file",
         [](CodeSignatureTest& t) { writeFile(t.contents(QStringLiteral("bin/extra")), "x"); },
         Status::resourceUnsealed},
        {"added file in the seal folder",
         [](CodeSignatureTest& t) {
             // The seal folder holds the seal itself and is not part of what the manifest covers,
             // so an extra file there does not count.
             writeFile(t.contents(QStringLiteral("_CodeSignature/extra")), "x");
         },
         Status::valid},
        {"removed file",
         [](CodeSignatureTest& t) { QFile::remove(t.contents(QStringLiteral("Info.plist"))); },
         Status::resourceMissing},
        {"link that leaves the bundle",
         [](CodeSignatureTest& t) {
             // In this loop the bundle lies in a folder of its own, so the fixture's dir_ is
             // outside it.
             QFile::link(t.dir_.path(), t.contents(QStringLiteral("Resources/outside")));
         },
         Status::resourceUnsealed},
        {"link retargeted",
         [](CodeSignatureTest& t) {
             // Removed first, because QFile::link does not replace an existing file. The new
             // target is still inside the bundle, so it is the changed target alone that counts.
             QFile::remove(t.contents(QStringLiteral("Resources/app")));
             QFile::link(QStringLiteral("../Info.plist"),
                         t.contents(QStringLiteral("Resources/app")));
         },
         Status::resourceModified},
        {"file swapped for a link out",
         [](CodeSignatureTest& t) {
             const QString engine =
                 t.contents(QStringLiteral("Resources/engine/bin/project-tarnwick"));
             // A sealed regular file that has become a link is reported as missing, not as
             // modified: the link does not stand in for the file.
             QFile::remove(engine);
             QFile::link(QStringLiteral("/bin/sh"), engine);
         },
         Status::resourceMissing},
        {"manifest rewritten",
         [](CodeSignatureTest& t) {
             const QString path = t.contents(QStringLiteral("_CodeSignature/CodeResources"));
             // The old bytes are read before writeFile truncates the same file. The signature was
             // made over the manifest as it was, so it no longer fits.
             writeFile(path, fileContents(path).replace("ProjectTarnwick\"", "Other\""));
         },
         Status::signatureInvalid},
        {"signed again by a signer the requirement refuses",
         [](CodeSignatureTest& t) { t.sign(QStringLiteral("plain")); }, Status::requirementFailed},
        {"no signature",
         [](CodeSignatureTest& t) {
             // The manifest stays; without the signature beside it the bundle counts as unsigned.
             QFile::remove(t.contents(QStringLiteral("_CodeSignature/CodeSignature")));
         },
         Status::notSigned},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so that one change does not carry over into the next.
        const QTemporaryDir folder;
        makeBundle(folder.path());
        sign();
        // Shows that the bundle was valid before the change. It also lets the check keep its
        // findings, so the second one has to notice that they no longer apply.
        EXPECT_EQ(check(), Status::valid) << c.what;
        c.change(*this);
        EXPECT_EQ(check(), c.expected) << c.what;
    }
}

// The caller holds the engine open to start it after the check: the check covers that very
// file, not only what lies at its path.
TEST_F(CodeSignatureTest, AHeldFileMustBeTheSealedOne) {
    sign();
    // Counted from the bundle's root, so it begins with Contents.
    const QString relative = QStringLiteral("Contents/Resources/engine/bin/project-tarnwick");
    const QString other = dir_.filePath(QStringLiteral("other"));
    writeFile(other, "evil");
    const auto code = CodeSignature::staticCode(bundle_);
    ASSERT_TRUE(code);
    const CodeSignature::Requirement requirement{identifier, marker, QStringLiteral("TARNWICK01")};
    const QByteArray root = authority_->pem(QStringLiteral("root"));
    // The sealed engine is untouched in both cases. In the second, the open descriptor belongs to
    // another file, and that alone makes the result resourceModified.
    const std::pair<QString, std::int32_t> cases[] = {
        {bundle_ + u'/' + relative, Status::valid},
        {other, Status::resourceModified},
    };
    for (const auto& [path, expected] : cases) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(CodeSignature::checkValidity(*code, requirement, allChecks, root,
                                               CodeSignature::HeldFile{relative, fd}),
                  expected)
            << path.toStdString();
        ::close(fd);
    }
}

// A verified seal is remembered by its bytes; it must not outlive its certificates, which the
// fixture makes valid for two days from now, nor pass for other anchors.
TEST_F(CodeSignatureTest, ARememberedSealHoldsOnlyWhereAFullCheckWould) {
    sign();
    // The seal is verified from bytes in memory, so a case can change the manifest, the anchors or
    // the time without touching the disk.
    const QByteArray manifest =
        fileContents(contents(QStringLiteral("_CodeSignature/CodeResources")));
    const QByteArray signature =
        fileContents(contents(QStringLiteral("_CodeSignature/CodeSignature")));
    const QByteArray root = authority_->pem(QStringLiteral("root"));
    const std::time_t now = std::time(nullptr);
    const std::time_t day = 24 * 60 * 60;
    struct Case {
        const char* what;
        QByteArray manifest;
        std::time_t at;
        QByteArray anchors;
        std::int32_t expected;
    };
    // The first case verifies the seal, so the later ones meet one that may already be remembered.
    // With certificates that last two days, one day later is still inside their term, while three
    // days later and one day earlier are outside it.
    const Case cases[] = {
        {"now", manifest, now, root, Status::valid},
        {"after the certificates ended", manifest, now + 3 * day, root, Status::untrusted},
        {"before they began", manifest, now - day, root, Status::untrusted},
        {"other anchors", manifest, now, authority_->pem(QStringLiteral("stranger")),
         Status::untrusted},
        {"no anchors", manifest, now, QByteArray(), Status::untrusted},
        {"a day later", manifest, now + day, root, Status::valid},
        {"manifest changed", manifest + ' ', now, root, Status::signatureInvalid},
    };
    for (const auto& c : cases) {
        const auto outcome = tarnwick::VerifiedSeal::verify(c.manifest, signature, c.anchors, c.at);
        EXPECT_EQ(outcome.status, c.expected) << c.what;
        // A seal is handed out exactly when the status is valid; on a failure there is none to
        // use.
        EXPECT_EQ(bool(outcome.seal), c.expected == Status::valid) << c.what;
    }
}

TEST_F(CodeSignatureTest, SignersAndRequirementsThatDoNotFit) {
    const QByteArray root = authority_->pem(QStringLiteral("root"));
    const QString team = QStringLiteral("TARNWICK01");
    struct Case {
        const char* what;
        QString signer;
        CodeSignature::Requirement requirement;
        QByteArray anchors;
        std::int32_t expected;
    };
    // Each later case departs from the first in one respect. A chain that does not end at a given
    // root is untrusted, while a trusted signer that does not match the requirement fails the
    // requirement. The anchors may hold several certificates one after another, but the
    // intermediate does not count as a root even though it is part of the chain.
    const Case cases[] = {
        {"fits", QStringLiteral("leaf"), {identifier, marker, team}, root, Status::valid},
        {"leaf without the marker",
         QStringLiteral("plain"),
         {identifier, marker, team},
         root,
         Status::requirementFailed},
        {"another unit",
         QStringLiteral("leaf"),
         {identifier, marker, QStringLiteral("OTHERTEAM1")},
         root,
         Status::requirementFailed},
        {"another identifier",
         QStringLiteral("leaf"),
         {QStringLiteral("org.example.Other"), marker, team},
         root,
         Status::requirementFailed},
        {"root not trusted",
         QStringLiteral("leaf"),
         {identifier, marker, team},
         authority_->pem(QStringLiteral("stranger")),
         Status::untrusted},
        {"nothing trusted",
         QStringLiteral("leaf"),
         {identifier, marker, team},
         QByteArray(),
         Status::untrusted},
        {"root among other anchors",
         QStringLiteral("leaf"),
         {identifier, marker, team},
         authority_->pem(QStringLiteral("stranger")) + root,
         Status::valid},
        {"intermediate alone is no anchor",
         QStringLiteral("leaf"),
         {identifier, marker, team},
         authority_->pem(QStringLiteral("intermediate")),
         Status::untrusted},
    };
    for (const auto& c : cases) {
        const QTemporaryDir folder;
        makeBundle(folder.path());
        sign(c.signer);
        EXPECT_EQ(check(c.requirement, c.anchors), c.expected) << c.what;
    }
}

TEST_F(CodeSignatureTest, SignatureOverAnotherManifest) {
    const QTemporaryDir other;
    makeBundle(other.path());
    // Makes this bundle's manifest differ from the one of the bundle in dir_. Signer and
    // identifier are the same for both, so the manifest is what the foreign signature fails on.
    writeFile(contents(QStringLiteral("bin/extra")), "x");
    sign();
    const QByteArray foreign =
        fileContents(contents(QStringLiteral("_CodeSignature/CodeSignature")));
    // Points the fixture back at its first bundle. Writing the same files again changes nothing
    // there.
    makeBundle(dir_.path());
    sign();
    // The signature is genuine but was made over other bytes, so it has to fail here.
    writeFile(contents(QStringLiteral("_CodeSignature/CodeSignature")), foreign);
    EXPECT_EQ(check(), Status::signatureInvalid);
}

TEST_F(CodeSignatureTest, RefusesToSealWhatLeavesTheBundle) {
    // An absolute target outside the bundle cannot be covered by the seal, so signing stops with
    // an error.
    QFile::link(QStringLiteral("/etc"), contents(QStringLiteral("Resources/etc")));
    EXPECT_THROW(sign(), SigningError);
    EXPECT_THROW(signBundle(bundle_, identifier, chain(), authority_->key(QStringLiteral("plain"))),
                 SigningError);
    // A refused signing leaves no manifest behind, so the bundle does not look half signed.
    EXPECT_FALSE(QFile::exists(contents(QStringLiteral("_CodeSignature/CodeResources"))));
}

TEST_F(CodeSignatureTest, RefusesToSealALinkToTheBundleRoot) {
    // Nothing beside Contents/ is sealed, so what the link leads to could change unseen.
    writeFile(bundle_ + QStringLiteral("/engine"), "engine");
    // Two steps up from Contents/Resources is the bundle's root. The link stays inside the .app
    // folder but leaves Contents, and that is enough for a refusal.
    QFile::link(QStringLiteral("../../engine"), contents(QStringLiteral("Resources/engine-link")));
    EXPECT_THROW(sign(), SigningError);
}

TEST(CodeSignature, StaticCodeAndRequirementText) {
    const QTemporaryDir dir;
    // A folder becomes code once it has a Contents folder, even an empty one. Whether it is signed
    // is left to checkValidity.
    EXPECT_FALSE(CodeSignature::staticCode(dir.path()));
    QDir(dir.path()).mkpath(QStringLiteral("Contents"));
    EXPECT_TRUE(CodeSignature::staticCode(dir.path()));

    const QString text = QStringLiteral(
        "anchor apple generic and identifier \"org.tarnwick.ProjectTarnwick\" and certificate "
        "leaf[field.1.2.840.113635.100.6.1.13] exists and certificate leaf[subject.OU] = "
        "\"TARNWICK01\"");
    // The identifier, the field after "leaf" and the unit are taken out of the text; the words
    // around them are fixed.
    EXPECT_EQ(CodeSignature::requirement(text),
              (CodeSignature::Requirement{identifier, marker, QStringLiteral("TARNWICK01")}));
    // The text must match from end to end. A trailing space or newline, a lost first letter,
    // another word or missing quotes each give no requirement at all, not a looser one.
    for (const QString& other :
         {QString(), text + u' ', text + u'\n', text.sliced(1),
          QString(text).replace(QStringLiteral("exists"), QStringLiteral("absent")),
          QString(text).replace(QStringLiteral("\"TARNWICK01\""), QStringLiteral("TARNWICK01"))})
        EXPECT_FALSE(CodeSignature::requirement(other)) << other.toStdString();
}
