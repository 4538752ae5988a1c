"""Assistant actions: status, get, ask, list, job, cancel and delete over conversations kept
in `double/assistant.json`, with jobs that finish after a number of polls.

`double/assistant.json` holds "conversations" (each with "id", "title", "project_id" and
"turns"), "jobs" (job id -> conversation, request id, polls left and outcome) and "next" (the
counter behind new identifiers), and an optional "plan" a test writes:
  readiness    "ready" (default), "agent-disabled", "provider-unconfigured", "no-model" or
               "no-budget"
  status       an object whose keys replace those of the status reply
  projects     the projects, as [{"id", "name"}] (default: one project, "alpha")
  polls        how many job polls a new job answers "working" before it ends (default 1)
  outcome      how a job ends: "completed" (default), "failed" or "cancelled"
  fail         {action: code}: that action fails with the engine code
"""
import fcntl
import os

from . import state
from .state import Failure

PROTOCOL = "tarnwick-assistant/1"
NAME = "assistant"
FINAL = ("completed", "failed", "cancelled")

READINESS = {
    "ready": {"agent_enabled": True, "provider_configured": True, "model_configured": True},
    "agent-disabled": {"agent_enabled": False, "provider_configured": True,
                       "model_configured": True},
    "provider-unconfigured": {"agent_enabled": True, "provider_configured": False,
                              "provider_status": "no API key for the provider",
                              "model_configured": True},
    "no-model": {"agent_enabled": True, "provider_configured": True,
                 "model_configured": False, "model_status": "no-model"},
    "no-budget": {"agent_enabled": True, "provider_configured": True,
                  "model_configured": False, "model_status": "no-budget"},
}


def _load(home):
    data = state.load(home, NAME, {})
    data.setdefault("conversations", [])
    data.setdefault("jobs", {})
    data.setdefault("next", 1)
    data.setdefault("plan", {})
    return data


def _new_id(data, prefix):
    number = data["next"]
    data["next"] = number + 1
    return "%s-%d" % (prefix, number)


def _projects(plan):
    return plan.get("projects", [{"id": "alpha", "name": "Alpha"}])


def _conversation(data, conversation_id):
    for conversation in data["conversations"]:
        if conversation["id"] == conversation_id:
            return conversation
    raise Failure("unknown-conversation")


def _turn(conversation, request_id):
    for turn in conversation["turns"]:
        if turn["request_id"] == request_id:
            return turn
    return None


def _status(data, _request):
    plan = data["plan"]
    reply = {
        "protocol": PROTOCOL,
        "engine_version": "2.4.1",
        "provider_status": "",
        "conversations": [{"id": c["id"], "title": c["title"]} for c in data["conversations"]],
        "projects": _projects(plan),
        "model_status": "ready",
    }
    reply.update(READINESS[plan.get("readiness", "ready")])
    reply.update(plan.get("status", {}))
    return reply


def _list(data, _request):
    return {"conversations": [{"id": c["id"], "title": c["title"]}
                              for c in data["conversations"]]}


def _get(data, request):
    conversation = _conversation(data, request.get("id", ""))
    return {"id": conversation["id"], "title": conversation["title"],
            "turns": conversation["turns"]}


def _ask(data, request):
    question = request.get("question", "")
    request_id = request.get("request_id", "")
    if not question.strip() or not request_id:
        raise Failure("invalid-input")
    project_id = request.get("project_id")
    if project_id and project_id not in [p["id"] for p in _projects(data["plan"])]:
        raise Failure("unknown-project")
    if "conversation_id" in request:
        conversation = _conversation(data, request["conversation_id"])
    else:
        conversation = {"id": _new_id(data, "conv"), "title": question.strip()[:60],
                        "project_id": project_id, "turns": []}
        data["conversations"].insert(0, conversation)
    turn = _turn(conversation, request_id)
    if turn is None:
        turn = {"request_id": request_id, "question": question, "status": "working",
                "job_id": _new_id(data, "job")}
        conversation["turns"].append(turn)
        data["jobs"][turn["job_id"]] = {
            "conversation_id": conversation["id"], "request_id": request_id,
            "polls": int(data["plan"].get("polls", 1)),
            "outcome": data["plan"].get("outcome", "completed"), "status": "working"}
    return {"conversation_id": conversation["id"],
            "job": {"id": turn["job_id"], "status": data["jobs"][turn["job_id"]]["status"]}}


def _answer(question):
    return {
        "answer": "Two projects changed this week.\n- **alpha** gained a test suite",
        "evidence": [{"fact": "alpha has 12 commits this week",
                      "source": "snapshot:alpha/git"}],
        "next_steps": ["Review the failing build of alpha"],
        "model": "double-model-1",
        "cost": 0.0042,
        "degraded": [{"code": "stale-snapshot", "detail": "the snapshot is 3 days old",
                      "question": question}],
    }


def _finish(data, job_id, outcome):
    job = data["jobs"][job_id]
    job["status"] = outcome
    turn = _turn(_conversation(data, job["conversation_id"]), job["request_id"])
    turn["status"] = outcome
    if outcome == "completed":
        turn["answer"] = _answer(turn["question"])
    elif outcome == "failed":
        turn["error"] = "model-failed"


def _known_job(data, request):
    job_id = request.get("id", "")
    job = data["jobs"].get(job_id)
    if job is None:
        raise Failure("unknown-job")
    return job_id, job


def _job(data, request):
    job_id, job = _known_job(data, request)
    if job["status"] not in FINAL:
        if job["polls"] > 0:
            job["polls"] -= 1
        else:
            _finish(data, job_id, job["outcome"])
    return {"job": {"id": job_id, "status": job["status"]}}


def _cancel(data, request):
    job_id, job = _known_job(data, request)
    if job["status"] not in FINAL:
        _finish(data, job_id, "cancelled")
    return {"job": {"id": job_id, "status": job["status"]}}


def _delete(data, request):
    conversation = _conversation(data, request.get("id", ""))
    data["conversations"].remove(conversation)
    data["jobs"] = {k: v for k, v in data["jobs"].items()
                    if v["conversation_id"] != conversation["id"]}
    return {"deleted": conversation["id"]}


ACTIONS = {"status": _status, "list": _list, "get": _get, "ask": _ask, "job": _job,
           "cancel": _cancel, "delete": _delete}


READ_ONLY = ("status", "list", "get")


def handle(action, request, home):
    # Polls and status requests overlap: one action at a time reads and rewrites the state.
    folder = os.path.join(home, "double")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, NAME + ".lock"), "w", encoding="utf-8") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        data = _load(home)
        code = data["plan"].get("fail", {}).get(action)
        if code:
            raise Failure(code)
        reply = ACTIONS[action](data, request)
        if action not in READ_ONLY:
            state.save(home, NAME, data)
        return reply
