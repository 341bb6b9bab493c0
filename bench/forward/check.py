#!/usr/bin/env python3
"""Checks the delaying forwarder before a bench relies on it: bytes arrive whole and in order each
way, a half-close is passed on after the last byte and the other direction keeps flowing, a reset
reaches the other side, many connections run at once, and a round trip costs about twice the delay
(the one measurement here: it is printed and checked loosely, as a sanity check of the set-up).
Usage: bench/forward/check.py <quillarn-bench-forward> [--delay-ms MS]"""
import argparse
import hashlib
import os
import socket
import subprocess
import sys
import threading
import time


def read_all(sock):
    parts = []
    while True:
        block = sock.recv(1 << 16)
        if not block:
            return b"".join(parts)
        parts.append(block)


class DigestServer:
    """Reads a connection to its end, then answers with the digest and the bytes themselves, so the
    answer flows only after the client's half-close came through. "reset" asks for an abortive close."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0), backlog=512)
        self.port = self.listener.getsockname()[1]
        self.resets_seen = 0
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            conn, _ = self.listener.accept()
            threading.Thread(target=self.answer, args=(conn,), daemon=True).start()

    def answer(self, conn):
        try:
            data = read_all(conn)
        except ConnectionResetError:
            self.resets_seen += 1
            conn.close()
            return
        if data == b"reset":
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\0\0\0\0\0\0\0")
            conn.close()
            return
        conn.sendall(hashlib.md5(data).hexdigest().encode() + data)
        conn.close()


def exchange(port, payload):
    with socket.create_connection(("127.0.0.1", port)) as sock:
        sock.sendall(payload)
        sock.shutdown(socket.SHUT_WR)
        answer = read_all(sock)
    return answer == hashlib.md5(payload).hexdigest().encode() + payload


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("forwarder")
    parser.add_argument("--delay-ms", type=float, default=25)
    args = parser.parse_args()
    server = DigestServer()
    forwarder = subprocess.Popen([args.forwarder, "--target", f"127.0.0.1:{server.port}",
                                  "--delay-ms", str(args.delay_ms)], stdout=subprocess.PIPE, text=True)
    failures = []
    try:
        port = int(forwarder.stdout.readline().rsplit(":", 1)[1])

        for size in (1, 4096, 3 * 1024 * 1024 + 7):
            if not exchange(port, os.urandom(size)):
                failures.append(f"{size} bytes: the answer differs")

        results = {}

        def one(i):
            results[i] = exchange(port, os.urandom(20000 + i))
        threads = [threading.Thread(target=one, args=(i,)) for i in range(300)]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        if sum(results.values()) != len(threads):
            failures.append(f"{len(threads) - sum(results.values())} of {len(threads)} parallel connections differ")

        with socket.create_connection(("127.0.0.1", port)) as sock:
            sock.sendall(b"reset")
            sock.shutdown(socket.SHUT_WR)
            try:
                read_all(sock)
                failures.append("a reset by the target reached the client as an orderly end")
            except ConnectionResetError:
                pass

        # A new connection's answer comes after the handshake's round trip and the request's.
        start = time.monotonic()
        exchange(port, b"x")
        trip_ms = (time.monotonic() - start) * 1000 / 2
        print(f"round trip through the forwarder: {trip_ms:.1f} ms (set {2 * args.delay_ms:g} ms)")
        if not 2 * args.delay_ms <= trip_ms <= 2 * args.delay_ms + 20:
            failures.append(f"the round trip is {trip_ms:.1f} ms")
        if forwarder.poll() is not None:
            failures.append(f"the forwarder ended with {forwarder.returncode}")
    finally:
        forwarder.terminate()
        forwarder.wait()
    for failure in failures:
        print("FAILED:", failure)
    print("forwarder check:", "failed" if failures else "passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
