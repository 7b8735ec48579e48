"""Byte-level pieces of the two serial protocols, as a device sees them.

Deck-control frames are 11 bytes with a 7-bit checksum; picture-transfer
(SPTP) frames are DLE framed with a 16-bit sum; picture packets carry their
header and payload with every 0x10 doubled.
"""

DLE, SYN, STX, ETX, ETB = 0x10, 0x16, 0x02, 0x03, 0x17

# Parameter count of each SPTP op the host may send.
SPTP_PARAM_COUNT = {ord("2"): 2, ord(":"): 1, ord("="): 3}

# Acknowledged SPTP ops ('1' next packet and '5' again are not).
SPTP_ACKED = {ord("2"), ord(":"), ord(";"), ord("7"), ord("8"), ord("6"), ord("=")}

RATE_PARAMS = {b"\x00\x96": 9600, b"\x01\x92": 19200, b"\x03\x84": 38400,
               b"\x05\x60": 56000, b"\x07\x68": 76800, b"\x11\x52": 115200}


def checksum7(data):
    """(-sum of the bytes) AND 0x7F."""
    return (-sum(data)) & 0x7F


def control_frame(dev_id, command):
    """The 11-byte host frame for command bytes (up to 7, padded with zeros)."""
    body = bytes([0xFF, 0xFF, dev_id]) + bytes(command).ljust(7, b"\0")
    return body + bytes([checksum7(body)])


def control_reply(dev_id, status, data=b""):
    """An 11-byte device reply: FC FF id status d4..d9 checksum."""
    body = bytes([0xFC, 0xFF, dev_id & 0xFF, status & 0xFF]) + bytes(data).ljust(6, b"\0")[:6]
    return body + bytes([checksum7(body)])


def accepts(status):
    """Whether a reply status tells that the device took the command: refused
    (code 1, also with the executing bit) is tested first; then the executing
    bit, or code 2, 3 or 4. Codes 0, 5, 6 and 7 ask the host to try again."""
    if status & 7 == 1:
        return False
    return bool(status & 0x40) or status & 7 in (2, 3, 4)


def control_frame_ok(frame):
    return len(frame) == 11 and frame[0] == 0xFF and frame[1] == 0xFF and \
        checksum7(frame[:10]) == frame[10]


def sum16(data):
    return sum(data) & 0xFFFF


def sptp_frame(dev_id, op, params=b""):
    """A host SPTP frame (no DLE doubling, as the host sends it)."""
    body = bytes([DLE, SYN, dev_id, DLE, STX, 0, op]) + bytes(params) + bytes([DLE, ETX])
    s = sum16(body)
    return body + bytes([s >> 8, s & 0xFF])


def sptp_frame_length(buf):
    """Length of the SPTP frame at the start of buf, or None when the op is
    not yet known. Frames are parsed by position: the host doubles nothing."""
    if len(buf) < 7:
        return None
    return 11 + SPTP_PARAM_COUNT.get(buf[6], 0)


def sptp_frame_ok(frame):
    n = len(frame) - 11
    return (n >= 0 and frame[0] == DLE and frame[1] == SYN and frame[3] == DLE and
            frame[4] == STX and frame[7 + n] == DLE and frame[8 + n] == ETX and
            sum16(frame[:9 + n]) == (frame[9 + n] << 8 | frame[10 + n]))


def sptp_ack(dev_id, accepted=True):
    """11-byte acknowledgement: the frame of op '1' (accepted) or '0'."""
    return sptp_frame(dev_id, ord("1") if accepted else ord("0"))


def dle_double(data):
    return bytes(data).replace(b"\x10", b"\x10\x10")


def dle_undouble(data):
    """The host's rule: a 0x10 that follows an unpaired 0x10 is data and
    closes the pair; any other 0x10 is dropped and opens a pair."""
    out = bytearray()
    open_pair = False
    for b in data:
        if b == DLE:
            if open_pair:
                out.append(b)
                open_pair = False
            else:
                open_pair = True
        else:
            out.append(b)
    return bytes(out)


def packet_header(block, total, flags, width, height, byte2=0, bytes89=b"\0\0"):
    return (block.to_bytes(2, "big") + bytes([byte2]) + total.to_bytes(4, "big") +
            bytes([flags]) + bytes(bytes89) + width.to_bytes(2, "big") +
            height.to_bytes(2, "big"))


def picture_packet(dev_id, header, payload, last):
    """One picture packet as the device sends it."""
    body = (bytes([DLE, SYN, dev_id, DLE, 0x01]) + dle_double(header) + bytes([DLE, STX]) +
            dle_double(payload) + bytes([DLE, ETB if last else ETX]))
    s = sum16(body)
    return body + bytes([s >> 8, s & 0xFF])


