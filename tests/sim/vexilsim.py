#!/usr/bin/env python3
"""Device simulator: decks and capture devices on the far end of a
pseudo-terminal that a Wine prefix sees as a COM port.

    vexilsim.py --prefix WINEPREFIX --com N [--control-port P] [-- command ...]

With a command, the simulator runs it with QUILLON_SIM_PORT (the control
port on 127.0.0.1) and QUILLON_SIM_COM set, returns its exit code, and puts
the COM link of the prefix back as it was. Without one, it serves until
interrupted.

Control protocol: one text line per request, answered by lines ending with a
line holding a single ".". The first answer line is "ok" or "err <why>".
    reset                          devices, faults, log and mode cleared
    add ID PROFILE [key=value ...] profiles: deck_a deck_b deck capture
    set ID key=value ...           change a device (see Device.configure):
                                   power=0|1 power_after=K (senses until on;
                                   -1 never) mode=N frames=N fps=25|30
                                   no_timecode=0|1 executing=K (replies with
                                   0x40) settle=K (each transport command is
                                   answered with 0x40, and so are the K status
                                   senses after it) capture_busy=K abandon=0|1
                                   category=HEX model=HEX name=TEXT
                                   name_hex=HEX scenes=F,F,...
                                   first_packet_delay=MS id=N
                                   total=N (the total size the picture's
                                   packets announce; its real size until
                                   the next picture)
    fault ID KIND [COUNT]          the next COUNT answers of ID go wrong
                                   (KIND: see FAULTS, or st=XX for that status;
                                   "ok" lets an answer pass unharmed);
                                   a command answered with a status that does
                                   not accept it, or never heard (silence),
                                   changes nothing on the device
    pfault ID KIND [COUNT]         the next COUNT picture packets of ID go
                                   wrong, the first one of a transfer too
                                   (KIND: see PACKET_FAULTS)
    send HEX                       bytes out on the line as they stand
    hangup                         the line dies under the host; COMn then
                                   leads to a fresh one
    unplug                         COMn leads nowhere (the adapter is gone)
                                   until the next hangup
    picture ID yuv W H [FILE] | dv LAYOUT LINES [FILE]
                                   LAYOUT 40, 60 or 70 (hex); LINES 525 or
                                   625; FILE a raw DV frame (or a YUV0
                                   capture file) to send instead of a
                                   synthetic picture
    packet ID K                    the bytes of packet K of ID's picture
    wire 0|1                       1: the device's bytes take their time on
                                   the line (10 bits each at the rate)
    log                            "T rx|tx HEX" per frame, T in ms
    clearlog
    line                           speed, data bits, parity, stop bits
    mode                           control or sptp
"""

import argparse
import array
import fcntl
import heapq
import os
import re
import pty
import select
import signal
import socket
import struct
import subprocess
import sys
import termios
import time
import tty

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from ending import Ended, catch_ending_signals, end, start  # noqa: E402
from vexilproto import (DLE, SYN, SPTP_ACKED, RATE_PARAMS, Picture, accepts, control_reply,
                        control_frame_ok, dle_double, packet_header, picture_packet,
                        sptp_frame_length, sptp_frame_ok, sptp_ack)

EXTPROC = 0o200000
TIOCPKT_IOCTL = 0x40

# Deck modes and the raw mode each reports in the status block.
RAW_MODE = {1: 1, 2: 2, 3: 3, 5: 5, 6: 6, 7: 7, 22: 6, 23: 7, 38: 6, 39: 7}
# Timecode speed of each deck mode (play = 1).
SPEED = {1: 0, 2: 20, 3: -20, 5: 0, 6: 1, 7: -1, 22: 0.5, 23: -0.5, 38: 10, 39: -10}
# Detail-sense answer (bytes 4..7) while moving.
DETAIL = {6: b"u\x00\x01\x00", 7: b"g\x00\x01\x00", 22: b"w\x00\x00\x80",
          23: b"g\x00\x00\x80", 38: b"w\x00\x0a\x00", 39: b"g\x00\x0a\x00"}
