#!/usr/bin/python3
"""A fake Zr7 box: the box's FTP server on 127.0.0.1 for tests and demos.

Serves a folder laid out like the box ("/Data/" with TS files, "/ZR/Zr7StartUp.prm",
"/ZR/Gui.html") to one user, in active (PORT) and passive (PASV) mode. Prints
"PORT <n>" once listening, then reads switches from standard input, one per
line, and answers each with "OK" or "ERR <why>":

  stall_retr <bytes>      every RETR sends that many bytes, then sends nothing
  wait_stall <ms>         answers OK once a RETR has stalled (sent its bytes under stall_retr)
                          since the last wait_stall or the last stall_retr or clear switch,
                          ERR when none did within <ms> milliseconds
  wait_idle <ms> <bound>  answers OK once no command has come on any connection for <ms>
                          milliseconds (a link left idle), ERR when that did not happen within
                          <bound> milliseconds
  drop_retr <bytes>       every RETR sends that many bytes, then drops both connections
  short_retr <bytes>      every RETR sends that many bytes, closes the data connection and
                          still answers 226
  retr_426 <bytes>        every RETR sends that many bytes, closes the data connection and
                          answers 426, as a box whose transfer broke (the control connection stays)
  refuse_retr on|off      RETR is answered 550
  retr_only <name>|off    the RETR faults above hit only files of that name, or whose name matches
                          it as a shell pattern ("Gui.html.*.part"; off: every file)
  retr_times <n>|off      the RETR faults above hit only the next n transfers they apply to
  list_450 on|off|<n> [<folder>]
                          LIST is answered 450, as a busy box does (always, never, or the next
                          n times); with a folder name ("Data"), only LISTs of that folder
  list_other <folder>|off every LIST lists that folder instead, as a box that answers another folder
  list_hide <name>|off    LIST leaves out files of that name (SIZE and RETR still find them), as a
                          box whose listing misses a file
  list_names on|off       LIST answers names alone, one a line, as a box that lists names only
  list_month <word>|off   LIST lines give that word as their month ("Mrz"), as a box that lists
                          in a language or form of its own
  no_size on|off          SIZE is answered 502 (not implemented), so the client learns no size
  greet_421 on|off|<n>    a new connection is greeted with 421 and closed (always, never, or the
                          next n connections), as a box that refuses connections for a while
  refuse_dele on|off      DELE is answered 550
  stall_cmd <CMD>|off     the command (LIST, RETR, SIZE, ...) is never answered, as a box that hangs
                          on a reply; counts as a stall for wait_stall
  drop_after <CMD> <n> [refuse]|off
                          the n-th next CMD (one answered at once: DELE, RNFR, RNTO, SIZE, ...) is
                          answered, then the control connection is closed; with refuse, new
                          connections are then refused (greet_421 on) until greet_421 off
  mute_after <CMD> <n>|off
                          the n-th next CMD (one answered at once: DELE, RNFR, RNTO, SIZE, ...) is
                          carried out, but its reply never goes: the control connection is closed
                          instead, as a link lost between the box's step and its answer
  list_nosize on|off      LIST lines give no size
  cut_after <n> [<folder>] [refuse|mute]|off
                          the n-th next command of any kind (on any connection, USER and PASS
                          included) is answered, then that control connection is closed; with a
                          folder, another box answers at the address from then on (as box does);
                          with refuse, the command is answered "550" and not carried out; with
                          mute, it is carried out and its reply is never sent (a link lost just
                          before the reply). Each
                          cut_after (and switch_after) waits for the one before to have come: the
                          count of a later one begins after the command the one before cut; off
                          drops them all
  wait_cut <ms>           answers OK once a connection that cut_after (or switch_after) cut is
                          closed, since the last wait_cut or clear, ERR when none was within <ms>
                          milliseconds
  switch_after <CMD> <n> <folder>
                          as cut_after, counting only that command: the n-th next CMD is answered,
                          its control connection closed, and another box answers from that folder
  flip_stor <offset>|off  every STOR keeps the whole upload with the byte at that offset changed
                          (stor_only applies), as a box that stores a file of the right size wrongly
  refuse_stor on|off|<n>  STOR is answered 553 (always, never, or the next n times)
  drop_stor <bytes> [refuse]
                          every STOR takes that many bytes, keeps them and drops both
                          connections (a link lost during an upload); with refuse, new
                          connections are then refused (greet_421 on) until greet_421 off
  cut_stor <bytes>        every STOR keeps only that many bytes of the upload and still answers
                          226 (a box whose disk is full)
  stor_only <name>|off    the STOR faults above hit only files of that name or pattern (off: every
                          file)
  stor_426 <bytes>        every STOR longer than that keeps that many bytes of the upload and
                          answers 426, as a box whose transfer broke
  hold_226 <CMD>|off      the final reply of a LIST, RETR or STOR (226, after the data moved) is
                          never sent, as a box that hangs at the end of a transfer; counts as a
                          stall for wait_stall
  refuse_rename on|off    RNFR is answered 502 (a server without rename)
  rename_free_only on|off RNTO onto an existing file is answered 550
  hostile on|off          LIST adds lines with hostile names ("../", separators, blanks,
                          15 digits)
  dos on|off              LIST answers in MS-DOS format
  grow <path> <bytes> <count> <ms>
                          appends <bytes> bytes to the file <count> times, one every
                          <ms> milliseconds, as the box does while it acquires
  grow_on_retr <name> <bytes> <count>
                          the next <count> RETRs of that file send it as it is, then append
                          <bytes> bytes to it before the transfer ends: a file the box
                          records while it is fetched
  box <folder>|off [close]
                          another box answers at the address, as when two boxes of a survey share
                          it: every open connection is dropped at its next command (with close: at
                          once), and logons from now on are served from that folder (off: the --root
                          folder again); each box names itself by the TS files in its own Data folder
  full <bytes>|off        the box has room for that many more bytes: a STOR that needs more keeps
                          what fits and answers 552 after the data, as a box out of space
  slow_stor <bytes>|off   the box takes the bytes of an upload at that many a second, once they have
                          all come (also after the client has stopped it and gone), and only then
                          answers; while it takes them, the file is listed with what it holds so far,
                          but SIZE and DELE of it are answered 550; off takes the rest at once
  wait_taking <ms>        answers OK once the slow box takes the bytes of an upload, ERR when it
                          did not begin within <ms> milliseconds
  wait_taken <ms>         answers OK once the slow box takes no upload's bytes (after it took
                          some), ERR when it was still taking them after <ms> milliseconds
  size_lag on|off         SIZE runs one change behind: it answers for a file as it was before the
                          last store, removal or rename that changed it
  size_plus <n>|off       SIZE answers n bytes more than a file holds
  -- checks of transfers: a box that reports what it was sent, a busy box, an idle link --
  claim_cut on|off        SIZE and LIST give a file that cut_stor cut the size of the whole upload,
                          as a box that reports what it was sent rather than what it kept
  busy_450 SIZE|RETR|both|off [<name>]
                          SIZE, RETR or both are answered 450 (busy), for files of that name or
                          pattern only when one is given
  mute_idle <ms>|off      a control connection on which no command came for <ms> milliseconds
                          stays open but answers nothing more
  slow_cmd <CMD> <ms>|off the reply to the command comes <ms> milliseconds late (the command itself is
                          carried out at once, also when the client is gone before the reply)
  noop_close on|off       a control connection that answered a NOOP is closed at its next command,
                          which is not answered: a box whose idle time runs out just as it answers
  --
  clear                   every fault off (not box)
  quit                    stops the server (so does the end of standard input)

Run with Debian's interpreter: /usr/bin/python3 fakebox.py --root DIR [--populate N]
"""

