"""Assistant actions: status, get, ask, list, job, cancel and delete over conversations kept
in `double/assistant.json`, with jobs that finish after a number of polls.

`double/assistant.json` holds "conversations" (each with "id", "title", "project_id" and
"turns"), "jobs" (job id -> conversation, request id, polls left and outcome) and "next" (the
counter behind new identifiers), and an optional "plan" a test writes:
  readiness     "ready" (default), "agent-disabled", "provider-unconfigured", "no-model" or
                "no-budget"
  status        an object whose keys replace those of the status reply
  projects      the projects, as [{"id", "name"}] (default: one project, "alpha")
  polls         how many job polls a new job answers "working" before it ends (default 1)
  outcome       how a job ends: "completed" (default), "failed" or "cancelled"
  error         the failure code of a failed job (default "provider-failed")
  cancel_polls  how many job polls a cancelled job still answers "working" (default 1)
  model         the model that answers (default "double-model-1")
  answers       "demo": answers are chosen by the question's words (demo_answers.py)
  fail          {action: code}: that action fails with the engine code

As the engine does, it runs one question at a time, keeps at most 100 conversations of 32
turns, tracks request ids across conversations (the same id and question gives the same job,
another question is a conflict), and finishes a cancel only a while after it was asked.
"""
import re

from . import answers
from . import demo_answers
from . import state
from .state import Failure, Refusal

PROTOCOL = "tarnwick-assistant/1"
FINAL = ("completed", "failed", "cancelled")
QUESTION_LIMIT = 6000
TURN_LIMIT = 32
CONVERSATION_LIMIT = 100
IDENTIFIER = re.compile(r"[A-Za-z0-9][A-Za-z0-9._:-]{0,127}")
CREDENTIAL = re.compile(r"-----BEGIN [A-Z ]*PRIVATE KEY-----|\b(?:sk|ghp|xox[bp])[-_][A-Za-z0-9_-]{16,}")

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


def _load(data):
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


def _identifier(request, key, code):
    value = request.get(key)
    if value is not None and not IDENTIFIER.fullmatch(value):
        raise Failure(code)
    return value


def _required(request, key, code="invalid-input"):
    if key not in request:
        raise Failure("invalid-input")
    return _identifier(request, key, code)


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


def _sent_before(data, request_id):
    for conversation in data["conversations"]:
        turn = _turn(conversation, request_id)
        if turn is not None:
            return conversation, turn
    return None, None


def _running(data):
    return any(job["status"] not in FINAL for job in data["jobs"].values())


def _status(data, _request):
    plan = data["plan"]
    reply = {
        "protocol": PROTOCOL,
        "engine_version": "2.4.1",
        "conversations": [{"id": c["id"], "title": c["title"]} for c in data["conversations"]],
        "projects": _projects(plan),
    }
    reply.update(READINESS[plan.get("readiness", "ready")])
    reply.update(plan.get("status", {}))
    return reply


def _list(data, _request):
    return {"conversations": [{"id": c["id"], "title": c["title"]}
                              for c in data["conversations"]]}


def _get(data, request):
    conversation = _conversation(data, _required(request, "id", "invalid-conversation-id"))
    return {"id": conversation["id"], "title": conversation["title"],
            "turns": conversation["turns"]}


def _question(request):
    if "question" not in request or "request_id" not in request:
        raise Failure("invalid-input")
    _identifier(request, "request_id", "invalid-request-id")
    _identifier(request, "conversation_id", "invalid-conversation-id")
    _identifier(request, "project_id", "invalid-project-id")
    question = request["question"]
    if not question.strip() or len(question) > QUESTION_LIMIT:
        raise Failure("invalid-question")
    return question


def _place(data, request, question):
    project_id = request.get("project_id")
    if project_id and project_id not in [p["id"] for p in _projects(data["plan"])]:
        raise Refusal("unknown-project")
    if "conversation_id" in request:
        conversation = _conversation(data, request["conversation_id"])
        if len(conversation["turns"]) >= TURN_LIMIT:
            raise Refusal("conversation-full")
        return conversation
    if len(data["conversations"]) >= CONVERSATION_LIMIT:
        raise Refusal("history-full")
    return {"id": _new_id(data, "conv"), "title": question.strip()[:60],
            "project_id": project_id, "turns": []}