# Transport commands: command bytes 3..5 -> deck mode.
TRANSPORT = {b"\x08\x44\x60": 1, b"\x08\x44\x65": 3, b"\x08\x44\x75": 2,
             b"\x08\x43\x75": 6, b"\x08\x43\x6d": 5, b"\x08\x43\x20": 22,
             b"\x08\x43\x24": 23, b"\x08\x43\x21": 38, b"\x08\x43\x25": 39,
             b"\x08\x43\x65": 7}

PROFILES = {
    # deck that captures itself, model up to 394
    "deck_a": dict(category="011600000000", model="000100035e00", name="DECK01", capture=True),
    # the same, newer model
    "deck_b": dict(category="011600000000", model="000100041000", name="DECK02NEWMOD",
                   capture=True),
    # deck with no capture
    "deck": dict(category="010000000000", model="000100020000", name="VCR", capture=False),
    # separate capture device
    "capture": dict(category="3c0000000000", model="000200010000", name="CAPT",
                    capture=True),
}

FAULTS = ("ok", "silence", "badsum", "badheader", "short", "garbage", "refused", "notready",
          "executing", "badpacket", "nak")
# Picture packets gone wrong: not sent, bytes that are no packet, cut at 700
# bytes, one payload byte short, the next block in place of this one, block
# number 400, a total size of 0x7FFFFFFF, a packet run past every receive
# area, or the device leaving the transfer (back to control, nothing sent).
PACKET_FAULTS = ("ok", "silence", "garbage", "short", "badpacket", "skipblock", "bigblock",
                 "hugetotal", "overlong", "leave")