import argparse
import datetime
import fnmatch
import os
import socket
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler, FileProducer
from pyftpdlib.servers import ThreadedFTPServer

CLEAR = {"stall_retr": -1, "drop_retr": -1, "short_retr": -1, "retr_only": None,
         "no_size": False, "greet_421": 0, "list_450_only": None, "refuse_dele": False, "refuse_stor": 0,
         "drop_stor": -1, "cut_stor": -1, "stor_only": None, "refuse_rename": False,
         "rename_free_only": False, "retr_times": None, "list_450": 0, "grow_on_retr": None,
         "hostile": False, "dos": False, "stall_cmd": None, "drop_after": None,
         "mute_after": None,
         "list_nosize": False, "refuse_retr": False, "stor_426": -1, "hold_226": None, "list_other": None, "drop_stor_refuse": False,
         "list_hide": None, "list_names": False, "list_month": None, "cut_after": [], "flip_stor": -1,
         "retr_426": -1, "size_plus": 0,
         "full": -1, "slow_stor": 0, "size_lag": False,
         # checks of transfers
         "claim_cut": False, "busy_450": None, "mute_idle": -1, "slow_cmd": None, "noop_close": False}
faults = dict(CLEAR)
faults["cut_after"] = []  # a list of its own, not CLEAR's
fault_changed = threading.Event()
stopping = threading.Event()
# Stalls reached by RETRs, and how many of them a wait_stall has seen.
stalls = {"reached": 0, "seen": 0}
stall_reached = threading.Condition()
# The box that answers at the address: its folder (None: --root) and a
# generation that every connection keeps from its start.
box = {"root": None, "gen": 0}
# The files the slow box is taking the bytes of (real paths), and how many
# uploads it began taking.
taking = {"paths": set(), "begun": 0}
taking_changed = threading.Condition()
# For size_lag: what each changed file was before its last change (None:
# no such file, else its size), by real path.
before_change = {}


def note_change(path):
    """Keeps what a file is before a change, for a SIZE one change behind."""
    if faults["size_lag"]:
        before_change[path] = os.path.getsize(path) if os.path.isfile(path) else None


