#include "QtPrinters.h"
#include "TarnwickApp/Assistant/AssistantView.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace tarnwick {
namespace {

QJsonValue json(const char* text) {
    // Wrapped in a list, since a document holds only lists and records at its top.
    const QByteArray wrapped = QByteArray("[") + text + "]";
    return QJsonDocument::fromJson(wrapped).array().first();
}

struct DescribeCase {
    const char* name;
    QJsonValue value;
    QString expected;
};

void PrintTo(const DescribeCase& c, std::ostream* out) {
    *out << c.name;
}

class DescribeTest : public testing::TestWithParam<DescribeCase> {};

TEST_P(DescribeTest, GivesOneLine) {
    EXPECT_EQ(AssistantView::describe(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, DescribeTest,
    testing::Values(
        DescribeCase{"Absent", QJsonValue(QJsonValue::Undefined), QStringLiteral("—")},
        DescribeCase{"Null", json("null"), QStringLiteral("—")},
        DescribeCase{"Text", json("\"ok <b>\""), QStringLiteral("ok <b>")},
        DescribeCase{"Integer", json("42"), QStringLiteral("42")},
        DescribeCase{"WholeDouble", json("3.0"), QStringLiteral("3")},
        DescribeCase{"Fraction", json("0.25"), QStringLiteral("0.25")},
        DescribeCase{"Negative", json("-7"), QStringLiteral("-7")},
        DescribeCase{"LargeInteger", json("9007199254740993"), QStringLiteral("9007199254740993")},
        DescribeCase{"True", json("true"), QStringLiteral("1")},
        DescribeCase{"False", json("false"), QStringLiteral("0")},
        DescribeCase{"EmptyList", json("[]"), QString()},
        DescribeCase{"RecordsWithLeadValues",
                     json(R"([{"name":"alpha","size":3,"kind":"git"},{"id":"b7"}])"),
                     QStringLiteral("alpha · kind git · size 3; b7")},
        DescribeCase{"LeadKeyOrder", json(R"([{"id":"x","title":"T","label":"L","name":"N"}])"),
                     QStringLiteral("L · id x · name N · title T")},
        DescribeCase{"RecordWithoutLead", json(R"([{"b":2,"B":1,"a":null}])"),
                     QStringLiteral("B 1 · a — · b 2")},
        DescribeCase{"EmptyRecordInList", json(R"([{},{"id":"z"}])"), QStringLiteral("; z")},
        DescribeCase{"MixedList", json(R"([1,"x",null])"), QStringLiteral("1, x, —")},
        DescribeCase{"NestedLists", json("[[1,2],[3]]"), QStringLiteral("1, 2, 3")},
        DescribeCase{"NestedRecordValue", json(R"([{"name":"n","tags":["a","b"]}])"),
                     QStringLiteral("n · tags a, b")},
        DescribeCase{"RecordAlone", json(R"({"k":1})"), QStringLiteral("{\"k\":1}")}),
    [](const testing::TestParamInfo<DescribeCase>& info) { return info.param.name; });

} // namespace
} // namespace tarnwick
