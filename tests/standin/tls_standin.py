#!/usr/bin/env python3
"""Runs a test program beside a throwaway HTTPS server on the loopback address.

    tls_standin.py PROGRAM [ARGS...]

It makes a root certificate of its own and two server certificates signed by it (one for
"localhost", one for another name), serves HTTPS with each on a port of 127.0.0.1, and a plain
HTTP port that tells the test what it needs:

    GET /root      the root certificate (PEM)
    GET /requests  one line per connection whose handshake succeeded and that then sent any
                   bytes: "{port} {request line}" (the request line as far as it arrived)

The program learns the ports from ORV_TLS_PORT (the certificate for localhost),
ORV_TLS_OTHER_PORT (the certificate for another name) and ORV_TLS_CONTROL_PORT, and its exit
status is this script's. The certificates are made with the `openssl` command.
"""
import http.server
import os
import socketserver
import ssl
import subprocess
import sys
import tempfile
import threading

BODY = b"hello over tls"


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(folder):
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "root.key", "-out", "root.pem", "-days", "2",
            "-subj", "/CN=Orvelant throwaway test root", "-addext", "basicConstraints=critical,CA:true",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
    for name, dns in (("local", "localhost"), ("other", "other.invalid")):
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", f"{name}.key", "-out", f"{name}.csr",
                "-subj", f"/CN={dns}", cwd=folder)
        with open(os.path.join(folder, f"{name}.ext"), "w") as f:
            f.write(f"subjectAltName=DNS:{dns}\nbasicConstraints=CA:false\n"
                    "keyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n")
        openssl("x509", "-req", "-in", f"{name}.csr", "-CA", "root.pem", "-CAkey", "root.key", "-CAcreateserial",
                "-days", "2", "-extfile", f"{name}.ext", "-out", f"{name}.pem", cwd=folder)


class Log:
    def __init__(self):
        self.lock = threading.Lock()
        self.lines = []

    def add(self, line):
        with self.lock:
            self.lines.append(line)

    def text(self):
        with self.lock:
            return "".join(line + "\n" for line in self.lines)


def tls_server(context, log):
    class Handler(socketserver.BaseRequestHandler):
        def handle(self):
            port = self.server.server_address[1]
            self.request.settimeout(10)
            try:
                conn = context.wrap_socket(self.request, server_side=True)
            except (ssl.SSLError, OSError):
                return  # the client refused the certificate, or went away
            try:
                data = b""
                while b"\r\n\r\n" not in data:
                    chunk = conn.recv(65536)
                    if not chunk:
                        break
                    data += chunk
                if not data:
                    return
                first = data.split(b"\r\n", 1)[0].decode("latin-1")
                log.add(f"{port} {first}")
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n"
                             b"Content-Length: %d\r\n\r\n%s" % (len(BODY), BODY))
                conn.unwrap()
            except (ssl.SSLError, OSError):
                pass
            finally:
                conn.close()

    server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    return server


def control_server(root_pem, log):
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = root_pem if self.path == "/root" else log.text().encode() if self.path == "/requests" else None
            if body is None:
                self.send_error(404)
                return
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    return server


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    with tempfile.TemporaryDirectory(prefix="orv-tls-") as folder:
        make_certificates(folder)
        log = Log()
        servers = {}
        for name in ("local", "other"):
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(os.path.join(folder, f"{name}.pem"), os.path.join(folder, f"{name}.key"))
            servers[name] = tls_server(context, log)
        with open(os.path.join(folder, "root.pem"), "rb") as f:
            servers["control"] = control_server(f.read(), log)
        for server in servers.values():
            threading.Thread(target=server.serve_forever, daemon=True).start()
        env = dict(os.environ)
        env["ORV_TLS_PORT"] = str(servers["local"].server_address[1])
        env["ORV_TLS_OTHER_PORT"] = str(servers["other"].server_address[1])
        env["ORV_TLS_CONTROL_PORT"] = str(servers["control"].server_address[1])
        try:
            rc = subprocess.call(sys.argv[1:], env=env)
        finally:
            for server in servers.values():
                server.shutdown()
                server.server_close()
    sys.exit(rc)


if __name__ == "__main__":
    main()
