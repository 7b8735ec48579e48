"""run-cases run --again: the cases that failed run once more, alone, and
only they; what fails twice, or a run that did not run every case, fails."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RUN_CASES = os.path.join(HERE, "run-cases")

# A stand-in for a GoogleTest executable: it runs the cases its (last)
# --gtest_filter names, each passing or failing by its plan (one answer per
# time it runs), records each run's filter, and writes GoogleTest's XML.
FAKE = r'''
import json, os, sys
plan = json.load(open(os.environ["FAKE_PLAN"]))
state_path = os.environ["FAKE_PLAN"] + ".state"
state = json.load(open(state_path)) if os.path.exists(state_path) else {"runs": [], "seen": {}}
filt = [a.split("=", 1)[1] for a in sys.argv[1:] if a.startswith("--gtest_filter=")][-1]
state["runs"].append(filt)
names = list(plan) if filt == "*" else filt.split(":")
out = os.environ["GTEST_OUTPUT"][len("xml:Z:"):].replace("\\", "/")
cases, failed = [], False
for name in names:
    k = state["seen"].get(name, 0)
    state["seen"][name] = k + 1
    verdict = plan[name][min(k, len(plan[name]) - 1)]
    if verdict == "crash":
        json.dump(state, open(state_path, "w"))
        sys.exit(3)
    suite, case = name.split(".")
    body = '<failure message="late reply"/>' if verdict == "fail" else ""
    failed |= verdict == "fail"
    cases.append(f'<testcase name="{case}" classname="{suite}" status="run" '
                 f'result="completed">{body}</testcase>')
json.dump(state, open(state_path, "w"))
open(out, "w").write("<testsuites>" + "".join(cases) + "</testsuites>")
sys.exit(1 if failed else 0)
'''


class AgainTest(unittest.TestCase):
    def run_cases(self, plan, again=True):
        with tempfile.TemporaryDirectory() as d:
            fake = os.path.join(d, "fake.py")
            with open(fake, "w") as f:
                f.write(FAKE)
            with open(os.path.join(d, "plan.json"), "w") as f:
                json.dump(plan, f)
            args = [sys.executable, RUN_CASES, "run"] + (["--again"] if again else [])
            args += [os.path.join(d, "results.xml"), "--", sys.executable, fake,
                     "--gtest_filter=*"]
            proc = subprocess.run(args, env=dict(os.environ, FAKE_PLAN=os.path.join(d, "plan.json")),
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                  universal_newlines=True)
            state_path = os.path.join(d, "plan.json.state")
            runs = []
            if os.path.exists(state_path):
                with open(state_path) as f:
                    runs = json.load(f)["runs"]
            return proc.returncode, runs, proc.stdout

    def test_runs_by_plan(self):
        cases = [
            # plan, --again, exit code is zero, the filters of the runs
            ("a late reply once", {"A.ok": ["pass"], "A.late": ["fail", "pass"]}, True, True,
             ["*", "A.late"]),
            ("only the failed cases again", {"A.ok": ["pass", "fail"], "A.x": ["fail", "pass"],
                                             "B.y": ["fail", "pass"]}, True, True,
             ["*", "A.x:B.y"]),
            ("fails twice", {"A.ok": ["pass"], "A.bad": ["fail", "fail"]}, True, False,
             ["*", "A.bad"]),
            ("without --again", {"A.late": ["fail", "pass"]}, False, False, ["*"]),
            ("a crash is never run again", {"A.ok": ["pass"], "A.boom": ["crash", "pass"]},
             True, False, ["*"]),
            ("all pass", {"A.ok": ["pass"]}, True, True, ["*"]),
        ]
        for what, plan, again, passes, runs in cases:
            with self.subTest(what):
                code, got_runs, out = self.run_cases(plan, again)
                self.assertEqual(code == 0, passes, out)
                self.assertEqual(got_runs, runs, out)
                if len(runs) > 1:
                    self.assertIn("run once more: " + runs[1].replace(":", " "), out)


if __name__ == "__main__":
    unittest.main()
