"""The demo workspace: what a newcomer sees in every window of the application."""
import datetime

from . import pages
from . import state

PROJECTS = [
    {"id": "harbor-api", "name": "Harbor API"},
    {"id": "orchard-mobile", "name": "Orchard (mobile app)"},
    {"id": "ledger-scripts", "name": "Ledger scripts"},
]


def _evidence(item_id, title, source, facts, measured_at=None):
    item = {"id": item_id, "title": title, "source": source, "facts": facts}
    if measured_at:
        item["measured_at"] = measured_at
    return item


def _turn(number, question, answer):
    return {"request_id": "demo-request-%d" % number, "question": question,
            "status": "completed", "job_id": "demo-job-%d" % number, "answer": answer}


CONVERSATIONS = [
    {
        "id": "conv-harbor-tests",
        "title": "Why is the Harbor API build red?",
        "project_id": "harbor-api",
        "turns": [
            _turn(1, "Why is the Harbor API build red?", {
                "answer": "The build fails in one place: the **integration tests** time out "
                          "against the staging database.\n"
                          "- `test_refund_flow` waits 30 s for a lock that is never released\n"
                          "- the last green build was on *Monday*, before the pool size change",
                "evidence": [
                    _evidence("ci", "last runs", "snapshot:harbor-api/ci",
                              {"failed_runs": 4, "last_green": "2026-12-14",
                               "failing_test": "test_refund_flow"},
                              "2026-12-17 07:12"),
                    _evidence("git", "recent commits", "snapshot:harbor-api/git",
                              {"commits_this_week": 12,
                               "touching_pool": "db/pool.py (2 commits)"},
                              "2026-12-17 07:10"),
                ],
                "next_steps": ["Revert the pool size change in db/pool.py and rerun the build",
                               "Add a timeout to the lock in test_refund_flow"],
                "model": "demo-model-large",
                "cost": 0.0137,
                "degraded": [{"source": "findings", "code": "trimmed", "shown": 20,
                              "total": 34}],
            }),
            _turn(2, "Which commit changed the pool size?", {
                "answer": "Commit `a41f9c2` (*Tuesday*) raised the pool from 5 to 20 "
                          "connections.",
                "evidence": [
                    _evidence("git", "a41f9c2", "snapshot:harbor-api/git",
                              {"author": "dana", "files": "db/pool.py"}),
                ],
                "next_steps": [],
                "model": "demo-model-large",
                "cost": 0.0041,
                "degraded": [],
            }),
        ],
    },
    {
        "id": "conv-disk",
        "title": "What takes the most disk space?",
        "project_id": None,
        "turns": [
            _turn(3, "What takes the most disk space?", {
                "answer": "Build caches: **18.2 GB** in three projects.\n"
                          "- Orchard's emulator images: 11.4 GB\n"
                          "- Harbor's container layers: 5.1 GB\n"
                          "- Ledger's virtual environments: 1.7 GB",
                "evidence": [
                    _evidence("machine", "disk", "snapshot:machine/disk",
                              {"used_percent": 41, "free_gb": 212},
                              "2026-12-17 06:58"),
                ],
                "next_steps": ["Remove emulator images you no longer use"],
                "model": "demo-model-small",
                "cost": 0.0009,
                "degraded": [{"source": "machine", "code": "freshness-unknown"}],
            }),
        ],
    },
    {
        "id": "conv-ledger",
        "title": "Summarise this week in Ledger scripts",
        "project_id": "ledger-scripts",
        "turns": [
            _turn(4, "Summarise this week in Ledger scripts", {
                "answer": "A quiet week: two small fixes to the CSV import and no open "
                          "findings.",
                "evidence": [],
                "next_steps": [],
                "model": "demo-model-small",
                "cost": 0.0006,
                "degraded": [],
            }),
        ],
    },
]


def _secret_request():
    deadline = (datetime.datetime.now(datetime.timezone.utc) +
                datetime.timedelta(hours=1)).strftime("%Y-%m-%dT%H:%M:%SZ")
    return {"requestId": "sreq_demo_1", "agent": "release-helper", "project": "Harbor API",
            "slot": {"env": "staging", "name": "PAYMENTS_API_KEY"},
            "reason": "The release checklist calls the payments sandbox.",
            "provider": "Payments sandbox", "replaces": True,
            "lastChange": "2026-11-02", "deadline": deadline}


def seed(home):
    state.save(home, "assistant", {"conversations": CONVERSATIONS, "jobs": {}, "next": 10,
                                   "plan": {"projects": PROJECTS, "polls": 2,
                                            "model": "demo-model-large",
                                            "answers": "demo"}})
    pages.write(home)
    state.save(home, "dashboard", {"built_at": state.now_iso()})
    state.save(home, "ceremony", {"screen": {"state": "code-shown", "code": "428913",
                                             "fingerprint": "estate-5d2c",
                                             "machine": "studio-linux"}})
    state.save(home, "secret", {"requests": [_secret_request()]})
    state.save(home, "analytics", {"on": True})
