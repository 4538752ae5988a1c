"""Dispatch of the test double: each action is answered by the module named in HANDLERS,
unless the workspace's scenario asks for a misbehaviour first."""
import importlib
import json
import os
import sys

from . import scenario
from .state import Failure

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


def fail(message, status=2):
    sys.stderr.write(message + "\n")
    return status


def main(argv):
    if len(argv) < 3 or argv[0] != "full":
        return fail("usage: project-tarnwick full assistant <action>")
    group, action = argv[1], argv[2]
    home = os.environ.get("TARNWICK_HOME", "")
    key = action if group == "assistant" else group + " " + action
    if scenario.act(home, key):
        return scenario.exit_status(home, key)
    if group == "maintain":
        module = "maintain"
    elif group == "assistant" and action in HANDLERS:
        module = HANDLERS[action]
    else:
        return fail("error: unknown step: %s %s" % (group, action))
    request = json.loads(sys.stdin.read() or "{}")
    handler = importlib.import_module("." + module, __package__)
    try:
        reply = handler.handle(action, request, home)
    except Failure as failure:
        sys.stdout.write(json.dumps({"error": str(failure)}))
        return 1
    sys.stdout.write(json.dumps(reply, separators=(",", ":")))
    return 0
