#!/usr/bin/env python3
"""Writes the seed corpus of osc_input_fuzzer into fuzz/corpus/osc_input/.

Each seed is a session in the fuzzer's input language (osc_input_fuzzer.cpp): a flags byte
(bit 0 arms remote motion, bit 1 makes the units hold their replies until they are released),
then one step after another. The numbers below are the fuzzer's steps; change them together with the fuzzer.

    python3 fuzz/make_osc_seeds.py
"""

import pathlib
import struct

# Steps (enum Step).
(ALLOWED, OTHER, UNITS_POLLED, UNIT_LOST, ESC_KEY, RELEASE_REPLIES, TIME_PASSES, TOGGLE_ARMED,
 STREAM_BYTES, STREAM_CLOSED, ECHO_TOKEN) = range(11)
ARMED, HOLD, TCP = 1, 2, 4


def padded(text: bytes) -> bytes:
    text += b"\0"
    return text + b"\0" * (-len(text) % 4)


def message(address: str, *arguments) -> bytes:
    tags, data = ",", b""
    for argument in arguments:
        if isinstance(argument, str):
            tags += "s"
            data += padded(argument.encode())
        elif isinstance(argument, float):
            tags += "f"
            data += struct.pack(">f", argument)
        else:
            tags += "i"
            data += struct.pack(">i", argument)
    return padded(address.encode()) + padded(tags.encode()) + data


def bundle(*messages: bytes) -> bytes:
    body = padded(b"#bundle") + struct.pack(">II", 0, 1)
    for element in messages:
        body += struct.pack(">I", len(element)) + element
    return body


def datagram(payload: bytes, step: int = ALLOWED) -> bytes:
    return bytes([step]) + struct.pack("<H", len(payload)) + payload


def slip(*packets: bytes) -> bytes:
    out = b""
    for packet in packets:
        out += b"\xc0" + packet.replace(b"\xdb", b"\xdb\xdd").replace(b"\xc0", b"\xdb\xdc") + b"\xc0"
    return out


def sized(*packets: bytes) -> bytes:
    return b"".join(struct.pack(">I", len(packet)) + packet for packet in packets)


def stream(connection: int, payload: bytes) -> bytes:
    return bytes([STREAM_BYTES, connection]) + struct.pack("<H", len(payload)) + payload


def units(*reports) -> bytes:
    out = bytes([UNITS_POLLED, len(reports)])
    for run_state, frame in reports:
        out += bytes([run_state]) + struct.pack("<f", frame)
    return out


