#!/usr/bin/env python3
"""Drives skerrydownloadmanager-nmhost with real native-messaging frames, as a browser does.

Checks the greeting, downloads the capture rules leave to the browser, and that --register
writes manifests in the form Chromium and Firefox document (read back), --unregister removes
them. With --app PROGRAM the host is copied beside an app-path naming a script that starts
PROGRAM headless on the data folder, as a browser's first download does when the program is not
running; the download, served from 127.0.0.1, must then be taken and completed byte-exact.
"""
import argparse
import functools
import http.server
import json
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time

HOST_NAME = "com.skerrydownloadmanager.nmhost"
FIREFOX_ID = "browser-extension@skerrydownloadmanager.com"


def frames(messages):
    out = b""
    for m in messages:
        body = m if isinstance(m, bytes) else json.dumps(m).encode()
        out += struct.pack("<I", len(body)) + body
    return out


def talk(host, env, messages, timeout=60):
    caller = "/manifests/" + HOST_NAME + ".json"
    done = subprocess.run([host, caller, FIREFOX_ID], input=frames(messages), env=env,
                          capture_output=True, timeout=timeout)
    replies, out = [], done.stdout
    while len(out) >= 4:
        (n,) = struct.unpack("<I", out[:4])
        replies.append(json.loads(out[4:4 + n]))
        out = out[4 + n:]
    return done.returncode, replies


def expect(what, got, wanted):
    if got != wanted:
        sys.exit(f"FAIL {what}: got {got!r}, wanted {wanted!r}")
    print(f"ok   {what}")


def started_on_demand(args, tmp, data, env):
    served, downloads = os.path.join(tmp, "served"), os.path.join(tmp, "downloads")
    os.makedirs(served)
    os.makedirs(downloads)
    body = bytes((i * 7) % 251 for i in range(300000))
    with open(os.path.join(served, "f.zip"), "wb") as f:
        f.write(body)
    handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=served)
    handler.log_message = lambda *a: None
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()

    bin_dir, pid_file = os.path.join(tmp, "bin"), os.path.join(tmp, "app.pid")
    os.makedirs(bin_dir)
    copy = shutil.copy(args.host, bin_dir)
    script = os.path.join(tmp, "start app")
    with open(script, "w") as f:
        f.write(f"#!/bin/sh\necho $$ > '{pid_file}'\n"
                f"exec '{args.app}' --headless --data '{data}' --downloads '{downloads}'\n")
    os.chmod(script, 0o700)
    with open(os.path.join(bin_dir, "app-path"), "w") as f:
        f.write(script + "\n")
    url = f"http://127.0.0.1:{server.server_port}/f.zip"
    try:
        rc, replies = talk(copy, env, [{"url": url}], timeout=90)
        expect("download taken by the program started for it", replies, [{"ok": True}])
        # The category may give the file a folder of its own under the download folder.
        def saved():
            for folder, _, files in os.walk(downloads):
                if "f.zip" in files:
                    with open(os.path.join(folder, "f.zip"), "rb") as f:
                        return f.read() == body
            return False
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline and not saved():
            time.sleep(0.1)
        expect("download completed byte-exact", saved(), True)
    finally:
        server.shutdown()
        stop(pid_file)


def stop(pid_file):
    try:
        pid = int(open(pid_file).read())
    except (OSError, ValueError):
        return
    os.kill(pid, 15)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and os.path.exists(f"/proc/{pid}") and \
            "zombie" not in open(f"/proc/{pid}/status").read():
        time.sleep(0.1)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", required=True)
    ap.add_argument("--app", help="the GUI program, started headless on demand")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        data, home = os.path.join(tmp, "data"), os.path.join(tmp, "home")
        os.makedirs(data)
        # The host refuses to register from a temporary folder: a build that lives under /tmp
        # must not count as one.
        own_temp = os.path.join(tmp, "tmp")
        os.makedirs(own_temp)
        env = dict(os.environ, JVR_DATA_DIR=data, HOME=home, TMPDIR=own_temp, TMP=own_temp,
                   TEMP=own_temp)
        with open(os.path.join(data, "downloads.json"), "w") as f:
            json.dump({"version": 2, "next_id": 1, "items": [],
                       "settings": {"excluded_sites": "blocked.example"}}, f)

        rc, replies = talk(args.host, env, [
            {"hello": True, "v": "1.0", "userAgent": "Mozilla/5.0 Firefox/121.0"},
            {"url": "https://files.example/page.html"},
            {"url": "https://dl.blocked.example/f.zip"},
            b"x" * 1048577,
        ])
        expect("exit code", rc, 0)
        expect("greeting", (replies[0]["ok"], replies[0]["capture"], replies[0]["version"]),
               (True, True, "1.0.10"))
        expect("declined type", replies[1].get("declined"), "file-type")
        expect("declined site", replies[2].get("declined"), "site")
        expect("too large", replies[3], {"ok": False, "error": "a message of 1048577 bytes",
                                         "why": "too-large"})

        if args.app:
            started_on_demand(args, tmp, data, env)

        for folder in (".config/chromium", ".mozilla"):
            os.makedirs(os.path.join(home, folder))
        reg = subprocess.run([args.host, "--register"], env=env, capture_output=True, text=True)
        expect("--register", reg.returncode, 0)
        host_path = os.path.realpath(args.host)
        chromium = os.path.join(home, ".config/chromium/NativeMessagingHosts", HOST_NAME + ".json")
        firefox = os.path.join(home, ".mozilla/native-messaging-hosts", HOST_NAME + ".json")
        for path, origins_key in ((chromium, "allowed_origins"), (firefox, "allowed_extensions")):
            with open(path) as f:
                m = json.load(f)
            expect(path + " keys", sorted(m),
                   sorted(["name", "description", "path", "type", origins_key]))
            expect(path + " name", m["name"], HOST_NAME)
            expect(path + " type", m["type"], "stdio")
            expect(path + " path", os.path.realpath(m["path"]), host_path)
            expect(path + " absolute", os.path.isabs(m["path"]), True)
        with open(chromium) as f:
            origins = json.load(f)["allowed_origins"]
        expect("origins form", all(o.startswith("chrome-extension://") and o.endswith("/")
                                   for o in origins) and len(origins) > 0, True)
        with open(firefox) as f:
            expect("firefox id", json.load(f)["allowed_extensions"], [FIREFOX_ID])
        unreg = subprocess.run([args.host, "--unregister"], env=env, capture_output=True)
        expect("--unregister", unreg.returncode, 0)
        expect("manifests removed", (os.path.exists(chromium), os.path.exists(firefox)),
               (False, False))


if __name__ == "__main__":
    main()