def parse_packet(packet):
    """Host-side reading of a packet (for the simulator's own tests): returns
    (header fields dict, payload, end byte) or None when it is bad."""
    n = len(packet)
    if n < 800 or packet[4] != 0x01 or packet[n - 3] not in (ETX, ETB):
        return None
    pos = 5
    header = bytearray()
    open_pair = False
    while len(header) < 14 and pos < n:
        b = packet[pos]
        pos += 1
        if b == DLE and not open_pair:
            open_pair = True
            continue
        open_pair = False
        header.append(b)
    pos += 2
    payload = dle_undouble(packet[pos:n - 4])
    if len(payload) != (1920 if header[7] & 0x40 else 2048):
        return None
    fields = {
        "block": int.from_bytes(header[0:2], "big"),
        "total": int.from_bytes(header[3:7], "big"),
        "flags": header[7],
        "width": int.from_bytes(header[10:12], "big"),
        "height": int.from_bytes(header[12:14], "big"),
    }
    return fields, payload, packet[n - 3]


# --- pictures ---------------------------------------------------------------

DIF_BLOCK = 80
DIF_SEQUENCE = 150 * DIF_BLOCK  # 12000 bytes


def synthetic_dv_frame(sequences):
    """A DV frame of standard 12000-byte DIF sequences whose blocks carry
    recognisable bytes: block kind and numbers, then a running pattern."""
    out = bytearray()
    for seq in range(sequences):
        for blk in range(150):
            b = bytearray(DIF_BLOCK)
            b[0], b[1], b[2] = blk_type(blk) << 5 | 0x1F, seq << 4 | 7, blk
            for i in range(3, DIF_BLOCK):
                b[i] = (seq * 31 + blk * 7 + i) & 0xFF
            out += b
    return bytes(out)


def blk_type(blk):
    """DIF block type of block index blk in a standard sequence:
    0 header, 1 subcode, 2 VAUX, 3 audio, 4 video."""
    if blk == 0:
        return 0
    if blk < 3:
        return 1
    if blk < 6:
        return 2
    return 3 if (blk - 6) % 16 == 0 else 4


def dv_device_layout(frame, layout):
    """The device's own arrangement of a DV frame for data flags 0x40, 0x60
    or 0x70 (see the capture-file rebuild for the inverse)."""
    seqs = len(frame) // DIF_SEQUENCE
    unused = b"\0" * DIF_BLOCK
    out = bytearray()
    for s in range(seqs):
        seq = frame[s * DIF_SEQUENCE:(s + 1) * DIF_SEQUENCE]
        blocks = [seq[i * DIF_BLOCK:(i + 1) * DIF_BLOCK] for i in range(150)]
        audio = [blocks[6 + 16 * k] for k in range(9)]
        video = [blocks[7 + 16 * k + j] for k in range(9) for j in range(15)]
        if layout in (0x40, 0x60):
            out += b"".join(blocks[0:6])
            for k in range(9):
                v = video[15 * k:15 * (k + 1)]
                if layout == 0x40:
                    parts = v[0:5] + [audio[k]] + v[5:10] + [unused] + v[10:15] + [unused]
                else:
                    parts = [audio[k]] + v[0:5] + [unused] + v[5:10] + [unused] + v[10:15]
                out += b"".join(parts)
        elif layout == 0x70:
            out += b"".join(video) + b"".join(blocks[3:6]) + b"".join(blocks[1:3]) + unused * 4
        else:
            raise ValueError("unknown DV layout %#x" % layout)
    return bytes(out)


def synthetic_yuv(width, height):
    """width x height picture, 6 bytes per 4 pixels (Y0 Y1 Cr Cb Y2 Y3)."""
    size = width * height * 3 // 2
    return bytes((i * 7 + i // 97) & 0xFF for i in range(size))


class Picture:
    """A still ready to send: data flags, block size, total, size, data."""

    def __init__(self, flags, data, width, height):
        self.flags = flags
        self.block = 1920 if flags & 0x40 else 2048
        self.data = data
        self.total = len(data)
        self.width = width
        self.height = height
        self.count = max(1, -(-self.total // self.block))

    @classmethod
    def yuv(cls, width=32, height=16, data=None):
        if data is None:
            data = synthetic_yuv(width, height)
        return cls(0x00, data, width, height)

    @classmethod
    def dv(cls, layout=0x60, lines=525, frame=None):
        seqs = 10 if lines == 525 else 12
        if frame is None:
            frame = synthetic_dv_frame(seqs)
        return cls(layout, dv_device_layout(frame, layout), 720, 480 if lines == 525 else 576)

    def payload(self, k):
        chunk = self.data[k * self.block:(k + 1) * self.block]
        return chunk.ljust(self.block, b"\0")

    def packet(self, dev_id, k, total=None):
        """Packet k, announcing total in place of the picture's size when given."""
        header = packet_header(k, self.total if total is None else total, self.flags,
                               self.width, self.height)
        return picture_packet(dev_id, header, self.payload(k), k == self.count - 1)