COMMANDS = ["forward_run", "backward_run", "goto", "shoot", "stop"]
SEEDS = {
    "all_commands_armed": bytes([ARMED])
    + units((0, 0.0), (3, 10.0), (4, 20.0))
    + b"".join(datagram(message(f"/orvanta/all/{name}")) for name in COMMANDS)
    + datagram(message("/orvanta/all/goto_frame", 250.0))
    + datagram(message("/orvanta/all/goto_frame", 12)),
    "unit_commands_unarmed": bytes([0])
    + b"".join(datagram(message(f"/orvanta/unit/{unit}/{name}"))
               for unit, name in zip(range(1, 11), COMMANDS * 2))
    + datagram(message("/orvanta/unit/10/goto_frame", -5.5)),
    "step_run": bytes([ARMED])
    + b"".join(datagram(message(f"/orvanta/step/{name}"))
               for name in ["execute", "forward_step", "resume", "stop"]),
    "stops_and_peers": bytes([0])
    + datagram(message("/orvanta/stop"))
    + datagram(message("/orvanta/stop", "forwarded"))
    + bytes([ESC_KEY, ESC_KEY]),
    "status": bytes([0])
    + units((4, 120.0), (6, 37.5))
    + datagram(message("/orvanta/status"))
    + datagram(message("/orvanta/unit/3/status")),
    "subscribers": bytes([0])
    + datagram(message("/orvanta/subscribe"))
    + datagram(message("/orvanta/subscribe", 9001))
    + units((1, 0.0), (3, 250.0))
    + units((2, 10.0), (3, 250.0))
    + bytes([UNIT_LOST, 1])
    + units((1, 0.0), (3, 250.0))
    + datagram(message("/orvanta/unsubscribe", 9001)),
    "answers_later": bytes([ARMED | HOLD])
    + units((4, 0.0), (4, 10.0))
    + datagram(message("/orvanta/all/shoot"))
    + datagram(message("/orvanta/step/execute"))
    + bytes([RELEASE_REPLIES])
    + datagram(message("/orvanta/all/goto")),
    "stopped_while_waiting": bytes([ARMED | HOLD])
    + units((4, 0.0), (0, 10.0))
    + datagram(message("/orvanta/unit/1/shoot"))
    + datagram(message("/orvanta/all/goto_frame", 40.0))
    + bytes([ESC_KEY, RELEASE_REPLIES]),
    "bundle": bytes([ARMED])
    + datagram(bundle(message("/orvanta/all/shoot"), message("/orvanta/unit/2/stop"),
                      bundle(message("/orvanta/stop")))),
    "bundle_not_allowed": bytes([ARMED])
    + datagram(bundle(message("/orvanta/stop"), message("/orvanta/all/shoot")), OTHER),
    "not_allowed_and_time": bytes([ARMED])
    + datagram(message("/orvanta/all/shoot"), OTHER)
    + bytes([TIME_PASSES]) + struct.pack("<H", 4000)
    + datagram(message("/orvanta/all/shoot"), OTHER)
    + bytes([TOGGLE_ARMED])
    + datagram(message("/orvanta/all/shoot")),
    "repeated_mistakes": bytes([ARMED])
    + b"".join(datagram(message("/orvanta/all/shoot", index)) for index in range(40))
    + b"".join(datagram(message("/orvanta/unit/0/stop")) for _ in range(20)),
    "bad_input": bytes([ARMED])
    + datagram(message("/orvanta/unit/11/shoot"))
    + datagram(message("/orvanta/all/goto_frame", "x"))
    + datagram(message("/orvanta/all/shoot", 1))
    + datagram(message("/orvanta/jump"))
    + datagram(b"garbage!")
    + datagram(message("/orvanta/reply", "/orvanta/stop", 1, "All Stop")),
    "patterns": bytes([ARMED])
    + units((4, 0.0), (4, 10.0), (3, 20.0))
    + datagram(message("/orvanta/unit/*/stop"))
    + datagram(message("/orvanta/unit/[1-3]/shoot"))
    + datagram(message("/orvanta/unit/{1,2}/goto_frame", 12.0))
    + datagram(message("/orvanta/*/st?p"))
    + datagram(bundle(message("/orvanta/unit/1?/status"), message("/orvanta/all/[!s]*")))
    + datagram(message("/orvanta/unit/1[1-9]/stop")),
    "no_type_tags": bytes([0])
    + datagram(padded(b"/orvanta/stop"))
    + datagram(padded(b"/orvanta/status") + b"\0\0\0\x05")
    + datagram(bundle(padded(b"/orvanta/ping"), padded(b"/orvanta/state"))),
    "ping_state": bytes([ARMED])
    + datagram(message("/orvanta/ping", 7, "desk"))
    + datagram(message("/orvanta/state"))
    + datagram(message("/orvanta/state", 1, "x"))
    + datagram(message("/orvanta/subscriptions")),
    "handshake": bytes([ARMED])
    + units((1, 0.0), (3, 250.0))
    + datagram(message("/orvanta/subscribe"))
    + bytes([ECHO_TOKEN, 0])
    + datagram(message("/orvanta/subscribe", 9001))
    + bytes([ECHO_TOKEN, 0])
    + datagram(message("/orvanta/confirm"))
    + bytes([ECHO_TOKEN, 0])
    + datagram(message("/orvanta/confirm", "0000000000000009"))
    + datagram(message("/orvanta/status"))
    + bytes([TIME_PASSES]) + struct.pack("<H", 2000)
    + units((2, 10.0), (3, 250.0))
    + datagram(message("/orvanta/subscriptions")),
    "tcp_streams": bytes([ARMED | TCP])
    + units((4, 0.0), (4, 10.0))
    + stream(0, slip(message("/orvanta/stop"), message("/orvanta/status")))
    + stream(1, sized(message("/orvanta/all/shoot"), message("/orvanta/unit/{1,2}/stop")))
    + stream(2, b"\xc0/orv\xdb\x01")
    + bytes([ESC_KEY])
    + stream(0, slip(message("/orvanta/reply", "/orvanta/stop", 1, "Stop sent")))
    + bytes([STREAM_CLOSED, 3, STREAM_CLOSED, 0])
    + bytes([TIME_PASSES]) + struct.pack("<H", 100),
}


def main() -> None:
    directory = pathlib.Path(__file__).resolve().parent / "corpus" / "osc_input"
    directory.mkdir(parents=True, exist_ok=True)
    for name, seed in SEEDS.items():
        (directory / name).write_bytes(seed)


if __name__ == "__main__":
    main()
