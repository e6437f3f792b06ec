#!/usr/bin/env python3
"""Floods the headless program's remote port and its command channel with strangers that
reconnect the moment they are dropped, while a paired phone and the command line ask it.

For each kind of stranger (slow TLS head, slow plain head, idle TCP, a ClientHello and then
silence), from one address and from 64, 500 strangers hold and retake connections; the phone
opens a new connection for each of 25 list requests. Then 50 slow reconnecting clients hold the
command channel while `skerrydownloadmanager-cli status` runs 100 times. It prints, per row,
how many requests were answered within 2 s, the slowest answer and the program's largest count
of open descriptors.

    python3 bench/remote_flood.py [build/release/bin]

Everything (data, home, downloads) lives in a temporary folder; the network is loopback only.
"""
import asyncio
import json
import multiprocessing
import os
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time

BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/release/bin")
PROGRAM = os.path.join(BIN, "skerrydownloadmanager")
CLI = os.path.join(BIN, "skerrydownloadmanager-cli")
STRANGERS = int(os.environ.get("FLOOD_STRANGERS", "500"))
REQUESTS = int(os.environ.get("FLOOD_REQUESTS", "25"))
CHANNEL_CLIENTS = int(os.environ.get("FLOOD_CHANNEL_CLIENTS", "50"))
STATUS_CALLS = int(os.environ.get("FLOOD_STATUS_CALLS", "100"))
PROCESSES = 4
KINDS = os.environ.get("FLOOD_KINDS", "slow-tls slow-plain idle-tcp hello-silence").split()
PHONE_FROM = "127.0.0.1"


