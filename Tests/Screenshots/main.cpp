// Takes a picture of every registered window state, in English and in Russian, against the
// engine test double: tarnwick-screenshots OUTPUT-FOLDER [PART-OF-A-NAME]
#include "Leftovers.h"
#include "Screenshot.h"

#include "TarnwickApp/Model/Model.h"
#include "TarnwickApp/Shell/Launch.h"
#include "TarnwickApp/Shell/TarnwickApp.h"
#include "TarnwickApp/Shell/ToolkitLanguage.h"
#include "TarnwickApp/Shell/WindowRegistry.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace tarnwick::screenshots {
namespace {

// The phrase a person chose earlier, so secret prompts show it.
class RememberedPhrase final : public PhraseStore {
public:
    std::optional<QString> read() override { return phrase_; }
    void write(const QString& phrase) override { phrase_ = phrase; }

private:
    QString phrase_ = QStringLiteral("heron over the mill pond");
};

const QString engine = QStringLiteral(TARNWICK_TEST_ENGINE);

bool seedDemo(const QString& workspace) {
    const QString seeder = QFileInfo(engine).dir().filePath(QStringLiteral("seed-demo"));
    return QProcess::execute(seeder, {workspace}) == 0;
}

std::unique_ptr<Model> demoModel(const QString& workspace, AppLanguage language,
                                 std::shared_ptr<PhraseStore> phraseStore) {
    const QJsonObject stored{{QStringLiteral("executable"), engine},
                             {QStringLiteral("workspace"), workspace}};
    auto model = std::make_unique<Model>(
        std::make_shared<MemoryDefaults>(stored), std::nullopt,
        [] { return QStringList{QStringLiteral("en")}; }, std::move(phraseStore), Clock::steady(),
        [] { return std::optional<QString>(engine); });
    model->setLanguage(language);
    return model;
}

// The window as a person sees it: with the dialogs that it shows drawn where they stand,
// kept inside the picture.
QImage picture(QWidget* window) {
    QImage image = window->grab().toImage();
    QPainter painter(&image);
    const QRect frame = window->geometry();
    for (QWidget* shown : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(shown);
        if (!dialog || !dialog->isVisible() || dialog->parentWidget() == nullptr ||
            dialog->parentWidget()->window() != window)
            continue;
        const QPixmap drawn = dialog->grab();
        QPoint at = dialog->geometry().topLeft() - frame.topLeft();
        at.setX(std::clamp(at.x(), 0, std::max(0, image.width() - drawn.width())));
        at.setY(std::clamp(at.y(), 0, std::max(0, image.height() - drawn.height())));
        painter.drawPixmap(at, drawn);
    }
    painter.end();
    return image;
}

bool take(const State& state, AppLanguage language, const QDir& folder) {
    // Inside this process's temporary folder, which the process that started it removes.
    QTemporaryDir workspace;
    if (!workspace.isValid() || !seedDemo(workspace.path()))
        return false;
    if (state.prepare)
        state.prepare(workspace.path());
    TarnwickApp app(
        {QStringLiteral("tarnwick-screenshots")},
        demoModel(workspace.path(), language,
                  state.phraseStore ? state.phraseStore() : std::make_shared<RememberedPhrase>()));
    Stage stage{workspace.path(), app.context()};
    QWidget* window = app.context().windows->open(state.window);
    if (!window)
        return false;
    QCoro::waitFor(state.arrange(stage));
    const bool saved = picture(window).save(folder.filePath(state.name + QStringLiteral(".png")));
    // Engine calls may still be on their way to the model; the process ends here, before
    // anything is torn down under them.
    std::fflush(nullptr);
    std::_Exit(saved ? 0 : 1);
}

const QList<std::pair<AppLanguage, QString>> languages = {
    {AppLanguage::english, QStringLiteral("en")}, {AppLanguage::russian, QStringLiteral("ru")}};

// One state in one language, in this process: --state OUTPUT-FOLDER NAME LANGUAGE.
int takeOne(const QString& output, const QString& name, const QString& code) {
    for (const auto& [language, languageCode] : languages) {
        for (const State& state : registered()) {
            if (state.name == name && languageCode == code) {
                const QDir folder(QDir(output).filePath(code));
                QDir().mkpath(folder.path());
                // As a launch with this language pinned shows the toolkit's own buttons.
                loadToolkitTranslations(code);
                return take(state, language, folder) ? 0 : 1;
            }
        }
    }
    return 2;
}

// Takes one picture in a process of its own, whose temporary folder (the engine double's
// workspace among what it holds) is a folder of this process. The process ends as soon as the
// picture is saved, so whatever it leaves is ended and removed here, also when it failed.
bool takeApart(const QString& output, const State& state, const QString& code) {
    QTemporaryDir scratch;
    QProcess picture;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), scratch.path());
    picture.setProcessEnvironment(environment);
    picture.setProcessChannelMode(QProcess::ForwardedChannels);
    picture.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--state"), output, state.name, code});
    picture.waitForFinished(-1);
    const bool taken = picture.exitStatus() == QProcess::NormalExit && picture.exitCode() == 0;
    const QStringList running = endChildren();
    for (const QString& process : running)
        std::printf("left running: %s\n", qPrintable(process));
    const bool removed = scratch.remove();
    if (!removed)
        std::printf("left behind: %s\n", qPrintable(scratch.path()));
    std::printf("%s %s/%s.png\n", taken ? "wrote" : "FAILED", qPrintable(code),
                qPrintable(state.name));
    std::fflush(stdout);
    return taken && running.isEmpty() && removed;
}

// Every picture in a process of its own, so one state's leftovers never reach the next.
int takeAll(const QString& output, const QString& filter) {
    adoptOrphans();
    int failures = 0;
    for (const auto& [language, code] : languages) {
        for (const State& state : registered()) {
            if (state.name.contains(filter))
                failures += takeApart(output, state, code) ? 0 : 1;
        }
    }
    return failures == 0 ? 0 : 1;
}

} // namespace
} // namespace tarnwick::screenshots

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", TARNWICK_OFFSCREEN);
    // The dashboard's web view shares its graphics context with the rest of the application.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    tarnwick::setUpApplication(app);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: tarnwick-screenshots OUTPUT-FOLDER [PART-OF-A-NAME]\n");
        return 2;
    }
    if (arguments.at(1) == QStringLiteral("--state") && arguments.size() == 5)
        return tarnwick::screenshots::takeOne(arguments.at(2), arguments.at(3), arguments.at(4));
    return tarnwick::screenshots::takeAll(arguments.at(1), arguments.value(2));
}
