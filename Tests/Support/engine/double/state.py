"""State of the test double, kept as JSON files in `$TARNWICK_HOME/double/`."""
import datetime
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
        json.dump(data, f, indent=1, sort_keys=True)
    os.replace(tmp, path)


def now_iso():
    now = datetime.datetime.now(datetime.timezone.utc).replace(microsecond=0)
    return now.strftime("%Y-%m-%dT%H:%M:%SZ")


class Failure(Exception):
    """An engine failure code; main.py answers it as {"error": code} with exit status 1."""
