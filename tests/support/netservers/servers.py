#!/usr/bin/python3
"""Loopback HTTP and FTP servers for the download tests, serving one folder of files.

    servers.py ROOT READY_FILE

Makes the served files in ROOT, starts both servers on free ports and writes
"HTTP_PORT=<n>" and "FTP_PORT=<n>" to READY_FILE once they accept connections. Runs until it
is killed or its parent goes away.

HTTP is served proxy-style: a request line may carry a whole URL ("GET http://host/x") or a
bare path, so any host name reaches it through http_proxy. Paths:
  /<file>             the file, with its Content-Length
  /nolength/<file>    the file without Content-Length, the connection closed at its end
  /missing...         404 with the server's usual error page
  /status<NNN>.htm    status NNN with the page "page.htm" as its body (kept open)
Every request line is appended to ROOT/../requests.log.
FTP: anonymous (read-only, ROOT) and the user "kestrel" with the password "letmein".
"""

import http.server
import os
import random
import re
import sys
import threading
import urllib.parse

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import ThreadedFTPServer

ROOT, READY = sys.argv[1], sys.argv[2]
LOG = os.path.join(os.path.dirname(os.path.abspath(ROOT)), "requests.log")


def make_files():
    os.makedirs(os.path.join(ROOT, "pub", "kestrel"), exist_ok=True)
    data = random.Random(20261215).randbytes(100_000)
    for name in ("archive.1", os.path.join("pub", "kestrel", "archive.1")):
        with open(os.path.join(ROOT, name), "wb") as f:
            f.write(data)
    with open(os.path.join(ROOT, "small.bin"), "wb") as f:
        f.write(b"kestrel" * 3)
    open(os.path.join(ROOT, "empty.bin"), "wb").close()
    with open(os.path.join(ROOT, "says404.htm"), "wb") as f:
        f.write(b"<html><title>404 Not Found</title>" + b"x" * 100)
    with open(os.path.join(ROOT, "late404.htm"), "wb") as f:
        f.write(b"<html><head><title>Page</title></head>404")
    with open(os.path.join(ROOT, "zero404.bin"), "wb") as f:
        f.write(b"\0404 is no page" + b"y" * 50)
    # "404" ending on the 30th character, and ending on the 31st.
    with open(os.path.join(ROOT, "edge404in.htm"), "wb") as f:
        f.write(b"x" * 27 + b"404" + b"z" * 40)
    with open(os.path.join(ROOT, "edge404out.htm"), "wb") as f:
        f.write(b"x" * 28 + b"404" + b"z" * 40)
    # A page of the server's own, without "404" in it.
    with open(os.path.join(ROOT, "page.htm"), "wb") as f:
        f.write(b"<html><body>The server's page about this request.</body></html>")
    big = os.environ.get("NETSERVERS_BIG_MB")
    if big:
        with open(os.path.join(ROOT, "big.1"), "wb") as f:
            chunk = random.Random(7).randbytes(1 << 20)
            for _ in range(int(big)):
                f.write(chunk)


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=ROOT, **kwargs)

    def log_message(self, *args):
        pass

    def do_GET(self):
        with open(LOG, "a") as log:
            log.write(self.requestline + "\n")
        path = urllib.parse.urlsplit(self.path).path if "://" in self.path else self.path
        if path.startswith("/missing"):
            self.send_error(404)
            return
        status = re.fullmatch(r"/status([0-9]{3})\.htm", path)
        if status:
            with open(os.path.join(ROOT, "page.htm"), "rb") as f:
                body = f.read()
            self.send_response(int(status.group(1)))
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        if path.startswith("/nolength/"):
            file = os.path.join(ROOT, path[len("/nolength/"):])
            with open(file, "rb") as f:
                body = f.read()
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)
            self.close_connection = True
            return
        self.path = path
        super().do_GET()


def watch_parent():
    parent = os.getppid()
    while True:
        threading.Event().wait(0.5)
        if os.getppid() != parent:
            os._exit(0)


def main():
    make_files()
    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(ROOT)
    authorizer.add_user("kestrel", "letmein", ROOT)
    FTPHandler.authorizer = authorizer
    ftpd = ThreadedFTPServer(("127.0.0.1", 0), FTPHandler)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    threading.Thread(target=ftpd.serve_forever, daemon=True).start()
    threading.Thread(target=watch_parent, daemon=True).start()
    with open(READY + ".tmp", "w") as f:
        f.write(f"HTTP_PORT={httpd.server_address[1]}\nFTP_PORT={ftpd.address[1]}\n")
    os.replace(READY + ".tmp", READY)
    threading.Event().wait()


if __name__ == "__main__":
    import logging
    logging.disable(logging.CRITICAL)
    main()
