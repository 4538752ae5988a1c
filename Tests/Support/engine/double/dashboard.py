"""Dashboard actions: `build` saves pages under `$TARNWICK_HOME/dashboard/`, `serve` starts a
live server for them on 127.0.0.1, `dashboard` reports both.

`double/dashboard.json` holds "built_at", "pid" and "port" of the server, and an optional
"plan" a test writes:
  server     a server value reported in place of the real one (other-workspace, ...); a
             server of another workspace or account holds the port, so serve is refused
  always_on  Boolean reported as always_on
  fail       {action: code}: that action fails with the engine code
  raw        {action: object}: that action answers the object as it stands
  delay      {action: seconds}: that action takes so long between reading and writing the state
"""
import os
import socket
import subprocess
import sys
import time

from . import pages
from . import state
from .state import Failure, Refusal

# serve's refusal while the port is held by the server of another workspace or account
PORT_HELD = {"other-workspace": "dashboard-port-busy", "other-account": "dashboard-port-foreign"}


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


# Serves the pages on a socket that already listens, handed over by its descriptor.
_SERVER = """
import functools, http.server, socket, sys
listener = socket.socket(fileno=int(sys.argv[1]))
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[2])
server = http.server.ThreadingHTTPServer(listener.getsockname(), handler, False)
server.socket.close()
server.socket = listener
server.serve_forever()
"""


def _start_server(home, data):
    # The double binds and listens itself: the port is never free for someone else to take,
    # and connections wait in the backlog until the server process is up.
    with socket.socket() as listener:
        listener.bind(("127.0.0.1", 0))
        listener.listen(64)
        devnull = subprocess.DEVNULL
        process = subprocess.Popen(
            [sys.executable, "-c", _SERVER, str(listener.fileno()), home],
            stdin=devnull, stdout=devnull, stderr=devnull, pass_fds=[listener.fileno()],
            start_new_session=True)
        data["pid"], data["port"] = process.pid, listener.getsockname()[1]


def _reply(home, data, plan):
    reply = {}
    if plan.get("always_on"):
        reply["always_on"] = True
    index = pages.index_path(home)
    if os.path.exists(index):
        reply["files"] = index
        if data.get("built_at"):
            reply["built_at"] = data["built_at"]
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
    time.sleep(float(plan.get("delay", {}).get(action, 0)))
    if action in plan.get("fail", {}):
        raise Failure(plan["fail"][action])
    if action in plan.get("raw", {}):
        return plan["raw"][action]
    if action == "serve" and plan.get("server") in PORT_HELD:
        raise Refusal(PORT_HELD[plan["server"]])
    if action == "build" or (action == "serve" and not os.path.exists(pages.index_path(home))):
        pages.write(home)
        data["built_at"] = state.now_iso()
    if action == "serve" and not _server_alive(data):
        _start_server(home, data)
    if action != "dashboard":
        state.save(home, "dashboard", data)
    return _reply(home, data, plan)
