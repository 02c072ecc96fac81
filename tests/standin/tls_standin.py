#!/usr/bin/env python3
"""Runs a test program beside a throwaway HTTPS server on the loopback address.

    tls_standin.py [--wine-prefix] PROGRAM [ARGS...]

It makes a root certificate of its own and two server certificates signed by it (one for
"localhost", one for another name), serves HTTPS with each on a port of 127.0.0.1, and a plain
HTTP port that tells the test what it needs:

    GET /root      the root certificate (PEM)
    GET /requests  one line per connection whose handshake succeeded and that then sent any
                   bytes: "{port} {request line}" (the request line as far as it arrived)

The program learns the ports from ORV_TLS_PORT (the certificate for localhost),
ORV_TLS_OTHER_PORT (the certificate for another name) and ORV_TLS_CONTROL_PORT, and its exit
status is this script's. The certificates are made with the `openssl` command.

With --wine-prefix the program runs in a Wine prefix of its own for this run: a copy of the
tests' prefix (its system folder linked, not copied) whose current user's root store holds the
throwaway root, so that the system's own checks of a Windows program accept it too. The prefix
and its Wine server go when the program ends.
"""
import hashlib
import http.server
import os
import shutil
import socketserver
import ssl
import subprocess
import sys
import tempfile
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "windows"))
import wine_prefix  # noqa: E402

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


def wine_prefix_with_root(folder, root_pem):
    cache = os.environ.get("ORVELANT_DEPS_CACHE") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "orvelant")
    template = os.environ.get("WINEPREFIX") or os.path.join(cache, "wine-prefix")
    if not os.path.exists(os.path.join(template, ".ready")):
        # The runner makes the tests' prefix once, under its lock.
        runner = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "windows-run")
        subprocess.run([runner, "cmd", "/c", "exit"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=600)
    if not os.path.exists(os.path.join(template, ".ready")):
        sys.exit(f"tls_standin: no Wine prefix could be made at {template}")
    prefix = os.path.join(folder, "wine-prefix")
    wine_prefix.copy_prefix(template, prefix)
    # The root store keeps each certificate under the hex of its SHA-1, as a serialized element:
    # property 32 (the encoded certificate), a reserved 1, the length, the bytes.
    der = ssl.PEM_cert_to_DER_cert(root_pem.decode())
    blob = (32).to_bytes(4, "little") + (1).to_bytes(4, "little") + len(der).to_bytes(4, "little") + der
    key = hashlib.sha1(der).hexdigest().upper()
    with open(os.path.join(prefix, "user.reg"), "a", encoding="utf-8") as f:
        f.write(f"\n[Software\\\\Microsoft\\\\SystemCertificates\\\\Root\\\\Certificates\\\\{key}] 1797454635\n")
        f.write('"Blob"=hex:' + ",".join(f"{b:02x}" for b in blob) + "\n")
    return prefix


def stop_wine(prefix):
    server = "/usr/lib/wine/wineserver" if os.path.exists("/usr/lib/wine/wineserver") else shutil.which("wineserver")
    env = dict(os.environ, WINEPREFIX=prefix)
    subprocess.run([server, "-k"], env=env, capture_output=True)
    subprocess.run([server, "-w"], env=env, capture_output=True, timeout=60)


def main():
    args = sys.argv[1:]
    wine = bool(args) and args[0] == "--wine-prefix"
    if wine:
        args = args[1:]
    if not args:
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
        prefix = None
        try:
            if wine:
                with open(os.path.join(folder, "root.pem"), "rb") as f:
                    prefix = wine_prefix_with_root(folder, f.read())
                env["WINEPREFIX"] = prefix
            rc = subprocess.call(args, env=env)
        finally:
            if prefix:
                stop_wine(prefix)
            for server in servers.values():
                server.shutdown()
                server.server_close()
    sys.exit(rc)


if __name__ == "__main__":
    main()
