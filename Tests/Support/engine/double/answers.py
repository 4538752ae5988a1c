"""The answer the double's model gives: written from the projects a question covers, with
evidence and limitations in the engine's forms.

An evidence item is {"id", "title", "source", "measured_at", "facts": {...}}; a snapshot
that carries no measurement time has no "measured_at". A limitation is {"source", "code",
"reason"} with "shown" and "total" for a trimmed list. Keys that would be empty are left
out, as the engine leaves them out."""
import datetime

COST = 0.0042
FINDINGS_SHOWN = 20


def _measured(minutes_ago):
    moment = datetime.datetime.now(datetime.timezone.utc) - datetime.timedelta(
        minutes=minutes_ago)
    return moment.replace(microsecond=0).strftime("%Y-%m-%dT%H:%M:%SZ")


def _findings(number):
    # A stable, project-dependent count, so that answers differ between projects.
    return 3 + 7 * number


def _project_evidence(number, project):
    return {
        "id": "p%d" % (number + 1),
        "title": project["name"],
        "source": "snapshot:%s/findings" % project["id"],
        "measured_at": _measured(12 + 40 * number),
        "facts": {
            "open_findings": _findings(number),
            "last_build": "failed" if number == 0 else "passed",
            "checks": [{"name": "tests", "status": "failed" if number == 0 else "ok",
                        "minutes": 4.5},
                       {"name": "lint", "status": "ok"}],
        },
    }


MACHINE_EVIDENCE = {
    "id": "m1",
    "title": "Disk and memory",
    "source": "snapshot:machine",
    "facts": {"disk_used_percent": 41, "memory_gb": 32},
}


def _text(projects):
    first = projects[0]["name"]
    lines = ["**%s** needs attention first: its last build failed — the *tests* check "
             "takes ≈ 4.5 min and stops at the first failure." % first]
    for number, project in enumerate(projects[1:], start=1):
        lines.append("- %s: %d open findings, build passing" %
                     (project["name"], _findings(number)))
    return "\n".join(lines)


def _limitations(projects, scoped):
    total = sum(_findings(number) for number in range(len(projects)))
    degraded = []
    if not scoped and total > FINDINGS_SHOWN:
        degraded.append({"source": "findings", "code": "trimmed", "shown": FINDINGS_SHOWN,
                         "total": total, "reason": "only the most severe findings fit"})
    if not scoped:
        degraded.append({"source": "machine", "code": "freshness-unknown",
                         "reason": "the machine snapshot carries no measurement time"})
    return degraded


def answer(projects, model, scoped=False):
    """The answer object of a completed turn over `projects` (a list of {"id", "name"}); a
    question scoped to one project leaves the machine out and has no limitation."""
    if not projects:
        return {"answer": "No project is registered yet, so there is nothing to compare.",
                "model": model, "cost": COST}
    evidence = [_project_evidence(n, p) for n, p in enumerate(projects[:3])]
    reply = {
        "answer": _text(projects),
        "evidence": evidence if scoped else evidence + [MACHINE_EVIDENCE],
        "next_steps": ["Open the failing *tests* check of %s" % projects[0]["name"]],
        "model": model,
        "cost": COST,
    }
    degraded = _limitations(projects, scoped)
    if degraded:
        reply["degraded"] = degraded
    return reply
