#!/usr/bin/python3
# A server on 127.0.0.1 that answers every request badly in one way, for the client's
# refusals: servidor_hostil.py MODE PORT
#   outra-origem  redirects to another port (another origin)
#   grande        a 207 answer larger than the client's bound
#   mudo          accepts the request and never answers
#   dtd           a 207 answer that declares entities
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MODE, PORT = sys.argv[1], int(sys.argv[2])


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        if length:
            self.rfile.read(length)
        if MODE == "outra-origem":
            self.send_response(301)
            self.send_header("Location", "http://127.0.0.1:%d/outro/" % (PORT + 1))
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif MODE == "grande":
            body = b'<?xml version="1.0"?><d:multistatus xmlns:d="DAV:">' + b" " * (4 * 1024 * 1024) + b"</d:multistatus>"
            self.send_response(207)
            self.send_header("Content-Type", "application/xml")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        elif MODE == "mudo":
            time.sleep(60)
        elif MODE == "dtd":
            body = (b'<?xml version="1.0"?><!DOCTYPE m [<!ENTITY a "aaaaaaaaaa">'
                    b'<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]>'
                    b'<d:multistatus xmlns:d="DAV:"><d:response><d:href>/x/</d:href><d:propstat><d:prop>'
                    b'<d:current-user-principal><d:href>/&b;/</d:href></d:current-user-principal>'
                    b'</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response></d:multistatus>')
            self.send_response(207)
            self.send_header("Content-Type", "application/xml")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    do_PROPFIND = do_REPORT = do_GET = do_PUT = do_DELETE = answer


ThreadingHTTPServer.daemon_threads = True
ThreadingHTTPServer(("127.0.0.1", PORT), Handler).serve_forever()