# The control connections open now (box ... close shuts them).
open_handlers = set()
open_lock = threading.Lock()

# Connections cut_after closed, and how many of them a wait_cut has seen.
cuts_closed = {"closed": 0, "seen": 0}
cut_closed = threading.Condition()

# When the last command arrived (time.monotonic()).
last_command = {"at": time.monotonic()}
# The size of the whole upload of each file cut_stor cut (by its path), for claim_cut.
cut_claims = {}

HOSTILE = [
    "../0001202401011200.TS3",
    "0001202401011200/../../evil.TS3",
    "0001202401011200\\..\\evil.TS3",
    "0001202401011200 evil.TS3",
    "000120240101120.TS3",
    "..",
]


def pattern(offset, count):
    """Bytes of a grown file: offset modulo 251, so any copy can be checked."""
    return bytes((offset + i) % 251 for i in range(count))


def note_stall():
    with stall_reached:
        stalls["reached"] += 1
        stall_reached.notify_all()


class BoxAuthorizer(DummyAuthorizer):
    """Serves the folder of the box that answers at the address now."""

    def get_home_dir(self, username):
        return box["root"] or super().get_home_dir(username)


class FullFile:
    """A file being uploaded to a box with little room: keeps what fits of
    it, drops the rest, and has the session answer 552 at the end."""

    def __init__(self, file, session):
        self.file, self.session = file, session

    def write(self, data):
        room = max(faults["full"], 0)
        kept = data[:room]
        if kept:
            self.file.write(kept)
            faults["full"] -= len(kept)
        if len(kept) < len(data):
            self.session.zr7_552 = True
        return len(data)

    def __getattr__(self, name):
        return getattr(self.file, name)


