#!/usr/bin/env python3
"""The sdk plugin's commands through qs-invoke, on the simulated vest.

    sim_commands_test.py QS_INVOKE SIM_LIBRARY_DIR

Each case runs qs-invoke with the simulated vest's hidapi first on
LD_LIBRARY_PATH and checks the JSON lines it prints.
"""
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

QS_INVOKE, SIM_DIR = sys.argv[1], sys.argv[2]
del sys.argv[1:3]


def sample(timestamp, max_duration, repeat=1):
    return {
        "timestamp": timestamp, "signalIndex": 3, "speed": 1, "repeatCount": repeat,
        "preDelay": 0, "postDelay": 0, "maxDuration": max_duration, "repeatSpat": False,
        "spatKeyframes": [{"timestamp": 0, "weights": [50] * 20}],
        "volumeKeyframes": [{"timestamp": 0, "volume": 100}],
        "startCrop": 0, "stopCrop": 0,
    }


def pattern(*samples, gui=None):
    return {"tracks": [{"name": "t", "volume": 100, "samples": list(samples)}],
            "description": None, "author": None, "duration": 1, "gui": gui}


def f32(x):
    import struct
    return struct.unpack("f", struct.pack("f", x))[0]


def play_frames(log):
    """The play frames the vests have received so far, in order."""
    if not os.path.exists(log):
        return []
    with open(log) as f:
        return [line["frame"] for line in map(json.loads, f) if line["code"] == 1]


def wait_for(condition, what):
    """Waits until `condition()` holds; the deadline only turns a hang into a failure."""
    deadline = time.monotonic() + 30
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("never came: " + what)
        time.sleep(0.01)


