"""How the test runners (run-cases, the device simulator) end what they
start, so that a run that is ended leaves nothing of its own running.

CTest ends a run at its time limit with SIGKILL to every process of the run
that it can find through the parent links; an interrupt or SIGTERM may reach
the runner alone. A Windows program, which Wine starts detached, ends with
the desktop_run that started it (support/DesktopRun.cpp)."""
import ctypes
import os
import signal
import subprocess

ENDING_SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
PR_SET_PDEATHSIG = 1


class Ended(Exception):
    """Raised in the main thread by an ending signal (see catch_ending_signals)."""

    def __init__(self, signum):
        super().__init__(signum)
        self.signum = signum


def _on_ending_signal(signum, frame):
    for s in ENDING_SIGNALS:  # one ending at a time
        signal.signal(s, signal.SIG_IGN)
    raise Ended(signum)


def catch_ending_signals(signals=ENDING_SIGNALS):
    for s in signals:
        signal.signal(s, _on_ending_signal)


def _die_with_parent():
    # Runs in the child before it becomes the command.
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def start(command, **kwargs):
    """Popen for a child that gets SIGTERM when its parent ends, however
    it ends (even by SIGKILL)."""
    return subprocess.Popen(command, preexec_fn=_die_with_parent, **kwargs)


def process_tree(pid):
    """pid and every process below it, parents first."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, ValueError, IndexError):
                continue
            children.setdefault(ppid, []).append(int(entry))
    tree, todo = [], [pid]
    while todo:
        tree.append(todo.pop(0))
        todo.extend(children.get(tree[-1], []))
    return tree


def end(child, grace=10):
    """Ends a running child and everything below it: SIGTERM first, so that
    it can end what it started in order, then SIGKILL to what is left."""
    if child.poll() is not None:
        return
    below = process_tree(child.pid)[1:]
    child.terminate()
    try:
        child.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        child.kill()
        child.wait()
    for pid in below:
        try:
            os.kill(pid, signal.SIGKILL)
        except OSError:
            pass