def client_hello():
    """The bytes of a real ClientHello, from a handshake that is never finished."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    tls = context.wrap_bio(incoming, outgoing)
    try:
        tls.do_handshake()
    except ssl.SSLWantReadError:
        pass
    return outgoing.read()


async def trickle(reader, writer, head):
    """A request head a byte a second, never ended, until the program closes the connection."""
    head += b"X-Pad: " + b"a" * 10000
    for i in range(len(head)):
        writer.write(head[i:i + 1])
        await writer.drain()
        try:
            if await asyncio.wait_for(reader.read(1), 1.0) == b"":
                return
        except asyncio.TimeoutError:
            pass


async def stranger(kind, port, source, hello, stop_at):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    while time.monotonic() < stop_at:
        writer = None
        try:
            if kind == "slow-tls":
                reader, writer = await asyncio.wait_for(
                    asyncio.open_connection("127.0.0.1", port, ssl=context,
                                            local_addr=(source, 0)), 20)
                await trickle(reader, writer, b"GET /api/list HTTP/1.1\r\nHost: 127.0.0.1\r\n")
            else:
                reader, writer = await asyncio.open_connection("127.0.0.1", port,
                                                               local_addr=(source, 0))
                if kind == "hello-silence":
                    writer.write(hello)
                    await writer.drain()
                if kind == "slow-plain":
                    await trickle(reader, writer, b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")
                else:
                    while await reader.read(4096):
                        pass
        except (OSError, asyncio.TimeoutError, ssl.SSLError, ConnectionError):
            await asyncio.sleep(0.01)
        finally:
            if writer:
                writer.close()


def flood_process(kind, port, sources, count, seconds):
    hello = client_hello()
    stop_at = time.monotonic() + seconds

    async def all_of_them():
        await asyncio.gather(*(stranger(kind, port, sources[i % len(sources)], hello, stop_at)
                               for i in range(count)), return_exceptions=True)

    asyncio.run(all_of_them())


def flood(kind, port, senders, seconds):
    sources = [PHONE_FROM.rsplit(".", 2)[0] + ".%d.%d" % (1 + i // 250, i % 250 + 2)
               for i in range(senders)]
    procs = [multiprocessing.Process(target=flood_process,
                                     args=(kind, port, sources[p::PROCESSES] or sources,
                                           STRANGERS // PROCESSES, seconds))
             for p in range(PROCESSES)]
    for p in procs:
        p.start()
    return procs


def descriptors(pid):
    try:
        return len(os.listdir("/proc/%d/fd" % pid))
    except OSError:
        return 0


class Peak:
    def __init__(self, pid):
        self.pid, self.most, self.running = pid, 0, True
        self.thread = threading.Thread(target=self.watch, daemon=True)
        self.thread.start()

    def watch(self):
        while self.running:
            self.most = max(self.most, descriptors(self.pid))
            time.sleep(0.05)

    def stop(self):
        self.running = False
        self.thread.join()
        return self.most


def phone_request(port, token):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    request = ("GET /api/list HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nAuthorization: Bearer %s\r\n"
               "Connection: close\r\n\r\n" % (port, token)).encode()
    started = time.monotonic()
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=2,
                                      source_address=(PHONE_FROM, 0)) as raw:
            with context.wrap_socket(raw) as tls:
                tls.sendall(request)
                answer = b""
                while True:
                    piece = tls.recv(65536)
                    if not piece:
                        break
                    answer += piece
        took = time.monotonic() - started
        return answer.startswith(b"HTTP/1.1 200") and took <= 2.0, took
    except (OSError, ssl.SSLError):
        return False, time.monotonic() - started


def environment(root):
    home = os.path.join(root, "home")
    env = {k: v for k, v in os.environ.items() if not k.startswith("JVR_")}
    env.update(HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_DATA_HOME=home + "/.local/share",
               XDG_CACHE_HOME=home + "/.cache", XDG_RUNTIME_DIR=root + "/run",
               JVR_DATA_DIR=root + "/data", JVR_DOWNLOADS=root + "/downloads")
    for folder in (home, root + "/run", root + "/data", root + "/downloads"):
        os.makedirs(folder, exist_ok=True)
    os.chmod(root + "/run", 0o700)
    return env


def start_program(root, port):
    env = environment(root)
    env.update(JVR_REMOTE_LISTEN="127.0.0.1", JVR_REMOTE_PORT=str(port))
    program = subprocess.Popen([PROGRAM, "--headless", "--data", root + "/data"], env=env,
                               stdout=subprocess.PIPE, stderr=open(root + "/err.log", "w"), text=True)
    prompt = "No device is paired yet. Open the address (or scan this) and enter the code "
    for line in program.stdout:
        if line.startswith(prompt):
            shown = line[len(prompt):len(prompt) + 9]
            threading.Thread(target=lambda: [None for _ in program.stdout], daemon=True).start()
            return program, env, shown[:4] + shown[5:]
    raise SystemExit("the program printed no pairing code")


def pair(port, code):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    body = json.dumps({"code": code, "name": "bench"}).encode()
    request = (b"POST /api/pair HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Type: application/json"
               b"\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % (port, len(body)) + body)
    with socket.create_connection(("127.0.0.1", port), timeout=10) as raw:
        with context.wrap_socket(raw) as tls:
            tls.sendall(request)
            answer = b""
            while piece := tls.recv(65536):
                answer += piece
    return json.loads(answer.split(b"\r\n\r\n", 1)[1])["token"]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


async def slow_channel_client(port, stop_at):
    while time.monotonic() < stop_at:
        writer = None
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", port)
            for _ in range(100):
                writer.write(b"{")
                await writer.drain()
                try:
                    if await asyncio.wait_for(reader.read(1), 0.5) == b"":
                        break
                except asyncio.TimeoutError:
                    pass
        except (OSError, ConnectionError):
            await asyncio.sleep(0.01)
        finally:
            if writer:
                writer.close()


def channel_flood_process(port, count, seconds):
    stop_at = time.monotonic() + seconds

    async def all_of_them():
        await asyncio.gather(*(slow_channel_client(port, stop_at) for _ in range(count)))

    asyncio.run(all_of_them())


def main():
    with tempfile.TemporaryDirectory(prefix="remote-flood-") as root:
        port = free_port()
        program, env, code = start_program(root, port)
        try:
            token = pair(port, code)
            print("%-14s %-9s %9s %9s %12s" % ("strangers", "senders", "answered", "slowest",
                                                "descriptors"))
            for kind in KINDS:
                for senders in (1, 64):
                    peak = Peak(program.pid)
                    procs = flood(kind, port, senders, 3 + REQUESTS * 2.5)
                    time.sleep(3)
                    results = [phone_request(port, token) for _ in range(REQUESTS)]
                    for p in procs:
                        p.terminate()
                        p.join()
                    most = peak.stop()
                    answered = sum(1 for ok, _ in results if ok)
                    print("%-14s %-9d %6d/%-2d %8.2fs %12d" % (
                        kind, senders, answered, REQUESTS, max(t for _, t in results), most),
                        flush=True)
                    time.sleep(2)

            subprocess.run([CLI, "api", "on"], env=env, capture_output=True, timeout=60)
            with open(os.path.join(root, "data", "ipc.json")) as f:
                channel = json.load(f)["port"]
            peak = Peak(program.pid)
            procs = [multiprocessing.Process(target=channel_flood_process,
                                             args=(channel, CHANNEL_CLIENTS // 2, 3600))
                     for _ in range(2)]
            for p in procs:
                p.start()
            time.sleep(2)
            ok, slowest, failures = 0, 0.0, []
            for _ in range(STATUS_CALLS):
                started = time.monotonic()
                done = subprocess.run([CLI, "status"], env=env, capture_output=True, text=True,
                                      timeout=60)
                slowest = max(slowest, time.monotonic() - started)
                ok += done.returncode == 0
                if done.returncode != 0:
                    failures.append((done.stdout + done.stderr).strip())
            for p in procs:
                p.terminate()
                p.join()
            print("%-14s %-9s %6d/%-3d %7.2fs %12d" % ("channel", "1", ok, STATUS_CALLS,
                                                       slowest, peak.stop()))
            for text in sorted(set(failures)):
                print("  failed: " + text)
        finally:
            program.terminate()
            program.wait(60)


if __name__ == "__main__":
    main()
