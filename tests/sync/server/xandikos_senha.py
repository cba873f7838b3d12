#!/usr/bin/python3
# Xandikos on 127.0.0.1 behind HTTP Basic authentication against a password file
# ("user:password" lines), as a deployment puts it behind a web server.
#   xandikos_senha.py FOLDER PORT PASSWORD_FILE
import asyncio
import base64
import os
import sys

from aiohttp import web
from xandikos.web import WELLKNOWN_DAV_PATHS, XandikosApp, XandikosBackend


def main():
    folder, port, password_file = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    with open(password_file, encoding="utf-8") as f:
        users = dict(line.rstrip("\n").split(":", 1) for line in f if ":" in line)
    user = next(iter(users))
    principal = "/%s/" % user
    backend = XandikosBackend(folder)
    backend._mark_as_principal(principal)
    os.makedirs(folder, exist_ok=True)
    backend.create_principal(principal, create_defaults=True)
    dav = XandikosApp(backend, current_user_principal=principal)

    @web.middleware
    async def basic_auth(request, handler):
        header = request.headers.get("Authorization", "")
        if header.startswith("Basic "):
            try:
                name, _, password = base64.b64decode(header[6:]).decode("utf-8").partition(":")
            except ValueError:
                name, password = None, None
            if name in users and users[name] == password:
                return await handler(request)
        return web.Response(status=401, headers={"WWW-Authenticate": 'Basic realm="xandikos"'})

    async def handle(request):
        return await dav.aiohttp_handler(request, "/")

    async def well_known(request):
        raise web.HTTPFound("/")

    app = web.Application(middlewares=[basic_auth], client_max_size=512 * 1024 * 1024)
    for path in WELLKNOWN_DAV_PATHS:
        app.router.add_route("*", path, well_known)
    app.router.add_route("*", "/{path_info:.*}", handle)
    web.run_app(app, host="127.0.0.1", port=port, print=None, access_log=None)


if __name__ == "__main__":
    main()
