"""A web front end stand-in for the client tests, on 127.0.0.1 only.

Usage: web_server.py <folder> <scheme> <body key hex> [<codec library> <answer key>]. With https it
makes a test CA, a server certificate for 127.0.0.1 signed by it and an unrelated CA in <folder>
(ca.pem, other-ca.pem). Prints "PORT <n>" when it listens; ends when its standard input closes.

Web-service actions: MASTER/GETPROXYLIST answers <folder>/proxylist.txt ("{port}" replaced);
MASTER/LOGIN answers <folder>/login.txt and MASTER/GETPERSONAGES <folder>/personages.txt (when
there), encoded with the codec library; any other action answers <folder>/<action with "_" for
"/">.txt as it stands when that file is there; each web-service action is appended as a line to
<folder>/actions.txt; a body key "delay" holds the answer back that many seconds; a body key
"answer" is answered as it stands, "fail" gets status 500; anything else gets STATUS=1 with the
action, the body in hexadecimal and the inflated log in hexadecimal.
"""
import ctypes
import urllib.parse
import base64
import email.parser
import http.server
import os
import ssl
import subprocess
import sys
import threading
import time
import zlib

PATH = "/HttpFrontend/AsyncFrontendHandler.ashx"


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_ca(folder, name, subject):
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", name + ".key", "-out", name + ".pem", "-days", "2", "-subj", subject,
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)


def make_certificates(folder):
    make_ca(folder, "ca", "/CN=Kalvex Test CA")
    make_ca(folder, "other-ca", "/CN=Kalvex Other CA")
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1", cwd=folder)
    with open(os.path.join(folder, "server.ext"), "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                  "extendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-out", "server.pem", "-days", "2", "-extfile", "server.ext", cwd=folder)


def scramble(data, key):
    data = data + b"\0" * (-len(data) % 4)
    out = bytearray()
    for i in range(0, len(data), 4):
        x = [key[j] ^ data[i + j] for j in range(4)]
        out += bytes([(x[2] + x[3] - 20) % 256, (x[0] + 10) % 256, (x[0] - x[2]) % 256,
                      (x[1] - x[3]) % 256])
    return bytes(out)


def unscramble(data, key):
    out = bytearray()
    for i in range(0, len(data), 4):
        y = data[i:i + 4]
        x0 = (y[1] - 10) % 256
        x2 = (x0 - y[2]) % 256
        x3 = (y[0] - x2 + 20) % 256
        x1 = (x3 + y[3]) % 256
        out += bytes(k ^ x for k, x in zip(key, (x0, x1, x2, x3)))
    return bytes(out)


def parse_form(content_type, body):
    message = email.parser.BytesParser().parsebytes(
        b"Content-Type: " + content_type.encode() + b"\r\nMIME-Version: 1.0\r\n\r\n" + body)
    parts = []
    for part in message.get_payload():
        parts.append((part.get_param("name", header="content-disposition"),
                      part.get_payload(decode=True)))
    return parts


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def encode(self, text):
        return base64.b64encode(scramble(text.encode() + b"\0", self.server.body_key))

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        parts = parse_form(self.headers.get("Content-Type", ""), body)
        fields = dict(parts)
        action = fields.get("ACTIONNAME", b"").decode()
        base = "%s://127.0.0.1:%d" % (self.server.scheme, self.server.server_address[1])
        if action.startswith(("MASTER/", "DATA/", "ONLINE/", "SCG/")):
            return self.web_service(action, fields)
        if action == "SHORT":
            return self.answer(200, b"abc")
        if action == "EMPTY":
            return self.answer(200, b"")
        if action == "FAIL500":
            return self.answer(500, self.encode("STATUS=0"))
        if action == "HUGE":
            return self.answer(200, b"A" * (17 << 20))
        if action == "REDIRECT_HTTP" and "?" not in self.path:
            target = "http://127.0.0.1:%d%s?again" % (self.server.server_address[1], PATH)
            return self.answer(307, b"", [("Location", target)])
        if action == "REDIRECT_SAME" and "?" not in self.path:
            return self.answer(307, b"", [("Location", base + PATH + "?again")])
        lines = [
            "path=" + self.path,
            "agent=" + self.headers.get("User-Agent", ""),
            "expect=" + ("1" if "Expect" in self.headers else "0"),
            "parts=" + ",".join(name for name, _ in parts),
        ]
        if "ACTIONBODY" in fields:
            lines.append("body=" + unscramble(base64.b64decode(fields["ACTIONBODY"]),
                                              self.server.body_key).hex())
        if "MISSIONLOG" in fields:
            packed = fields["MISSIONLOG"]
            lines.append("log=" + (zlib.decompress(base64.b64decode(packed)).hex() if packed else ""))
        self.answer(200, self.encode("\n".join(lines)))


    def web_service(self, action, fields):
        body = b""
        if "ACTIONBODY" in fields:
            body = unscramble(base64.b64decode(fields["ACTIONBODY"]), self.server.body_key).rstrip(b"\0")
        values = dict(urllib.parse.parse_qsl(body.decode(), keep_blank_values=True))
        folder = self.server.folder
        with self.server.actions_lock, open(os.path.join(folder, "actions.txt"), "a") as actions:
            actions.write(action + "\n")
        if action == "MASTER/GETPROXYLIST":
            with open(os.path.join(folder, "proxylist.txt")) as listing:
                text = listing.read().replace("{port}", str(self.server.server_address[1]))
            return self.answer(200, self.encode(text))
        if "delay" in values:
            time.sleep(float(values["delay"]))
        if "fail" in values:
            return self.answer(500, self.encode("STATUS=0"))
        plain_file = os.path.join(folder, action.replace("/", "_") + ".txt")
        if action not in ("MASTER/LOGIN", "MASTER/GETPERSONAGES") and os.path.isfile(plain_file):
            with open(plain_file) as answer:
                return self.answer(200, self.encode(answer.read().strip()))
        answer_name = {"MASTER/LOGIN": "login.txt", "MASTER/GETPERSONAGES": "personages.txt"}.get(action)
        answer_file = os.path.join(folder, answer_name) if answer_name else None
        if self.server.codec and answer_file and os.path.isfile(answer_file):
            with open(answer_file) as answer:
                text = answer.read().strip().encode()
            out = ctypes.create_string_buffer(self.server.codec.cGetEncodedSize(self.server.answer_key, text))
            self.server.codec.cSimpleEncode(self.server.answer_key, text, out, len(out))
            return self.answer(200, self.encode(out.value.decode()))
        if "answer" in values:
            return self.answer(200, self.encode(values["answer"]))
        text = "STATUS=1&action=%s&bodyhex=%s" % (urllib.parse.quote(action, safe=""), body.hex())
        if fields.get("MISSIONLOG"):
            text += "&loghex=" + zlib.decompress(base64.b64decode(fields["MISSIONLOG"])).hex()
        self.answer(200, self.encode(text))


def main():
    folder, scheme, key = sys.argv[1], sys.argv[2], bytes.fromhex(sys.argv[3])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.scheme = scheme
    server.body_key = key
    server.folder = folder
    server.actions_lock = threading.Lock()
    server.codec = ctypes.CDLL(sys.argv[4]) if len(sys.argv) > 5 else None
    server.answer_key = sys.argv[5].encode() if len(sys.argv) > 5 else b""
    if scheme == "https":
        make_certificates(folder)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))
        server.socket = context.wrap_socket(server.socket, server_side=True)
    server.handle_error = lambda *args: None  # refused handshakes are part of the tests
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)
    sys.stdin.read()
    server.shutdown()


if __name__ == "__main__":
    main()
