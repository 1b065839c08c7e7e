#!/usr/bin/python3
"""A mail sink on 127.0.0.1 for the tests: takes messages with aiosmtpd and writes each
one, whole, as DIR/message-N.eml; its port goes to DIR/port when it is listening. It
stops by itself after SECONDS (a test never leaves it running)."""
import os
import socket
import sys
import time

from aiosmtpd.controller import Controller


class Sink:
    def __init__(self, directory):
        self.directory = directory
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        path = os.path.join(self.directory, "message-%d.eml" % self.count)
        with open(path + ".tmp", "wb") as out:
            out.write(envelope.content)
        os.rename(path + ".tmp", path)
        return "250 OK"


def main():
    directory, seconds = sys.argv[1], float(sys.argv[2])
    with socket.socket() as probe:  # a free port of loopback
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    controller = Controller(Sink(directory), hostname="127.0.0.1", port=port)
    controller.start()
    with open(os.path.join(directory, "port.tmp"), "w") as out:
        out.write(str(port))
    os.rename(os.path.join(directory, "port.tmp"), os.path.join(directory, "port"))
    time.sleep(seconds)
    controller.stop()


if __name__ == "__main__":
    main()