class SlowFile:
    """A file being uploaded to a slow box: the bytes are kept as they come,
    and taken in at the box's rate when the transfer ends, however it ends."""

    def __init__(self, file):
        self.file, self.held = file, bytearray()
        self.path = os.path.realpath(file.name)
        with taking_changed:
            taking["paths"].add(self.path)

    def write(self, data):
        self.held += data
        return len(data)

    def close(self):
        if self.file.closed:
            return
        with taking_changed:
            taking["begun"] += 1
            taking_changed.notify_all()
        at = 0
        while at < len(self.held) and not stopping.is_set():
            # slow_stor off (or a new rate) takes the rest at once (or so).
            rate = faults["slow_stor"]
            step = len(self.held) - at if rate <= 0 else max(1, rate // 10)
            self.file.write(self.held[at:at + step])
            self.file.flush()
            at += step
            if at < len(self.held):
                fault_changed.wait(0.1)
        self.file.close()
        with taking_changed:
            taking["paths"].discard(self.path)
            taking_changed.notify_all()

    def __getattr__(self, name):
        return getattr(self.file, name)


def being_taken(path):
    """Whether the slow box is taking the bytes of a file (its real path)."""
    return os.path.realpath(path) in taking["paths"]


def wait_taking(ms, begun):
    with taking_changed:
        if begun:
            ok = taking_changed.wait_for(lambda: taking["begun"] > 0 and taking["paths"], ms / 1000.0)
        else:
            ok = taking_changed.wait_for(lambda: taking["begun"] > 0 and not taking["paths"], ms / 1000.0)
    return "OK" if ok else "ERR the slow box did not %s within %d ms" % ("begin" if begun else "end", ms)


class BoxFS(AbstractedFS):
    def open(self, filename, mode):
        if "w" in mode:
            note_change(filename)
        f = super().open(filename, mode)
        if "w" in mode and faults["slow_stor"] > 0:
            return SlowFile(f)
        if "w" in mode and faults["full"] >= 0:
            return FullFile(f, self.cmd_channel)
        if "w" in mode and faults["drop_stor"] >= 0 and stor_fault_applies(filename):
            return CutFile(f, faults["drop_stor"], self.cmd_channel, refuse_after=faults["drop_stor_refuse"])
        if "w" in mode and faults["cut_stor"] >= 0 and stor_fault_applies(filename):
            cut = CutFile(f, faults["cut_stor"], None)
            cut.silent_cut = True
            return cut
        if "w" in mode and faults["stor_426"] >= 0 and stor_fault_applies(filename):
            return CutFile(f, faults["stor_426"], None, self.cmd_channel)
        if "w" in mode and faults["flip_stor"] >= 0 and stor_fault_applies(filename):
            return FlipFile(f, faults["flip_stor"])
        return f

    def format_list(self, basedir, listing, ignore_err=True):
        if faults["list_hide"] is not None:
            listing = [n for n in listing if n != faults["list_hide"]]
        if faults["list_names"]:
            for name in listing:
                yield ("%s\r\n" % name).encode()
            return
        claimed = [n for n in listing if faults["claim_cut"] and os.path.join(basedir, n) in cut_claims]
        if claimed and not faults["list_nosize"] and not faults["dos"]:
            for name in listing:
                if name in claimed:
                    yield ("-rw-r--r--   1 zr7      zr7      %8d Jan 01 12:00 %s\r\n"
                           % (cut_claims[os.path.join(basedir, name)], name)).encode()
                else:
                    yield from super().format_list(basedir, [name], ignore_err)
        elif faults["list_month"]:
            for name in listing:
                path = os.path.join(basedir, name)
                kind = "d" if os.path.isdir(path) else "-"
                yield ("%srw-r--r--   1 zr7      zr7      %8d %s 01 12:00 %s\r\n"
                       % (kind, os.path.getsize(path), faults["list_month"], name)).encode()
        elif faults["list_nosize"]:
            for name in listing:
                kind = "d" if os.path.isdir(os.path.join(basedir, name)) else "-"
                yield ("%srw-r--r--   1 zr7      zr7             - Jan 01 12:00 %s\r\n"
                       % (kind, name)).encode()
        elif faults["dos"]:
            for name in listing:
                st = os.stat(os.path.join(basedir, name))
                t = time.gmtime(st.st_mtime)
                size = "<DIR>" if os.path.isdir(os.path.join(basedir, name)) else str(st.st_size)
                yield ("%s  %s %20s %s\r\n" % (time.strftime("%m-%d-%y", t),
                                              time.strftime("%I:%M%p", t), size, name)).encode()
        else:
            yield from super().format_list(basedir, listing, ignore_err)
        if faults["hostile"] and os.path.basename(basedir.rstrip("/")) == "Data":
            for name in HOSTILE:
                yield ("-rw-r--r--   1 zr7      zr7          4096 Jan 01 12:00 %s\r\n"
                       % name).encode()


def handler_is_cut_stor(cut):
    """Whether a cut file is cut_stor's (cut silently, answered 226)."""
    return getattr(cut, "silent_cut", False)


def name_matches(path, only):
    """Whether a file's name is only, or matches it as a shell pattern."""
    return only is None or fnmatch.fnmatchcase(os.path.basename(path), only)


def stor_fault_applies(path):
    return name_matches(path, faults["stor_only"])


class CutFile:
    """A file being uploaded that keeps its first bytes, then drops the
    session's connections, as a link lost mid-upload leaves the box's file;
    without a handler the rest is dropped silently and the upload goes on."""

    def __init__(self, file, limit, handler, answer_426=None, refuse_after=False):
        self.file, self.limit, self.handler = file, limit, handler
        self.answer_426 = answer_426  # the session that answers the cut upload with 426
        self.refuse_after = refuse_after  # new connections are refused once the link is dropped
        self.meant = 0  # bytes of the upload, kept or not

    def write(self, data):
        self.meant += len(data)
        if handler_is_cut_stor(self):
            cut_claims[self.file.name] = self.meant
        room = self.limit - self.file.tell()
        if len(data) <= room:
            return self.file.write(data)
        if self.answer_426 is not None:
            self.answer_426.zr7_426 = True
        if room > 0:
            self.file.write(data[:room])
        self.file.flush()
        if self.handler is not None:
            if self.refuse_after:
                faults["greet_421"] = -1
            self.handler.close()
        return len(data)

    def __getattr__(self, name):
        return getattr(self.file, name)


class FlipFile:
    """A file being uploaded that keeps every byte but one, which it changes."""

    def __init__(self, file, offset):
        self.file, self.offset, self.at = file, offset, 0

    def write(self, data):
        data = bytearray(data)
        if self.at <= self.offset < self.at + len(data):
            data[self.offset - self.at] ^= 0x5A
        self.at += len(data)
        return self.file.write(bytes(data))

    def __getattr__(self, name):
        return getattr(self.file, name)


class FaultProducer(FileProducer):
    """Sends the first bytes of a file, then stalls, drops the link or ends the
    transfer as if the file were complete."""

    def __init__(self, file, type_, handler, limit, mode):
        super().__init__(file, type_)
        self.handler, self.limit, self.mode, self.sent = handler, limit, mode, 0
        self.stalled = False

    def more(self):
        if self.sent < self.limit:
            data = self.file.read(min(self.buffer_size, self.limit - self.sent))
            self.sent += len(data)
            if data:
                return data
        if self.mode == "drop":
            self.handler.close()
            return b""
        if self.mode == "short":
            return b""
        if self.mode == "426":
            self.handler.zr7_426 = True
            return b""
        if not self.stalled:
            self.stalled = True
            note_stall()
        # Stall until the fault is cleared or the server stops; the client's
        # low-speed time-out or its cancel ends the transfer first.
        while faults["stall_retr"] >= 0 and not stopping.is_set():
            fault_changed.wait(0.1)
        return b""


class GrowProducer(FileProducer):
    """Sends a file as it is, then appends to it before the transfer ends."""

    def __init__(self, file, type_, path, chunk):
        super().__init__(file, type_)
        self.path, self.chunk, self.grown = path, chunk, False

    def more(self):
        data = super().more()
        if not data and not self.grown:
            self.grown = True
            with open(self.path, "ab") as f:
                f.write(pattern(os.path.getsize(self.path), self.chunk))
        return data


class BoxHandler(FTPHandler):
    refused = False
    zr7_cmd = None
    zr7_426 = False
    zr7_552 = False
    zr7_gen = 0
    zr7_no_reply = False  # replies are never sent (the link is lost before them)
    zr7_slow_reply = 0

    def respond(self, resp, logfun=None):
        if self.zr7_no_reply:
            return  # the link is lost before the reply goes
        if self.zr7_slow_reply:
            delay, self.zr7_slow_reply = self.zr7_slow_reply, 0
            time.sleep(delay)
        if resp.startswith("226 Transfer complete") and self.zr7_552:
            self.zr7_552 = False
            resp = "552 Requested file action aborted. Exceeded storage allocation."
        if resp.startswith("226 Transfer complete") and faults["hold_226"] == self.zr7_cmd:
            note_stall()
            return  # never sent
        if resp.startswith("226 Transfer complete") and self.zr7_426:
            self.zr7_426 = False
            resp = "426 Connection closed; transfer aborted."
        if logfun is None:
            super().respond(resp)
        else:
            super().respond(resp, logfun)

    def handle(self):
        self.zr7_gen = box["gen"]
        with open_lock:
            open_handlers.add(self)
        if faults["greet_421"]:
            if faults["greet_421"] > 0:
                faults["greet_421"] -= 1
            # The connection is closed on the client's next line or by the
            # client: closing here, before the server's loop has taken the
            # channel, would leave the loop a dead socket.
            self.refused = True
            self.push("421 Too many connections. Service temporarily unavailable.\r\n")
            return
        super().handle()
        self.zr7_last_line = time.monotonic()

    def found_terminator(self):
        if self.refused:
            self.close()
            return
        # mute_idle: the line is taken and never answered.
        now = time.monotonic()
        idle = now - getattr(self, "zr7_last_line", now)
        self.zr7_last_line = now
        if faults["mute_idle"] >= 0 and (getattr(self, "zr7_mute", False) or idle * 1000 >= faults["mute_idle"]):
            self.zr7_mute = True
            self._in_buffer = []
            self._in_buffer_len = 0
            return
        super().found_terminator()

    def process_command(self, cmd, *args, **kwargs):
        if self.zr7_gen != box["gen"]:
            self.close()  # the box this connection was made to is gone
            return
        self.zr7_cmd = cmd
        last_command["at"] = time.monotonic()
        if getattr(self, "zr7_noop_answered", False):
            self.zr7_noop_answered = False
            if faults["noop_close"]:
                self.close()  # the command is never answered
                return
        if cmd == "NOOP" and faults["noop_close"]:
            self.zr7_noop_answered = True
        if faults["stall_cmd"] == cmd:
            note_stall()
            return  # never answered
        slow = faults["slow_cmd"]
        if slow and slow[0] == cmd:
            self.zr7_slow_reply = slow[1] / 1000.0  # the first reply waits, not the command
        mute = faults["mute_after"]
        if mute and mute[0] == cmd:
            mute[1] -= 1
            if mute[1] == 0:
                faults["mute_after"] = None
                self.zr7_no_reply = True
                super().process_command(cmd, *args, **kwargs)
                self.close()
                return
        cuts = faults["cut_after"]
        cut = cuts[0] if cuts and (cuts[0]["cmd"] is None or cuts[0]["cmd"] == cmd) else None
        if cut:
            cut["n"] -= 1
            if cut["n"] == 0:
                cuts.pop(0)
                # The reply and the close leave in one segment: the client
                # never sees the one without the other.
                try:
                    self.socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_CORK, 1)
                except OSError:
                    pass
                if cut["how"] == "refuse":
                    self.respond("550 Refused by the box.")
                else:
                    self.zr7_no_reply = cut["how"] == "mute"
                    super().process_command(cmd, *args, **kwargs)
                if cut["folder"]:
                    box["root"] = cut["folder"]
                    box["gen"] += 1
                self.zr7_cut = True
                self.close_when_done()  # after the reply has gone out
                return
        super().process_command(cmd, *args, **kwargs)
        drop = faults["drop_after"]
        if drop and drop[0] == cmd:
            drop[1] -= 1
            if drop[1] == 0:
                faults["drop_after"] = None
                if drop[2]:
                    faults["greet_421"] = -1
                self.close_when_done()  # after the reply has gone out

    def close(self):
        cut = getattr(self, "zr7_cut", False) and not self._closed
        with open_lock:
            open_handlers.discard(self)
        super().close()
        if cut:
            with cut_closed:
                cuts_closed["closed"] += 1
                cut_closed.notify_all()

    def ftp_SIZE(self, path):
        if faults["no_size"]:
            self.respond("502 Command not implemented.")
            return None
        if busy_450("SIZE", path):
            self.respond("450 Requested file action not taken.")
            return None
        if being_taken(path):
            self.respond("550 Could not get file size: the file is being written.")
            return None
        real = os.path.realpath(path)
        if faults["size_lag"] and real in before_change:
            size = before_change[real]
            if size is None:
                self.respond("550 No such file or directory.")
            else:
                self.respond("213 %d" % size)
            return None
        if faults["claim_cut"] and path in cut_claims:
            self.respond("213 %d" % cut_claims[path])
            return None
        if faults["size_plus"] and os.path.isfile(path):
            self.respond("213 %d" % (os.path.getsize(path) + faults["size_plus"]))
            return None
        return super().ftp_SIZE(path)

    def ftp_RETR(self, file):
        if busy_450("RETR", file):
            self.respond("450 Requested file action not taken.")
            return None
        grow = faults["grow_on_retr"]
        if grow and grow[0] == os.path.basename(file) and grow[2] > 0:
            grow[2] -= 1
            fd = self.run_as_current_user(self.fs.open, file, "rb")
            producer = GrowProducer(fd, self._current_type, file, grow[1])
            self.push_dtp_data(producer, isproducer=True, file=None, cmd="RETR")
            return file
        only = faults["retr_only"]
        if faults["refuse_retr"] and name_matches(file, only):
            self.respond("550 Not enough privileges.")
            return None
        modes = [(faults[k], m) for k, m in (("stall_retr", "stall"), ("drop_retr", "drop"),
                                              ("short_retr", "short"), ("retr_426", "426")) if faults[k] >= 0]
        if not modes or not name_matches(file, only) or faults["retr_times"] == 0:
            return super().ftp_RETR(file)
        if faults["retr_times"] is not None:
            faults["retr_times"] -= 1
        limit, mode = max(modes)
        try:
            fd = self.run_as_current_user(self.fs.open, file, "rb")
        except OSError as err:
            self.respond("550 %s." % err.strerror)
            return None
        producer = FaultProducer(fd, self._current_type, self, limit, mode)
        self.push_dtp_data(producer, isproducer=True, file=None, cmd="RETR")
        return file

    def ftp_LIST(self, path):
        only = faults["list_450_only"]
        if faults["list_450"] and (only is None or os.path.basename(path.rstrip("/")) == only):
            if faults["list_450"] > 0:
                faults["list_450"] -= 1
            self.respond("450 Requested file action not taken.")
            return None
        if faults["list_other"]:
            path = self.fs.ftp2fs("/" + faults["list_other"])
        return super().ftp_LIST(path)

    def ftp_DELE(self, path):
        if faults["refuse_dele"] or being_taken(path):
            self.respond("550 Delete operation not allowed.")
            return None
        note_change(path)
        cut_claims.pop(path, None)
        return super().ftp_DELE(path)

    def ftp_STOR(self, file, mode="w"):
        cut_claims.pop(file, None)
        if faults["refuse_stor"] and stor_fault_applies(file):
            if faults["refuse_stor"] > 0:
                faults["refuse_stor"] -= 1
            self.respond("553 Store operation not allowed.")
            return None
        return super().ftp_STOR(file, mode)

    def ftp_RNFR(self, path):
        if faults["refuse_rename"]:
            self.respond("502 Command not implemented.")
            return None
        return super().ftp_RNFR(path)

    def ftp_RNTO(self, path):
        if faults["rename_free_only"] and self._rnfr and self.fs.lexists(path):
            self._rnfr = None
            self.respond("550 File exists.")
            return None
        if self._rnfr:
            note_change(self._rnfr)
            note_change(path)
        source = self._rnfr
        done = super().ftp_RNTO(path)
        if source in cut_claims and not os.path.lexists(source):
            cut_claims[path] = cut_claims.pop(source)
        else:
            cut_claims.pop(path, None)
        return done


