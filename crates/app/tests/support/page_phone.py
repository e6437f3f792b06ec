#!/usr/bin/env python3
"""A phone's browser on the remote-control page, driven over the DevTools protocol.

Usage: page_phone.py <profile folder> <page address with #pair=CODE> <download address>

Opens the page from the pairing link, pairs under the name "page probe", adds the download
address to start now, waits for its row to download, removes it through the row's dialog and
prints what it saw as one JSON object. Every wait is bounded; a wait that runs out ends the
run with the step's name in "failed".
"""
import json
import os
import subprocess
import sys
import time
import urllib.request

import websocket

LIMIT = 90  # seconds for each wait


class Page:
    def __init__(self, socket):
        self.socket = socket
        self.next_id = 0

    def call(self, method, **params):
        self.next_id += 1
        self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("id") == self.next_id:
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


def browser(profile):
    process = subprocess.Popen(
        ["chromium", "--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run",
         "--ignore-certificate-errors", "--remote-debugging-port=0", f"--user-data-dir={profile}",
         "about:blank"],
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


def main():
    profile, address, download = sys.argv[1:4]
    process, page = browser(profile)
    seen = {}
    try:
        page.call("Page.enable")
        page.call("Page.navigate", url=address)
        page.wait("pairing card", "!document.getElementById('pair').hidden")
        seen["code"] = page.js("document.getElementById('code').value")
        seen["hash"] = page.js("location.hash")
        seen["main hidden"] = page.js("document.getElementById('main').hidden")
        page.js("document.getElementById('name').value = 'page probe'")
        page.js("document.getElementById('pair-form').requestSubmit()")
        page.wait("main view", "!document.getElementById('main').hidden")
        seen["token"] = page.js("localStorage.getItem('jvr-token')")
        page.js(f"document.getElementById('url').value = {json.dumps(download)}")
        page.js("document.getElementById('add').requestSubmit()")
        seen["toast"] = page.wait("toast", "document.getElementById('toast').textContent")
        page.wait("downloading row",
                  "[...document.querySelectorAll('#list .state')]"
                  ".some(s => s.textContent === 'Downloading')")
        seen["summary"] = page.wait(
            "free space", "(t => t.includes('free') && t)"
                          "(document.getElementById('summary').textContent)")
        page.js("document.querySelector('#list .remove').click()")
        page.wait("dialog", "document.getElementById('confirm').open")
        seen["question"] = page.js("document.getElementById('confirm-text').textContent")
        page.js("document.querySelector('#confirm button[value=remove]').click()")
        page.wait("row gone", "document.querySelectorAll('#list .item').length === 0 && "
                              "!document.getElementById('empty').hidden")
        seen["last toast"] = page.js("document.getElementById('toast').textContent")
    except (TimeoutError, RuntimeError) as failure:
        seen["failed"] = str(failure)
    finally:
        process.kill()
        process.wait()
    print(json.dumps(seen))


if __name__ == "__main__":
    main()
