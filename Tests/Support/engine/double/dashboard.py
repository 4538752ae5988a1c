"""Dashboard actions: `build` saves pages under `$TARNWICK_HOME/dashboard/`, `serve` starts a
live server for them on 127.0.0.1, `dashboard` reports both.

`double/dashboard.json` holds "built_at", "pid" and "port" of the server, and an optional
"plan" a test writes:
  server     a server value reported in place of the real one (other-workspace, ...)
  always_on  Boolean reported as always_on
  fail       {action: code}: that action fails with the engine code
  raw        {action: object}: that action answers the object as it stands
  delay      seconds every action takes
"""
import os
import socket
import subprocess
import sys
import time

from . import pages
from . import state
from .state import Failure


def _server_alive(data):
    pid, port = data.get("pid"), data.get("port")
    if not pid or not port:
        return False
    try:
        os.kill(pid, 0)
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


def _free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _start_server(home, data):
    port = _free_port()
    devnull = subprocess.DEVNULL
    process = subprocess.Popen(
        [sys.executable, "-m", "http.server", str(port), "--bind", "127.0.0.1",
         "--directory", home],
        stdin=devnull, stdout=devnull, stderr=devnull, start_new_session=True)
    for _ in range(100):
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.2):
                break
        except OSError:
            time.sleep(0.05)
    data["pid"], data["port"] = process.pid, port


def _reply(home, data, plan):
    reply = {"always_on": plan.get("always_on", False)}
    index = pages.index_path(home)
    if os.path.exists(index):
        reply["files"] = index
        reply["built_at"] = data.get("built_at", "")
    if _server_alive(data):
        reply["server"] = "verified"
        reply["url"] = "http://127.0.0.1:%d/dashboard/index.html" % data["port"]
    else:
        reply["server"] = "stopped"
    if "server" in plan:
        reply["server"] = plan["server"]
    return reply


def handle(action, request, home):
    data = state.load(home, "dashboard", {})
    plan = data.get("plan", {})
    time.sleep(float(plan.get("delay", 0)))
    if action in plan.get("fail", {}):
        raise Failure(plan["fail"][action])
    if action in plan.get("raw", {}):
        return plan["raw"][action]
    if action == "build" or (action == "serve" and not os.path.exists(pages.index_path(home))):
        pages.write(home)
        data["built_at"] = state.now_iso()
    if action == "serve" and not _server_alive(data):
        _start_server(home, data)
    state.save(home, "dashboard", data)
    return _reply(home, data, plan)
