"""The demo's answers: chosen by the words of the question, so that a newcomer's question gets
an answer about what it asked, and any other question an answer that says what the demo can
answer."""
from . import answers

MODEL_SMALL = "demo-model-small"

DISK = {
    "answer": "Build caches take the most space: **18.2 GB** in three projects.\n"
              "- Orchard's emulator images: 11.4 GB\n"
              "- Harbor's container layers: 5.1 GB\n"
              "- Ledger's virtual environments: 1.7 GB",
    "evidence": [{"id": "disk", "title": "disk", "source": "snapshot:machine/disk",
                  "facts": {"used_percent": 41, "free_gb": 212}}],
    "next_steps": ["Remove emulator images you no longer use"],
    "degraded": [{"source": "machine", "code": "freshness-unknown",
                  "reason": "the machine snapshot carries no measurement time"}],
}

WEEK = {
    "answer": "This week in your projects:\n"
              "- Harbor API: 12 commits; the build turned red after the pool size change\n"
              "- Orchard (mobile app): a release candidate, build passing\n"
              "- Ledger scripts: two small fixes to the CSV import",
    "evidence": [{"id": "git", "title": "recent commits", "source": "snapshot:projects/git",
                  "facts": {"commits_this_week": 19, "projects": 3}}],
    "next_steps": [],
}

OTHER = {
    "answer": "This is the demo: it answers only a few questions. Ask which projects need "
              "attention, what takes the most disk space, or what changed this week.",
}

# Words (or their stems, English and Russian) that pick an answer, in this order.
TOPICS = [
    (("disk", "space", "storage", "диск", "мест"), DISK),
    (("week", "changed", "summar", "недел", "измени"), WEEK),
    (("attention", "build", "fail", "project", "внимани", "сборк", "проект"), None),
]


def answer(question, projects, model, scoped):
    """The answer object for `question`; a question about projects gets the double's usual
    answer over `projects`."""
    words = question.lower()
    for stems, reply in TOPICS:
        if any(stem in words for stem in stems):
            if reply is None:
                return answers.answer(projects, model, scoped)
            return dict(reply, model=MODEL_SMALL, cost=answers.COST)
    return dict(OTHER, model=MODEL_SMALL, cost=answers.COST)
