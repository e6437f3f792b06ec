"""One headless Chromium page driven over the DevTools protocol, for the page checks."""
import json
import os
import subprocess
import time
import urllib.request

import websocket

LIMIT = 90  # seconds for each wait


class Page:
    def __init__(self, socket):
        self.socket = socket
        self.next_id = 0
        self.events = {}  # method name -> callable taking the event's parameters

    def send(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        return self.next_id

    def call(self, method, **params):
        wanted = self.send(method, **params)
        while True:
            message = json.loads(self.socket.recv())
            handler = self.events.get(message.get("method"))
            if handler:
                handler(message["params"])
            elif message.get("id") == wanted:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message.get("result", {})

    def js(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, awaitPromise=True,
                           returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    # The expression's value once it is true; a document still loading counts as not yet.
    def wait(self, step, expression):
        deadline = time.monotonic() + LIMIT
        while time.monotonic() < deadline:
            try:
                value = self.js(expression)
            except RuntimeError:
                value = None
            if value:
                return value
            time.sleep(0.1)
        raise TimeoutError(step)


def browser(profile, *flags):
    """The browser process and its first page."""
    process = subprocess.Popen(
        ["chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
         "--ignore-certificate-errors", "--remote-debugging-port=0", f"--user-data-dir={profile}",
         *flags, "about:blank"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    port_file = os.path.join(profile, "DevToolsActivePort")
    deadline = time.monotonic() + LIMIT
    while not os.path.exists(port_file) or not open(port_file).read().strip():
        if time.monotonic() > deadline:
            process.kill()
            raise TimeoutError("browser start")
        time.sleep(0.1)
    port = open(port_file).read().split()[0]
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=LIMIT) as answer:
        targets = json.load(answer)
    target = next(t for t in targets if t["type"] == "page")
    return process, Page(websocket.create_connection(target["webSocketDebuggerUrl"],
                                                     timeout=LIMIT))
