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
import sys

sys.dont_write_bytecode = True  # nothing written beside the sources
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cdp_page import browser  # noqa: E402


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
