/*
 * Pins the texts that a person reads in English and Russian: failure messages, limitation notes
 * and the reason why a question cannot be sent, along with the tone of a failure. Model::message
 * takes a code with an optional detail, Model::limitation a JSON entry, and sendBlocked draws on
 * the status fetched by refresh and on the current question. The table tests on the model reuse
 * one instance, so their loops set the language, status or question they depend on before they
 * compare. Expected texts are whole sentences where the filling in matters, and fragments where
 * the choice of sentence does.
 */
#include "ModelFixture.h"

namespace tarnwick {
namespace {

// Each named code and a few words that only its own sentence holds.
struct CodeRow {
    const char* code;
    const char* words;
};

// Codes may share a fragment: backend-invalid-response and backend-response-too-large both look
// for "cannot read", interrupted and runner-failed both for "The runner stopped". The
// invalid-input row and the three id rows have the code itself in their words, so they also prove
// that it was filled into the sentence.
const CodeRow namedCodes[] = {
    {"backend-incompatible", "too old for this app"},
    {"backend-missing", "No Tarnwick engine was found"},
    {"backend-configuration", "Choose the absolute path"},
    {"backend-path-not-text", "not valid UTF-8 text"},
    {"backend-failed", "stopped with an error"},
    {"backend-timeout", "took too long"},
    {"backend-cancelled", "stopped before it finished"},
    {"backend-invalid-response", "cannot read"},
    {"backend-response-too-large", "cannot read"},
    {"dashboard-port-busy", "held by another server"},
    {"dashboard-port-foreign", "held by another server"},
    {"dashboard-start-failed", "server did not start"},
    {"dashboard-build-failed", "could not be built"},
    {"unknown-workspace", "not a Tarnwick workspace"},
    {"dashboard-workspace-mismatch", "No running dashboard"},
    {"dashboard-unavailable", "No running dashboard"},
    {"agent-disabled", "features agent true"},
    {"provider-unconfigured", "install_key.py"},
    {"model-unconfigured", "No model is chosen"},
    {"budget-unset", "No spending limit"},
    {"assistant-busy", "Another question is running"},
    {"budget-reached", "budget has been reached"},
    {"cancelled", "may still be charged"},
    {"interrupted", "The runner stopped"},
    {"runner-failed", "The runner stopped"},
    {"provider-failed", "did not return an answer"},
    {"assistant-timeout", "did not return an answer"},
    {"job-failed", "did not return an answer"},
    {"invalid-evidence", "cited facts"},
    {"invalid-answer", "cited facts"},
    {"conversation-full", "32 turns"},
    {"history-full", "100 conversations"},
    {"request-history-full", "Too many recent requests"},
    {"conversation-busy", "before deleting"},
    {"credential-shaped-input", "credential"},
    {"invalid-question", "1 to 6000 characters"},
    {"input-too-large", "1 to 6000 characters"},
    {"unknown-project", "no longer in the registry"},
    {"unknown-job", "no longer tracked"},
    {"expired-request", "no longer tracked"},
    {"unknown-conversation", "conversation no longer exists"},
    {"disk-full", "disk is full"},
    {"workspace-unwritable", "could not be written"},
    {"workspace-write-failed", "could not be written"},
    {"OSError", "could not be written"},
    {"unreadable-history", "could not be read safely"},
    {"linked-history", "could not be read safely"},
    {"request-id-conflict", "different question"},
    {"invalid-input", "refused the app's request (invalid-input)"},
    {"invalid-conversation-id", "request (invalid-conversation-id)"},
    {"invalid-project-id", "request (invalid-project-id)"},
    {"invalid-request-id", "request (invalid-request-id)"},
    {"completed", "The answer was empty."},
};

// The rows that show the detail; every other named row leaves it out.
const QStringList detailRows{QStringLiteral("backend-incompatible"),
                             QStringLiteral("backend-missing"), QStringLiteral("backend-failed"),
                             QStringLiteral("provider-unconfigured"),
                             QStringLiteral("backend-path-not-text")};

// Each row goes through message three times: in English without a detail, in English with one, and
// in Russian without.
TEST_F(ModelFixture, EveryNamedCodeHasItsOwnTranslatedSentence) {
    // Adding or removing a row means changing this number too, so the table cannot grow or shrink
    // unnoticed.
    ASSERT_EQ(std::size(namedCodes), 53u);
    // This must be text that no sentence holds by itself, or the contains check below would be
    // true without the detail being shown.
    const QString detail = QStringLiteral("detail 7");
    for (const CodeRow& row : namedCodes) {
        const QString code = QString::fromUtf8(row.code);
        model->setLanguage(AppLanguage::english);
        const QString english = model->message(code, std::nullopt);
        EXPECT_TRUE(english.contains(QString::fromUtf8(row.words))) << row.code;
        // A brace left in the text would be a placeholder that was not filled, and that must not
        // happen even when there is no detail to fill it with.
        EXPECT_FALSE(english.contains(QLatin1Char('{'))) << row.code;
        // Both sides are booleans, so this fails in either direction: for a listed code that hides
        // the detail and for an unlisted one that shows it. backend-timeout, for instance, must
        // give false on both sides.
        EXPECT_EQ(model->message(code, detail).contains(detail), detailRows.contains(code))
            << row.code;

        // The same model answers in both languages, so message has to go by the language in force
        // at the time of the call.
        model->setLanguage(AppLanguage::russian);
        const QString russian = model->message(code, std::nullopt);
        EXPECT_NE(russian, english) << row.code << " has no Russian text";
        EXPECT_FALSE(russian.contains(QLatin1Char('{'))) << row.code;
    }
}

struct MessageCase {
    const char* name;
    AppLanguage language;
    QString code;
    // nullopt and an empty text differ: backend-incompatible without a detail ends with its
    // sentence, while an empty detail still adds a pair of brackets, ().
    std::optional<QString> detail;
    QString expected;
};

// The detail can go three ways. backend-missing and backend-failed work it into the sentence,
// backend-incompatible, provider-unconfigured and unnamed codes append it in brackets, and
// invalid-conversation-id drops it. A code without a sentence of its own still gives a readable
// text that quotes the code.
TEST_F(ModelFixture, MessagesFillTheirPlaceholdersAndDetail) {
    const QString incompatible = QStringLiteral(
        "This Tarnwick engine is too old for this app — it needs version 0.12 or newer. Update "
        "it with `project-tarnwick full update --apply`, then Refresh.");
    // Follows the place in the sentence, whether that is the given path or the general words for
    // it.
    const QString missingTail = QStringLiteral(
        ". Install it as README → Install describes (a Python 3.11+ virtual environment), then "
        "choose its `project-tarnwick` in Settings.");
    const QString failedTail = QStringLiteral(". Check the program and workspace in Settings.");
    // Filled-in text is not scanned again: the code odd with the detail {code} must end in
    // ({code}), whereas a second pass would turn that into (odd). The lower-case oserror gets the
    // general sentence, as codes are compared exactly and the named one is OSError. The question
    // limit comes out as plain digits, 6000, with no grouping mark in either language.
    const MessageCase cases[] = {
        {"incompatible, detail", AppLanguage::english, QStringLiteral("backend-incompatible"),
         QStringLiteral("0.9.1"), incompatible + QStringLiteral(" (0.9.1)")},
        {"incompatible, none", AppLanguage::english, QStringLiteral("backend-incompatible"),
         std::nullopt, incompatible},
        {"incompatible, empty detail still counts", AppLanguage::english,
         QStringLiteral("backend-incompatible"), QString(), incompatible + QStringLiteral(" ()")},
        {"missing, path", AppLanguage::english, QStringLiteral("backend-missing"),
         QStringLiteral("/opt/x/project-tarnwick"),
         QStringLiteral("No Tarnwick engine was found at /opt/x/project-tarnwick") + missingTail},
        {"missing, no path", AppLanguage::english, QStringLiteral("backend-missing"), std::nullopt,
         QStringLiteral("No Tarnwick engine was found at the chosen path") + missingTail},
        {"failed, detail", AppLanguage::english, QStringLiteral("backend-failed"),
         QStringLiteral("Traceback"),
         QStringLiteral("The engine stopped with an error (Traceback)") + failedTail},
        {"failed, none", AppLanguage::english, QStringLiteral("backend-failed"), std::nullopt,
         QStringLiteral("The engine stopped with an error") + failedTail},
        {"path not text, Russian", AppLanguage::russian, QStringLiteral("backend-path-not-text"),
         QStringLiteral("/home/h\uFFFD"),
         QStringLiteral("Путь /home/h\uFFFD содержит байты, которые не являются текстом UTF-8, "
                        "поэтому его нельзя использовать: как текст он указывает на другую папку. "
                        "Переименуйте эту папку или выберите в настройках другую программу или "
                        "рабочее пространство.")},
        {"failed, Russian", AppLanguage::russian, QStringLiteral("backend-failed"),
         QStringLiteral("exit 3"),
         QStringLiteral("Движок завершился с ошибкой (exit 3). Проверьте программу и рабочее "
                        "пространство в настройках.")},
        {"provider, detail", AppLanguage::english, QStringLiteral("provider-unconfigured"),
         QStringLiteral("no key"),
         QStringLiteral("No model provider is configured. Install its key from a protected file "
                        "on stdin: `python \"$(project-tarnwick full-path)/tools/install_key.py\" "
                        "--for tarnwick < KEY_FILE` (see ONBOARDING), then Refresh. (no key)")},
        {"refused request ignores detail", AppLanguage::english,
         QStringLiteral("invalid-conversation-id"), QStringLiteral("x"),
         QStringLiteral("The engine refused the app's request (invalid-conversation-id). The app "
                        "and the engine may be from different releases: update both, then "
                        "Refresh.")},
        {"unnamed code", AppLanguage::english, QStringLiteral("quota-exceeded"), std::nullopt,
         QStringLiteral("Could not complete the request (quota-exceeded).")},
        {"unnamed code, detail", AppLanguage::english, QStringLiteral("quota-exceeded"),
         QStringLiteral("try later"),
         QStringLiteral("Could not complete the request (quota-exceeded). (try later)")},
        {"unnamed code, Russian", AppLanguage::russian, QStringLiteral("quota-exceeded"),
         QStringLiteral("x"), QStringLiteral("Не удалось выполнить запрос (quota-exceeded). (x)")},
        {"codes are case-sensitive", AppLanguage::english, QStringLiteral("oserror"), std::nullopt,
         QStringLiteral("Could not complete the request (oserror).")},
        {"a detail is never read as a placeholder", AppLanguage::english, QStringLiteral("odd"),
         QStringLiteral("{code}"),
         QStringLiteral("Could not complete the request (odd). ({code})")},
        {"question limit", AppLanguage::english, QStringLiteral("invalid-question"), std::nullopt,
         QStringLiteral("A question must be 1 to 6000 characters.")},
        {"question limit, Russian plural", AppLanguage::russian, QStringLiteral("input-too-large"),
         std::nullopt, QStringLiteral("Вопрос должен содержать от 1 до 6000 символов.")},
    };
    for (const MessageCase& c : cases) {
        // Set for each case, since English and Russian rows are mixed and the choice stays on the
        // model.
        model->setLanguage(c.language);
        EXPECT_EQ(model->message(c.code, c.detail), c.expected) << c.name;
    }
}

TEST_F(ModelFixture, MissingEngineWithoutPathNamesThePlaceInTheInterfaceLanguage) {
    model->setLanguage(AppLanguage::russian);
    // Without a path the sentence needs words for the place, and these are translated too. Putting
    // the English words into the Russian sentence would leave it half translated, which the last
    // check rules out.
    const QString message = model->message(QStringLiteral("backend-missing"), std::nullopt);
    EXPECT_TRUE(message.contains(QStringLiteral("выбранном расположении")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("the chosen path")));
}

struct LimitationCase {
    const char* name;
    AppLanguage language;
    QJsonObject entry;
    QString expected;
};

// Builds an entry whose keys can be left out one by one. Undefined leaves a key out, whereas null
// is a value and is inserted: the {} passed as source in one case gives a null source, not a
// missing one.
QJsonObject limitationEntry(const QJsonValue& code, const QJsonValue& source,
                            const QJsonValue& shown = QJsonValue::Undefined,
                            const QJsonValue& total = QJsonValue::Undefined) {
    // Turns up in the expected text where limitation falls back to the source and the reason, so a
    // case shows at once which way was taken.
    QJsonObject entry{{QStringLiteral("reason"), QStringLiteral("engine words")}};
    const std::pair<const char*, QJsonValue> fields[] = {
        {"code", code}, {"source", source}, {"shown", shown}, {"total", total}};
    for (const auto& [key, value] : fields) {
        if (!value.isUndefined())
            entry.insert(QString::fromUtf8(key), value);
    }
    return entry;
}

// Code and source choose the sentence together, as with not-measured, which has one for machine
// but none for disk. What is not recognised falls back to "source: reason" with missing parts left
// empty, so an empty entry gives just a colon and a space.
TEST_F(ModelFixture, LimitationsBecomeSentences) {
    const QString trimmed = QStringLiteral("trimmed");
    const QString findings = QStringLiteral("findings");
    const QString unavailable = QStringLiteral("unavailable");
    // trimmed needs both counts as whole numbers: a missing total, the text "20" and 2.5 all lead
    // to the fallback. In Russian the noun follows the total: 2 of 21 takes the form for 21, a
    // number ending in 1, and not the one for 2. For unavailable, a source without a sentence of
    // its own is named as it stands, while null or a number counts as empty, which leaves a text
    // that starts with a space.
    const LimitationCase cases[] = {
        {"findings trimmed", AppLanguage::english, limitationEntry(trimmed, findings, 20, 311),
         QStringLiteral("20 of 311 findings were included, most severe first.")},
        {"counted by the total, not by what was shown", AppLanguage::russian,
         limitationEntry(trimmed, findings, 2, 21),
         QStringLiteral("Учтено 2 из 21 замечания, сначала самые серьёзные.")},
        {"projects trimmed", AppLanguage::english,
         limitationEntry(trimmed, QStringLiteral("projects"), 3, 40),
         QStringLiteral("3 of 40 projects were included; choose a project for detail.")},
        {"trimmed without total", AppLanguage::english, limitationEntry(trimmed, findings, 20),
         QStringLiteral("findings: engine words")},
        {"trimmed with a text count", AppLanguage::english,
         limitationEntry(trimmed, findings, QStringLiteral("20"), 311),
         QStringLiteral("findings: engine words")},
        {"trimmed with a fractional count", AppLanguage::english,
         limitationEntry(trimmed, findings, 2.5, 311), QStringLiteral("findings: engine words")},
        {"trimmed, other source", AppLanguage::english,
         limitationEntry(trimmed, QStringLiteral("sites"), 1, 2),
         QStringLiteral("sites: engine words")},
        {"freshness", AppLanguage::english,
         limitationEntry(QStringLiteral("freshness-unknown"), QStringLiteral("anything")),
         QStringLiteral("Some snapshots carry no measurement time, so their freshness is "
                        "unknown.")},
        {"machine not measured", AppLanguage::english,
         limitationEntry(QStringLiteral("not-measured"), QStringLiteral("machine")),
         QStringLiteral("This machine's disk and memory are not measured yet: run "
                        "`project-tarnwick full machine`.")},
        {"other source not measured", AppLanguage::english,
         limitationEntry(QStringLiteral("not-measured"), QStringLiteral("disk")),
         QStringLiteral("disk: engine words")},
        {"machine unavailable", AppLanguage::english,
         limitationEntry(unavailable, QStringLiteral("machine")),
         QStringLiteral("The machine snapshot could not be read.")},
        {"registry unavailable", AppLanguage::english,
         limitationEntry(unavailable, QStringLiteral("projects.json")),
         QStringLiteral("The project registry could not be read.")},
        {"findings unavailable", AppLanguage::english,
         limitationEntry(unavailable, QStringLiteral("findings.json")),
         QStringLiteral("The findings could not be read.")},
        {"named source unavailable", AppLanguage::russian,
         limitationEntry(unavailable, QStringLiteral("store/sites.json")),
         QStringLiteral("Не удалось прочитать store/sites.json.")},
        {"unavailable without source", AppLanguage::english, limitationEntry(unavailable, {}),
         QStringLiteral(" could not be read.")},
        {"unavailable, source not a text", AppLanguage::english, limitationEntry(unavailable, 7),
         QStringLiteral(" could not be read.")},
        {"relations", AppLanguage::english,
         limitationEntry(QStringLiteral("relations-unavailable"), findings),
         QStringLiteral("Repository and site links could not be read; only findings naming the "
                        "project itself are included.")},
        {"no code", AppLanguage::english, limitationEntry(QJsonValue::Undefined, findings),
         QStringLiteral("findings: engine words")},
        {"nothing at all", AppLanguage::english, QJsonObject(), QStringLiteral(": ")},
    };
    for (const LimitationCase& c : cases) {
        model->setLanguage(c.language);
        EXPECT_EQ(model->limitation(c.entry), c.expected) << c.name;
    }
}

struct BlockedCase {
    const char* name;
    // Laid over readyStatus(), so a case names just the fields that differ, and an empty object
    // leaves the status as it is.
    QJsonObject statusChanges;
    QString question;
    // nullopt means that sendBlocked has no objection to sending.
    std::optional<QString> expected;
};

// The first case breaks three rules at once, with the agent off, no provider and 6001 characters,
// and must report the agent. A blank question gives no reason here, so the caller has to deal with
// it separately.
TEST_F(ModelFixture, SendBlockedGivesTheFirstReasonThatApplies) {
    const QString longQuestion = QStringLiteral("The question is longer than 6000 characters.");
    // When model_configured is false, model_status picks the reason: no-budget gives the spending
    // limit, another state such as retired the missing model. A question of exactly 6000
    // characters passes. The emoji takes two UTF-16 units, so 6000 of them make a QString of size
    // 12000 and still pass, while 6001 do not; comparing size() with the limit would refuse both.
    const BlockedCase cases[] = {
        {"agent off before a long question",
         {{QStringLiteral("agent_enabled"), false}, {QStringLiteral("provider_configured"), false}},
         QStringLiteral("a").repeated(6001),
         QStringLiteral("The agent is turned off in this workspace.")},
        {"no provider",
         {{QStringLiteral("provider_configured"), false}},
         QString(),
         QStringLiteral("No model provider is configured.")},
        {"no budget",
         {{QStringLiteral("model_configured"), false},
          {QStringLiteral("model_status"), QStringLiteral("no-budget")}},
         QString(),
         QStringLiteral("No spending limit is set.")},
        {"no model",
         {{QStringLiteral("model_configured"), false}},
         QString(),
         QStringLiteral("No model is chosen.")},
        {"other model state",
         {{QStringLiteral("model_configured"), false},
          {QStringLiteral("model_status"), QStringLiteral("retired")}},
         QString(),
         QStringLiteral("No model is chosen.")},
        {"blank question is the composer's business", {}, QStringLiteral("   "), std::nullopt},
        {"exactly at the limit", {}, QStringLiteral("a").repeated(6000), std::nullopt},
        {"one over the limit", {}, QStringLiteral("a").repeated(6001), longQuestion},
        {"counted in scalar values, not UTF-16 units",
         {},
         QString::fromUcs4(U"\U0001F600", 1).repeated(6000),
         std::nullopt},
        {"scalar values one over",
         {},
         QString::fromUcs4(U"\U0001F600", 1).repeated(6001),
         longQuestion},
    };
    // Has to come before the loop, whose first refresh connects the model.
    EXPECT_EQ(model->sendBlocked(), QStringLiteral("Not connected to an engine."));
    for (const BlockedCase& c : cases) {
        // A fresh copy for each case, or the changes of one would carry over into the next.
        QJsonObject status = readyStatus();
        // insert replaces the value of an existing key and adds a new one otherwise, so a case may
        // set a field whether or not the ready status has it.
        for (auto it = c.statusChanges.begin(); it != c.statusChanges.end(); ++it)
            status.insert(it.key(), it.value());
        // The answer must be in place before refresh asks for it, because sendBlocked then judges
        // by the status that refresh took in.
        engine.answer(QStringLiteral("status"), status);
        QCoro::waitFor(model->refresh());
        // Set even when empty, since the long question of an earlier case would still be on the
        // model.
        model->setQuestion(c.question);
        EXPECT_EQ(model->sendBlocked(), c.expected) << c.name;
    }
}

TEST_F(ModelFixture, SendBlockedLongQuestionInRussian) {
    // A model without an engine reports that it is not connected, so the length is checked after
    // connecting.
    connect();
    model->setLanguage(AppLanguage::russian);
    // The letter is one character but two bytes in UTF-8; 6001 of them are one over the limit by
    // characters, which is the unit the sentence names.
    model->setQuestion(QStringLiteral("я").repeated(6001));
    EXPECT_EQ(model->sendBlocked(), QStringLiteral("Вопрос длиннее 6000 символов."));
}

// The tone follows from the code: those on the warning list give a warning, and the rest tried
// here, even an empty or unknown code, are negative.
TEST(FailureTone, WarnsOnlyForWhatThePersonCanSetUp) {
    const char* warnings[] = {
        "agent-disabled",        "provider-unconfigured", "model-unconfigured",
        "budget-unset",          "unknown-workspace",     "backend-missing",
        "backend-configuration", "backend-incompatible",  "budget-reached",
        "assistant-busy",        "conversation-full",     "history-full",
        "backend-path-not-text"};
    for (const char* code : warnings)
        EXPECT_EQ((Failure{QString::fromUtf8(code), std::nullopt}.tone()), Tone::warning) << code;
    // History-full differs from the warning history-full by one capital and is negative, so codes
    // are compared exactly. conversation-busy is negative although assistant-busy is a warning, so
    // the tone cannot be told from a part of the code such as its ending.
    const char* negatives[] = {"conversation-busy", "backend-failed", "History-full", "", "x"};
    for (const char* code : negatives)
        EXPECT_EQ((Failure{QString::fromUtf8(code), std::nullopt}.tone()), Tone::negative) << code;
}

} // namespace
} // namespace tarnwick
