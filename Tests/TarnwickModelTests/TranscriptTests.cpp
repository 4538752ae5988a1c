/*
 * Checks how Transcript turns JSON from a reply into typed turns: a single entry through
 * Transcript::turn, a whole list through Transcript::parse. The inputs are built in memory and
 * compared by value. A field of the wrong type falls back to an empty value without spoiling the
 * rest of the turn, while a list with one wrong element is read as empty. The later tests pin how
 * parse takes the working job from the first turn whose status is working.
 */
#include "TarnwickApp/Model/Transcript.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

// Wraps an answer in a completed entry with the fixed id r1, so a case spells out just the fields
// inside the answer.
QJsonObject answered(const QJsonObject& answer) {
    return {{QStringLiteral("request_id"), QStringLiteral("r1")},
            {QStringLiteral("status"), QStringLiteral("completed")},
            {QStringLiteral("answer"), answer}};
}

TEST(Transcript, ReadsEveryFieldOfATurn) {
    const QJsonObject evidence{{QStringLiteral("fact"), QStringLiteral("f")}};
    QJsonObject entry =
        answered({{QStringLiteral("answer"), QStringLiteral("Because.")},
                  {QStringLiteral("evidence"), QJsonArray{evidence}},
                  {QStringLiteral("next_steps"), QJsonArray{QStringLiteral("Do it")}},
                  {QStringLiteral("model"), QStringLiteral("m1")},
                  {QStringLiteral("cost"), 1},
                  {QStringLiteral("degraded"), QJsonArray{evidence}}});
    entry.insert(QStringLiteral("question"), QStringLiteral("Why?"));
    entry.insert(QStringLiteral("error"), QStringLiteral("model-failed"));
    // The values are positional, so they must keep the order of Turn's members. The JSON cost 1
    // comes back as 1.0.
    const Turn expected{QStringLiteral("r1"),
                        QStringLiteral("Why?"),
                        QStringLiteral("Because."),
                        QStringLiteral("completed"),
                        {evidence},
                        {QStringLiteral("Do it")},
                        QStringLiteral("model-failed"),
                        QStringLiteral("m1"),
                        1.0,
                        {evidence}};
    EXPECT_EQ(Transcript::turn(entry), expected);
}

TEST(Transcript, FallsBackFieldByField) {
    struct Case {
        const char* name;
        QJsonObject entry;
        Turn expected;
    };
    const QString failed = QStringLiteral("failed");
    const QString r1 = QStringLiteral("r1");
    const QString completed = QStringLiteral("completed");
    // The first entry has no status and a text for its answer, and reads as failed. In the second,
    // the 3 and the 1 cost both lists their good elements too, and the text "1.5" is not parsed as
    // a number, so the cost is 0.
    const Case cases[] = {
        {"answer not an object",
         {{QStringLiteral("request_id"), r1}, {QStringLiteral("answer"), QStringLiteral("text")}},
         {r1, {}, {}, failed, {}, {}, std::nullopt, {}, 0, {}}},
        {"mixed lists and a text cost",
         answered({{QStringLiteral("evidence"), QJsonArray{QJsonObject(), 3}},
                   {QStringLiteral("next_steps"), QJsonArray{QStringLiteral("a"), 1}},
                   {QStringLiteral("cost"), QStringLiteral("1.5")}}),
         {r1, {}, {}, completed, {}, {}, std::nullopt, {}, 0, {}}},
        {"fractional cost, error not a text",
         QJsonObject{{QStringLiteral("request_id"), r1},
                     {QStringLiteral("status"), completed},
                     {QStringLiteral("error"), 4},
                     {QStringLiteral("answer"), QJsonObject{{QStringLiteral("cost"), 1.5}}}},
         {r1, {}, {}, completed, {}, {}, std::nullopt, {}, 1.5, {}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Transcript::turn(c.entry), c.expected) << c.name;
}

TEST(Transcript, ATurnWithoutRequestIdGetsANewIdEachTime) {
    const QJsonObject entry{{QStringLiteral("question"), QStringLiteral("Why?")}};
    // Reading one entry twice gives two ids, so whoever needs to recognise the turn later has to
    // keep the id of the first reading.
    const QString first = Transcript::turn(entry).id;
    EXPECT_FALSE(first.isEmpty());
    EXPECT_NE(Transcript::turn(entry).id, first);
}

TEST(Transcript, TheFirstWorkingTurnNamesTheJob) {
    const auto working = [](const QJsonValue& job) {
        QJsonObject turn{{QStringLiteral("status"), QStringLiteral("working")}};
        // QJsonValue() is null, not undefined, so it is inserted: the third case below has a
        // job_id whose value is null.
        if (!job.isUndefined())
            turn.insert(QStringLiteral("job_id"), job);
        return turn;
    };
    struct Case {
        const char* name;
        QJsonArray turns;
        std::optional<QString> job;
    };
    // The search stops at the first working turn even when that turn has no text for its job. In
    // the last two cases j2 is therefore not taken.
    const Case cases[] = {
        {"none working", {answered({})}, std::nullopt},
        {"working",
         {answered({}), working(QStringLiteral("j1")), working(QStringLiteral("j2"))},
         QStringLiteral("j1")},
        {"first has no job", {working(QJsonValue()), working(QStringLiteral("j2"))}, std::nullopt},
        {"first has a numeric job", {working(7), working(QStringLiteral("j2"))}, std::nullopt},
    };
    for (const Case& c : cases) {
        const Transcript transcript = Transcript::parse({{QStringLiteral("turns"), c.turns}});
        EXPECT_EQ(transcript.workingJob, c.job) << c.name;
        EXPECT_EQ(transcript.turns.size(), c.turns.size()) << c.name;
    }
}

TEST(Transcript, ReadsTheTurnsListLeniently) {
    const QJsonObject working{{QStringLiteral("status"), QStringLiteral("working")},
                              {QStringLiteral("job_id"), QStringLiteral("j1")}};
    struct Case {
        const char* name;
        QJsonValue turns;
        qsizetype count;
    };
    // One number beside a good turn empties the list: two elements give a count of 0, not 1.
    const Case cases[] = {
        {"absent", QJsonValue(QJsonValue::Undefined), 0},
        {"not a list", working, 0},
        {"mixed with numbers", QJsonArray{working, 3}, 0},
        {"objects", QJsonArray{working, answered({})}, 2},
    };
    for (const Case& c : cases) {
        QJsonObject reply;
        if (!c.turns.isUndefined())
            reply.insert(QStringLiteral("turns"), c.turns);
        const Transcript transcript = Transcript::parse(reply);
        EXPECT_EQ(transcript.turns.size(), c.count) << c.name;
        // Both non-empty inputs hold the working turn, so a job is expected exactly when the list
        // was accepted.
        EXPECT_EQ(transcript.workingJob.has_value(), c.count > 0) << c.name;
    }
}

} // namespace
} // namespace tarnwick
