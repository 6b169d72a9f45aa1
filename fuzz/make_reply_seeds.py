#!/usr/bin/env python3
"""Writes the seed corpus of reply_handling_fuzzer into fuzz/corpus/reply_handling/.

Each seed is a session spelled out in the fuzzer's input language (reply_handling_fuzzer.cpp):
a byte of units opened at the start, then one step after another, every byte read in the
order the console and the units need it. The numbers below are the fuzzer's step, reply and
connect codes; change them together with the fuzzer.

    python3 fuzz/make_reply_seeds.py
"""

import pathlib
import struct

# Steps (enum Step).
STATUS_POLL, CATALOGUE, RAW_EXCHANGE, JOG, STOP_KEY, SPEED_KEY, DISCONNECT, OPEN = range(8)
STEP_PAGE, BROWSE_PAGE, UNIT_REPLIES, UNIT_UNASKED, UNIT_SENDS_QUEUED, UNIT_CLOSES = range(8, 14)
TIME_PASSES, BOX_CLOSED = 14, 15
# Connect outcomes: accepted, refused, never answered; the bit for answers from inside writes.
ACCEPT, REFUSE, NEVER, AT_ONCE = 0, 2, 3, 4
# Reply kinds (enum ReplyKind) and unasked kinds (enum UnaskedKind).
PLAIN, ERROR, ANY_FIELDS, NO_COUNT, RAW_BYTES, TO_NEWEST = range(6)
STRAY_BYTES, LAST_REPLY_AGAIN, COMMAND_REPLY = range(3)
# Piece bytes: 0 sends everything queued, 0xFF nothing, n the next n bytes.
ALL, KEEP = 0, 0xFF
# Catalogue indices (kCatalogue) and command indices (protocol::kCommands) used here.
GET_VERSION, STOP, FORWARD_RUN, GET_STATUS, GET_FRAME = 0, 1, 3, 10, 11
# Catalogue ways: the catalogue index plus 16 times the way.
SEND, SEND_UNREPORTED, WRITE_UNTIL_LOST = 0, 1, 2
# Page and jog actions.
EXECUTE, FORWARD_STEP, STEP_TICK, STEP_STOP, STEP_CANCEL, RESUME = range(6)
SYNC, SYNC_BROWSE, SYNC_TICK, FOLLOW_PASS, CHOOSE_MASTER, SYNC_STOP = range(6)
PRESS_JOG, JOG_ROUND_DUE = 0, 1

FRAME_MAGIC = 0xABCF


def f32(value):
    return struct.pack("<f", value)


def u16(value):
    return struct.pack("<H", value & 0xFFFF)


def frame(major, minor, count=1, flag=0, param=0, error=0, value=0.0):
    """85 bytes of a frame with value 0 set."""
    head = u16(FRAME_MAGIC) + u16(major) + u16(minor) + u16(count) + bytes([flag])
    head += u16(param) + u16(error) + bytes(8) + f32(value)
    return head + bytes(85 - len(head))


def plain(param=0, value=0.0):
    """A reply's bytes without the piece byte: echo, count 1, error 0."""
    return bytes([PLAIN, param]) + f32(value)


def reply(unit, body, piece=ALL):
    """The unit queues a reply to its oldest request and sends `piece` of what it queued."""
    return bytes([UNIT_REPLIES, unit]) + body + bytes([piece])


def version(unit, piece=ALL):
    return reply(unit, plain(0, 1.5), piece)


def status_and_frame(unit, state, position):
    return reply(unit, plain(state)) + reply(unit, plain(0, position))


def send_queued(unit, piece=ALL):
    return bytes([UNIT_SENDS_QUEUED, unit, piece])


def unasked(unit, body, piece=ALL):
    return bytes([UNIT_UNASKED, unit]) + body + bytes([piece])


def command_reply(command, param=0, value=0.0):
    return bytes([COMMAND_REPLY, command, param]) + f32(value)


def stray(data):
    return bytes([STRAY_BYTES, len(data) - 1]) + data


def time_passes(code):
    """code < 200: code * 10 ms; from 200 on: 2 s + (code - 200) * 200 ms."""
    return bytes([TIME_PASSES, code])


def catalogue(index, unit, way=SEND):
    return bytes([CATALOGUE, index + 16 * way, unit])


def jog_press(target, speed):
    return bytes([JOG, PRESS_JOG, target]) + f32(speed)


def close_box(index=0):
    return bytes([BOX_CLOSED, index])


# The 1 s reply bound, the 3 s connect bound and the 5 s silence limit.
BOUND = time_passes(100)
CONNECT_BOUND = time_passes(205)
SILENCE = time_passes(215)