class Device:
    """One device on the line, answering control frames by its ID."""

    def __init__(self, dev_id, profile, clock):
        p = PROFILES[profile]
        self.id = dev_id
        self.clock = clock
        self.category = bytes.fromhex(p["category"])
        self.model = bytes.fromhex(p["model"])
        self.name = p["name"].encode("latin-1")
        self.capture = p["capture"]
        self.is_deck = self.category[0] in (1, 3, 7, 9)
        self.power = True
        self.power_after = 0  # power senses after power-on before it is on; -1 never
        self.senses_left = 0
        self.fps = 30
        self.mode = 1
        self.base_frames = 0
        self.base_time = clock()
        self.no_timecode = False
        self.executing = 0     # next status replies that carry 0x40
        self.settle = 0        # status senses answered 0x40 after each transport command
        self.capture_busy = 0  # senses answered busy after a still is taken
        self.busy_left = 0
        self.abandon = False   # take-a-still reply says abandoned
        self.scenes = []       # frame positions of photo scenes
        self.photo_search = False
        self.scene_found = False
        self.faults = []
        self.packet_faults = []
        self.picture = Picture.yuv()
        self.announced_total = None  # None: the picture's real size
        self.first_packet_delay = 0.0

    # -- configuration -------------------------------------------------------
    def configure(self, key, value):
        if key == "power":
            self.power = value != "0"
        elif key == "power_after":
            self.power_after = int(value)
        elif key == "mode":
            self.set_mode(int(value))
        elif key == "frames":
            self.base_frames, self.base_time = int(value), self.clock()
        elif key == "fps":
            self.fps = int(value)
        elif key == "no_timecode":
            self.no_timecode = value != "0"
        elif key == "executing":
            self.executing = int(value)
        elif key == "settle":
            self.settle = int(value)
        elif key == "capture_busy":
            self.capture_busy = int(value)
        elif key == "abandon":
            self.abandon = value != "0"
        elif key == "category":
            self.category = bytes.fromhex(value)
        elif key == "model":
            self.model = bytes.fromhex(value)
        elif key == "name":
            self.name = value.encode("latin-1")
        elif key == "name_hex":
            self.name = bytes.fromhex(value)
        elif key == "scenes":
            self.scenes = sorted(int(v) for v in value.split(",") if v)
        elif key == "first_packet_delay":
            self.first_packet_delay = int(value) / 1000.0
        elif key == "id":
            self.id = int(value)
        elif key == "total":
            self.announced_total = int(value)
        else:
            raise ValueError("unknown setting " + key)

    # -- deck model ----------------------------------------------------------
    def frames(self):
        speed = SPEED.get(self.mode, 0)
        f = self.base_frames + int(speed * (self.clock() - self.base_time) * self.fps)
        if f < 0 and self.mode == 3:
            f = 0
        return f

    def set_mode(self, mode):
        self.base_frames, self.base_time = self.frames(), self.clock()
        self.mode = mode

    def advance(self):
        """Rewind stops at the start of the tape; a photo search stops at the
        next scene."""
        f = self.frames()
        if self.mode == 3 and f <= 0:
            self.base_frames, self.base_time, self.mode = 0, self.clock(), 1
        if self.photo_search and self.mode == 38:
            ahead = [s for s in self.scenes if s <= f]
            if ahead:
                scene = ahead[0]
                self.scenes = [s for s in self.scenes if s > scene]
                self.base_frames, self.base_time, self.mode = scene, self.clock(), 5
                self.photo_search = False
                self.scene_found = True

    def status_block(self):
        self.advance()
        f = self.frames()
        neg = f < 0
        a = abs(f)
        fps = self.fps
        h, m, s, fr = a // (3600 * fps), a // (60 * fps) % 60, a // fps % 60, a % fps
        return bytes([RAW_MODE.get(self.mode, self.mode) & 0x0F,
                      0x04 if fps == 25 else 0x00, h & 0x3F,
                      (m & 0x3F) | (0x40 if neg else 0),
                      (s & 0x3F) | (0x40 if self.no_timecode else 0), fr & 0x3F])

    def status_reply(self):
        if self.executing > 0:
            self.executing -= 1
            return 0x43, self.status_block()
        return 0x03, self.status_block()

    # -- control frames ------------------------------------------------------
    def answer(self, cmd):
        """Status and data for command bytes cmd (7 bytes), or None for no
        answer; the second item of the result may ask for a mode switch."""
        c3 = cmd[0:3]
        if c3 == b"\x7c\x4e\x20":  # ping
            return 0x03, bytes([1 if self.power else 0])
        if c3 == b"\x3e\x4e\x20":  # power sense
            if not self.power and self.senses_left > 0:
                self.senses_left -= 1
                if self.senses_left == 0:
                    self.power = True
            return 0x03, bytes([1 if self.power else 0])
        if c3 == b"\x3e\x40\x70":  # power on
            if not self.power:
                if self.power_after == 0:
                    self.power = True
                else:
                    self.senses_left = self.power_after if self.power_after > 0 else -1
            return 0x03, bytes([1])
        if c3 == b"\x3e\x40\x60":
            self.power = False
            return 0x03, bytes([0])
        if c3 == b"\x7c\x49\x00":
            return 0x03, self.category
        if c3 == b"\x7c\x45\x00":
            return 0x03, self.model
        if c3 in (b"\x7c\x4c\x00", b"\x7c\x4d\x00"):
            part = self.name[0:6] if c3[1] == 0x4C else self.name[6:12]
            if len(part) < 6:
                part = part + b"\x7f"
            return 0x03, part
        if cmd[0:2] == b"\x7c\x41":  # set ID
            return 0x03, b"", ("setid", cmd[2])
        if not self.power:
            return 0x01, b""
        if self.is_deck:
            r = self.deck_answer(cmd)
            if r is not None:
                return r
        if self.capture:
            r = self.capture_answer(cmd)
            if r is not None:
                return r
        return 0x01, b""

    def deck_answer(self, cmd):
        c3 = cmd[0:3]
        if c3 == b"\x08\x4e\x20":
            return self.status_reply()
        if c3 in TRANSPORT:
            self.photo_search = False
            self.set_mode(TRANSPORT[c3])
            if self.settle > 0:
                self.executing = self.settle + 1  # the command's own reply too
            return self.status_reply()
        if c3 == b"\x48\x4e\x20":
            self.advance()
            return 0x03, DETAIL.get(self.mode, bytes([0x75 if self.mode == 6 else 0]))
        if cmd[0:4] in (b"\x48\x46\x75\x01", b"\x48\x46\x65\x01"):
            step = 1 if cmd[2] == 0x75 else -1
            self.set_mode(5)
            self.base_frames += step
            return 0x03, self.status_block()
        if c3 == b"\x48\x51\x75":
            self.photo_search = True
            self.scene_found = False
            self.set_mode(38)
            return 0x03, b""
        if c3 == b"\x48\x52\x20":
            self.advance()
            if self.scene_found:
                self.scene_found = False
                return 0x03, b"\x02"
            if self.photo_search and not [s for s in self.scenes if s > self.frames()]:
                return 0x03, b"\x04"
            return 0x03, b"\x00"
        if c3 == b"\x48\x53\x70":
            return 0x03, b""
        return None

    def capture_answer(self, cmd):
        c3 = cmd[0:3]
        if c3 == b"\x16\x42\x71":
            self.busy_left = self.capture_busy
            return 0x03, bytes([1 if self.abandon else 0])
        if c3 == b"\x16\x4e\x20":
            if self.busy_left > 0:
                self.busy_left -= 1
                return 0x03, b"\x02"
            return 0x03, b"\x00"
        if cmd == b"\x7c\x70SPTP1":
            return 0x03, b"", ("sptp", self.id)
        if c3 in (b"\x7c\x56\x70", b"\x18\x49\x60", b"\x16\x4c\x60"):
            return 0x03, b""
        return None

    def take_fault(self):
        return self.faults.pop(0) if self.faults else None


