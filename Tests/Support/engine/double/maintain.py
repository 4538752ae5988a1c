"""`full maintain app`: installs a staged application update.

`$TARNWICK_HOME/maintain.json` shapes the answers:
  busy    how many more runs answer {"status": "busy"} (counted down on each run)
  result  app.result of the answer after that (default "updated")

Every run appends one JSON line to `$TARNWICK_HOME/maintain-runs.log`: the workspace it was
given and whether it inherited descriptor 3.
"""
import json
import os


def _state_path(home):
    return os.path.join(home, "maintain.json")


def _load(home):
    try:
        with open(_state_path(home), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def _fd_open(fd):
    try:
        os.fstat(fd)
        return True
    except OSError:
        return False


def _note_run(home):
    line = json.dumps({"home": home, "fd3": _fd_open(3)}) + "\n"
    with open(os.path.join(home, "maintain-runs.log"), "a", encoding="utf-8") as f:
        f.write(line)


def handle(action, request, home):
    _note_run(home)
    state = _load(home)
    if state.get("busy", 0) > 0:
        state["busy"] -= 1
        with open(_state_path(home), "w", encoding="utf-8") as f:
            json.dump(state, f)
        return {"status": "busy"}
    return {"status": "ok", "app": {"result": state.get("result", "updated")}}
