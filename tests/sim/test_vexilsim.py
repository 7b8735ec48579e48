"""Unit tests of the device simulator (run by CTest with python3)."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import vexilproto as vp  # noqa: E402
import vexilsim  # noqa: E402


def h(text):
    return bytes.fromhex(text.replace(" ", ""))


class ProtocolTest(unittest.TestCase):
    def test_control_frames_of_the_tables(self):
        cases = [
            (1, "084e20", "ff ff 01 08 4e 20 00 00 00 00 0b"),
            (6, "084e20", "ff ff 06 08 4e 20 00 00 00 00 06"),
            (6, "484675 01", "ff ff 06 48 46 75 01 00 00 00 78"),
            (6, "7c4107", "ff ff 06 7c 41 07 00 00 00 00 38"),
            (127, "7c4e20", "ff ff 7f 7c 4e 20 00 00 00 00 19"),
            (127, "7c4f03", "ff ff 7f 7c 4f 03 00 00 00 00 35"),
            (6, "7c70 5350545031", "ff ff 06 7c 70 53 50 54 50 31 18"),
        ]
        for dev, cmd, frame in cases:
            with self.subTest(cmd=cmd):
                self.assertEqual(vp.control_frame(dev, h(cmd)), h(frame))

    def test_replies(self):
        self.assertEqual(vp.control_reply(6, 0x01), h("fc ff 06 01 00 00 00 00 00 00 7e"))
        self.assertEqual(vp.control_reply(6, 0x03, h("01 00 00 00 0a 00")),
                         h("fc ff 06 03 01 00 00 00 0a 00 71"))
        self.assertEqual(vp.control_reply(6, 0x03, b"DECK01"),
                         h("fc ff 06 03 44 45 43 4b 30 31 04"))

    def test_sptp_frames(self):
        cases = [
            (ord("2"), "0096", "10 16 06 10 02 00 32 00 96 10 03 01 19"),
            (ord("2"), "1152", "10 16 06 10 02 00 32 11 52 10 03 00 e6"),
            (ord(":"), "00", "10 16 06 10 02 00 3a 00 10 03 00 8b"),
            (ord("1"), "", "10 16 06 10 02 00 31 10 03 00 82"),
            (ord(";"), "", "10 16 06 10 02 00 3b 10 03 00 8c"),
        ]
        for op, params, frame in cases:
            with self.subTest(op=chr(op)):
                f = vp.sptp_frame(6, op, h(params))
                self.assertEqual(f, h(frame))
                self.assertTrue(vp.sptp_frame_ok(f))
                self.assertEqual(vp.sptp_frame_length(f), len(f))

    def test_dle_doubling_round_trip(self):
        for data in (b"", b"\x10", b"\x10\x10", b"a\x10b\x10\x10c", bytes(range(256))):
            with self.subTest(data=data):
                self.assertEqual(vp.dle_undouble(vp.dle_double(data)), data)
        self.assertEqual(vp.dle_double(h("00 10 00")), h("00 10 10 00"))

    def test_yuv_packet(self):
        pic = vp.Picture.yuv(32, 16)
        self.assertEqual((pic.total, pic.count, pic.block), (768, 1, 2048))
        pkt = pic.packet(6, 0)
        self.assertEqual(pkt[:5], h("10 16 06 10 01"))
        # height 16 is 00 10, sent as 00 10 10
        self.assertEqual(pkt[5:25], h("00 00 00 00 00 03 00 00 00 00 00 20 00 10 10 10 02") +
                         vp.dle_double(pic.payload(0))[:3])
        fields, payload, end = vp.parse_packet(pkt)
        self.assertEqual(fields, {"block": 0, "total": 768, "flags": 0, "width": 32,
                                  "height": 16})
        self.assertEqual(payload, pic.payload(0))
        self.assertEqual(end, vp.ETB)

    def test_dv_layouts(self):
        cases = [(0x40, 525, 134400, 70), (0x60, 625, 161280, 84), (0x70, 525, 115200, 60),
                 (0x70, 625, 138240, 72)]
        for layout, lines, total, packets in cases:
            with self.subTest(layout=layout, lines=lines):
                pic = vp.Picture.dv(layout, lines)
                self.assertEqual((pic.total, pic.count, pic.block), (total, packets, 1920))
                for k in (0, 16, packets - 1):
                    fields, payload, end = vp.parse_packet(pic.packet(6, k))
                    self.assertEqual(fields["block"], k)
                    self.assertEqual(fields["flags"], layout)
                    self.assertEqual(payload, pic.data[k * 1920:(k + 1) * 1920])
                    self.assertEqual(end, vp.ETB if k == packets - 1 else vp.ETX)

    def test_dv_layout_places_blocks(self):
        frame = vp.synthetic_dv_frame(10)
        seq0 = frame[:vp.DIF_SEQUENCE]
        blk = lambda n: seq0[n * 80:(n + 1) * 80]  # noqa: E731
        d40 = vp.dv_device_layout(frame, 0x40)
        # 480 bytes of blocks 0..5, then video 7..11 and the audio block 6
        self.assertEqual(d40[:480], seq0[:480])
        self.assertEqual(d40[480:480 + 400], b"".join(blk(n) for n in range(7, 12)))
        self.assertEqual(d40[880:960], blk(6))
        d60 = vp.dv_device_layout(frame, 0x60)
        self.assertEqual(d60[480:560], blk(6))
        d70 = vp.dv_device_layout(frame, 0x70)
        self.assertEqual(d70[:80], blk(7))
        self.assertEqual(d70[135 * 80:138 * 80], seq0[3 * 80:6 * 80])


class SimulatorTest(unittest.TestCase):
    def setUp(self):
        self.sim = vexilsim.Simulator()
        self.out = []
        self.sim.send = lambda data: self.out.append(bytes(data))

    def tearDown(self):
        os.close(self.sim.master)
        os.close(self.sim.slave)

    def ask(self, dev, cmd):
        self.out.clear()
        self.sim.feed(vp.control_frame(dev, h(cmd)))
        return self.out[0] if self.out else None

    def req(self, line):
        answer = self.sim.request(line)
        self.assertEqual(answer[0], "ok", answer)
        return answer[1:]

    def test_profiles_answer_identification(self):
        cases = [("deck_a", "011600000000", "000100035e00"),
                 ("deck", "010000000000", "000100020000"),
                 ("capture", "3c0000000000", "000200010000")]
        for profile, category, model in cases:
            with self.subTest(profile=profile):
                self.req("reset")
                self.req("add 6 " + profile)
                self.assertEqual(self.ask(6, "7c4900")[4:10], h(category))
                self.assertEqual(self.ask(6, "7c4500")[4:10], h(model))

    def test_name_ends_with_7f(self):
        self.req("add 6 deck_a")
        self.assertEqual(self.ask(6, "7c4c00"), h("fc ff 06 03 44 45 43 4b 30 31 04"))
        self.assertEqual(self.ask(6, "7c4d00"), h("fc ff 06 03 7f 00 00 00 00 00 7d"))

    def test_only_the_addressed_device_answers(self):
        self.req("add 6 deck_a")
        self.assertIsNone(self.ask(7, "7c4e20"))
        self.assertIsNone(self.ask(127, "7c4e20"))
        self.assertIsNotNone(self.ask(6, "7c4e20"))

    def test_faults(self):
        self.req("add 6 deck_a")
        good = self.ask(6, "7c4e20")
        cases = [("silence", None), ("short", good[:5]), ("badheader", h("fc fe") + good[2:]),
                 ("refused", vp.control_reply(6, 0x01)), ("st=41", vp.control_reply(6, 0x41, b"\1")),
                 ("notready", vp.control_reply(6, 0x05))]
        for fault, reply in cases:
            with self.subTest(fault=fault):
                self.req("fault 6 " + fault)
                self.assertEqual(self.ask(6, "7c4e20"), reply)
        self.req("fault 6 badsum")
        bad = self.ask(6, "7c4e20")
        self.assertNotEqual(vp.checksum7(bad[:10]), bad[10])
        self.assertEqual(self.ask(6, "7c4e20"), good)

    def test_accepting_statuses(self):
        accepted = [0x02, 0x03, 0x04, 0x40, 0x43, 0x45, 0x47]
        refused_or_again = [0x00, 0x01, 0x05, 0x06, 0x07, 0x41]
        for st in accepted:
            self.assertTrue(vp.accepts(st), hex(st))
        for st in refused_or_again:
            self.assertFalse(vp.accepts(st), hex(st))

    def test_a_command_not_taken_changes_nothing(self):
        # Refused, not ready, a status that asks to try again, or never heard:
        # the deck keeps its mode and ID. A reply damaged on the way back
        # still leaves a deck that acted.
        cases = [("refused", 1, 6), ("notready", 1, 6), ("st=05", 1, 6), ("st=41", 1, 6),
                 ("silence", 1, 6), ("st=43", 6, 7), ("badsum", 6, 7), (None, 6, 7)]
        for fault, mode, new_id in cases:
            with self.subTest(fault=fault):
                self.req("reset")
                self.req("add 6 deck_a")
                if fault:
                    self.req("fault 6 %s 2" % fault)
                self.ask(6, "084375")  # play
                self.ask(6, "7c4107")  # new ID 7
                status = self.req("status %d" % new_id)[0]
                self.assertTrue(status.startswith("mode=%d " % mode), status)

    def test_power_on_after_senses(self):
        self.req("add 6 deck power=0 power_after=2")
        self.assertEqual(self.ask(6, "7c4e20")[4], 0)
        self.assertEqual(self.ask(6, "084460")[3], 0x01)  # refused while off
        self.ask(6, "3e4070")
        self.assertEqual([self.ask(6, "3e4e20")[4] for _ in range(3)], [0, 1, 1])

    def test_set_id(self):
        self.req("add 6 deck_a")
        self.assertEqual(self.ask(6, "7c4107")[3], 0x03)
        self.assertIsNone(self.ask(6, "7c4e20"))
        self.assertIsNotNone(self.ask(7, "7c4e20"))

    def test_status_and_frame_step(self):
        self.req("add 6 deck_a frames=300 fps=30 mode=5")
        self.assertEqual(self.ask(6, "084e20")[4:10], h("05 00 00 00 0a 00"))
        self.assertEqual(self.ask(6, "48467501")[4:10], h("05 00 00 00 0a 01"))
        self.assertEqual(self.ask(6, "48466501")[4:10], h("05 00 00 00 0a 00"))
        self.req("set 6 frames=-93079 fps=25")
        self.assertEqual(self.ask(6, "084e20")[4:10], h("05 04 01 42 03 04"))

    def test_transport_and_detail(self):
        self.req("add 6 deck_a")
        cases = [("084375", 6, b"u"), ("084320", 6, h("77 00 00 80")),
                 ("084325", 7, h("67 00 0a 00")), ("084365", 7, h("67 00 01 00"))]
        for cmd, raw, detail in cases:
            with self.subTest(cmd=cmd):
                self.assertEqual(self.ask(6, cmd)[4] & 0x0F, raw)
                self.assertEqual(self.ask(6, "484e20")[4:4 + len(detail)], detail)

    def test_executing_then_done(self):
        self.req("add 6 deck_a executing=2")
        self.assertEqual([self.ask(6, "084e20")[3] for _ in range(3)], [0x43, 0x43, 0x03])

    def test_every_transport_command_settles_over_its_senses(self):
        self.req("add 6 deck_a settle=2")
        for cmd in ("084375", "08436d", "084460"):
            with self.subTest(cmd=cmd):
                self.assertEqual([self.ask(6, c)[3] for c in (cmd, "084e20", "084e20", "084e20")],
                                 [0x43, 0x43, 0x43, 0x03])

    def test_capture_busy_and_transfer(self):
        self.req("add 20 capture capture_busy=2")
        self.req("picture 20 yuv 32 16")
        self.assertEqual(self.ask(20, "164271")[4], 0)
        self.assertEqual([self.ask(20, "164e20")[4] for _ in range(3)], [2, 2, 0])
        self.ask(20, "7c70 5350545031")
        self.assertEqual(self.req("mode")[0], "sptp")
        # control frames are ignored in transfer mode
        self.assertIsNone(self.ask(20, "7c4e20"))
        self.out.clear()
        self.sim.feed(vp.sptp_frame(20, ord("2"), h("0384")))
        self.assertEqual(self.out, [vp.sptp_ack(20)])
        self.assertEqual(self.req("mode")[1], "rate=38400")
        self.out.clear()
        self.sim.feed(vp.sptp_frame(20, ord(":"), h("00")))
        self.sim.run_timers()
        self.assertEqual(self.out[0], vp.sptp_ack(20))
        self.assertEqual(self.out[1], vp.Picture.yuv(32, 16).packet(20, 0))
        self.out.clear()
        self.req("fault 20 badpacket")
        self.sim.feed(vp.sptp_frame(20, ord("5")))
        self.assertIsNone(vp.parse_packet(self.out[0]))
        self.out.clear()
        self.sim.feed(vp.sptp_frame(20, ord("5")))
        self.assertIsNotNone(vp.parse_packet(self.out[0]))
        self.out.clear()
        self.sim.feed(vp.sptp_frame(20, ord(";")))
        self.assertEqual(self.out, [vp.sptp_ack(20)])
        self.assertEqual(self.req("mode")[0], "control")

    def test_packet_faults(self):
        self.req("add 20 capture")
        self.req("picture 20 yuv 64 64")  # three packets
        self.ask(20, "7c70 5350545031")
        self.out.clear()
        self.sim.feed(vp.sptp_frame(20, ord(":"), h("00")))
        self.sim.run_timers()
        good = vp.parse_packet(self.out[1])[0]
        self.assertEqual((good["block"], good["total"]), (0, 6144))
        # (fault, block, total) of the packet sent again, or None for no packet
        cases = [("skipblock", 1, 6144), ("bigblock", 400, 6144), ("hugetotal", 0, 0x7FFFFFFF),
                 ("ok", 0, 6144), ("silence", None, None)]
        for fault, block, total in cases:
            with self.subTest(fault=fault):
                self.req("pfault 20 " + fault)
                self.out.clear()
                self.sim.feed(vp.sptp_frame(20, ord("5")))
                if block is None:
                    self.assertEqual(self.out, [])
                    continue
                fields = vp.parse_packet(self.out[0])[0]
                self.assertEqual((fields["block"], fields["total"]), (block, total))
        # A total of the device's own in every packet, until the next picture.
        self.req("set 20 total=5000")
        self.out.clear()
        self.sim.feed(vp.sptp_frame(20, ord("5")))
        self.assertEqual(vp.parse_packet(self.out[0])[0]["total"], 5000)
        self.req("picture 20 yuv 64 64")
        self.out.clear()
        self.sim.feed(vp.sptp_frame(20, ord("5")))
        self.assertEqual(vp.parse_packet(self.out[0])[0]["total"], 6144)
        self.req("pfault 20 overlong")
        self.out.clear()
        self.sim.feed(vp.sptp_frame(20, ord("5")))
        self.assertGreater(len(self.out[0]), 4200)
        self.req("pfault 20 leave")
        self.out.clear()
        self.sim.feed(vp.sptp_frame(20, ord("1")))
        self.assertEqual(self.out, [])
        self.assertEqual(self.req("mode")[0], "control")
        self.assertEqual(self.sim.request("pfault 20 nonsense")[0][:3], "err")

    def test_log_has_times_and_both_directions(self):
        self.req("add 6 deck_a")
        self.ask(6, "7c4e20")
        log = self.req("log")
        self.assertEqual(len(log), 1)  # send is replaced here; only rx is logged
        t, direction, data = log[0].split()
        self.assertEqual((direction, data), ("rx", "ffff067c4e2000000000" + "12"))
        self.assertGreaterEqual(int(t), 0)

    def test_line_settings_read_on_the_master(self):
        import termios
        attrs = termios.tcgetattr(self.sim.slave)
        attrs[2] = (attrs[2] & ~termios.CSIZE) | termios.CS8 | termios.PARENB | termios.PARODD
        attrs[4] = attrs[5] = termios.B9600
        termios.tcsetattr(self.sim.slave, termios.TCSANOW, attrs)
        self.assertEqual(self.req("line")[0],
                         "speed=9600 bits=8 parity=odd stop=1 flow=none xonxoff=off")


class DeckModelTest(unittest.TestCase):
    """The deck's tape position under a clock the test moves."""

    def setUp(self):
        self.now = 100.0
        self.dev = vexilsim.Device(6, "deck_a", lambda: self.now)

    def status(self):
        return self.dev.answer(h("084e20 00000000"))

    def test_timecode_runs_with_the_mode(self):
        self.dev.configure("frames", "300")
        cases = [("084375", 1.0, 330), ("08436d", 5.0, 330), ("084320", 2.0, 360),
                 ("084325", 1.0, 60), ("084365", 1.0, 30)]
        for cmd, seconds, frames in cases:
            with self.subTest(cmd=cmd):
                self.dev.answer(h(cmd + "00000000"))
                self.now += seconds
                self.assertEqual(self.dev.frames(), frames)

    def test_rewind_stops_at_the_start_of_the_tape(self):
        self.dev.configure("frames", "100")
        self.dev.answer(h("084465 00000000"))
        self.now += 10
        status, block = self.status()
        self.assertEqual((status, block[0], self.dev.frames()), (0x03, 1, 0))

    def test_photo_scene_search(self):
        self.dev.configure("scenes", "300,900")
        self.assertEqual(self.dev.answer(h("485175 00000000")), (0x03, b""))
        self.assertEqual(self.dev.answer(h("485220 00000000"))[1], b"\x00")
        self.now += 2  # search runs at 10x: 600 frames
        self.assertEqual(self.dev.answer(h("485220 00000000"))[1], b"\x02")
        self.assertEqual((self.dev.mode, self.dev.frames()), (5, 300))
        self.dev.answer(h("485175 00000000"))
        self.now += 3
        self.assertEqual(self.dev.answer(h("485220 00000000"))[1], b"\x02")
        self.dev.answer(h("485175 00000000"))
        self.assertEqual(self.dev.answer(h("485220 00000000"))[1], b"\x04")

    def test_powered_off_deck_refuses_transport(self):
        self.dev.configure("power", "0")
        self.assertEqual(self.dev.answer(h("084375 00000000")), (0x01, b""))
        self.assertEqual(self.dev.answer(h("7c4e20 00000000")), (0x03, b"\x00"))


class ComLinkTest(unittest.TestCase):
    def test_link_is_put_back(self):
        with tempfile.TemporaryDirectory() as prefix:
            os.mkdir(os.path.join(prefix, "dosdevices"))
            path = os.path.join(prefix, "dosdevices", "com3")
            os.symlink("/dev/ttyS2", path)
            link = vexilsim.ComLink(prefix, 3, "/dev/pts/99")
            self.assertEqual(os.readlink(path), "/dev/pts/99")
            link.restore()
            self.assertEqual(os.readlink(path), "/dev/ttyS2")
            link = vexilsim.ComLink(prefix, 4, "/dev/pts/98")
            link.restore()
            self.assertFalse(os.path.lexists(os.path.join(prefix, "dosdevices", "com4")))


if __name__ == "__main__":
    unittest.main()