def _ask(data, request):
    question = _question(request)
    conversation, turn = _sent_before(data, request["request_id"])
    if turn is not None:
        if turn["question"] != question:
            raise Refusal("request-id-conflict")
        return {"conversation_id": conversation["id"], "job": {"id": turn["job_id"]}}
    if CREDENTIAL.search(question):
        raise Refusal("credential-shaped-input")
    conversation = _place(data, request, question)
    if _running(data):
        raise Refusal("assistant-busy")
    if conversation not in data["conversations"]:
        data["conversations"].insert(0, conversation)
    plan = data["plan"]
    turn = {"request_id": request["request_id"], "question": question, "status": "working",
            "job_id": _new_id(data, "job")}
    conversation["turns"].append(turn)
    data["jobs"][turn["job_id"]] = {
        "conversation_id": conversation["id"], "request_id": turn["request_id"],
        "polls": int(plan.get("polls", 1)), "outcome": plan.get("outcome", "completed"),
        "status": "working"}
    return {"conversation_id": conversation["id"], "job": {"id": turn["job_id"]}}


def _finish(data, job_id, outcome):
    job = data["jobs"][job_id]
    job["status"] = outcome
    conversation = _conversation(data, job["conversation_id"])
    turn = _turn(conversation, job["request_id"])
    turn["status"] = outcome
    plan = data["plan"]
    if outcome == "completed":
        scope = conversation.get("project_id")
        projects = [p for p in _projects(plan) if not scope or p["id"] == scope]
        model = plan.get("model", "double-model-1")
        if plan.get("answers") == "demo":
            turn["answer"] = demo_answers.answer(turn["question"], projects, model, bool(scope))
        else:
            turn["answer"] = answers.answer(projects, model, scoped=bool(scope))
    elif outcome == "failed":
        turn["error"] = plan.get("error", "provider-failed")


def _known_job(data, request):
    job_id = _required(request, "id")
    job = data["jobs"].get(job_id)
    if job is None:
        raise Failure("unknown-job")
    return job_id, job


def _job(data, request):
    job_id, job = _known_job(data, request)
    if job["status"] not in FINAL:
        if "cancel" in job:
            job["cancel"] -= 1
            if job["cancel"] < 0:
                _finish(data, job_id, "cancelled")
        elif job["polls"] > 0:
            job["polls"] -= 1
        else:
            _finish(data, job_id, job["outcome"])
    return {"job": {"id": job_id, "status": job["status"]}}


def _cancel(data, request):
    # The runner stops at its next step: the job and its turn stay working until then.
    job_id, job = _known_job(data, request)
    if job["status"] not in FINAL and "cancel" not in job:
        job["cancel"] = int(data["plan"].get("cancel_polls", 1))
    return {"job": {"id": job_id, "status": job["status"]}}


def _delete(data, request):
    conversation = _conversation(data, _required(request, "id", "invalid-conversation-id"))
    jobs = {k: v for k, v in data["jobs"].items() if v["conversation_id"] == conversation["id"]}
    if any(job["status"] not in FINAL for job in jobs.values()):
        raise Refusal("conversation-busy")
    data["conversations"].remove(conversation)
    for job_id in jobs:
        del data["jobs"][job_id]
    return {"deleted": conversation["id"]}


ACTIONS = {"status": _status, "list": _list, "get": _get, "ask": _ask, "job": _job,
           "cancel": _cancel, "delete": _delete}


READ_ONLY = ("status", "list", "get")


def handle(action, request, home):
    data = _load(state.load(home, "assistant", {}))
    code = data["plan"].get("fail", {}).get(action)
    if code:
        raise Failure(code)
    reply = ACTIONS[action](data, request)
    if action not in READ_ONLY:
        state.save(home, "assistant", data)
    return reply
