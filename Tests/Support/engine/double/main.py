"""Dispatch of the test double: each action is answered by the module named in HANDLERS,
unless the workspace's scenario asks for a misbehaviour first.

Like the engine, the double answers with a JSON object in raw UTF-8 and logs a line to
standard error also when all went well. An error object comes with exit status 0 when the
engine declined a well-formed request, 2 when it could not read the request, 1 otherwise.
A TARNWICK_HOME that is not a folder is no workspace: every action is declined with
unknown-workspace."""
import importlib
import json
import os
import sys

from . import scenario
from . import state
from .state import Failure, Refusal

# action -> module of this package whose handle(action, request, home) answers it
HANDLERS = {
    "status": "assistant",
    "ask": "assistant",
    "get": "assistant",
    "list": "assistant",
    "job": "assistant",
    "cancel": "assistant",
    "delete": "assistant",
    "dashboard": "dashboard",
    "serve": "dashboard",
    "build": "dashboard",
    "analytics": "analytics",
    "ceremony": "ceremony",
    "secret": "secret",
}

# Codes of a request that could not be read: a usage error.
UNREADABLE = ("invalid-input", "invalid-question", "input-too-large", "invalid-conversation-id",
              "invalid-project-id", "invalid-request-id")


def fail(message, status=2):
    sys.stderr.write(message + "\n")
    return status


def _request():
    # The request is one JSON object of texts; anything else is refused, never a traceback.
    try:
        request = json.loads(sys.stdin.buffer.read().decode("utf-8"))
    except ValueError:
        raise Failure("invalid-input") from None
    if not isinstance(request, dict) or not all(isinstance(v, str) for v in request.values()):
        raise Failure("invalid-input")
    return request


def _write(reply):
    try:
        text = json.dumps(reply, ensure_ascii=False, separators=(",", ":"))
        data = text.encode("utf-8")
    except UnicodeEncodeError:
        # A lone surrogate from the request has no UTF-8 form: escape it as JSON allows.
        data = json.dumps(reply, separators=(",", ":")).encode("ascii")
    sys.stdout.buffer.write(data)
    sys.stdout.flush()


def _exit_status(failure):
    if failure.args[0] in UNREADABLE:
        return 2
    return 0 if isinstance(failure, Refusal) else 1


def _answer(module, action, home):
    handler = importlib.import_module("." + module, __package__)
    try:
        request = _request()
        if not os.path.isdir(home):
            # Checked before the state lock, which would create the folder.
            raise Refusal("unknown-workspace")
        with state.locked(home, module):
            reply = handler.handle(action, request, home)
    except Failure as failure:
        _write({"error": failure.args[0]})
        sys.stderr.write("project-tarnwick: %s: %s\n" % (action, failure.args[0]))
        return _exit_status(failure)
    _write(reply)
    sys.stderr.write("project-tarnwick: %s: answered\n" % action)
    return 0


def main(argv):
    if len(argv) < 3 or argv[0] != "full":
        return fail("usage: project-tarnwick full assistant <action>")
    group, action = argv[1], argv[2]
    home = os.environ.get("TARNWICK_HOME", "")
    key = action if group == "assistant" else group + " " + action
    if scenario.act(home, key):
        return scenario.exit_status(home, key)
    if group == "maintain":
        handler = importlib.import_module(".maintain", __package__)
        _write(handler.handle(action, {}, home))
        return 0
    if group == "assistant" and action in HANDLERS:
        return _answer(HANDLERS[action], action, home)
    return fail("error: unknown step: %s %s" % (group, action))
