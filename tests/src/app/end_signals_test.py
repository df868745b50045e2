#!/usr/bin/python3
"""The real program on a real X server, ended from outside while a record is
being typed: every end that is not a crash keeps the record.

For each of SIGTERM, SIGHUP and SIGINT a new record is typed (Ctrl+N, a
title, Tab, an address) and the signal sent; then once more with a date
typed only in part. An independent dBase reader finds each record, with
record numbers increasing; shut.dat marks a normal end after each; the
dropped date is named in the log. Then the X server goes away under a
record being typed: the record is stored all the same and a normal end
marked. Last, a run killed outright is reported at the next start, and the
log keeps that warning with its time.

Usage: end_signals_test.py NETKESSEL
Starts an X server of its own (Xvfb picks a free display number itself, so
runs at the same time never share one) and a fresh program directory;
exits 77 (skipped) where Xvfb, xdotool or python3-dbfread is missing.
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77


def missing_tools():
    missing = [tool for tool in ("Xvfb", "xdotool") if shutil.which(tool) is None]
    try:
        import dbfread  # noqa: F401
    except ImportError:
        missing.append("python3-dbfread")
    return missing


def start_x_server():
    """Xvfb on a display number it chose; DISPLAY names it from now on."""
    read_end, write_end = os.pipe()
    # -noreset: by default the server resets when its last client leaves
    # and refuses connections meanwhile; the program is started again at once.
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0", "1280x1024x24",
                               "-nolisten", "tcp"], pass_fds=(write_end,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as announced:
        while not number.endswith(b"\n"):
            byte = announced.read(1)
            if not byte:
                server.kill()
                sys.exit("FAIL: Xvfb did not start")
            number += byte
    os.environ["DISPLAY"] = ":" + number.decode().strip()
    # The number can be announced before clients are let in: wait until one
    # is, so the program's first connection does not fail.
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline and server.poll() is None:
        if subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True).returncode == 0:
            return server
        time.sleep(0.1)
    server.kill()
    sys.exit("FAIL: Xvfb announced display " + os.environ["DISPLAY"] + " but let no client in")


def user_options_without_tips():
    """The user options up to "display tips on startup", which is off."""
    words = [0, 1, 0, 0, 0, 0, 1, 0, 1, 0]  # items 1 to 10
    data = b"".join(w.to_bytes(2, "little") for w in words)
    data += b"\x00\x00"  # items 11 and 12: no last used file
    data += b"\x00\x00\x00\x00"  # items 13 and 14
    data += b"\x00\x00"  # item 15 stay on top, item 16 tips on startup
    return data


class Program:
    def __init__(self, binary, home):
        self.binary = binary
        self.home = home
        self.process = None

    def start(self):
        env = dict(os.environ, NETKESSEL_HOME=self.home, QT_QPA_PLATFORM="xcb")
        self.stderr = tempfile.TemporaryFile()
        self.process = subprocess.Popen([self.binary], env=env, stdout=subprocess.DEVNULL, stderr=self.stderr)

    def window(self, title, timeout=40):
        """The visible window whose title matches, given the focus."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                break
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                                   capture_output=True, text=True).stdout.split()
            if found:
                subprocess.run(["xdotool", "windowfocus", "--sync", found[-1]], check=True, timeout=10)
                time.sleep(0.2)
                return found[-1]
            time.sleep(0.1)
        self.fail(f"no window named {title!r}")

    def fail(self, what):
        self.stop()
        self.stderr.seek(0)
        sys.exit(f"FAIL: {what}\n{self.stderr.read().decode(errors='replace')}")

    def wait(self, timeout=40):
        try:
            return self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.fail("the program did not end")

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "30", *names], check=True, timeout=20)


def type_text(text):
    subprocess.run(["xdotool", "type", "--delay", "15", text], check=True, timeout=20)


def first_line(path):
    try:
        with open(path, "rb") as f:
            return f.readline().decode("latin-1").strip()
    except OSError:
        return ""


