#!/usr/bin/python3
"""Runs Debian's supysonic on a free 127.0.0.1 port behind a token shim.

supysonic refuses token login (u/t/s) and accepts the password (p). The shim
checks every request's t against md5(password + s), answers error 40 when it
does not match, and forwards the rest to supysonic with p in place of t/s, so
a token client meets a real server's answers. Each request is appended to the
journal as one line: "<path> token=<ok|bad|none> <query without t, s, p>".

Usage: supysonic_peer.py <config> <password> <journal>
Prints the port on stdout once the server listens.
"""

import hashlib
import json
import sys
from urllib.parse import parse_qsl, urlencode

from supysonic.config import IniConfig
from supysonic.web import create_application
from werkzeug.serving import make_server

SECRET_KEYS = {"t", "s", "p"}


class TokenShim:
    def __init__(self, app, password, journal):
        self.app = app
        self.password = password
        self.journal = journal

    def __call__(self, environ, start_response):
        query = parse_qsl(environ.get("QUERY_STRING", ""), keep_blank_values=True)
        values = dict(query)
        if "t" in values and "s" in values:
            expected = hashlib.md5((self.password + values["s"]).encode("utf-8")).hexdigest()
            verdict = "ok" if values["t"] == expected else "bad"
        else:
            verdict = "none"
        kept = [(k, v) for k, v in query if k not in SECRET_KEYS]
        with open(self.journal, "a", encoding="utf-8") as out:
            out.write("%s token=%s %s\n" % (environ.get("PATH_INFO", ""), verdict, urlencode(kept)))
        if verdict != "ok":
            body = json.dumps({"subsonic-response": {
                "status": "failed", "version": "1.10.2",
                "error": {"code": 40, "message": "Wrong username or password"}}}).encode("utf-8")
            start_response("200 OK", [("Content-Type", "application/json"),
                                      ("Content-Length", str(len(body)))])
            return [body]
        environ["QUERY_STRING"] = urlencode(kept + [("p", self.password)])
        return self.app(environ, start_response)


def main():
    config_path, password, journal = sys.argv[1:4]
    app = create_application(IniConfig(config_path))
    app.wsgi_app = TokenShim(app.wsgi_app, password, journal)
    server = make_server("127.0.0.1", 0, app, threaded=True)
    print(server.server_port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
