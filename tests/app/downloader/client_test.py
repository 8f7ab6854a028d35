#!/usr/bin/env python3
"""Fetches files from the file service as a game client would, over loopback.

usage: client_test.py <path of downloader_serve>
"""
import os
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest

SERVE = None


def request(name, req_id, req_type=1, length=None):
    data = name.encode("latin-1") if isinstance(name, str) else name
    size = len(data) if length is None else length
    return struct.pack("<iIII", req_type, size, req_id, 0) + data


def receive(sock, n):
    data = b""
    while len(data) < n:
        piece = sock.recv(n - len(data))
        if not piece:
            break
        data += piece
    return data


class FileServiceTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="kalvex_downloader_py_")
        root = cls.folder.name
        cls.content = bytes((i * 37 + (i >> 7)) & 0xFF for i in range(20000))
        with open(os.path.join(root, "file20000.bin"), "wb") as out:
            out.write(cls.content)
        os.makedirs(os.path.join(root, "data"))
        with open(os.path.join(root, "data", "startup.cfg"), "w") as out:
            out.write("[KEY = system]\n")
        with open(os.path.join(root, "startup.cfg"), "w") as out:
            out.write("[KEY = system]\n")
        cls.data = os.path.join(root, "data")
        with open(os.path.join(cls.data, "file20000.bin"), "wb") as out:
            out.write(cls.content)
        with open(os.path.join(cls.data, "second.txt"), "wb") as out:
            out.write(b"second file\n")
        cls.server = subprocess.Popen(
            [SERVE, "0", cls.data], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        cls.port = None
        for line in cls.server.stdout:
            if line.startswith("port="):
                cls.port = int(line[5:])
                break
        if cls.port is None:
            raise RuntimeError("the service did not start")
        # Keep reading the service's log so that it never blocks on a full pipe.
        cls.lines = []
        cls.log = threading.Thread(target=cls.read_log)
        cls.log.start()

    @classmethod
    def read_log(cls):
        for line in cls.server.stdout:
            sys.stdout.write(line)
            cls.lines.append(line)

    def wait_for_line(self, text):
        for _ in range(500):
            if text in self.lines:
                return True
            time.sleep(0.01)
        return False

    def command(self, text, answer):
        self.server.stdin.write(text + "\n")
        self.server.stdin.flush()
        self.assertTrue(self.wait_for_line(answer + "\n"))

    @classmethod
    def tearDownClass(cls):
        cls.server.stdin.close()
        cls.server.wait(timeout=10)
        cls.log.join()
        cls.folder.cleanup()

    def connect(self):
        sock = socket.create_connection(("127.0.0.1", self.port), timeout=5)
        self.addCleanup(sock.close)
        return sock

    def test_fetches_a_file_of_20000_bytes(self):
        sock = self.connect()
        sock.sendall(request("file20000.bin", 77))
        self.assertEqual(receive(sock, 16), struct.pack("<iiIi", 2, 20000, 77, 1))
        self.assertEqual(receive(sock, 20000), self.content)

    def test_missing_file_gets_the_error_header(self):
        sock = self.connect()
        sock.sendall(request("missing.bin", 0xA1B2C3D4))
        self.assertEqual(receive(sock, 16),
                         bytes([2, 0, 0, 0, 0, 0, 0, 0, 0xD4, 0xC3, 0xB2, 0xA1, 2, 0, 0, 0]))

    def test_names_outside_the_data_folder_are_refused(self):
        sock = self.connect()
        for req_id, name in enumerate(["../startup.cfg", "/etc/passwd", "startup.cfg",
                                       "..\\file20000.bin"], start=1):
            with self.subTest(name=name):
                sock.sendall(request(name, req_id))
                self.assertEqual(receive(sock, 16), struct.pack("<iiIi", 2, 0, req_id, 2))

    def test_a_name_over_the_cap_is_refused_and_closes(self):
        sock = self.connect()
        sock.sendall(request("a" * 4097, 5))
        self.assertEqual(receive(sock, 16), struct.pack("<iiIi", 2, 0, 5, 2))
        # The unread name bytes turn the close into a reset.
        try:
            self.assertEqual(sock.recv(1), b"")
        except ConnectionResetError:
            pass

    def test_requests_back_to_back_are_served_in_order(self):
        sock = self.connect()
        sock.sendall(request("file20000.bin", 1) + request("second.txt", 2))
        self.assertEqual(receive(sock, 16), struct.pack("<iiIi", 2, 20000, 1, 1))
        self.assertEqual(receive(sock, 20000), self.content)
        self.assertEqual(receive(sock, 16), struct.pack("<iiIi", 2, 12, 2, 1))
        self.assertEqual(receive(sock, 12), b"second file\n")

    def test_without_descriptors_connections_are_refused_cleanly(self):
        self.test_fetches_a_file_of_20000_bytes()
        self.command("hold", "held")
        # The acceptor's blocked accept took its descriptor before the hold.
        self.connect()
        refused = self.connect()
        try:
            self.assertEqual(refused.recv(1), b"")
        except ConnectionResetError:
            pass
        time.sleep(0.3)
        self.command("release", "released")
        self.assertIn("[acceptor] refused connection: no descriptor left\n", self.lines)
        self.assertFalse(any("failed to accept" in line for line in self.lines))
        self.test_fetches_a_file_of_20000_bytes()


if __name__ == "__main__":
    SERVE = sys.argv.pop(1)
    unittest.main()