def records(table):
    import dbfread
    return list(dbfread.DBF(table, load=True))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    missing = missing_tools()
    if missing:
        print("skipped: missing " + ", ".join(missing))
        return SKIP

    binary = sys.argv[1]
    home = tempfile.mkdtemp(prefix="nk-end-signals-")
    server = start_x_server()
    try:
        data = os.path.join(home, "DATA")
        os.makedirs(data)
        with open(os.path.join(data, "options.dat"), "wb") as f:
            f.write(user_options_without_tips())
        shut = os.path.join(data, "shut.dat")
        table = os.path.join(data, "data.dbf")
        log = os.path.join(home, "netkessel.log")

        cases = [("SIGTERM", signal.SIGTERM, None), ("SIGHUP", signal.SIGHUP, None),
                 ("SIGINT", signal.SIGINT, None), ("SIGTERM, date in part", signal.SIGTERM, "123")]
        last_recno = 0
        for name, sig, date in cases:
            program = Program(binary, home)
            program.start()
            program.window("Database:")
            title = f"Typed before {name}"
            address = "http://example.org/" + re.sub(r"\W", "-", name)
            keys("ctrl+n")
            type_text(title)
            keys("Tab")
            type_text(address)
            if date:
                # Category 1, Category 2, Keywords, EMail, Type, then Date.
                keys(*["Tab"] * 6)
                type_text(date)
            program.process.send_signal(sig)
            code = program.wait()
            if code != 0:
                program.fail(f"{name}: exit code {code}")
            if first_line(shut) != "@a$)":
                program.fail(f"{name}: shut.dat reads {first_line(shut)!r}")
            found = [r for r in records(table) if r["TITLE"] == title]
            if len(found) != 1 or found[0]["ADDRESS"] != address:
                program.fail(f"{name}: the record typed is not stored: {records(table)}")
            recno = found[0]["RECNO"]
            if recno <= last_recno:
                program.fail(f"{name}: record number {recno} after {last_recno}")
            last_recno = recno
            if date:
                if found[0]["RDATE"] is not None:
                    program.fail(f"{name}: the date typed in part was stored as {found[0]['RDATE']}")
                with open(log, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                if "12/3_/____" not in text or title not in text:
                    program.fail(f"{name}: the log does not name the dropped date:\n{text}")
            print(f"ok: {name}: record {recno} stored, normal end marked")

        # The display goes away: the toolkit ends the process, the record
        # typed is stored on the way out and the end counts as normal.
        display = os.environ["DISPLAY"]
        lost_server = start_x_server()
        try:
            program = Program(binary, home)
            program.start()
            program.window("Database:")
            title = "Typed before the display went"
            keys("ctrl+n")
            type_text(title)
            keys("Tab")
            type_text("http://example.org/display-lost")
            lost_server.kill()
            program.wait()
        finally:
            lost_server.kill()
            lost_server.wait()
            os.environ["DISPLAY"] = display
        found = [r for r in records(table) if r["TITLE"] == title]
        if len(found) != 1 or found[0]["ADDRESS"] != "http://example.org/display-lost":
            program.fail(f"display lost: the record typed is not stored: {records(table)}")
        if first_line(shut) != "@a$)":
            program.fail(f"display lost: shut.dat reads {first_line(shut)!r}")
        print(f"ok: display lost: record {found[0]['RECNO']} stored, normal end marked")

        # Killed outright: the next start warns, and the log keeps it.
        program = Program(binary, home)
        program.start()
        program.window("Database:")
        program.process.kill()
        program.process.wait()
        program.start()
        program.window("^Warning$")
        keys("Return")
        program.window("Database:")
        program.process.send_signal(signal.SIGTERM)
        if program.wait() != 0 or first_line(shut) != "@a$)":
            program.fail("the run after the crash warning did not end normally")
        with open(log, encoding="utf-8", errors="replace") as f:
            text = f.read()
        stamped = re.search(r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d Message \(warning\): "
                            r"Kavrel Netkessel was not Closed normally!", text, re.M)
        if not stamped:
            program.fail(f"the log does not hold the crash warning:\n{text}")
        print("ok: killed run warned at the next start and logged")
        return 0
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