class Simulator:
    """The line: a pty pair, the devices on it, the frame log."""

    def __init__(self):
        self.t0 = time.monotonic()
        self.dirty_turn = 0
        self.keeper = None
        self.link = None
        self.open_line()
        self.timers = []
        self.reset()

    def open_line(self):
        self.master, self.slave = pty.openpty()
        tty.setraw(self.slave)
        tty.setraw(self.master)
        # Packet mode with external processing: every change of the line
        # settings that the host makes is announced on the master.
        attrs = termios.tcgetattr(self.slave)
        attrs[3] |= EXTPROC
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        fcntl.ioctl(self.master, termios.TIOCPKT, struct.pack("i", 1))
        os.set_blocking(self.master, False)
        self.slave_name = os.ttyname(self.slave)

    def attach(self, prefix, com):
        """Links the COM port of the prefix to the line, which a session of
        our own holds as its controlling terminal. Otherwise the first session
        leader without one that opens it (Wine's server does) takes it, and
        gets a hang-up when the simulator ends."""
        code = ("import os, sys; os.open(sys.argv[1], os.O_RDWR); print(flush=True); "
                "sys.stdin.read()")
        self.keeper = subprocess.Popen([sys.executable, "-c", code, self.slave_name],
                                       stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       start_new_session=True)
        self.keeper.stdout.readline()  # it holds the terminal now
        if self.link is None:
            self.link = ComLink(prefix, com, self.slave_name)
        else:
            self.link.point(self.slave_name)

    def detach(self):
        if self.keeper:
            self.keeper.stdin.close()
            self.keeper.stdout.close()
            self.keeper.wait()
            self.keeper = None

    def hang_up(self):
        """The line goes dead under the host (what it has open fails from
        now on); the COM port then leads to a fresh line."""
        prefix, com = self.link.prefix, self.link.com
        os.close(self.master)
        os.close(self.slave)
        self.detach()
        self.open_line()
        self.attach(prefix, com)

    def clock(self):
        return time.monotonic()

    def ms(self):
        return int((time.monotonic() - self.t0) * 1000)

    def reset(self):
        self.devices = []
        self.log = []
        self.buf = bytearray()
        self.mode = "control"
        self.sptp_id = 0
        self.packet_no = 0
        self.rate = 9600
        self.timers = []
        self.wire = False

    def device(self, dev_id):
        for d in self.devices:
            if d.id == dev_id:
                return d
        return None

    # -- wire ------------------------------------------------------------------
    def send(self, data):
        self.log.append((self.ms(), "tx", bytes(data)))
        view = memoryview(bytes(data))
        start, sent = time.monotonic(), 0
        while view:
            try:
                n = os.write(self.master, view[:64] if self.wire else view)
                view = view[n:]
                sent += n
            except BlockingIOError:
                select.select([], [self.master], [], 1.0)
            if self.wire:
                # Each byte takes its time on the line: 10 bits at the rate.
                rate = self.rate if self.mode == "sptp" else 9600
                delay = start + sent * 10.0 / rate - time.monotonic()
                if delay > 0:
                    time.sleep(delay)

    def feed(self, data):
        self.buf += data
        while self.buf:
            if self.mode == "control":
                i = self.buf.find(b"\xff\xff")
                if i < 0:
                    del self.buf[:-1 if self.buf[-1:] == b"\xff" else len(self.buf)]
                    return
                del self.buf[:i]
                if len(self.buf) < 11:
                    return
                frame = bytes(self.buf[:11])
                del self.buf[:11]
                self.log.append((self.ms(), "rx", frame))
                self.control(frame)
            else:
                i = self.buf.find(bytes([DLE, SYN]))
                if i < 0:
                    del self.buf[:-1 if self.buf[-1:] == bytes([DLE]) else len(self.buf)]
                    return
                del self.buf[:i]
                n = sptp_frame_length(self.buf)
                if n is None or len(self.buf) < n:
                    return
                frame = bytes(self.buf[:n])
                del self.buf[:n]
                self.log.append((self.ms(), "rx", frame))
                self.sptp(frame)

    def drain(self):
        """Takes in what the host has written so far (packet mode: a status
        byte first, 0 before data)."""
        while True:
            try:
                data = os.read(self.master, 65536)
            except (BlockingIOError, OSError):
                return
            if not data:
                return
            if data[0] == 0:
                self.feed(data[1:])
            elif data[0] & TIOCPKT_IOCTL:
                self.settings_changed()

    def settings_changed(self):
        """A pty drops PARENB from every setting, and the kernel refuses a
        request whose control flags come out as they were before it: a second
        request for odd parity would fail. Wine's line set-up always clears
        HUPCL and sets CLOCAL, so HUPCL set or CLOCAL cleared here makes the
        host's next request a change again. The two take turns: should this
        write land between the kernel applying the host's request and
        comparing the result with what was there before, the flags still
        differ. Neither shows in the settings Wine reports to the program, and
        neither matters on a pty whose slave the simulator keeps open."""
        attrs = termios.tcgetattr(self.slave)
        if attrs[2] & termios.HUPCL or not attrs[2] & termios.CLOCAL:
            return
        if self.dirty_turn:
            attrs[2] &= ~termios.CLOCAL
        else:
            attrs[2] |= termios.HUPCL
        self.dirty_turn ^= 1
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)

    def faulty(self, reply, fault):
        if fault == "silence":
            return None
        if fault == "badsum":
            return reply[:10] + bytes([(reply[10] + 1) & 0x7F])
        if fault == "badheader":
            return b"\xfc\xfe" + reply[2:]
        if fault == "short":
            return reply[:5]
        if fault == "garbage":
            return bytes((0x5A + 37 * i) & 0xFF for i in range(11))
        return reply

    def control(self, frame):
        if not control_frame_ok(frame):
            return
        dev_id = frame[2]
        if dev_id >= 100:
            return  # broadcast IDs are never answered
        dev = self.device(dev_id)
        if dev is None:
            return
        fault = dev.take_fault()
        if fault == "silence":
            return  # the frame never reached the device
        before = dict(vars(dev))
        result = dev.answer(frame[3:10])
        if result is None:
            return
        status, data = result[0], result[1]
        if fault == "refused":
            status, data = 0x01, b""
        elif fault == "notready":
            status, data = 0x05, b""
        elif fault == "executing":
            status = 0x43
        elif fault and fault.startswith("st="):
            status = int(fault[3:], 16)
        acted = accepts(status)
        if not acted:
            # A device that refuses a command, or is not ready for it, leaves
            # everything as it was.
            vars(dev).update(before)
        reply = self.faulty(control_reply(dev_id, status, data), fault)
        if reply is not None:
            self.send(reply)
        if len(result) > 2 and acted:
            action, arg = result[2]
            if action == "setid":
                dev.id = arg
            elif action == "sptp":
                self.mode, self.sptp_id, self.packet_no = "sptp", arg, 0

    def sptp(self, frame):
        if not sptp_frame_ok(frame) or frame[2] != self.sptp_id:
            return
        dev = self.device(self.sptp_id)
        if dev is None:
            return
        op = frame[6]
        fault = dev.take_fault() if op in SPTP_ACKED or op in (ord("1"), ord("5")) else None
        if op in SPTP_ACKED:
            if fault == "silence":
                return
            ack = sptp_ack(self.sptp_id, fault != "nak")
            if fault == "badheader":
                ack = b"\x10\x17" + ack[2:]
            elif fault == "short":
                ack = ack[:6]
            self.send(ack)
            if fault in ("nak", "badheader", "short"):
                return
        if op == ord("2"):
            self.rate = RATE_PARAMS.get(bytes(frame[7:9]), self.rate)
        elif op == ord(":"):
            self.packet_no = 0
            self.later(dev.first_packet_delay, lambda: self.send_packet(dev, None))
        elif op == ord("1"):
            self.packet_no += 1
            self.send_packet(dev, fault)
        elif op == ord("5"):
            self.send_packet(dev, fault)
        elif op == ord(";"):
            self.mode = "control"
            self.rate = 9600

    def send_packet(self, dev, fault):
        pic = dev.picture
        if dev.packet_faults:
            fault = dev.packet_faults.pop(0)
        if fault == "leave":
            self.mode, self.rate = "control", 9600
            return
        if self.packet_no >= pic.count or fault == "silence":
            return
        total = pic.total if dev.announced_total is None else dev.announced_total
        packet = pic.packet(self.sptp_id, self.packet_no, total)
        if fault == "skipblock" and self.packet_no + 1 < pic.count:
            packet = pic.packet(self.sptp_id, self.packet_no + 1, total)
        elif fault in ("bigblock", "hugetotal"):
            k = self.packet_no
            header = packet_header(400 if fault == "bigblock" else k,
                                   0x7FFFFFFF if fault == "hugetotal" else total,
                                   pic.flags, pic.width, pic.height)
            packet = picture_packet(self.sptp_id, header, pic.payload(k), k == pic.count - 1)
        elif fault == "overlong":
            packet = packet[:-5] + dle_double(b"\x10" * 2100) + packet[-5:]
        if fault == "badpacket":
            packet = packet[:-7] + packet[-6:]  # one payload byte short
        elif fault == "garbage":
            packet = bytes((0x5A + 37 * i) & 0xFF for i in range(900))
        elif fault == "short":
            packet = packet[:700]
        self.send(packet)

    def later(self, delay, fn):
        heapq.heappush(self.timers, (time.monotonic() + delay, id(fn), fn))

    def run_timers(self):
        now = time.monotonic()
        while self.timers and self.timers[0][0] <= now:
            heapq.heappop(self.timers)[2]()

    def timeout(self):
        if not self.timers:
            return 0.05
        return max(0.0, min(0.05, self.timers[0][0] - time.monotonic()))

    # -- line settings -------------------------------------------------------------
    def line(self):
        """The slave's settings as the host set them (termios2 read on the
        master)."""
        tcgets2 = 0x802C542A
        buf = array.array("B", bytes(44))
        try:
            fcntl.ioctl(self.master, tcgets2, buf, True)
            iflag, oflag, cflag, lflag = struct.unpack_from("<4I", buf, 0)
            ispeed, ospeed = struct.unpack_from("<2I", buf, 36)
        except OSError:
            attrs = termios.tcgetattr(self.master)
            iflag, cflag = attrs[0], attrs[2]
            ospeed = attrs[5]
        if (cflag & 0o010017) != 0o010000:  # not BOTHER: a Bxxx constant
            for name in dir(termios):
                if name.startswith("B") and name[1:].isdigit() and \
                        getattr(termios, name) == cflag & 0o010017:
                    ospeed = int(name[1:])
        bits = {termios.CS5: 5, termios.CS6: 6, termios.CS7: 7, termios.CS8: 8}[
            cflag & termios.CSIZE]
        # A pty clears PARENB (and forces CS8) on every change; the odd bit
        # that the host set with it stays and tells its choice.
        parity = "none"
        if cflag & termios.PARODD:
            parity = "odd"
        elif cflag & termios.PARENB:
            parity = "even"
        stop = 2 if cflag & termios.CSTOPB else 1
        flow = "rtscts" if cflag & termios.CRTSCTS else "none"
        xon = "on" if iflag & (termios.IXON | termios.IXOFF) else "off"
        return "speed=%d bits=%d parity=%s stop=%d flow=%s xonxoff=%s" % (
            ospeed, bits, parity, stop, flow, xon)

    # -- control requests ----------------------------------------------------------
    def request(self, line):
        # The test's requests come between its port operations: from here on
        # the host's next odd-parity request is a change again, whatever the
        # notifications have told so far.
        self.drain()
        self.settings_changed()
        words = line.split()
        if not words:
            return ["err empty request"]
        cmd, args = words[0], words[1:]
        try:
            if cmd == "reset":
                self.reset()
                return ["ok"]
            if cmd == "add":
                dev = Device(int(args[0]), args[1], self.clock)
                for kv in args[2:]:
                    dev.configure(*kv.split("=", 1))
                self.devices = [d for d in self.devices if d.id != dev.id] + [dev]
                return ["ok"]
            if cmd == "set":
                dev = self.need(args[0])
                for kv in args[1:]:
                    dev.configure(*kv.split("=", 1))
                return ["ok"]
            if cmd == "fault":
                dev = self.need(args[0])
                if args[1] not in FAULTS and not re.fullmatch(r"st=[0-9a-fA-F]{2}", args[1]):
                    return ["err unknown fault " + args[1]]
                dev.faults += [args[1]] * (int(args[2]) if len(args) > 2 else 1)
                return ["ok"]
            if cmd == "pfault":
                dev = self.need(args[0])
                if args[1] not in PACKET_FAULTS:
                    return ["err unknown packet fault " + args[1]]
                dev.packet_faults += [args[1]] * (int(args[2]) if len(args) > 2 else 1)
                return ["ok"]
            if cmd == "picture":
                dev = self.need(args[0])
                if args[1] == "yuv":
                    data = None
                    if len(args) > 4:  # a YUV0 capture file: its picture data
                        with open(args[4], "rb") as f:
                            data = f.read()[16:]
                    dev.picture = Picture.yuv(int(args[2]), int(args[3]), data)
                else:
                    frame = None
                    if len(args) > 4:
                        with open(args[4], "rb") as f:
                            frame = f.read()
                    dev.picture = Picture.dv(int(args[2], 16), int(args[3]), frame)
                dev.announced_total = None
                return ["ok", "packets=%d" % dev.picture.count]
            if cmd == "packet":
                dev = self.need(args[0])
                return ["ok", dev.picture.packet(dev.id, int(args[1])).hex()]
            if cmd == "log":
                self.drain()
                return ["ok"] + ["%d %s %s" % (t, d, b.hex()) for t, d, b in self.log]
            if cmd == "send":
                self.send(bytes.fromhex("".join(args)))
                return ["ok"]
            if cmd == "hangup":
                self.hang_up()
                return ["ok"]
            if cmd == "wire":
                self.wire = args[0] != "0"
                return ["ok"]
            if cmd == "unplug":
                if os.path.lexists(self.link.path):
                    os.unlink(self.link.path)
                return ["ok"]
            if cmd == "clearlog":
                self.log = []
                return ["ok"]
            if cmd == "line":
                return ["ok", self.line()]
            if cmd == "mode":
                return ["ok", self.mode, "rate=%d" % self.rate]
            if cmd == "status":
                dev = self.need(args[0])
                return ["ok", "mode=%d frames=%d power=%d id=%d" % (
                    dev.mode, dev.frames(), dev.power, dev.id)]
            return ["err unknown request " + cmd]
        except (IndexError, ValueError, KeyError) as e:
            return ["err " + str(e)]

    def need(self, dev_id):
        dev = self.device(int(dev_id))
        if dev is None:
            raise ValueError("no device " + dev_id)
        return dev


