#include "ModelFixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace tarnwick {
namespace {

// How often each derived value announced a change.
struct Counts {
    int sendBlocked = 0;
    int questionBlank = 0;
    int languageCode = 0;
    bool operator==(const Counts&) const = default;
};

void PrintTo(const Counts& c, std::ostream* out) {
    *out << "sendBlocked " << c.sendBlocked << ", questionBlank " << c.questionBlank
         << ", languageCode " << c.languageCode;
}

using DerivedValuesTest = ModelFixture;

TEST_F(DerivedValuesTest, ChangeSignalsFollowTheirInputs) {
    Counts counts;
    QObject::connect(model.get(), &Model::sendBlockedChanged, [&] { ++counts.sendBlocked; });
    QObject::connect(model.get(), &Model::questionBlankChanged, [&] { ++counts.questionBlank; });
    QObject::connect(model.get(), &Model::languageCodeChanged, [&] { ++counts.languageCode; });
    const struct {
        const char* what;
        std::function<void()> act;
        Counts expected;
    } steps[] = {
        {"a question while offline",
         [&] { model->setQuestion(QStringLiteral("hello")); },
         {0, 1, 0}},
        {"another question", [&] { model->setQuestion(QStringLiteral("hello there")); }, {0, 1, 0}},
        // Connected, agent on and provider set arrive one at a time.
        {"connecting", [&] { connect(); }, {3, 1, 0}},
        {"a question too long", [&] { model->setQuestion(QString(6001, u'a')); }, {4, 1, 0}},
        {"still too long", [&] { model->setQuestion(QString(6002, u'a')); }, {4, 1, 0}},
        {"Russian", [&] { model->setLanguage(AppLanguage::russian); }, {5, 1, 1}},
        {"the language the system prefers",
         [&] { model->setLanguage(AppLanguage::english); },
         {6, 1, 2}},
        {"the system's language, which is the same",
         [&] { model->setLanguage(AppLanguage::system); },
         {6, 1, 2}},
        {"a blank question", [&] { model->setQuestion(QStringLiteral(" \n")); }, {7, 2, 2}},
    };
    for (const auto& step : steps) {
        step.act();
        EXPECT_EQ(counts, step.expected) << step.what;
    }
}

} // namespace
} // namespace tarnwick