class SimCommands(unittest.TestCase):
    def run_steps(self, *steps, devices="1001", answers=(), log=None, faults=None, holds=()):
        """Runs the steps in one qs-invoke. Each "hold" step waits for the next of `holds` to
        return: it waits for what the vest receives (the frame log), which qs-invoke cannot see."""
        env = dict(os.environ, LD_LIBRARY_PATH=SIM_DIR, ORV_SIM_DEVICES=devices)
        home = tempfile.mkdtemp()
        env["XDG_DATA_HOME"] = home
        if log:
            env["ORV_SIM_LOG"] = log
        if faults:
            env["ORV_SIM_FAULTS"] = faults
        args = [QS_INVOKE]
        for a in answers:
            args += ["--answer", a]
        for name, value in steps:
            args.append(name)
            if value is not None:
                args.append(json.dumps(value))
        self.assertEqual(sum(1 for name, _ in steps if name == "hold"), len(holds))
        with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
            process = subprocess.Popen(args, env=env, stdin=subprocess.PIPE, stdout=out, stderr=err, text=True)
            try:
                for hold in holds:
                    hold()
                    process.stdin.write("\n")
                    process.stdin.flush()
                process.stdin.close()
                process.wait(timeout=60)
            finally:
                if process.poll() is None:
                    process.kill()
                    process.wait()
            out.seek(0)
            err.seek(0)
            self.assertEqual(process.returncode, 0, err.read())
            self.home = home
            return [json.loads(line) for line in out.read().splitlines()]

    def answers(self, lines):
        return [line for line in lines if "command" in line]

    def events(self, lines, name):
        return [line["payload"] for line in lines if line.get("event") == name]

    def test_scan_lists_every_simulated_vest(self):
        lines = self.run_steps(("plugin:sdk|scan_devices", None), devices="1001,1002")
        (answer,) = self.answers(lines)
        self.assertIn("ok", answer, answer)
        serials = sorted(d["serialNumber"] for d in answer["ok"])
        self.assertEqual(serials, [1001, 1002])
        for d in answer["ok"]:
            self.assertEqual(d["outputType"], "Usb")
            self.assertEqual(d["deviceType"], "Vest")
            self.assertIsInstance(d["deviceVersion"], str)

    def test_scan_without_vests_answers_an_empty_list(self):
        lines = self.run_steps(("plugin:sdk|scan_devices", None), devices="")
        self.assertEqual(self.answers(lines), [{"command": "plugin:sdk|scan_devices", "ok": []}])

    def test_automatic_connection_answers_the_record_and_reports_states(self):
        lines = self.run_steps(("plugin:sdk|connect_to_device", {"device": None}),
                               ("plugin:sdk|scan_devices", None),
                               ("plugin:sdk|disconnect_device", None),
                               ("until:new_status", {"payload": "Disconnected"}))
        connect, scan, disconnect = self.answers(lines)
        self.assertEqual(connect["ok"]["outputType"], "AutoDetect")
        self.assertEqual(connect["ok"]["serialNumber"], 1001)
        self.assertEqual(connect["ok"]["deviceType"], "Vest")
        self.assertEqual(scan, {"command": "plugin:sdk|scan_devices", "error": "AlreadyConnected"})
        self.assertEqual(disconnect, {"command": "plugin:sdk|disconnect_device", "ok": None})
        states = self.events(lines, "new_status")
        self.assertEqual(states[0], "Connected")
        self.assertEqual(states[-1], "Disconnected")

    def test_connecting_a_chosen_vest_and_failures(self):
        device = {"outputType": "Usb", "serialNumber": 1002, "deviceType": "Vest", "deviceVersion": ""}
        lines = self.run_steps(("plugin:sdk|connect_to_device", {"device": device}), devices="1001,1002")
        (connect,) = self.answers(lines)
        self.assertEqual(connect["ok"]["serialNumber"], 1002)
        self.assertEqual(connect["ok"]["outputType"], "Usb")
        lines = self.run_steps(("plugin:sdk|connect_to_device", {"device": None}),
                               ("plugin:sdk|disconnect_device", None), devices="")
        connect, disconnect = self.answers(lines)
        self.assertEqual(connect["error"], "NotConnected")
        self.assertEqual(disconnect["error"], "NotConnected")

    def test_play_needs_a_vest(self):
        lines = self.run_steps(("plugin:sdk|play", {"pattern": pattern(sample(0, 0.3)), "start": 0}), devices="")
        self.assertEqual(self.answers(lines)[0]["error"], "NotConnected")

    def test_play_reports_positions_then_the_start_and_stop_and_reaches_the_vest(self):
        log = os.path.join(tempfile.mkdtemp(), "frames.jsonl")
        lines = self.run_steps(("plugin:sdk|connect_to_device", {"device": None}),
                               ("plugin:sdk|play", {"pattern": pattern(sample(0, 1.0)), "start": 0}),
                               ("until:stop", None), ("hold", None), log=log,
                               holds=[lambda: wait_for(lambda: play_frames(log), "the play frame")])
        connect, play = self.answers(lines)
        self.assertIsInstance(play.get("ok"), int, play)
        times = self.events(lines, "get_current_time")
        self.assertEqual(len(times), 66 + 1)
        self.assertEqual(times[0], f32(0.015))
        self.assertEqual(times[65], f32(0.99))
        self.assertEqual(times[66], 0.0)
        self.assertEqual(self.events(lines, "stop"), [None])
        plays = play_frames(log)
        self.assertEqual(len(plays), 1, plays)
        self.assertEqual(plays[0][6:8], "03")  # the sample's signal index

    def test_play_takes_the_pattern_as_its_text_alike(self):
        # The page sends the pattern's JSON text: the vest gets the same frames, and a bad
        # pattern the same refusal, as from the value form.
        played = pattern(sample(0, 0.2), sample(0.1, 1 + 2 ** -24))  # a 32-bit float midpoint
        frames = []
        for form in (played, json.dumps(played)):
            log = os.path.join(tempfile.mkdtemp(), "frames.jsonl")
            lines = self.run_steps(("plugin:sdk|connect_to_device", {"device": None}),
                                   ("plugin:sdk|play", {"pattern": form, "start": 0}), ("hold", None), log=log,
                                   holds=[lambda: wait_for(lambda: len(play_frames(log)) >= 2, "two play frames")])
            self.assertIsInstance(self.answers(lines)[1].get("ok"), int, lines)
            frames.append(play_frames(log))
        self.assertEqual(len(frames[0]), 2)
        self.assertEqual(frames[0], frames[1])
        bad = pattern(dict(sample(0, 0.2), signalIndex=300))
        refusals = [self.answers(self.run_steps(("plugin:sdk|play", {"pattern": form, "start": 0})))[0]
                    for form in (bad, json.dumps(bad))]
        self.assertIn("error", refusals[0])
        self.assertEqual(refusals[0], refusals[1])

    def test_resume_counts_from_its_current_time_and_stop_emits_stop_then_zero(self):
        lines = self.run_steps(("plugin:sdk|connect_to_device", {"device": None}),
                               ("plugin:sdk|resume", {"currentTime": 0.5, "pattern": pattern(sample(0, 1.0))}),
                               ("until:stop", None))
        times = self.events(lines, "get_current_time")
        self.assertEqual(len(times), 33 + 1)
        self.assertEqual(times[0], f32(f32(0.015) + f32(0.5)))
        self.assertEqual(times[-1], 0.5)
        lines = self.run_steps(("plugin:sdk|connect_to_device", {"device": None}),
                               ("plugin:sdk|play", {"pattern": pattern(sample(0, 0, repeat=0)), "start": 0}),
                               ("plugin:sdk|pause", None), ("plugin:sdk|stop", None))
        tail = [line for line in lines if line.get("command") == "plugin:sdk|pause"]
        self.assertEqual(tail[0]["ok"], None)
        after_stop = lines[[i for i, l in enumerate(lines) if l.get("command") == "plugin:sdk|stop"][0] - 2:]
        names = [(l["event"], l["payload"]) for l in after_stop if l.get("event") in ("stop", "get_current_time")]
        self.assertEqual(names[-2:], [("stop", None), ("get_current_time", 0)])

    def test_stop_of_a_running_clock_ends_with_stop_then_zero_and_nothing_after(self):
        lines = self.run_steps(("plugin:sdk|connect_to_device", {"device": None}),
                               ("plugin:sdk|play", {"pattern": pattern(sample(0, 0, repeat=0)), "start": 0}),
                               ("until:get_current_time", {"count": 2}), ("plugin:sdk|stop", None))
        stop_at = [i for i, l in enumerate(lines) if l.get("command") == "plugin:sdk|stop"][0]
        clock = [(l["event"], l["payload"]) for l in lines if l.get("event") in ("stop", "get_current_time")]
        self.assertEqual(clock[-2:], [("stop", None), ("get_current_time", 0)])
        self.assertGreater(len(clock), 2)  # the endless clock was running
        after = [l for l in lines[stop_at:] if l.get("event") == "get_current_time" and l["payload"] != 0]
        self.assertEqual(after, [])

    def test_a_staged_pattern_plays_by_its_token_as_its_text_would(self):
        played = pattern(sample(0, 0.2), sample(0.1, 0.3))
        by_text = os.path.join(tempfile.mkdtemp(), "frames.jsonl")
        self.run_steps(("plugin:sdk|connect_to_device", {"device": None}),
                       ("plugin:sdk|play", {"pattern": json.dumps(played), "start": 0}), ("hold", None), log=by_text,
                       holds=[lambda: wait_for(lambda: len(play_frames(by_text)) >= 2, "two play frames")])
        by_token = os.path.join(tempfile.mkdtemp(), "frames.jsonl")
        # Staged before the vest connects; played twice, the second play once the first has
        # reached the vest and its clock has ended: a staged pattern stays until it is replaced.
        lines = self.run_steps(("plugin:sdk|stage", {"pattern": json.dumps(played)}),
                               ("plugin:sdk|connect_to_device", {"device": None}),
                               ("plugin:sdk|play", {"staged": 1, "start": 0}), ("until:stop", None), ("hold", None),
                               ("plugin:sdk|play", {"staged": 1, "start": 0}), ("until:stop", {"count": 2}),
                               ("hold", None), log=by_token,
                               holds=[lambda: wait_for(lambda: len(play_frames(by_token)) >= 2, "the first play"),
                                      lambda: wait_for(lambda: len(play_frames(by_token)) >= 4, "the second play")])
        stage, _, first, second = self.answers(lines)
        self.assertEqual(stage, {"command": "plugin:sdk|stage", "ok": 1})
        self.assertIsInstance(first.get("ok"), int, lines)
        self.assertIsInstance(second.get("ok"), int, lines)
        self.assertEqual(len(play_frames(by_text)), 2)
        self.assertEqual(play_frames(by_token), play_frames(by_text) * 2)
        # Its clock ends where the pattern's would: at 0.4 s, then the stop and 0.
        self.assertEqual(self.events(lines, "stop"), [None, None])

    def test_only_the_last_two_staged_patterns_are_kept_and_a_gone_token_plays_nothing(self):
        log = os.path.join(tempfile.mkdtemp(), "frames.jsonl")
        steps = [("plugin:sdk|connect_to_device", {"device": None})]
        steps += [("plugin:sdk|stage", {"pattern": pattern(sample(0, 0.1 * k))}) for k in (1, 2, 3)]
        steps += [("plugin:sdk|play", {"staged": t, "start": 0}) for t in (1, 4, 0)]
        steps += [("plugin:sdk|resume", {"currentTime": 0, "staged": 1})]
        lines = self.run_steps(*steps, log=log)
        answers = self.answers(lines)[1:]
        self.assertEqual([a.get("ok") for a in answers[:3]], [1, 2, 3])
        self.assertEqual([a.get("error") for a in answers[3:]], ["NotStaged"] * 4)
        self.assertEqual(play_frames(log), [])
        lines = self.run_steps(*steps[:4], ("plugin:sdk|play", {"staged": 2, "start": 0}),
                               ("plugin:sdk|play", {"staged": 3, "start": 0}), log=log)
        self.assertEqual([a.get("ok") is not None for a in self.answers(lines)[4:]], [True, True])

    def test_a_staged_pattern_the_sdk_discards_gives_up_its_token_and_the_text_plays(self):
        # The vest refuses the first play message: the SDK ends the effect and discards its
        # pattern. Every later play of the token answers NotStaged, and the text still plays.
        log = os.path.join(tempfile.mkdtemp(), "frames.jsonl")
        text = json.dumps(pattern(sample(0, 0.2)))

        def refused_and_discarded():
            # A frame the loop sends after the refused one comes after the discard, which the
            # loop's thread does before it sends anything else.
            def after_the_refusal():
                with open(log) as f:
                    codes = [line["code"] for line in map(json.loads, f)]
                return 1 in codes and codes.index(1) < len(codes) - 1
            wait_for(lambda: os.path.exists(log) and after_the_refusal(), "a frame after the refused play")

        lines = self.run_steps(("plugin:sdk|stage", {"pattern": text}),
                               ("plugin:sdk|connect_to_device", {"device": None}),
                               ("plugin:sdk|play", {"staged": 1, "start": 0}), ("hold", None),
                               ("plugin:sdk|play", {"staged": 1, "start": 0}),
                               ("plugin:sdk|play", {"pattern": text, "start": 0}), ("hold", None),
                               ("plugin:sdk|play", {"staged": 1, "start": 0}),
                               log=log, faults="error:0x01:1",
                               holds=[refused_and_discarded,
                                      lambda: wait_for(lambda: len(play_frames(log)) >= 2, "the text's play")])
        stage, _, refused, staged, by_text, again = self.answers(lines)
        self.assertEqual(stage.get("ok"), 1)
        self.assertIsInstance(refused.get("ok"), int, lines)  # the SDK queued it; the vest refused it later
        self.assertEqual(staged, {"command": "plugin:sdk|play", "error": "NotStaged"})
        self.assertIsInstance(by_text.get("ok"), int, lines)
        self.assertEqual(again, {"command": "plugin:sdk|play", "error": "NotStaged"})
        frames = play_frames(log)
        self.assertEqual(len(frames), 2)
        self.assertEqual(frames[0], frames[1])  # the text plays what the staged pattern would have

    def test_a_stage_refuses_what_play_refuses_and_a_staged_play_needs_a_vest(self):
        bad = json.dumps(pattern(dict(sample(0, 0.2), signalIndex=300)))
        lines = self.run_steps(("plugin:sdk|stage", {"pattern": bad}), ("plugin:sdk|play", {"pattern": bad, "start": 0}))
        stage, play = self.answers(lines)
        self.assertIn("error", stage)
        self.assertEqual(stage["error"], play["error"].replace("`play`", "`stage`"))
        lines = self.run_steps(("plugin:sdk|stage", {"pattern": json.dumps(pattern(sample(0, 0.2)))}),
                               ("plugin:sdk|play", {"staged": 1, "start": 0}), devices="")
        self.assertEqual([a.get("ok", a.get("error")) for a in self.answers(lines)], [1, "NotConnected"])

    def test_resume_of_a_staged_pattern_counts_as_resume_of_the_pattern_sent(self):
        # A muted track's sample ends last: resume's clock counts to it, as it does for the pattern sent.
        muted = {"tracks": [{"name": "t", "volume": 100, "samples": [sample(0, 0.6)]},
                            {"name": "m", "volume": 100, "samples": [sample(0, 1.0)]}],
                 "description": None, "author": None, "duration": 1,
                 "gui": {"tracks": [{"solo": False, "muted": False, "lock": False, "id": 0, "color": None},
                                    {"solo": False, "muted": True, "lock": False, "id": 1, "color": None}]}}
        counted = []
        for resume in ({"currentTime": 0.5, "pattern": muted}, {"currentTime": 0.5, "staged": 1}):
            lines = self.run_steps(("plugin:sdk|connect_to_device", {"device": None}),
                                   ("plugin:sdk|stage", {"pattern": muted}),
                                   ("plugin:sdk|resume", resume), ("until:stop", None))
            counted.append(self.events(lines, "get_current_time"))
        self.assertEqual(len(counted[0]), 33 + 1)
        self.assertEqual(counted[1], counted[0])

    def test_the_version_box_names_both_versions(self):
        lines = self.run_steps(("plugin:sdk|get_orv_version", None))
        dialog = [l for l in lines if "dialog" in l][0]
        self.assertEqual(dialog["value"]["title"], "Quelvari Studio")
        self.assertEqual(dialog["value"]["text"], "Quelvari Studio: v1.2.1\nOrvantis Sdk: v1.2.0\n")

    def test_the_log_file_lies_in_the_application_folder(self):
        self.run_steps(("plugin:sdk|scan_devices", None))
        log = os.path.join(self.home, "com.studio.brevanor", "logs", "QuelvariStudio.log")
        self.assertTrue(os.path.isfile(log))
        with open(log) as f:
            self.assertIn("Command: ", f.read())


if __name__ == "__main__":
    unittest.main(verbosity=2)
