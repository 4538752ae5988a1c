"""Misbehaviour on request. `$TARNWICK_HOME/scenario.json` maps an action (or
"maintain app") to what the double does instead of answering:

  stdout       text written to standard output as it stands
  stdout_b64   bytes (base64) written to standard output
  stdout_size  that many bytes of "x" written to standard output
  stderr       text written to standard error
  stderr_b64   bytes (base64) written to standard error, e.g. invalid UTF-8
  exit         exit status (default 0); "signal" ends the double with SIGKILL
  sleep        seconds to sleep before writing
  linger       seconds to sleep after writing, before exiting
  ignore_term  true: SIGTERM is ignored
  skip_stdin   true: standard input is never read
  orphan       seconds a descendant outside the process group keeps the pipes open
"""
import base64
import json
import os
import signal
import sys
import time


def _load(home, key):
    try:
        with open(os.path.join(home, "scenario.json"), encoding="utf-8") as f:
            return json.load(f).get(key)
    except (OSError, ValueError):
        return None


def act(home, key):
    plan = _load(home, key)
    if plan is None:
        return False
    if plan.get("ignore_term"):
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
    if not plan.get("skip_stdin"):
        sys.stdin.buffer.read()
    if plan.get("orphan"):
        _leave_orphan(float(plan["orphan"]))
    if plan.get("sleep"):
        time.sleep(float(plan["sleep"]))
    if "stderr" in plan:
        sys.stderr.write(plan["stderr"])
        sys.stderr.flush()
    if "stderr_b64" in plan:
        sys.stderr.buffer.write(base64.b64decode(plan["stderr_b64"]))
        sys.stderr.flush()
    if "stdout" in plan:
        sys.stdout.write(plan["stdout"])
    if "stdout_b64" in plan:
        sys.stdout.flush()
        sys.stdout.buffer.write(base64.b64decode(plan["stdout_b64"]))
    if plan.get("stdout_size"):
        _write_bytes(int(plan["stdout_size"]))
    sys.stdout.flush()
    if plan.get("linger"):
        time.sleep(float(plan["linger"]))
    return True


def exit_status(home, key):
    status = _load(home, key).get("exit", 0)
    if status == "signal":
        os.kill(os.getpid(), signal.SIGKILL)
    return int(status)


def _write_bytes(size):
    sys.stdout.flush()
    chunk = b"x" * 65536
    out = sys.stdout.buffer
    while size > 0:
        part = chunk[: min(size, len(chunk))]
        out.write(part)
        size -= len(part)
    out.flush()


def _leave_orphan(seconds):
    if os.fork() == 0:
        os.setsid()
        time.sleep(seconds)
        os._exit(0)
