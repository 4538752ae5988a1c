#include "TarnwickApp/Model/Model.h"

#include "TarnwickApp/Model/Lookup.h"

#include "TarnwickCore/Text/ScalarCount.h"

#include <QJsonValue>

namespace tarnwick {
namespace {

// How a message row uses the failure's code and detail.
enum class Fill {
    none,   // the text alone
    suffix, // the text, then the detail suffix
    path,   // {path}: the detail, or "the chosen path"
    detail, // {detail}: the detail suffix
    limit,  // counted {limit}: the question limit
    code,   // {code}: the failure code
};

struct MessageRow {
    QStringList codes;
    QString text;
    Fill fill;
};

const QList<MessageRow>& messageRows() {
    static const QList<MessageRow> rows{
        {{QStringLiteral("backend-incompatible")},
         QStringLiteral(
             "This Tarnwick engine is too old for this app — it needs version 0.12 or "
             "newer. Update it with `project-tarnwick full update --apply`, then Refresh."),
         Fill::suffix},
        {{QStringLiteral("backend-missing")},
         QStringLiteral("No Tarnwick engine was found at {path}. Install it as README → Install "
                        "describes (a Python 3.11+ virtual environment), then choose its "
                        "`project-tarnwick` in Settings."),
         Fill::path},
        {{QStringLiteral("backend-configuration")},
         QStringLiteral("Choose the absolute path of the project-tarnwick program and its "
                        "workspace folder in Settings."),
         Fill::none},
        {{QStringLiteral("backend-path-not-text")},
         QStringLiteral("The path {path} holds bytes that are not valid UTF-8 text, so it cannot "
                        "be used: as text it names another folder. Rename that folder, or choose "
                        "another program or workspace in Settings."),
         Fill::path},
        {{QStringLiteral("backend-failed")},
         QStringLiteral("The engine stopped with an error{detail}. Check the program and workspace "
                        "in Settings."),
         Fill::detail},
        {{QStringLiteral("backend-timeout")},
         QStringLiteral("The engine took too long. Refresh to check whether your request was "
                        "accepted."),
         Fill::none},
        {{QStringLiteral("backend-cancelled")},
         QStringLiteral("The request was stopped before it finished."),
         Fill::none},
        {{QStringLiteral("backend-invalid-response"), QStringLiteral("backend-response-too-large")},
         QStringLiteral("The engine returned an answer this app cannot read. Check that Settings "
                        "point at a project-tarnwick program."),
         Fill::none},
        {{QStringLiteral("dashboard-port-busy"), QStringLiteral("dashboard-port-foreign")},
         QStringLiteral("The dashboard port is held by another server: another workspace's, or "
                        "another account's on this computer. Stop it, choose that workspace in "
                        "Settings, or move this account to its own port with `project-tarnwick "
                        "full ports allocate --reinstall`."),
         Fill::none},
        {{QStringLiteral("dashboard-start-failed")},
         QStringLiteral("The dashboard server did not start. Its log is store/logs/serverd.out in "
                        "the workspace; `project-tarnwick full open --serve` shows the reason."),
         Fill::none},
        {{QStringLiteral("dashboard-build-failed")},
         QStringLiteral("The dashboard could not be built. Run `project-tarnwick full local` once; "
                        "it measures this machine and builds the pages."),
         Fill::none},
        {{QStringLiteral("unknown-workspace")},
         QStringLiteral("This folder is not a Tarnwick workspace yet. Create it with "
                        "`project-tarnwick full init` (with TARNWICK_HOME set to it), or choose an "
                        "existing workspace in Settings."),
         Fill::none},
        {{QStringLiteral("dashboard-workspace-mismatch"), QStringLiteral("dashboard-unavailable")},
         QStringLiteral("No running dashboard was verified for this workspace. Start its server "
                        "with `project-tarnwick full open --serve`, then try again."),
         Fill::none},
        {{QStringLiteral("agent-disabled")},
         QStringLiteral("The agent is turned off in this workspace. Turn it on with "
                        "`project-tarnwick full configure features agent true`, then Refresh."),
         Fill::none},
        {{QStringLiteral("provider-unconfigured")},
         QStringLiteral("No model provider is configured. Install its key from a protected file "
                        "on stdin: `python \"$(project-tarnwick full-path)/tools/install_key.py\" "
                        "--for tarnwick < KEY_FILE` (see ONBOARDING), then Refresh."),
         Fill::suffix},
        {{QStringLiteral("model-unconfigured")},
         QStringLiteral("No model is chosen for this workspace. Choose one with `project-tarnwick "
                        "full configure model chain MODEL_ID` (an id from your provider's model "
                        "list), then Refresh."),
         Fill::none},
        {{QStringLiteral("budget-unset")},
         QStringLiteral("No spending limit is set, so nothing is sent. Set all three with "
                        "`project-tarnwick full configure budget daily_ceiling 0.50` (and "
                        "`monthly_ceiling`, `velocity_ceiling`), then Refresh."),
         Fill::none},
        {{QStringLiteral("assistant-busy")},
         QStringLiteral("Another question is running. Open its conversation or wait until it "
                        "finishes."),
         Fill::none},
        {{QStringLiteral("budget-reached")},
         QStringLiteral("The configured model budget has been reached."),
         Fill::none},
        {{QStringLiteral("cancelled")},
         QStringLiteral("Stopped. Provider usage already incurred may still be charged."),
         Fill::none},
        {{QStringLiteral("interrupted"), QStringLiteral("runner-failed")},
         QStringLiteral("The runner stopped before an answer was saved. Send the question again."),
         Fill::none},
        {{QStringLiteral("provider-failed"), QStringLiteral("assistant-timeout"),
          QStringLiteral("job-failed")},
         QStringLiteral("The model did not return an answer. Your question is saved; try again."),
         Fill::none},
        {{QStringLiteral("invalid-evidence"), QStringLiteral("invalid-answer")},
         QStringLiteral("The model's answer cited facts it was not given, so it was refused. Try "
                        "again."),
         Fill::none},
        {{QStringLiteral("conversation-full")},
         QStringLiteral("This conversation has reached its limit of 32 turns. Start a new "
                        "conversation."),
         Fill::none},
        {{QStringLiteral("history-full")},
         QStringLiteral("100 conversations are stored. Delete old ones to start another."),
         Fill::none},
        {{QStringLiteral("request-history-full")},
         QStringLiteral("Too many recent requests are still tracked. Try again later."),
         Fill::none},
        {{QStringLiteral("conversation-busy")},
         QStringLiteral("Wait for the answer before deleting this conversation."),
         Fill::none},
        {{QStringLiteral("credential-shaped-input")},
         QStringLiteral("The question looks like it contains a credential. Remove it — keys are "
                        "never sent to the model."),
         Fill::none},
        {{QStringLiteral("invalid-question"), QStringLiteral("input-too-large")},
         QStringLiteral("A question must be 1 to {limit} characters."),
         Fill::limit},
        {{QStringLiteral("unknown-project")},
         QStringLiteral("That project is no longer in the registry. The scope was reset to all "
                        "projects."),
         Fill::none},
        {{QStringLiteral("unknown-job"), QStringLiteral("expired-request")},
         QStringLiteral("That request is no longer tracked. Send the question again."),
         Fill::none},
        {{QStringLiteral("unknown-conversation")},
         QStringLiteral("That conversation no longer exists."),
         Fill::none},
        {{QStringLiteral("disk-full")},
         QStringLiteral("The disk is full, so nothing was sent. Free some space and try again."),
         Fill::none},
        {{QStringLiteral("workspace-unwritable"), QStringLiteral("workspace-write-failed"),
          QStringLiteral("OSError")},
         QStringLiteral("The workspace could not be written. Check its permissions and free "
                        "space."),
         Fill::none},
        {{QStringLiteral("unreadable-history"), QStringLiteral("linked-history")},
         QStringLiteral("Stored conversation history could not be read safely; it was left "
                        "untouched."),
         Fill::none},
        {{QStringLiteral("request-id-conflict")},
         QStringLiteral("That request was already sent with a different question. Send the "
                        "question again."),
         Fill::none},
        {{QStringLiteral("invalid-input"), QStringLiteral("invalid-conversation-id"),
          QStringLiteral("invalid-project-id"), QStringLiteral("invalid-request-id")},
         QStringLiteral("The engine refused the app's request ({code}). The app and the engine "
                        "may be from different releases: update both, then Refresh."),
         Fill::code},
        {{QStringLiteral("completed")}, QStringLiteral("The answer was empty."), Fill::none},
    };
    return rows;
}

const MessageRow* messageRow(const QString& code) {
    for (const MessageRow& row : messageRows()) {
        if (row.codes.contains(code, Qt::CaseSensitive))
            return &row;
    }
    return nullptr;
}

// An empty detail still counts as one; the suffix is never translated.
QString detailSuffix(const std::optional<QString>& detail) {
    return detail ? QStringLiteral(" (%1)").arg(*detail) : QString();
}

PlaceholderValues limitValues() {
    return {{QStringLiteral("limit"), QString::number(Model::questionLimit)}};
}

// A text value, or empty when the key is missing or not a text.
QString textOf(const QJsonObject& entry, const QString& key) {
    return entry.value(key).toString();
}

// A whole number, or nothing when the key is missing, not a number or has a fraction.
std::optional<qint64> integerOf(const QJsonObject& entry, const QString& key) {
    const QJsonValue value = entry.value(key);
    const qint64 whole = value.toInteger();
    if (!value.isDouble() || static_cast<double>(whole) != value.toDouble())
        return std::nullopt;
    return whole;
}

QString unavailableSentence(const Lookup& lookup, const QString& source) {
    if (source == QStringLiteral("machine"))
        return lookup.plain(QStringLiteral("The machine snapshot could not be read."));
    if (source == QStringLiteral("projects.json"))
        return lookup.plain(QStringLiteral("The project registry could not be read."));
    if (source == QStringLiteral("findings.json"))
        return lookup.plain(QStringLiteral("The findings could not be read."));
    return lookup.text(QStringLiteral("{source} could not be read."),
                       {{QStringLiteral("source"), source}});
}

} // namespace

Tone Failure::tone() const {
    static const QStringList setupCodes{
        QStringLiteral("agent-disabled"),        QStringLiteral("provider-unconfigured"),
        QStringLiteral("model-unconfigured"),    QStringLiteral("budget-unset"),
        QStringLiteral("unknown-workspace"),     QStringLiteral("backend-missing"),
        QStringLiteral("backend-configuration"), QStringLiteral("backend-incompatible"),
        QStringLiteral("budget-reached"),        QStringLiteral("assistant-busy"),
        QStringLiteral("conversation-full"),     QStringLiteral("history-full"),
        QStringLiteral("backend-path-not-text"),
    };
    return setupCodes.contains(code, Qt::CaseSensitive) ? Tone::warning : Tone::negative;
}

QString Model::message(const QString& code, const std::optional<QString>& detail) const {
    const Lookup lookup{languageCode()};
    const MessageRow* row = messageRow(code);
    if (!row)
        return lookup.text(
            QStringLiteral("Could not complete the request ({code}).{detail}"),
            {{QStringLiteral("code"), code}, {QStringLiteral("detail"), detailSuffix(detail)}});
    switch (row->fill) {
    case Fill::none:
        return lookup.plain(row->text);
    case Fill::suffix:
        return lookup.plain(row->text) + detailSuffix(detail);
    case Fill::path:
        return lookup.text(row->text,
                           {{QStringLiteral("path"),
                             detail ? *detail : lookup.plain(QStringLiteral("the chosen path"))}});
    case Fill::detail:
        return lookup.text(row->text, {{QStringLiteral("detail"), detailSuffix(detail)}});
    case Fill::limit:
        return lookup.counted(row->text, questionLimit, limitValues());
    case Fill::code:
        return lookup.text(row->text, {{QStringLiteral("code"), code}});
    }
    Q_UNREACHABLE();
    return {};
}

QString Model::limitation(const QJsonObject& entry) const {
    const Lookup lookup{languageCode()};
    const QString code = textOf(entry, QStringLiteral("code"));
    const QString source = textOf(entry, QStringLiteral("source"));
    const std::optional<qint64> shown = integerOf(entry, QStringLiteral("shown"));
    const std::optional<qint64> total = integerOf(entry, QStringLiteral("total"));

    if (code == QStringLiteral("trimmed") && shown && total) {
        const PlaceholderValues counts{{QStringLiteral("shown"), QString::number(*shown)},
                                       {QStringLiteral("total"), QString::number(*total)}};
        if (source == QStringLiteral("findings"))
            return lookup.counted(
                QStringLiteral("{shown} of {total} findings were included, most severe first."),
                *total, counts);
        if (source == QStringLiteral("projects"))
            return lookup.counted(QStringLiteral("{shown} of {total} projects were included; "
                                                 "choose a project for detail."),
                                  *total, counts);
    }
    if (code == QStringLiteral("freshness-unknown"))
        return lookup.plain(QStringLiteral(
            "Some snapshots carry no measurement time, so their freshness is unknown."));
    if (code == QStringLiteral("not-measured") && source == QStringLiteral("machine"))
        return lookup.plain(QStringLiteral("This machine's disk and memory are not measured yet: "
                                           "run `project-tarnwick full machine`."));
    if (code == QStringLiteral("unavailable"))
        return unavailableSentence(lookup, source);
    if (code == QStringLiteral("relations-unavailable"))
        return lookup.plain(QStringLiteral("Repository and site links could not be read; only "
                                           "findings naming the project itself are included."));
    // The engine's own words, as it sent them.
    return source + QStringLiteral(": ") + textOf(entry, QStringLiteral("reason"));
}

std::optional<QString> Model::sendBlocked() const {
    const Lookup lookup{languageCode()};
    if (!connected_)
        return lookup.plain(QStringLiteral("Not connected to an engine."));
    if (!agentEnabled_)
        return lookup.plain(QStringLiteral("The agent is turned off in this workspace."));
    if (!providerConfigured_)
        return lookup.plain(QStringLiteral("No model provider is configured."));
    if (modelState_ == QStringLiteral("no-budget"))
        return lookup.plain(QStringLiteral("No spending limit is set."));
    if (modelState_)
        return lookup.plain(QStringLiteral("No model is chosen."));
    if (scalarCount(question_) > questionLimit)
        return lookup.counted(QStringLiteral("The question is longer than {limit} characters."),
                              questionLimit, limitValues());
    return std::nullopt;
}

} // namespace tarnwick
