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
import sys

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp_page import browser  # noqa: E402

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


def answer_from_list(page, rtl):
    """Answers the page's list requests with LIST, and its texts requests right to left
    while rtl[0] is set; lets every other request through."""
    def paused(params):
        url = params["request"]["url"]
        answer = None
        if "/api/list" in url:
            answer = LIST
        elif "/api/texts" in url and rtl[0]:
            answer = {"lang": "en", "rtl": True, "texts": {}}
        if answer is None:
            page.send("Fetch.continueRequest", requestId=params["requestId"])
            return
        body = base64.b64encode(json.dumps(answer).encode()).decode()
        page.send("Fetch.fulfillRequest", requestId=params["requestId"], responseCode=200,
                  responseHeaders=[{"name": "content-type", "value": "application/json"}],
                  body=body)
    page.events["Fetch.requestPaused"] = paused


def shot(page, path):
    data = page.call("Page.captureScreenshot", format="png")["data"]
    with open(path, "wb") as out:
        out.write(base64.b64decode(data))


def shown(page, scheme, rtl, path):
    page.call("Emulation.setEmulatedMedia", features=[
        {"name": "prefers-color-scheme", "value": scheme},
        {"name": "prefers-reduced-motion", "value": "reduce"}])
    page.call("Page.reload", ignoreCache=True)
    page.wait("main view", "(m => !!m && !m.hidden)(document.getElementById('main')) && "
                           "document.querySelectorAll('#list .item').length === 3")
    page.wait("texts", "document.documentElement.dir === " + json.dumps(
        "rtl" if rtl[0] else "ltr"))
    # No focus ring, no caret: the same picture in every run.
    page.js("document.activeElement && document.activeElement.blur(), true")
    shot(page, path)


def main():
    profile, address, token, out = sys.argv[1:5]
    process, page = browser(profile, "--hide-scrollbars", "--font-render-hinting=none")
    rtl = [False]
    answer_from_list(page, rtl)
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
        shown(page, "light", rtl, os.path.join(out, "light.png"))
        shown(page, "dark", rtl, os.path.join(out, "dark.png"))
        rtl[0] = True
        shown(page, "light", rtl, os.path.join(out, "rtl.png"))
    except (TimeoutError, RuntimeError) as failure:
        seen["failed"] = str(failure)
    finally:
        process.kill()
        process.wait()
    print(json.dumps(seen))


if __name__ == "__main__":
    main()
