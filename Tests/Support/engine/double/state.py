"""State of the test double, kept as JSON files in `$TARNWICK_HOME/double/`."""
import contextlib
import datetime
import fcntl
import json
import os
import tempfile


def _path(home, name):
    return os.path.join(home, "double", name + ".json")


def load(home, name, default):
    try:
        with open(_path(home, name), encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return default


def save(home, name, data):
    path = _path(home, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    fd, tmp = tempfile.mkstemp(dir=os.path.dirname(path))
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        json.dump(data, f, indent=1, sort_keys=True, ensure_ascii=False)
    os.replace(tmp, path)


@contextlib.contextmanager
def locked(home, name):
    """Holds `double/<name>.lock` while one action loads, changes and saves that state: polls,
    refreshes and steps of several engine processes overlap, and a save from a stale load
    would undo what another action did meanwhile."""
    folder = os.path.join(home, "double")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name + ".lock"), "w", encoding="utf-8") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        yield


def now_iso():
    now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    return now.strftime("%Y-%m-%dT%H:%M:%SZ")


class Failure(Exception):
    """An engine failure code, answered as {"error": code}. The engine exits 1 with it,
    or 2 when the request itself could not be read (see main.py)."""


class Refusal(Failure):
    """A well-formed request the engine declines (busy, full, already under way, ...): the error
    object is the answer, and the engine exits 0."""
