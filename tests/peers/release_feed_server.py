#!/usr/bin/env python3
"""A loopback HTTPS release feed for the release-check tests.

Makes a throw-away test CA and a server certificate for 127.0.0.1 with openssl, listens on
a free port and prints "ready PORT CA_FILE". Each line on stdin selects what the next
requests get: "list FILE" (the file's bytes as a JSON body), "status 404", "object",
"stall-headers", "stall-body". It answers 400 to any request that is not a plain GET of
the exact feed path without a query and without a user agent, so a test sees it.
"""
import http.server
import os
import ssl
import subprocess
import sys
import tempfile
import threading
import time

FEED_PATH = "/api/v1/repos/korvan/KorvanQX/releases"
scenario = {"kind": "status", "arg": "404"}


def make_certificates(directory):
    def openssl(*args):
        subprocess.run(["openssl", *args], check=True, capture_output=True)

    ca_key, ca_cert = f"{directory}/ca.key", f"{directory}/ca.pem"
    key, csr, cert = f"{directory}/server.key", f"{directory}/server.csr", f"{directory}/server.pem"
    ext = f"{directory}/server.ext"
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca_key, "-out", ca_cert,
            "-days", "2", "-subj", "/CN=KorvanQX test CA")
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1")
    with open(ext, "w") as f:
        f.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
    openssl("x509", "-req", "-in", csr, "-CA", ca_cert, "-CAkey", ca_key, "-CAcreateserial",
            "-out", cert, "-days", "2", "-extfile", ext)
    return ca_cert, cert, key


class FeedHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, content_type="application/json"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path != FEED_PATH or "User-Agent" in self.headers:
            return self.send_body(400, b"unexpected request", "text/plain")
        kind, arg = scenario["kind"], scenario["arg"]
        if kind == "list":
            with open(arg, "rb") as f:
                return self.send_body(200, f.read())
        if kind == "status":
            return self.send_body(int(arg), b"nothing here", "text/plain")
        if kind == "object":
            return self.send_body(200, b'{"tag_name": "1.0.0"}')
        if kind == "stall-headers":
            time.sleep(15)
            return
        if kind == "stall-body":
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b'[{"tag_name": ')
            self.wfile.flush()
            time.sleep(15)

    def do_POST(self):
        self.send_body(400, b"unexpected method", "text/plain")


def main():
    directory = tempfile.mkdtemp(prefix="korvanqx-feed-")
    ca_cert, cert, key = make_certificates(directory)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), FeedHandler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(f"ready {server.server_address[1]} {ca_cert}", flush=True)
    for line in sys.stdin:
        kind, _, arg = line.strip().partition(" ")
        scenario.update(kind=kind, arg=arg)
        print("ok", flush=True)
    os._exit(0)


if __name__ == "__main__":
    main()
