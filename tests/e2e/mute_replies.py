#!/usr/bin/env python3
"""Runs a command on a terminal of its own between it and the real one, and
keeps from the real terminal the questions it would answer: kitty's graphics
commands (ESC _ G ... ESC backslash) and the device attributes request
(ESC [ c, ESC [ 0 c).  For the command it is a terminal that never answers.
Everything else passes both ways as it is; the window size follows the real
terminal's.  Each question kept back adds a line "HIDDEN <seconds since the
epoch> <bytes>" to the log named by MUTE_LOG, when set.

    mute_replies.py COMMAND [ARGS...]
"""
import errno
import fcntl
import os
import pty
import re
import select
import signal
import struct
import sys
import termios
import time
import tty

QUESTION = re.compile(rb"\x1b_G.*?\x1b\\|\x1b\[0?c", re.S)
# The start of a question not yet complete at the end of what was read.
PARTIAL = re.compile(rb"\x1b(_(G.*)?|\[0?)?$", re.S)


def copy_size(to_fd):
    try:
        size = fcntl.ioctl(0, termios.TIOCGWINSZ, b"\0" * 8)
        fcntl.ioctl(to_fd, termios.TIOCSWINSZ, size)
    except OSError:
        pass


def main():
    if len(sys.argv) < 2:
        sys.stderr.write("usage: mute_replies.py COMMAND [ARGS...]\n")
        return 2
    log = open(os.environ["MUTE_LOG"], "a") if os.environ.get("MUTE_LOG") else None
    pid, master = pty.fork()
    if pid == 0:
        os.execvp(sys.argv[1], sys.argv[1:])
    copy_size(master)
    signal.signal(signal.SIGWINCH, lambda *_: (copy_size(master), os.kill(pid, signal.SIGWINCH)))
    saved = termios.tcgetattr(0) if os.isatty(0) else None
    if saved:
        tty.setraw(0)
    held = b""
    try:
        while True:
            try:
                ready, _, _ = select.select([0, master], [], [])
            except InterruptedError:
                continue
            if 0 in ready:
                data = os.read(0, 4096)
                if not data:
                    break
                os.write(master, data)
            if master in ready:
                try:
                    data = os.read(master, 65536)
                except OSError as e:
                    if e.errno == errno.EIO:
                        break
                    raise
                if not data:
                    break
                data = held + data
                for question in QUESTION.findall(data):
                    if log:
                        log.write("HIDDEN %.3f %r\n" % (time.time(), question[:16]))
                        log.flush()
                data = QUESTION.sub(b"", data)
                partial = PARTIAL.search(data)
                held = data[partial.start():] if partial and len(data) - partial.start() < 4096 else b""
                data = data[: len(data) - len(held)]
                os.write(1, data)
    finally:
        if saved:
            termios.tcsetattr(0, termios.TCSAFLUSH, saved)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status) if status else 0


if __name__ == "__main__":
    code = main()
    sys.exit(128 - code if code < 0 else code)