def busy_450(cmd, path):
    busy = faults["busy_450"]
    return busy is not None and busy[0] in (cmd, "BOTH") and name_matches(path, busy[1])


def grow(path, chunk, count, interval_ms):
    with open(path, "ab") as f:
        for _ in range(count):
            if stopping.wait(interval_ms / 1000.0):
                return
            offset = f.tell()
            f.write(pattern(offset, chunk))
            f.flush()


def populate(root, count):
    """Lays out a demo box: count TS files 5 minutes apart up to now (UTC)."""
    data, zr = os.path.join(root, "Data"), os.path.join(root, "ZR")
    os.makedirs(data, exist_ok=True)
    os.makedirs(zr, exist_ok=True)
    now = datetime.datetime.now(datetime.timezone.utc).replace(second=0, microsecond=0)
    for i in range(count):
        start = now - datetime.timedelta(minutes=5 * (count - 1 - i))
        name = "0001%s.TS3" % start.strftime("%Y%m%d%H%M")
        with open(os.path.join(data, name), "wb") as f:
            f.write(pattern(0, 64 * 1024))
    prm = os.path.join(zr, "Zr7StartUp.prm")
    if not os.path.exists(prm):
        block = bytearray(256)
        block[0:2], block[6], block[31] = b"MP", 50, 5
        with open(prm, "wb") as f:
            f.write(block)
    gui = os.path.join(zr, "Gui.html")
    if not os.path.exists(gui):
        with open(gui, "w") as f:
            f.write("<html><body>Zr7</body></html>\n")


