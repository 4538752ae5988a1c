"""A scripted pairing ceremony. The walk: not-paired -start-> waiting-for-hub -status->
code-shown -confirm-> waiting-for-hub (step revision) -status-> passkey -sign-> confirmed;
differ refuses with group codes-differ; cancel returns to not-paired. A start while a pairing
is under way is refused (ceremony-in-progress), as is a sign the screen does not allow
(hub-not-ready); any other step that no longer fits answers the screen as it stands.

`double/ceremony.json` holds the screen and an optional "plan" a test writes:
  hub          "not-ready" or "down": start answers hub-unreachable with that hub value
  refuse       a group (aborted, other-estate, not-listed, trusted-not-listed, or any):
               the next status poll while waiting refuses with it
  expire       true: the next status poll while waiting expires the ceremony
  fail         {op: code}: that op fails with the engine code (hub-not-ready, ...)
  can_sign     false: the passkey screen cannot sign
  raw          an object answered as it stands (for malformed replies)
  delay        {op: seconds}: that op takes so long between reading and writing the state
"""
import time

from . import state
from .state import Failure, Refusal

SCHEMA = "node-ceremony/1"
MACHINE = "studio-linux"
UNDER_WAY = ("hub-unreachable", "waiting-for-hub", "code-shown", "passkey")
KEYS = [
    {"kid": "sig-7f3a", "fingerprint": "SHA256:9c1e4b7a2d"},
    {"kid": "box-21c0", "fingerprint": "SHA256:41f0aa93be"},
]


def _screen(data):
    screen = {"schema": SCHEMA}
    screen.update(data["screen"])
    return {"screen": screen}


def _set(data, **screen):
    # Keys without a value are left out, as the engine leaves them out.
    data["screen"] = {key: value for key, value in screen.items() if value not in (None, False)}


def _waiting(data, step=None):
    fields = {"state": "waiting-for-hub", "secondsLeft": 600, "hub": "ready"}
    if step:
        fields["step"] = step
        fields["code"] = data["screen"].get("code")
    _set(data, **fields)


def _poll(data, plan):
    screen = data["screen"]
    if screen["state"] != "waiting-for-hub":
        return
    if plan.pop("expire", False):
        _set(data, state="expired")
    elif "refuse" in plan:
        group = plan.pop("refuse")
        _set(data, state="refused", group=group, reason="the other side said no (" + group + ")")
    elif screen.get("step") == "revision":
        _set(data, state="passkey", machine=MACHINE, keys=KEYS,
             canSign=plan.get("can_sign", True), fingerprint="estate-5d2c")
    else:
        _set(data, state="code-shown", code="428913", fingerprint="estate-5d2c",
             machine=MACHINE)


def _step(data, plan, op, role):
    state_name = data["screen"]["state"]
    if op == "start":
        if role not in ("new", "trusted"):
            raise Failure("invalid-input")
        if state_name in UNDER_WAY:
            raise Refusal("ceremony-in-progress")
        if plan.get("hub"):
            _set(data, state="hub-unreachable", hub=plan["hub"])
        else:
            _waiting(data)
    elif op == "cancel":
        _set(data, state="not-paired")
    elif op == "confirm" and state_name == "code-shown":
        _waiting(data, step="revision")
    elif op == "differ" and state_name == "code-shown":
        _set(data, state="refused", group="codes-differ", reason="codes differ")
    elif op == "sign" and state_name == "passkey":
        if not data["screen"].get("canSign"):
            raise Refusal("hub-not-ready")
        _set(data, state="confirmed", machine=MACHINE, keys=KEYS)
    elif op not in ("status", "confirm", "differ", "sign"):
        raise Failure("invalid-input")


def handle(action, request, home):
    data = state.load(home, "ceremony", {"screen": {"state": "not-paired"}})
    plan = data.setdefault("plan", {})
    op = request.get("op", "")
    if op in plan.get("fail", {}):
        raise Failure(plan["fail"][op])
    if "raw" in plan:
        return plan["raw"]
    time.sleep(float(plan.get("delay", {}).get(op, 0)))
    if op == "status":
        _poll(data, plan)
    else:
        _step(data, plan, op, request.get("role"))
    state.save(home, "ceremony", data)
    return _screen(data)