SEEDS = {
    # Two units answer their version, then two polls each get status and frame.
    "poll_two_units": bytes([0b11, ACCEPT, ACCEPT])
    + version(0) + version(1)
    + bytes([STATUS_POLL]) + status_and_frame(0, 3, 120.0) + status_and_frame(1, 40, -7.5)
    + bytes([STATUS_POLL]) + status_and_frame(0, 5, 121.0) + status_and_frame(1, 0, 0.0),
    # Replies in one-byte and seven-byte pieces: the version, and a status poll.
    "one_byte_pieces": bytes([0b1, ACCEPT]) + version(0, 1) + send_queued(0, 1) * 84
    + bytes([STATUS_POLL]) + reply(0, plain(3), 1) + send_queued(0, 1) * 84
    + reply(0, plain(0, 250.0), 7) + send_queued(0, 7) * 12,
    # A reply with count 0 and one with every field chosen, to a raw query and a catalogue query.
    # Then status replies to the poll: with count 0, whose run state the poll takes; with a wrong
    # magic; with count 0 and an error; neither of the last two gives a run state.
    "unaccepted_replies": bytes([0b1, ACCEPT]) + version(0)
    + bytes([RAW_EXCHANGE]) + u16(0) + u16(3) + u16(6) + u16(0) + bytes([1, 0, 1]) + f32(9.0)
    + reply(0, bytes([NO_COUNT, 7]) + f32(1.0))
    + catalogue(GET_FRAME, 0)
    + reply(0, bytes([ANY_FIELDS, 0, 1]) + u16(4) + u16(0) + f32(float("nan")))
    + bytes([STATUS_POLL]) + reply(0, bytes([NO_COUNT, 3]) + f32(0.0)) + reply(0, plain(0, 2.0))
    + bytes([STATUS_POLL]) + reply(0, bytes([RAW_BYTES]) + u16(0x1234) + frame(3, 1, param=5)[2:])
    + bytes([STATUS_POLL]) + reply(0, bytes([ANY_FIELDS, 0, 0]) + u16(6) + u16(3) + f32(0.0)),
    # Unit 0 never answers its poll: one bound fails it, the silence limit gives it up. Unit 1
    # sends part of a reply and closes.
    "silent_and_closing": bytes([0b11, ACCEPT, ACCEPT]) + version(0) + version(1)
    + bytes([STATUS_POLL]) + status_and_frame(1, 3, 5.0)
    + BOUND + SILENCE
    + bytes([STATUS_POLL]) + reply(1, plain(3), 40) + bytes([UNIT_CLOSES, 1, 0])
    + bytes([STATUS_POLL]),
    # The stop keys while a poll waits, the speed keys, the jog repeat to every unit and to one.
    "keys_and_jog": bytes([0b11, ACCEPT, ACCEPT]) + version(0) + version(1)
    + bytes([STATUS_POLL, STOP_KEY])
    + reply(0, plain(7)) + reply(0, plain()) + reply(0, plain(0, 3.0))
    + reply(1, plain(7)) + reply(1, plain()) + reply(1, plain(0, 4.0))
    + bytes([SPEED_KEY, 0]) + reply(0, plain()) + reply(1, plain())
    + jog_press(0xFF, 0.5) + reply(0, plain()) + reply(1, plain())
    + jog_press(1, -0.25) + reply(1, plain()),
    # An error reply raises its box; a poll falls due while it is open; the operator closes it.
    "error_box": bytes([0b1, ACCEPT]) + version(0)
    + catalogue(FORWARD_RUN, 0) + reply(0, bytes([ERROR, 3]))
    + bytes([STATUS_POLL]) + status_and_frame(0, 0, 1.0) + close_box(),
    # A status request outlives its bound; its late reply is dropped and the next command gets
    # its own reply.
    "late_reply": bytes([0b1, ACCEPT]) + version(0)
    + bytes([STATUS_POLL]) + BOUND + reply(0, plain(3))
    + catalogue(GET_VERSION, 0) + version(0),
    # A unit that answers from inside every write, through a Step run and a Browse sync.
    "answers_at_once": bytes([0b11, ACCEPT | AT_ONCE]) + plain(0, 1.5)
    + bytes([ACCEPT | AT_ONCE]) + plain(0, 1.5)
    + bytes([STATUS_POLL]) + plain(0) + plain(0, 0.0) + plain(0) + plain(0, 3.0)
    + bytes([STEP_PAGE, EXECUTE, 0x01]) + u16(0b11)
    + plain() + plain() + plain() + plain()
    + bytes([STEP_PAGE, STEP_TICK, STEP_PAGE, STEP_TICK])
    + bytes([STATUS_POLL]) + plain(0) + plain(0, 0.0) + plain(0) + plain(0, 0.0)
    + bytes([STEP_PAGE, STEP_TICK]) + plain() + plain() + bytes([STEP_PAGE, FORWARD_STEP])
    + bytes([BROWSE_PAGE, SYNC]) + plain() + bytes([BROWSE_PAGE, SYNC_TICK])
    + bytes([BROWSE_PAGE, SYNC_BROWSE, BROWSE_PAGE, FOLLOW_PASS]),
    # Unit 0 refuses, unit 1 never answers its connect, unit 2 accepts; unit 1 is opened again
    # once its connect bound has passed, and unit 2 is disconnected while a request waits.
    "refused_and_unanswered_connects": bytes([0b111, REFUSE, NEVER, ACCEPT]) + version(2)
    + CONNECT_BOUND + close_box() + close_box()
    + bytes([OPEN, 1, ACCEPT]) + version(1)
    + catalogue(GET_STATUS, 2) + bytes([DISCONNECT, 2]),
    # Bytes that no request asked for, in the ways a unit can leave them between exchanges:
    # stray bytes right behind a reply, in the same piece;
    "stray_bytes_behind_reply": bytes([0b1, ACCEPT]) + version(0)
    + bytes([STATUS_POLL]) + reply(0, plain(3), KEEP) + unasked(0, stray(b"\xcf\xab\x03"))
    + bytes([STATUS_POLL]),
    # stray bytes on their own between two exchanges;
    "stray_bytes_between_exchanges": bytes([0b1, ACCEPT]) + version(0)
    + unasked(0, stray(b"\x00\x00\x03\x00\x06\x00")) + catalogue(GET_FRAME, 0) + reply(0, plain()),
    # a reply split across the boundary of the next one: a frame reply nobody asked for follows
    # the status reply, partly in its piece and partly in the next;
    "reply_split_across_next": bytes([0b1, ACCEPT]) + version(0)
    + bytes([STATUS_POLL]) + reply(0, plain(3), KEEP)
    + unasked(0, command_reply(GET_FRAME, 0, 42.0), 85 + 40)
    + reply(0, plain(0, 7.0)),
    # one extra whole frame in the same piece as the reply before it;
    "extra_whole_frame": bytes([0b1, ACCEPT]) + version(0)
    + bytes([STATUS_POLL]) + reply(0, plain(3), KEEP)
    + unasked(0, command_reply(GET_FRAME, 0, 42.0)) + reply(0, plain(0, 7.0)),
    # the last reply once more while the next request already waits: it is taken as that
    # request's reply, and the unit's own reply to it then loses the framing.
    "last_reply_again": bytes([0b1, ACCEPT]) + version(0)
    + catalogue(GET_STATUS, 0) + catalogue(GET_STATUS, 0)
    + reply(0, plain(3), KEEP) + unasked(0, bytes([LAST_REPLY_AGAIN]))
    + reply(0, plain(4)),
    # Unit 0 answers its newest request before its oldest; unit 1 sends raw frames, the second
    # one of a command nobody asked for.
    "out_of_turn": bytes([0b11, ACCEPT, ACCEPT]) + version(0) + version(1)
    + catalogue(GET_STATUS, 0) + catalogue(GET_FRAME, 0)
    + reply(0, bytes([TO_NEWEST, 0]) + f32(1.0))
    + bytes([STATUS_POLL]) + reply(1, bytes([RAW_BYTES]) + frame(3, 1, param=3))
    + reply(1, bytes([RAW_BYTES]) + frame(9, 9)),
    # A step run on two units that answer at once is stopped with a unit still arming, then
    # ticked, resumed and stopped again; the jog held before the stop keeps repeating after it.
    "stop_then_ticks": bytes([0b11, ACCEPT | AT_ONCE]) + plain(0, 1.5)
    + bytes([ACCEPT]) + version(1)
    + bytes([STATUS_POLL]) + plain(0) + plain(0, 0.0) + status_and_frame(1, 0, 0.0)
    + jog_press(0xFF, 0.5) + plain() + reply(1, plain())
    + bytes([STEP_PAGE, EXECUTE, 0x01]) + u16(0b11) + plain()
    + bytes([STOP_KEY]) + plain()
    + bytes([JOG, JOG_ROUND_DUE]) + bytes([STEP_PAGE, STEP_TICK, STEP_PAGE, FORWARD_STEP])
    + reply(1, plain(), KEEP) + reply(1, plain()) + bytes([STEP_PAGE, RESUME]) + plain()
    + bytes([BROWSE_PAGE, SYNC_STOP]) + plain() + reply(1, plain()),
    # A refusal sent unreported, and a Stop awaited while the link lives: past the reply bound
    # until the unit answers it, and another until the unit closes.
    "unreported_and_until_lost": bytes([0b1, ACCEPT]) + version(0)
    + catalogue(FORWARD_RUN, 0, SEND_UNREPORTED) + reply(0, bytes([ERROR, 3]))
    + catalogue(STOP, 0, WRITE_UNTIL_LOST) + BOUND + BOUND + reply(0, plain())
    + catalogue(STOP, 0, WRITE_UNTIL_LOST) + bytes([UNIT_CLOSES, 0, 1]),
}


def main():
    directory = pathlib.Path(__file__).resolve().parent / "corpus" / "reply_handling"
    directory.mkdir(parents=True, exist_ok=True)
    for old in directory.iterdir():
        old.unlink()
    for name, data in SEEDS.items():
        (directory / name).write_bytes(data)


if __name__ == "__main__":
    main()
