#!/usr/bin/env python3
"""Screenshots of the remote-control page on a phone-sized screen, over the DevTools protocol.

Usage: page_looks.py <profile folder> <page address> <device token> <out folder>

The page runs against the real program, with its list answers replaced by one fixed list so
that every run shows the same rows. Writes light.png, dark.png (the dark colour preference)
and rtl.png (the texts' answer saying right to left) into the out folder, and prints one JSON
object: {} or {"failed": the step whose wait ran out}.
"""
import base64
import json
import os
import subprocess
import sys
import time
import urllib.request

import websocket

LIMIT = 90  # seconds for each wait

LIST = {
    "downloads": [
        {"id": 1, "file": "ubuntu-24.04-desktop-amd64.iso", "url": "https://example.invalid/u.iso",
         "path": "/d/u.iso", "status": "Downloading", "size": 6114656256,
         "downloaded": 2446000000, "speed": 5452595, "added": 0, "category": "Programs",
         "error": None},
        {"id": 2, "file": "holiday-photos.zip", "url": "https://example.invalid/h.zip",
         "path": "/d/h.zip", "status": "Complete", "size": 73400320, "downloaded": 73400320,
         "speed": 0, "added": 0, "category": "Compressed", "error": None},
        {"id": 3, "file": "report.pdf", "url": "https://example.invalid/r.pdf", "path": "/d/r.pdf",
         "status": "Error", "size": None, "downloaded": 20480, "speed": 0, "added": 0,
         "category": "Documents", "error": "The server answered 404 Not Found"},
    ],
    "speed": 5452595,
    "queues": [{"name": "Main download queue", "running": True, "ids": [1]},
               {"name": "Synchronization queue", "running": False, "ids": []}],
    "categories": [{"key": k, "name": k} for k in
                   ["General", "Compressed", "Documents", "Music", "Programs", "Video",
                    "Torrents"]],
    "free": 53687091200,
}


class Page:
    def __init__(self, socket):
        self.socket = socket
        self.next_id = 0
        self.rtl = False

    def send(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        return self.next_id

    def paused(self, params):
        url = params["request"]["url"]
        answer = None
        if "/api/list" in url:
            answer = LIST
        elif "/api/texts" in url and self.rtl:
            answer = {"lang": "en", "rtl": True, "texts": {}}
        if answer is None:
            self.send("Fetch.continueRequest", requestId=params["requestId"])
            return
        body = base64.b64encode(json.dumps(answer).encode()).decode()
        self.send("Fetch.fulfillRequest", requestId=params["requestId"], responseCode=200,
                  responseHeaders=[{"name": "content-type", "value": "application/json"}],
                  body=body)

    def call(self, method, **params):
        wanted = self.send(method, **params)
        while True:
            message = json.loads(self.socket.recv())
            if message.get("method") == "Fetch.requestPaused":
                self.paused(message["params"])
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

    def wait(self, step, expression):
        deadline = time.monotonic() + LIMIT
        while time.monotonic() < deadline:
            value = self.js(expression)
            if value:
                return value
            time.sleep(0.1)
        raise TimeoutError(step)

    def shot(self, path):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))


def browser(profile):
    process = subprocess.Popen(
        ["chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
         "--ignore-certificate-errors", "--remote-debugging-port=0", "--hide-scrollbars",
         "--font-render-hinting=none", f"--user-data-dir={profile}", "about:blank"],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    port_file = os.path.join(profile, "DevToolsActivePort")
    deadline = time.monotonic() + LIMIT
    while not os.path.exists(port_file) or not open(port_file).read().strip():
        if time.monotonic() > deadline:
            raise TimeoutError("browser start")
        time.sleep(0.1)
    port = open(port_file).read().split()[0]
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=LIMIT) as answer:
        targets = json.load(answer)
    target = next(t for t in targets if t["type"] == "page")
    return process, Page(websocket.create_connection(target["webSocketDebuggerUrl"],
                                                     timeout=LIMIT))


def shown(page, scheme, path):
    page.call("Emulation.setEmulatedMedia", features=[
        {"name": "prefers-color-scheme", "value": scheme},
        {"name": "prefers-reduced-motion", "value": "reduce"}])
    page.call("Page.reload", ignoreCache=True)
    page.wait("main view", "(m => !!m && !m.hidden)(document.getElementById('main')) && "
                           "document.querySelectorAll('#list .item').length === 3")
    page.wait("texts", "document.documentElement.dir === " + json.dumps(
        "rtl" if page.rtl else "ltr"))
    # No focus ring, no caret: the same picture in every run.
    page.js("document.activeElement && document.activeElement.blur(), true")
    page.shot(path)


def main():
    profile, address, token, out = sys.argv[1:5]
    process, page = browser(profile)
    seen = {}
    try:
        page.call("Page.enable")
        page.call("Emulation.setDeviceMetricsOverride", width=412, height=900,
                  deviceScaleFactor=1, mobile=True)
        page.call("Fetch.enable", patterns=[{"urlPattern": "*/api/list*"},
                                            {"urlPattern": "*/api/texts*"}])
        page.call("Page.navigate", url=address)
        page.wait("page", "document.readyState === 'complete'")
        page.js(f"localStorage.setItem('jvr-token', {json.dumps(token)}), true")
        shown(page, "light", os.path.join(out, "light.png"))
        shown(page, "dark", os.path.join(out, "dark.png"))
        page.rtl = True
        shown(page, "light", os.path.join(out, "rtl.png"))
    except (TimeoutError, RuntimeError) as failure:
        seen["failed"] = str(failure)
    finally:
        process.kill()
        process.wait()
    print(json.dumps(seen))


if __name__ == "__main__":
    main()
