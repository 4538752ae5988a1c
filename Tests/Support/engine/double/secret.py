"""Pending secret requests of the engine's agent and their answers.

`double/secret.json` holds "requests" (request objects as the list op answers them),
"slots" (slot -> digest of its value; the value itself is never kept), "answers" (the ops
received, without values) and an optional "plan" a test writes:
  fail   {op: code}: that op fails with the engine code (client-unverified,
         slot-filled-now, not-stored, ...)
  raw    an object the list op answers as it stands (for malformed replies)
"""
import hashlib

from . import state
from .state import Failure, Refusal


def _slot(request):
    return request["slot"]["env"] + "/" + request["slot"]["name"]


def _find(data, request_id):
    for request in data["requests"]:
        if request.get("requestId") == request_id:
            return request
    raise Refusal("request-closed")


def _store(data, request, value):
    if not value.strip(" \t"):
        raise Refusal("value-empty")
    if any(c in value for c in "\n\r\x0b\x0c\x85\u2028\u2029"):
        raise Refusal("value-multiline")
    digest = hashlib.sha256(value.encode("utf-8")).hexdigest()
    if data["slots"].get(_slot(request)) == digest:
        raise Refusal("value-unchanged")
    data["slots"][_slot(request)] = digest


def _answer(data, op, request_map):
    request = _find(data, request_map.get("requestId"))
    if op == "store":
        _store(data, request, request_map.get("value", ""))
    elif op == "unavailable" and request_map.get("reason") != "phrase-store-unavailable":
        raise Failure("invalid-input")
    data["requests"].remove(request)
    data["answers"].append({"op": op, "requestId": request["requestId"]})


def handle(action, request_map, home):
    data = state.load(home, "secret", {})
    for key, empty in (("requests", []), ("slots", {}), ("answers", []), ("plan", {})):
        data.setdefault(key, empty)
    op = request_map.get("op", "")
    if op in data["plan"].get("fail", {}):
        raise Failure(data["plan"]["fail"][op])
    if op == "list":
        return data["plan"].get("raw", {"requests": data["requests"]})
    if op not in ("store", "decline", "unavailable"):
        raise Failure("invalid-input")
    _answer(data, op, request_map)
    state.save(home, "secret", data)
    return {"ok": True}