def forget_stalls():
    with stall_reached:
        stalls["seen"] = stalls["reached"]


def wait_unseen(cond, counts, key, ms, what):
    """Waits until counts[key] passes what the last wait saw (counts["seen"])."""
    with cond:
        if not cond.wait_for(lambda: counts[key] > counts["seen"], ms / 1000.0):
            return "ERR no %s within %d ms" % (what, ms)
        counts["seen"] = counts[key]
    return "OK"


def wait_stall(ms):
    """Waits for a stall that no wait_stall has seen yet."""
    return wait_unseen(stall_reached, stalls, "reached", ms, "RETR stalled")


def wait_cut(ms):
    """Waits for a connection cut_after closed that no wait_cut has seen yet."""
    return wait_unseen(cut_closed, cuts_closed, "closed", ms, "cut connection closed")


def wait_idle(ms, bound_ms):
    """Waits until no command has arrived for ms milliseconds."""
    end = time.monotonic() + bound_ms / 1000.0
    while time.monotonic() < end:
        if time.monotonic() - last_command["at"] >= ms / 1000.0:
            return "OK"
        stopping.wait(0.05)
    return "ERR no idle time of %d ms within %d ms" % (ms, bound_ms)


def command(line):
    words = line.split()
    if not words:
        return "ERR empty"
    name, args = words[0], words[1:]
    if name == "wait_stall" and len(args) == 1:
        return wait_stall(int(args[0]))
    if name in ("wait_taking", "wait_taken") and len(args) == 1:
        return wait_taking(int(args[0]), name == "wait_taking")
    if name == "wait_idle" and len(args) == 2:
        return wait_idle(int(args[0]), int(args[1]))
    if name == "wait_cut" and len(args) == 1:
        return wait_cut(int(args[0]))
    if name == "stall_retr" or (name == "clear" and not args):
        forget_stalls()
    if name == "drop_stor" and len(args) == 2 and args[1] == "refuse":
        faults[name], faults["drop_stor_refuse"] = int(args[0]), True
    elif name in ("stall_retr", "drop_retr", "short_retr", "drop_stor", "cut_stor", "stor_426",
                  "retr_426") and len(args) == 1:
        faults[name] = int(args[0])
        if name == "drop_stor":
            faults["drop_stor_refuse"] = False
    elif name in ("stall_cmd", "hold_226") and len(args) == 1:
        faults[name] = None if args[0] == "off" else args[0].upper()
    elif name == "list_other" and len(args) == 1:
        faults[name] = None if args[0] == "off" else args[0]  # a folder's name, as it is spelt
    elif name == "drop_after" and len(args) == 1 and args[0] == "off":
        faults[name] = None
    elif name == "drop_after" and len(args) in (2, 3) and int(args[1]) > 0:
        if len(args) == 3 and args[2] != "refuse":
            return "ERR unknown switch: " + line
        faults[name] = [args[0].upper(), int(args[1]), len(args) == 3]
    elif name == "mute_after" and len(args) == 1 and args[0] == "off":
        faults[name] = None
    elif name == "mute_after" and len(args) == 2 and int(args[1]) > 0:
        faults[name] = [args[0].upper(), int(args[1])]
    elif name == "cut_after" and len(args) == 1 and args[0] == "off":
        faults[name] = []
    elif name == "cut_after" and 1 <= len(args) <= 3 and int(args[0]) > 0:
        refuse = args[-1] if args[-1] in ("refuse", "mute") else None
        folders = args[1:len(args) - (1 if refuse else 0)]
        if len(folders) > 1:
            return "ERR unknown switch: " + line
        if folders and not os.path.isdir(folders[0]):
            return "ERR no folder " + folders[0]
        faults[name].append({"n": int(args[0]), "folder": os.path.realpath(folders[0]) if folders else None,
                             "cmd": None, "how": refuse})
    elif name == "switch_after" and len(args) == 3 and int(args[1]) > 0:
        if not os.path.isdir(args[2]):
            return "ERR no folder " + args[2]
        faults["cut_after"].append({"n": int(args[1]), "folder": os.path.realpath(args[2]),
                                    "cmd": args[0].upper(), "how": None})
    elif name == "flip_stor" and len(args) == 1:
        faults[name] = -1 if args[0] == "off" else int(args[0])
    elif name == "list_month" and len(args) == 1:
        faults[name] = None if args[0] == "off" else args[0]
    elif name == "list_hide" and len(args) == 1:
        faults[name] = None if args[0] == "off" else args[0]
    elif name in ("retr_only", "stor_only") and len(args) == 1:
        faults[name] = None if args[0] == "off" else args[0]
    elif name == "retr_times" and len(args) == 1:
        faults[name] = None if args[0] == "off" else int(args[0])
    elif name == "list_450" and len(args) in (1, 2):
        words = {"on": -1, "off": 0}
        faults[name] = words[args[0]] if args[0] in words else int(args[0])
        faults["list_450_only"] = args[1] if len(args) == 2 else None
    elif name in ("refuse_stor", "greet_421") and len(args) == 1:
        words = {"on": -1, "off": 0}
        faults[name] = words[args[0]] if args[0] in words else int(args[0])
    elif name in ("refuse_dele", "hostile", "dos", "no_size", "refuse_rename", "list_names",
                  "rename_free_only", "list_nosize", "refuse_retr") and len(args) == 1:
        faults[name] = args[0] == "on"
    elif name == "grow_on_retr" and len(args) == 3:
        faults[name] = [args[0], int(args[1]), int(args[2])]
    elif name == "grow" and len(args) == 4:
        threading.Thread(target=grow, args=(args[0], int(args[1]), int(args[2]), int(args[3])),
                         daemon=True).start()
    elif name == "box" and (len(args) == 1 or (len(args) == 2 and args[1] == "close")):
        if args[0] != "off" and not os.path.isdir(args[0]):
            return "ERR no folder " + args[0]
        box["root"] = None if args[0] == "off" else os.path.realpath(args[0])
        box["gen"] += 1
        if len(args) == 2:
            with open_lock:
                handlers = list(open_handlers)
            for h in handlers:
                try:
                    h.socket.shutdown(socket.SHUT_RDWR)
                except (OSError, AttributeError):
                    pass
    elif name == "full" and len(args) == 1:
        faults[name] = -1 if args[0] == "off" else int(args[0])
    elif name == "slow_stor" and len(args) == 1:
        faults[name] = 0 if args[0] == "off" else int(args[0])
    elif name == "size_plus" and len(args) == 1:
        faults[name] = 0 if args[0] == "off" else int(args[0])
    elif name == "size_lag" and len(args) == 1:
        faults[name] = args[0] == "on"
        before_change.clear()
    # checks of transfers
    elif name == "noop_close" and len(args) == 1 and args[0] in ("on", "off"):
        faults[name] = args[0] == "on"
    elif name == "claim_cut" and len(args) == 1 and args[0] in ("on", "off"):
        faults[name] = args[0] == "on"
    elif name == "busy_450" and len(args) == 1 and args[0] == "off":
        faults[name] = None
    elif name == "busy_450" and len(args) in (1, 2) and args[0].upper() in ("SIZE", "RETR", "BOTH"):
        faults[name] = [args[0].upper(), args[1] if len(args) == 2 else None]
    elif name == "mute_idle" and len(args) == 1:
        faults[name] = -1 if args[0] == "off" else int(args[0])
    elif name == "slow_cmd" and len(args) == 1 and args[0] == "off":
        faults[name] = None
    elif name == "slow_cmd" and len(args) == 2:
        faults[name] = [args[0].upper(), int(args[1])]
    # --
    elif name == "clear" and not args:
        faults.update(CLEAR)
        faults["cut_after"] = []
        with cut_closed:
            cuts_closed["seen"] = cuts_closed["closed"]
        cut_claims.clear()
    else:
        return "ERR unknown switch: " + line
    fault_changed.set()
    fault_changed.clear()
    return "OK"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", default="ZR7")
    parser.add_argument("--password", default="QT48062")
    parser.add_argument("--populate", type=int, default=0)
    opts = parser.parse_args()
    if opts.populate:
        populate(opts.root, opts.populate)

    authorizer = BoxAuthorizer()
    authorizer.add_user(opts.user, opts.password, opts.root, perm="elradfmw")
    handler = BoxHandler
    handler.authorizer = authorizer
    handler.abstracted_fs = BoxFS
    handler.banner = "Zr7 FTP server ready."
    handler.use_gmt_times = True
    handler.auth_failed_timeout = 0.1
    handler.passive_ports = None
    server = ThreadedFTPServer(("127.0.0.1", 0), handler)
    # A busy test machine closes the server's side of finished sessions
    # late: the limit is far above what a test keeps open at once.
    server.max_cons = 512
    print("PORT %d" % server.address[1], flush=True)

    thread = threading.Thread(target=server.serve_forever,
                              kwargs={"timeout": 0.2, "handle_exit": False}, daemon=True)
    thread.start()
    for line in sys.stdin:
        line = line.strip()
        if line == "quit":
            break
        try:
            reply = command(line)
        except (ValueError, OSError) as err:
            reply = "ERR %s" % err
        print(reply, flush=True)
    stopping.set()
    fault_changed.set()
    server.close_all()
    print("BYE", flush=True)


if __name__ == "__main__":
    import logging
    logging.basicConfig(level=logging.ERROR)
    main()