def serve(sim, listener, stop):
    """Select loop over the pty master, the control listener and clients."""
    clients = {}
    while not stop():
        fds = [sim.master, listener] + list(clients)
        ready, _, _ = select.select(fds, [], [], sim.timeout())
        for fd in ready:
            if fd == sim.master:
                sim.drain()
            elif fd is listener:
                conn, _ = listener.accept()
                clients[conn] = bytearray()
            else:
                try:
                    data = fd.recv(4096)
                except OSError:
                    data = b""
                if not data:
                    fd.close()
                    del clients[fd]
                    continue
                clients[fd] += data
                while b"\n" in clients[fd]:
                    line, _, rest = bytes(clients[fd]).partition(b"\n")
                    clients[fd] = bytearray(rest)
                    answer = sim.request(line.decode("latin-1").strip())
                    fd.sendall(("\n".join(answer + ["."]) + "\n").encode("latin-1"))
        sim.run_timers()


class ComLink:
    """dosdevices/comN of a prefix pointed at the pty slave, and put back."""

    def __init__(self, prefix, com, target):
        self.prefix, self.com = prefix, com
        self.path = os.path.join(prefix, "dosdevices", "com%d" % com)
        self.old = os.readlink(self.path) if os.path.islink(self.path) else None
        # A link to a pseudo-terminal is one that a simulator killed outright
        # (at a run's time limit) could not put back: its line is gone.
        if self.old is not None and self.old.startswith("/dev/pts/"):
            self.old = None
        self.point(target)

    def point(self, target):
        if os.path.lexists(self.path):
            os.unlink(self.path)
        os.symlink(target, self.path)

    def restore(self):
        if os.path.lexists(self.path):
            os.unlink(self.path)
        if self.old is not None:
            os.symlink(self.old, self.path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--prefix", required=True)
    ap.add_argument("--com", type=int, required=True, choices=range(1, 9))
    ap.add_argument("--control-port", type=int, default=0)
    ap.add_argument("command", nargs=argparse.REMAINDER)
    opts = ap.parse_args()
    command = opts.command[1:] if opts.command[:1] == ["--"] else opts.command

    # SIGINT stays a KeyboardInterrupt when it serves alone.
    catch_ending_signals((signal.SIGTERM, signal.SIGHUP))
    sim = Simulator()
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", opts.control_port))
    listener.listen(4)
    port = listener.getsockname()[1]
    sim.attach(opts.prefix, opts.com)
    try:
        if not command:
            print("COM%d -> %s, control port %d" % (opts.com, sim.slave_name, port), flush=True)
            serve(sim, listener, lambda: False)
            return 0
        env = dict(os.environ, QUILLON_SIM_PORT=str(port), QUILLON_SIM_COM=str(opts.com))
        # Whatever ends the simulator ends the command first.
        proc = start(command, env=env)
        try:
            serve(sim, listener, lambda: proc.poll() is not None)
            return proc.wait()
        finally:
            end(proc)
    except KeyboardInterrupt:
        return 130
    except Ended as e:
        return 128 + e.signum
    finally:
        sim.link.restore()
        sim.detach()


if __name__ == "__main__":
    sys.exit(main())
