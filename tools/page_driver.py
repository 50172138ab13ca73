# The page in a headless Chromium, for the page's test and its frame
# benchmark: a static server and the browser, each started on a free port of
# 127.0.0.1 and stopped by its process id, and a small client of the
# browser's DevTools protocol over one page's socket (python3-websocket).
import contextlib
import json
import os
import socket
import subprocess
import shutil
import sys
import tempfile
import time
import urllib.request

import websocket

TIMEOUT = 30  # seconds for any one thing to happen


class Failed(Exception):
    pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(what, check, timeout=TIMEOUT):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        result = check()
        if result:
            return result
        time.sleep(0.05)
    raise Failed(f"timed out waiting for {what}")


class DevTools:
    """A small client of Chromium's DevTools protocol over one page's socket:
    commands answered in turn, events kept as they arrive."""

    def __init__(self, url):
        self.socket = websocket.create_connection(url, timeout=TIMEOUT)
        self.next_id = 0
        self.events = []

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise Failed(f"{method}: {message['error']}")
                return message.get("result", {})
            if "method" in message:
                self.events.append(message)

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise Failed(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def close(self):
        self.socket.close()


def stop(process):
    """Ends a process this script started, by its id, and waits for it."""
    if process is None or process.poll() is not None:
        return
    process.terminate()
    try:
        process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def start_server(site, scratch):
    port = free_port()
    log = open(os.path.join(scratch, "server.log"), "wb")
    server = subprocess.Popen([sys.executable, "-m", "http.server", "--bind", "127.0.0.1",
                               str(port), "--directory", site],
                              stdout=log, stderr=subprocess.STDOUT)
    origin = f"http://127.0.0.1:{port}"

    def answers():
        try:
            with urllib.request.urlopen(origin + "/index.html", timeout=2) as response:
                return response.status == 200
        except OSError:
            return server.poll() is not None and Failed("the server stopped")
    if isinstance(wait_for("the server", answers), Failed):
        raise Failed("the server stopped")
    return server, origin


# GL through SwiftShader, which gives WebGL without a GPU; or, with
# software=True, no GL at all: Chromium then composites in software.
GL_FLAGS = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"]
SOFTWARE_FLAGS = ["--disable-gpu"]


def start_chromium(chromium, scratch, window, software=False):
    """Chromium, headless, with a window of (width, height) CSS pixels, one
    device pixel each; returns the process and its DevTools port."""
    profile = os.path.join(scratch, "profile")
    log = open(os.path.join(scratch, "chromium.log"), "wb")
    browser = subprocess.Popen([
        chromium, "--headless=new", "--no-sandbox", *(SOFTWARE_FLAGS if software else GL_FLAGS),
        f"--user-data-dir={profile}",
        "--force-device-scale-factor=1", "--force-color-profile=srgb",
        "--remote-debugging-port=0", "--remote-debugging-address=127.0.0.1",
        f"--window-size={window[0]},{window[1]}", "--no-first-run",
        "--no-default-browser-check", "about:blank"], stdout=log, stderr=subprocess.STDOUT)
    active = os.path.join(profile, "DevToolsActivePort")

    def port():
        if browser.poll() is not None:
            raise Failed(f"chromium stopped with status {browser.returncode}")
        try:
            with open(active) as f:
                first = f.readline().strip()
            return int(first) if first else None
        except (OSError, ValueError):
            return None
    devtools_port = wait_for("chromium's DevTools port", port)
    return browser, devtools_port


def page_socket(devtools_port):
    def listed():
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{devtools_port}/json", timeout=2) as r:
                pages = [t for t in json.load(r) if t.get("type") == "page"]
            return pages[0]["webSocketDebuggerUrl"] if pages else None
        except OSError:
            return None
    return wait_for("a page in chromium", listed)


def open_page(tools, origin, name, state):
    """Navigates to index.html?open=NAME and waits for the page's state:
    "ready" (its value returned) or "failed" (the failure returned)."""
    url = f"{origin}/index.html?open={name}"
    tools.call("Page.navigate", url=url)

    def settled():
        result = tools.evaluate(f"location.href === {json.dumps(url)} && document.body &&"
                                " [document.body.dataset.ready, document.body.dataset.failed]")
        if not result:
            return None
        if state == "ready" and result[1]:
            raise Failed(f"{name}: the page says: {result[1]}")
        if state == "ready":
            return result[0] == "1"
        if result[0] == "1":
            raise Failed(f"{name}: the page opened it")
        return result[1]
    return wait_for(f"the page to open {name}", settled)


def canvas_box(tools):
    """The canvas's box in CSS pixels of the viewport."""
    return tools.evaluate("(() => { const b = document.getElementById('relief')"
                          ".getBoundingClientRect(); return {x: b.x, y: b.y,"
                          " width: b.width, height: b.height}; })()")


def mouse(tools, box, x, y, kind, held):
    # The middle of canvas pixel (x, y): one CSS pixel a device pixel here.
    tools.call("Input.dispatchMouseEvent", type=kind, x=box["x"] + x + 0.5,
               y=box["y"] + y + 0.5, button="left", buttons=1 if held else 0, clickCount=1)


def page_errors(tools):
    """The page's own exceptions and the errors the browser logged for it
    (its content policy's refusals among them), from the events seen so
    far; a missing file is left to the requests."""
    tools.call("Runtime.evaluate", expression="1")  # collects events still on the socket
    failures = []
    for e in tools.events:
        if e["method"] == "Runtime.exceptionThrown":
            failures.append(f"the page threw: {e['params']['exceptionDetails']}")
        if e["method"] == "Log.entryAdded" and e["params"]["entry"]["level"] == "error" \
                and e["params"]["entry"]["source"] != "network":
            failures.append(f"the browser logged: {e['params']['entry']['text']}")
    return failures


def sample_site(site, scratch, make_sample, width, height, name="pic.png"):
    """A copy of the built site in scratch, with make_sample's picture of
    width x height in it as name: returns the copy's folder."""
    copy = os.path.join(scratch, "site")
    shutil.copytree(site, copy)
    subprocess.run([make_sample, str(width), str(height), os.path.join(copy, name)], check=True)
    return copy


@contextlib.contextmanager
def served_page(chromium, scratch, site, window, software=False):
    """The site served on a free port of 127.0.0.1 and Chromium started on
    it: yields (origin, tools), and stops both by their process ids
    whatever happens."""
    server = browser = tools = None
    try:
        server, origin = start_server(site, scratch)
        browser, devtools_port = start_chromium(chromium, scratch, window, software)
        tools = DevTools(page_socket(devtools_port))
        # The page's loads, its script and its console, which page_errors reads.
        for domain in ("Page", "Runtime", "Log"):
            tools.call(domain + ".enable")
        yield origin, tools
    finally:
        if tools:
            tools.close()
        stop(browser)
        stop(server)


def test_main(run, args, prefix, passed):
    """Runs a test's run(args, scratch) in a scratch folder of its own and
    prints its failures, keeping the folder then, or the line passed.
    Returns the exit status."""
    scratch = tempfile.mkdtemp(prefix=prefix)
    try:
        failures = run(args, scratch)
    except (Failed, subprocess.CalledProcessError, OSError) as error:
        failures = [str(error)]
    for failure in failures:
        print(f"FAILED: {failure}")
    if failures:
        print(f"(the scratch folder {scratch} is kept, with the logs)")
        return 1
    shutil.rmtree(scratch, ignore_errors=True)
    print(passed)
    return 0
