#!/usr/bin/env python3
"""A remote-console client session: python3 console_client.py PORT LOGIN PASSWORD."""
import socket
import struct
import sys


def command(sock, line):
    data = line.encode() + b"\0"
    sock.sendall(struct.pack("<H", len(data)) + data)
    head = receive(sock, 2)
    (length,) = struct.unpack("<H", head)
    body = receive(sock, length)
    if not body.endswith(b"\0"):
        raise ValueError("reply without its zero: %r" % body)
    return body[:-1].decode()


def receive(sock, n):
    out = b""
    while len(out) < n:
        chunk = sock.recv(n - len(out))
        if not chunk:
            raise ConnectionError("closed after %d of %d bytes" % (len(out), n))
        out += chunk
    return out


def pairs(text):
    return dict(p.split("=", 1) for p in text.split("&") if p)


def main():
    port, login, password = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    with socket.create_connection(("127.0.0.1", port), timeout=3) as sock:
        checks = [
            ("mystatus", {"authed": "0", "STATUS": "1"}),
            ("getplayerlist", {"playerList": "", "STATUS": "1"}),
            ("auth %s %s" % (login, password), {"STATUS": "1"}),
            ("MyStatus", {"authed": "1", "STATUS": "1"}),
            ("spsreset", {"STATUS": "1"}),
            ("spsget", {"curSps": "0.00", "minSps": "0.00", "maxSps": "0.00", "avgSps": "0.00", "STATUS": "1"}),
            ("kick cid 3", {"STATUS": "7"}),
            ("closesds", {"STATUS": "1"}),
        ]
        for line, expected in checks:
            reply = pairs(command(sock, line))
            if reply != expected:
                print("%s: %r, expected %r" % (line, reply, expected))
                return 1
        console = pairs(command(sock, "getconsole"))
        if console.get("STATUS") != "1" or "console" not in console:
            print("getconsole: %r" % console)
            return 1
        if command(sock, "whatever") != "STATUS=3":
            print("unknown command not answered 3")
            return 1
        if sock.recv(1) != b"":
            print("connection not closed after status 3")
            return 1
    print("session ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
