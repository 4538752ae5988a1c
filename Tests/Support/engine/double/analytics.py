"""The anonymous usage-data switch: op on, off or status; replies {"on": bool}.
A test may set "reply" in double/analytics.json to answer with that value instead."""
from . import state
from .state import Failure


def handle(action, request, home):
    data = state.load(home, "analytics", {"on": False})
    op = request.get("op")
    if op in ("on", "off"):
        data["on"] = op == "on"
        state.save(home, "analytics", data)
    elif op != "status":
        raise Failure("invalid-input")
    if "reply" in data:
        return {"on": data["reply"]}
    return {"on": data["on"]}
